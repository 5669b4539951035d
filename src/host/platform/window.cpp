#include "src/host/platform/window.h"

#include <vector>

#include "src/host/platform/backend_records.h"
#include "src/host/platform/signals.h"
#include "src/host/platform/window_backend.h"

namespace plat::window {
namespace {

const Ops& ops() { return *backends().window; }

// The service's only mutable state; rearm_quit puts it back as the program
// starts.
struct WindowService {
  bool quit_delivered = false;  // a quit signal reaches the sink once, as a destroyed event
};
WindowService service;

}  // namespace

void rearm_quit() { service.quit_delivered = false; }

Result create(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, Form form, bool hidden,
              Window* out) {
  if (!out || w < 0 || h < 0 || w > max_window_side || h > max_window_side) return err_generic;
  return ops().create(title, x, y, w, h, form, hidden, out);
}

void destroy(Window w) { ops().destroy(w); }
void set_title(Window w, const char* title) { ops().set_title(w, title); }
void set_rect(Window w, const Rect& client) { ops().set_rect(w, client); }
Rect get_rect(Window w) { return ops().get_rect(w); }
void set_form(Window w, Form form) { ops().set_form(w, form); }
void show(Window w) { ops().show(w); }
void hide(Window w) { ops().hide(w); }
void restore(Window w) { ops().restore(w); }
void raise(Window w) { ops().raise(w); }
bool is_minimized(Window w) { return ops().is_minimized(w); }
bool is_visible(Window w) { return ops().is_visible(w); }
void set_min_size(Window w, int32_t min_w, int32_t min_h) { ops().set_min_size(w, min_w, min_h); }
Frame frame_of(Window w) { return ops().frame_of(w); }

Result work_area(Rect* out) {
  if (!out) return err_generic;
  return ops().work_area(out);
}

Result desktop_mode(DisplayMode* out) {
  if (!out) return err_generic;
  return ops().desktop_mode(out);
}

bool has_focus() { return ops().has_focus(); }
void cursor_visible(bool show) { ops().cursor_visible(show); }

void pump(EventSink sink, void* context) {
  // Only what was pending before this pump: a sink that queues more waits for the next.
  std::vector<Event> events;
  ops().take_events(&events);
  if (plat::signals::quit_requested() && !service.quit_delivered) {
    service.quit_delivered = true;
    // With no window open the run still ends the same way: the event names none.
    events.push_back({EventKind::destroyed, ops().quit_window(), 0, 0});
  }
  for (const Event& e : events) {
    bool deliver = (e.kind == EventKind::destroyed && e.window == no_window) || ops().accept(e);
    if (deliver && sink) sink(e, context);
  }
}

}  // namespace plat::window
