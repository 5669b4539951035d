// The headless backend of the windows: records that tests read and events
// that tests queue.
#include "src/host/platform/window.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "src/host/platform/window_backend.h"

namespace plat::window {
namespace {

// Stands in for a window system with plain records in one shared state, so window code can run
// without a display. Calls arriving through headless_ops change a window's record and mostly count
// themselves there, while the headless functions set what those calls will answer and read back
// what they did. Queued events wait until the pump takes them, and touch a record only when the
// pump passes each one back to be accepted. Ids come from a record's position, so records are
// never removed singly; reset drops them all.
constexpr Rect default_work_area = {0, 0, 1920, 1040};
constexpr DisplayMode default_desktop = {1920, 1080, 60, format_xrgb8888};

struct Fake {
  std::vector<headless::WindowState> windows;  // index = id - 1
  std::vector<Event> queue;
  Rect work_area = default_work_area;
  Frame frame;  // round windowed windows
  DisplayMode desktop = default_desktop;
  bool focus = true;
  bool create_fails = false;
  bool cursor_shown = true;
  uint32_t cursor_calls = 0;
};

Fake fake;

headless::WindowState* find(Window w) {
  if (w == no_window || w > fake.windows.size()) return nullptr;
  return &fake.windows[w - 1];
}

// Calls and events go through this lookup, so on a destroyed or unknown window they change nothing
// and count nothing.
headless::WindowState* find_alive(Window w) {
  headless::WindowState* s = find(w);
  return s && s->alive ? s : nullptr;
}

// Takes 64 bits because the difference of two edges can exceed int32_t: -2000000000 to 2000000000
// is 4000000000 wide.
int32_t clamp_side(int64_t v, int32_t min_side) {
  // The inner min keeps the lower bound from passing the upper one, which std::clamp requires.
  // With a minimum of 320, a side of 100 becomes 320.
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::min(min_side, max_window_side), max_window_side));
}

// A client rectangle of that size at (left, top), moved in just enough that
// its right and bottom edges stay representable.
Rect place(int32_t left, int32_t top, int32_t w, int32_t h) {
  // With w = 100, a left of 2147483600 moves to 2147483547, and the right edge lands exactly on
  // 2147483647. The sides must not be negative, or this subtraction itself overflows.
  left = std::min(left, std::numeric_limits<int32_t>::max() - w);
  top = std::min(top, std::numeric_limits<int32_t>::max() - h);
  return {left, top, left + w, top + h};
}

bool any_alive() {
  return std::any_of(fake.windows.begin(), fake.windows.end(),
                     [](const headless::WindowState& s) { return s.alive; });
}

// Title, rectangle and call counts stay in the record, so a test can still read them after the
// window has ended.
void end_window(headless::WindowState& s) {
  s.alive = false;
  s.visible = false;
}

Window oldest_alive() {
  for (size_t i = 0; i < fake.windows.size(); ++i)
    if (fake.windows[i].alive) return static_cast<Window>(i + 1);
  return no_window;
}

// Brings the record in line with what the event reports; false drops it.
bool apply(const Event& e) {
  // Once a destroyed event is accepted, later events for the same window are dropped here.
  headless::WindowState* s = find_alive(e.window);
  if (!s) return false;
  switch (e.kind) {
    case EventKind::resized:
      // The minimum size is not applied to a reported size, unlike in fake_set_rect.
      s->rect = place(s->rect.left, s->rect.top, clamp_side(e.width, 0), clamp_side(e.height, 0));
      break;
    // Focus is one flag for all windows; the event's window only has to be alive.
    case EventKind::focus_gained: fake.focus = true; break;
    case EventKind::focus_lost: fake.focus = false; break;
    case EventKind::destroyed: end_window(*s); break;
    case EventKind::expose:
    case EventKind::maximised: break;
  }
  return true;
}

Result fake_create(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, Form form, bool hidden,
              Window* out) {
  // A forced failure returns before a record is added, so it uses up no id and leaves *out
  // untouched.
  if (fake.create_fails) return err_generic;
  headless::WindowState s;
  s.alive = true;
  s.title = title ? title : "";
  s.rect = place(x, y, w, h);
  s.form = form;
  s.created_hidden = hidden;
  s.visible = !hidden;
  // The record goes in first, so the new size is the id: the first window gets 1. Growing the
  // vector can move the records, so no pointer from find may be kept across a create.
  fake.windows.push_back(std::move(s));
  *out = static_cast<Window>(fake.windows.size());
  return ok;
}

void fake_destroy(Window w) {
  if (headless::WindowState* s = find_alive(w)) end_window(*s);
}

void fake_set_title(Window w, const char* title) {
  if (headless::WindowState* s = find_alive(w)) {
    s->title = title ? title : "";
    ++s->title_calls;
  }
}

void fake_set_rect(Window w, const Rect& client) {
  headless::WindowState* s = find_alive(w);
  if (!s) return;
  ++s->rect_calls;
  // Like SDL, a size below the minimum is raised to it.
  int32_t cw = clamp_side(int64_t(client.right) - client.left, s->min_width);
  int32_t ch = clamp_side(int64_t(client.bottom) - client.top, s->min_height);
  s->rect = place(client.left, client.top, cw, ch);
}

