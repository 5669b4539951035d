// Private to the window service: the record each backend fills in. Same
// contracts as the public calls of window.h, with the caller's arguments
// already checked where no backend state is needed (out pointers are never
// null, create's sizes are in bounds). The pump is shared: the backend hands
// over its pending events, names the window a quit signal closes, and
// brings its records in line with each event before it is delivered.
#pragma once

#include <vector>

#include "src/host/platform/window.h"

namespace plat::window {

struct Ops {
  Result (*create)(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, Form form, bool hidden,
                   Window* out);
  void (*destroy)(Window w);
  void (*set_title)(Window w, const char* title);
  void (*set_rect)(Window w, const Rect& client);
  Rect (*get_rect)(Window w);
  void (*set_form)(Window w, Form form);
  void (*show)(Window w);
  void (*hide)(Window w);
  void (*restore)(Window w);
  void (*raise)(Window w);
  bool (*is_minimized)(Window w);
  bool (*is_visible)(Window w);
  void (*set_min_size)(Window w, int32_t min_w, int32_t min_h);
  Frame (*frame_of)(Window w);
  Result (*work_area)(Rect* out);
  Result (*desktop_mode)(DisplayMode* out);
  bool (*has_focus)();
  void (*cursor_visible)(bool show);
  void (*take_events)(std::vector<Event>* events);  // appends every pending event, in order
  Window (*quit_window)();                          // the window a quit signal closes, or no_window
  bool (*accept)(const Event& event);               // applies the event; false drops it
};

extern const Ops headless_ops;
extern const Ops sdl_ops;  // plen_platform_sdl

void rearm_quit();  // a quit signal is delivered again (headless reset)

}  // namespace plat::window
