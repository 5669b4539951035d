/*
 * Keeps windows as records in memory for headless runs; in other runs the calls report
 * err_unavailable, do nothing or give an empty answer. A window's id is its position in one shared
 * list, and a destroyed window is marked dead, not removed. Queued events wait for pump, which
 * applies each to the records before the sink sees it, so the sink finds the state the event
 * describes. A quit signal passes through pump in either mode.
 */
#include "host/platform/window.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "host/platform/backend.h"
#include "host/platform/signals.h"

namespace plat::window {
namespace {

// 40 rows less than the desktop's height. The two are set separately, so changing one does not
// adjust the other.
constexpr Rect default_work_area = {0, 0, 1920, 1040};
constexpr DisplayMode default_desktop = {1920, 1080, 60, format_xrgb8888};

// Everything reset must restore, apart from quit_delivered; a new field needs its starting value
// here.
struct Fake {
  // Only grows until reset, so ids are not reused.
  std::vector<headless::WindowState> windows;  // index = id - 1
  std::vector<Event> queue;
  Rect work_area = default_work_area;
  DisplayMode desktop = default_desktop;
  // One flag for the whole program, not one per window.
  bool focus = true;
  bool create_fails = false;
  bool cursor_shown = true;
  uint32_t cursor_calls = 0;
};

Fake fake;

// A quit signal reaches the sink once, as a destroyed event.
bool quit_delivered = false;

// Finds destroyed windows too. The pointer leads into a vector, so a later create may leave it
// dangling.
headless::WindowState* find(Window w) {
  if (w == no_window || w > fake.windows.size()) return nullptr;
  return &fake.windows[w - 1];
}

headless::WindowState* find_alive(Window w) {
  headless::WindowState* s = find(w);
  return s && s->alive ? s : nullptr;
}

// Takes 64 bits so that the difference of two edges arrives whole. The inner min keeps the lower
// bound from passing the upper, which std::clamp does not allow.
int32_t clamp_side(int64_t v, int32_t min_side) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::min(min_side, max_window_side), max_window_side));
}

// A client rectangle of that size at (left, top), moved in just enough that
// its right and bottom edges stay representable.
Rect place(int32_t left, int32_t top, int32_t w, int32_t h) {
  // Needs w of 0 or more, or the subtraction itself could overflow. For w = 100 left is at most
  // 2147483547, which puts the right edge exactly on the maximum.
  left = std::min(left, std::numeric_limits<int32_t>::max() - w);
  top = std::min(top, std::numeric_limits<int32_t>::max() - h);
  return {left, top, left + w, top + h};
}

bool any_alive() {
  return std::any_of(fake.windows.begin(), fake.windows.end(),
                     [](const headless::WindowState& s) { return s.alive; });
}

// The title, rectangle and counts stay for state() to show.
void end_window(headless::WindowState& s) {
  s.alive = false;
  s.visible = false;
}

// Ids rise in order of creation, so the first live entry is the oldest.
Window oldest_alive() {
  for (size_t i = 0; i < fake.windows.size(); ++i)
    if (fake.windows[i].alive) return static_cast<Window>(i + 1);
  return no_window;
}

// Brings the record in line with what the event reports; false drops it.
bool apply(const Event& e) {
  // An event can outlast its window, say when an earlier event of the same pump destroyed it; it
  // then stops here.
  headless::WindowState* s = find_alive(e.window);
  if (!s) return false;
  switch (e.kind) {
    case EventKind::resized:
      // The lower bound is 0, not the window's minimum as in set_rect: a reported size is taken as
      // it comes.
      s->rect = place(s->rect.left, s->rect.top, clamp_side(e.width, 0), clamp_side(e.height, 0));
      break;
    case EventKind::focus_gained: fake.focus = true; break;
    case EventKind::focus_lost: fake.focus = false; break;
    // The window is already dead when the sink hears of it, and a second destroyed event for it is
    // dropped.
    case EventKind::destroyed: end_window(*s); break;
    // Nothing is recorded for these two; a maximised window's new size needs its own resized
    // event.
    case EventKind::expose:
    case EventKind::maximised: break;
  }
  return true;
}

}  // namespace

Result create(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, Form form, bool hidden,
              Window* out) {
  if (!plat::headless()) return err_unavailable;
  // Bad sizes are refused here, not clamped, which also keeps the sums in place within range. On
  // failure out is left untouched.
  if (!out || w < 0 || h < 0 || w > max_window_side || h > max_window_side) return err_generic;
  if (fake.create_fails) return err_generic;
  headless::WindowState s;
  s.alive = true;
  s.title = title ? title : "";
  s.rect = place(x, y, w, h);
  s.form = form;
  s.created_hidden = hidden;
  s.visible = !hidden;
  // The id is the size after this push, so the first window gets 1.
  fake.windows.push_back(std::move(s));
  *out = static_cast<Window>(fake.windows.size());
  return ok;
}

// Queues no destroyed event, so the sink hears nothing of it. A second call does nothing.
void destroy(Window w) {
  if (!plat::headless()) return;
  if (headless::WindowState* s = find_alive(w)) end_window(*s);
}

void set_title(Window w, const char* title) {
  if (!plat::headless()) return;
  if (headless::WindowState* s = find_alive(w)) {
    s->title = title ? title : "";
    ++s->title_calls;
  }
}