Rect fake_get_rect(Window w) {
  const headless::WindowState* s = find_alive(w);
  return s ? s->rect : Rect{};
}

void fake_set_form(Window w, Form form) {
  if (headless::WindowState* s = find_alive(w)) {
    s->form = form;
    ++s->form_calls;
  }
}

void fake_show(Window w) {
  if (headless::WindowState* s = find_alive(w)) {
    s->visible = true;
    ++s->show_calls;
  }
}

void fake_hide(Window w) {
  if (headless::WindowState* s = find_alive(w)) {
    s->visible = false;
    ++s->hide_calls;
  }
}

void fake_restore(Window w) {
  if (headless::WindowState* s = find_alive(w)) {
    // Visibility is separate: restoring a hidden window leaves it hidden.
    s->minimized = false;
    ++s->restore_calls;
  }
}

void fake_raise(Window w) {
  if (headless::WindowState* s = find_alive(w)) ++s->raise_calls;
}

bool fake_is_minimized(Window w) {
  const headless::WindowState* s = find_alive(w);
  return s && s->minimized;
}

bool fake_is_visible(Window w) {
  const headless::WindowState* s = find_alive(w);
  return s && s->visible;
}

void fake_set_min_size(Window w, int32_t min_w, int32_t min_h) {
  headless::WindowState* s = find_alive(w);
  if (!s) return;
  ++s->min_size_calls;
  // The current rectangle stays as it is, even if now too small; the minimum takes effect at the
  // next fake_set_rect.
  s->min_width = std::clamp(min_w, 0, max_window_side);
  s->min_height = std::clamp(min_h, 0, max_window_side);
}

Frame fake_frame_of(Window w) {
  headless::WindowState* s = find_alive(w);
  return s && s->form == Form::windowed ? fake.frame : Frame{};
}

Result fake_work_area(Rect* out) {
  *out = fake.work_area;
  return ok;
}

Result fake_desktop_mode(DisplayMode* out) {
  *out = fake.desktop;
  return ok;
}

// The flag starts out true, so without the second test focus would be reported before a window
// exists.
bool fake_has_focus() { return fake.focus && any_alive(); }

void fake_cursor_visible(bool show) {
  fake.cursor_shown = show;
  ++fake.cursor_calls;
}

void fake_take_events(std::vector<Event>* events) {
  // Appends, so events already in the caller's list keep their place; clearing the queue then
  // keeps them from being handed over twice.
  events->insert(events->end(), fake.queue.begin(), fake.queue.end());
  fake.queue.clear();
}

}  // namespace

// Designated initialisers must follow the member order of Ops, and a member left out would be a
// null pointer.
const Ops headless_ops = {
    .create = fake_create,
    .destroy = fake_destroy,
    .set_title = fake_set_title,
    .set_rect = fake_set_rect,
    .get_rect = fake_get_rect,
    .set_form = fake_set_form,
    .show = fake_show,
    .hide = fake_hide,
    .restore = fake_restore,
    .raise = fake_raise,
    .is_minimized = fake_is_minimized,
    .is_visible = fake_is_visible,
    .set_min_size = fake_set_min_size,
    .frame_of = fake_frame_of,
    .work_area = fake_work_area,
    .desktop_mode = fake_desktop_mode,
    .has_focus = fake_has_focus,
    .cursor_visible = fake_cursor_visible,
    .take_events = fake_take_events,
    .quit_window = oldest_alive,
    .accept = apply,
};

namespace headless {

// Uses find, not find_alive, so destroyed windows can be inspected too. The pointer holds only
// until the next create or reset.
const WindowState* state(Window w) { return find(w); }
// Destroyed windows count as well.
uint32_t created_count() { return static_cast<uint32_t>(fake.windows.size()); }
void set_create_fails(bool fails) { fake.create_fails = fails; }

void set_client_size(Window w, int32_t cw, int32_t ch) {
  // Changes the size without an event and without raising rect_calls.
  if (WindowState* s = find_alive(w)) s->rect = place(s->rect.left, s->rect.top, clamp_side(cw, 0), clamp_side(ch, 0));
}

void set_minimized(Window w, bool minimized) {
  if (WindowState* s = find_alive(w)) s->minimized = minimized;
}

void set_work_area(const Rect& area) { fake.work_area = area; }
void set_frame(const Frame& frame) { fake.frame = frame; }
void set_desktop_mode(const DisplayMode& mode) { fake.desktop = mode; }
void set_focus(bool focus) { fake.focus = focus; }
// The bare flag, which can be true with no window alive, where fake_has_focus answers false.
bool focused() { return fake.focus; }
bool cursor_shown() { return fake.cursor_shown; }
uint32_t cursor_calls() { return fake.cursor_calls; }
void queue_event(const Event& event) { fake.queue.push_back(event); }

void reset() {
  // Drops unread events and forced failures along with the windows, and ids start at 1 again.
  fake = Fake{};
  rearm_quit();
}

}  // namespace headless

}  // namespace plat::window
