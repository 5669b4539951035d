// Private to the SDL backends of the window and display services: the video
// subsystem they share and the SDL window behind one of ours.
#pragma once

#include "src/host/platform/window.h"

struct SDL_Window;

namespace plat::window {

bool sdl_video_start();             // starts the video subsystem once; false when it cannot run
SDL_Window* sdl_handle(Window w);   // null for a window not alive

}  // namespace plat::window

namespace plat::display {

// Called when the SDL window of w is made, still hidden: its renderer is made
// now, since SDL may make the window anew for it (an OpenGL renderer needs an
// OpenGL window), which on screen would lose the focus.
void sdl_window_made(window::Window w, SDL_Window* handle);
// Called just before the SDL window of w is destroyed: whatever drew into it
// goes first.
void sdl_window_gone(window::Window w);

}  // namespace plat::display
