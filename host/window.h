// The main window: start-up, the keyboard lights and the window palette. The
// window itself opens with the display; until then start-up has nothing to
// create.
#pragma once

#include <cstdint>

struct Bitmap;

int window_startup();                 // 0 ok, 1 failure
uint32_t read_keyboard_leds();        // bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock
void osd_keyboard_lights(uint32_t leds);  // same bits

// The window palette: the display colour of each pen of an 8-bit bitmap, in
// the byte order of a Windows RGBQUAD.
struct WindowColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};

extern WindowColour window_palette[256];
extern int palette_changed;  // set by every palette write; starts at 1

// One window palette colour; pens above 255 change no colour, but still set
// palette_changed.
void set_window_palette_entry(uint32_t pen, uint8_t red, uint8_t green, uint8_t blue);

// Set when the main window is gone or the frames_to_run count is reached: the
// key test then answers Esc pressed and released in turn, so the UI ends the
// run.
extern uint8_t host_quit_requested;

// The window's part in the display. Not built yet: stand-ins that record the
// call and show nothing (window_size_for_game answers 0, success).
int window_size_for_game(int width, int height, int depth, uint32_t attributes, int orientation);
void resize_for_visible_area(int min_x, int max_x, int min_y, int max_y);
void redraw_window(Bitmap* bitmap);         // a drawn frame to the window
void draw_debugger_bitmap(Bitmap* bitmap);  // the debugger's screen to its window
void pump_messages();                       // every pending window event
void fullscreen_flip();                     // window to full screen and back
void window_shutdown();                     // at display close