void set_rect(Window w, const Rect& client) {
  if (!plat::headless()) return;
  headless::WindowState* s = find_alive(w);
  if (!s) return;
  ++s->rect_calls;
  // Like SDL, a size below the minimum is raised to it.
  int32_t cw = clamp_side(int64_t(client.right) - client.left, s->min_width);
  // Widened before subtracting, as the difference may not fit 32 bits. With min_height 200, edges
  // 0 and 150 give 200.
  int32_t ch = clamp_side(int64_t(client.bottom) - client.top, s->min_height);
  s->rect = place(client.left, client.top, cw, ch);
}

// A dead or unknown window gives a default Rect, so the result alone does not tell whether the
// window lives.
Rect get_rect(Window w) {
  if (!plat::headless()) return {};
  const headless::WindowState* s = find_alive(w);
  return s ? s->rect : Rect{};
}

void set_form(Window w, Form form) {
  if (!plat::headless()) return;
  if (headless::WindowState* s = find_alive(w)) {
    s->form = form;
    ++s->form_calls;
  }
}

// Leaves minimized alone; only restore or set_minimized clears it.
void show(Window w) {
  if (!plat::headless()) return;
  if (headless::WindowState* s = find_alive(w)) {
    s->visible = true;
    ++s->show_calls;
  }
}

void hide(Window w) {
  if (!plat::headless()) return;
  if (headless::WindowState* s = find_alive(w)) {
    s->visible = false;
    ++s->hide_calls;
  }
}

void restore(Window w) {
  if (!plat::headless()) return;
  if (headless::WindowState* s = find_alive(w)) {
    s->minimized = false;
    ++s->restore_calls;
  }
}

// Only counted: no stacking order is kept, and the focus does not move.
void raise(Window w) {
  if (!plat::headless()) return;
  if (headless::WindowState* s = find_alive(w)) ++s->raise_calls;
}

bool is_minimized(Window w) {
  if (!plat::headless()) return false;
  const headless::WindowState* s = find_alive(w);
  return s && s->minimized;
}

bool is_visible(Window w) {
  if (!plat::headless()) return false;
  const headless::WindowState* s = find_alive(w);
  return s && s->visible;
}

// Only stored: a window already smaller keeps its size until the next set_rect.
void set_min_size(Window w, int32_t min_w, int32_t min_h) {
  if (!plat::headless()) return;
  headless::WindowState* s = find_alive(w);
  if (!s) return;
  ++s->min_size_calls;
  s->min_width = std::clamp(min_w, 0, max_window_side);
  s->min_height = std::clamp(min_h, 0, max_window_side);
}

Result work_area(Rect* out) {
  if (!plat::headless()) return err_unavailable;
  if (!out) return err_generic;
  *out = fake.work_area;
  return ok;
}

Result desktop_mode(DisplayMode* out) {
  if (!plat::headless()) return err_unavailable;
  if (!out) return err_generic;
  *out = fake.desktop;
  return ok;
}

// Losing the last window does not clear the flag, so a window made later can have the focus at
// once.
bool has_focus() {
  if (!plat::headless()) return false;
  return fake.focus && any_alive();
}

// A plain state, not a running count like that of ShowCursor: one show undoes any number of hides.
void cursor_visible(bool show) {
  if (!plat::headless()) return;
  fake.cursor_shown = show;
  ++fake.cursor_calls;
}

// Events go out in the order queued, the quit last. With a null sink they still change the
// records.
void pump(EventSink sink, void* context) {
  // Only what was queued before this pump: a sink that queues more waits for the next.
  std::vector<Event> events;
  // The swap also keeps queue_event from moving the events while the loop walks them.
  if (plat::headless()) events.swap(fake.queue);
  if (plat::signals::quit_requested() && !quit_delivered) {
    // Set before the sink runs, so a sink that calls pump again gets no second quit.
    quit_delivered = true;
    // With no window open the run still ends the same way: the event names none.
    events.push_back({EventKind::destroyed, plat::headless() ? oldest_alive() : no_window, 0, 0});
  }
  for (const Event& e : events) {
    // The event naming no window skips apply, which would find no record and drop it. Outside
    // headless mode nothing else gets through.
    bool deliver = (e.kind == EventKind::destroyed && e.window == no_window) || (plat::headless() && apply(e));
    if (deliver && sink) sink(e, context);
  }
}

namespace headless {

// Destroyed windows can be looked at too. The pointer holds only until the next create or reset.
const WindowState* state(Window w) { return find(w); }
uint32_t created_count() { return static_cast<uint32_t>(fake.windows.size()); }
void set_create_fails(bool fails) { fake.create_fails = fails; }

// Changes the record without queueing a resized event, and ignores the minimum size.
void set_client_size(Window w, int32_t cw, int32_t ch) {
  if (WindowState* s = find_alive(w)) s->rect = place(s->rect.left, s->rect.top, clamp_side(cw, 0), clamp_side(ch, 0));
}

void set_minimized(Window w, bool minimized) {
  if (WindowState* s = find_alive(w)) s->minimized = minimized;
}

void set_work_area(const Rect& area) { fake.work_area = area; }
void set_desktop_mode(const DisplayMode& mode) { fake.desktop = mode; }
void set_focus(bool focus) { fake.focus = focus; }
// The bare flag, whereas has_focus also wants a live window.
bool focused() { return fake.focus; }
bool cursor_shown() { return fake.cursor_shown; }
uint32_t cursor_calls() { return fake.cursor_calls; }
void queue_event(const Event& event) { fake.queue.push_back(event); }

// Ids start again at 1, so an old id may name a new window. If the quit is still requested, the
// next pump delivers it again.
void reset() {
  fake = Fake{};
  quit_delivered = false;
}

}  // namespace headless

}  // namespace plat::window
