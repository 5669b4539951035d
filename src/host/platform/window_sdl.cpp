// The SDL backend of the windows: SDL windows behind our ids, and SDL's event
// queue read by the shared pump.
#include "src/host/platform/backend_sdl.h"
#include "src/host/platform/input.h"
#include "src/host/platform/video_sdl.h"
#include "src/host/platform/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace plat::window {
namespace {

struct SdlWindow {
  Window id = no_window;
  SDL_Window* handle = nullptr;
  Uint32 sdl_id = 0;  // SDL's number for it, which its events carry
  // The client size our own last call gave it. SDL reports every size
  // change, ours too; resized means the window system (the user's drag)
  // changed it, so a change to this size is not reported.
  int own_w = 0;
  int own_h = 0;
  // A window manager may put the client up to a frame's width or a title's
  // height off the place asked (the frame there instead, or not, as the
  // state it had on the way). While the window has the size asked and
  // stands within its frame of the place asked, it answers the rectangle it
  // was given, as the host's geometry expects of a move.
  // The frame's widths change with its state (none at the sides while
  // maximised, say): the widest seen is the leeway.
  Rect asked;  // the last set_rect, clamped
  int slack_x = 0, slack_y = 0;
  bool answer_pending = false;  // SDL has not had the answer to its size yet
  // A window manager's maximise is replaced by the host's own, which starts
  // from the rectangle before it. The manager may move and size the window
  // before or after it reports the new state, in one pump or across two,
  // and SDL's rectangle is already the newest when the events are read.
  Rect seen;                 // the rectangle as of the events read so far
  Rect before_change;        // seen before the manager's or the user's latest change
  uint32_t change_pump = 0;  // the pump that saw it, 0 for none
  Rect before_maximise;      // get_rect's answer while the host replaces a maximise
  bool replacing = false;    // until the next set_rect or pump
  bool undoing = false;      // the manager's sizes are dropped, until the answer to ours
  bool framed = false;       // the windowed form, which the manager frames
};

struct SdlWindows {
  std::vector<SdlWindow> alive;  // oldest first
  Window next_id = 1;
  uint32_t pumps = 0;
  bool cursor_shown = true;      // applied when video starts
  // The manager's frame, the widest seen each side (it drops the sides of a
  // window it maximises): the frame of a window not yet on screen, whose
  // own SDL learns only once it is mapped.
  Frame frame;
};

SdlWindows sdl;

SdlWindow* find(Window w) {
  if (w == no_window) return nullptr;
  auto it = std::find_if(sdl.alive.begin(), sdl.alive.end(), [w](const SdlWindow& s) { return s.id == w; });
  return it != sdl.alive.end() ? &*it : nullptr;
}

SDL_Window* handle_of(Window w) {
  SdlWindow* s = find(w);
  return s ? s->handle : nullptr;
}

Rect rect_now(SDL_Window* h) {
  int x = 0, y = 0, cw = 0, ch = 0;
  SDL_GetWindowPosition(h, &x, &y);
  SDL_GetWindowSize(h, &cw, &ch);
  return {x, y, x + cw, y + ch};
}

void note_own_size(SdlWindow& s) {
  SDL_GetWindowSize(s.handle, &s.own_w, &s.own_h);
  s.seen = rect_now(s.handle);
  s.replacing = false;
  s.answer_pending = false;
}

// A rectangle as the host sees it: the one asked while the manager's
// placement of it stands.
Rect presented(SdlWindow& s, const Rect& r) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(s.handle, &top, &left, &bottom, &right) == 0) {
    s.slack_x = std::max({s.slack_x, left, right});
    s.slack_y = std::max({s.slack_y, top, bottom});
  }
  const Rect& a = s.asked;
  bool placed = plat::rect_width(r) == plat::rect_width(a) && plat::rect_height(r) == plat::rect_height(a) &&
                std::abs(int64_t{r.left} - a.left) <= s.slack_x && std::abs(int64_t{r.top} - a.top) <= s.slack_y;
  return placed ? a : r;
}

SdlWindow* find_sdl(Uint32 sdl_id) {
  for (SdlWindow& s : sdl.alive)
    if (s.sdl_id == sdl_id) return &s;
  return nullptr;
}

// SDL windows are at least 1 x 1.
int side(int64_t v, int32_t min_side) {
  return static_cast<int>(std::clamp<int64_t>(v, std::clamp(min_side, 1, max_window_side), max_window_side));
}

// The left or top edge moved in just enough that the far edge stays
// representable.
int edge(int32_t start, int32_t length) { return std::min(start, std::numeric_limits<int32_t>::max() - length); }

// SDL puts a window's frame where the frame widths it last read from the
// manager say, and those lag behind a change of form or the manager's own
// maximise: the place is asked in terms of them, so that the client lands
// where asked inside the frame it has now (none in the full-screen form).
void place_client(SDL_Window* h, bool framed, int x, int y) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(h, &top, &left, &bottom, &right) == 0) {
    const Frame now = framed ? sdl.frame : Frame{};
    x = static_cast<int>(std::clamp<int64_t>(int64_t{x} + left - now.left, INT32_MIN / 2, INT32_MAX / 2));
    y = static_cast<int>(std::clamp<int64_t>(int64_t{y} + top - now.top, INT32_MIN / 2, INT32_MAX / 2));
  }
  SDL_SetWindowPosition(h, x, y);
}

// Full screen covers the display the window is on.
void cover_display(SDL_Window* h) {
  int display = SDL_GetWindowDisplayIndex(h);
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
  place_client(h, false, bounds.x, bounds.y);
  SDL_SetWindowSize(h, std::max(bounds.w, 1), std::max(bounds.h, 1));
}

void apply_form(SdlWindow& s, Form form) {
  bool windowed = form == Form::windowed;
  s.framed = windowed;
  SDL_SetWindowBordered(s.handle, windowed ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(s.handle, windowed ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowAlwaysOnTop(s.handle, windowed ? SDL_FALSE : SDL_TRUE);
  if (!windowed) cover_display(s.handle);
  note_own_size(s);
}

Result sdl_create(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, Form form, bool hidden,
                  Window* out) {
  if (!sdl_video_start()) return err_generic;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  flags |= form == Form::windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
  int cw = side(w, 1), ch = side(h, 1);
  SDL_Window* handle = SDL_CreateWindow(title ? title : "", edge(x, cw), edge(y, ch), cw, ch, flags);
  if (!handle) return err_generic;
  Window id = sdl.next_id++;
  SdlWindow& s = sdl.alive.emplace_back();
  s.id = id;
  s.handle = handle;
  s.sdl_id = SDL_GetWindowID(handle);
  s.framed = form == Form::windowed;
  // First: a window made anew for its renderer starts from the rectangle
  // asked for here, not from any later move.
  display::sdl_window_made(id, handle);
  if (form != Form::windowed) cover_display(handle);
  note_own_size(s);
  if (!hidden) SDL_ShowWindow(handle);
  *out = id;
  return ok;
}

void end_window(Window w) {
  SdlWindow* s = find(w);
  if (!s) return;
  display::sdl_window_gone(w);
  SDL_DestroyWindow(s->handle);
  sdl.alive.erase(sdl.alive.begin() + (s - sdl.alive.data()));
}

void sdl_set_title(Window w, const char* title) {
  if (SDL_Window* h = handle_of(w)) SDL_SetWindowTitle(h, title ? title : "");
}

// A size below the minimum is raised to it, as the contract asks.
void sdl_set_rect(Window w, const Rect& client) {
  SdlWindow* s = find(w);
  if (!s) return;
  int min_w = 0, min_h = 0;
  SDL_GetWindowMinimumSize(s->handle, &min_w, &min_h);
  int cw = side(int64_t(client.right) - client.left, min_w);
  int ch = side(int64_t(client.bottom) - client.top, min_h);
  SDL_SetWindowSize(s->handle, cw, ch);
  place_client(s->handle, s->framed, edge(client.left, cw), edge(client.top, ch));
  note_own_size(*s);
  s->asked = {edge(client.left, cw), edge(client.top, ch), edge(client.left, cw) + cw, edge(client.top, ch) + ch};
  // SDL waits a moment for the answer, and may take an older size for it
  // (the manager's own restore from a maximise): until the size asked
  // comes, the window has it, as far as the host can tell.
  s->answer_pending = s->own_w != cw || s->own_h != ch;
  s->own_w = cw;
  s->own_h = ch;
}

Rect sdl_get_rect(Window w) {
  SdlWindow* s = find(w);
  if (!s) return {};
  if (s->replacing) return s->before_maximise;
  return s->answer_pending ? s->asked : presented(*s, rect_now(s->handle));
}

void sdl_set_form(Window w, Form form) {
  if (SdlWindow* s = find(w)) apply_form(*s, form);
}

// The frame a window manager put round the window, as far as SDL knows it.
void learn_frame(SdlWindow& s) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!s.framed || SDL_GetWindowBordersSize(s.handle, &top, &left, &bottom, &right) != 0) return;
  Frame& f = sdl.frame;
  f = {std::max(f.left, left), std::max(f.top, top), std::max(f.right, right), std::max(f.bottom, bottom)};
}

// SDL waits for the window to be mapped; the manager has framed it by then,
// and SDL reads the frame from the manager's note among the events.
void sdl_show(Window w) {
  SdlWindow* s = find(w);
  if (!s) return;
  SDL_ShowWindow(s->handle);
  SDL_PumpEvents();
  learn_frame(*s);
}

Frame sdl_frame_of(Window w) {
  SdlWindow* s = find(w);
  if (!s || !s->framed) return {};
  learn_frame(*s);
  return sdl.frame;
}

void sdl_hide(Window w) {
  if (SDL_Window* h = handle_of(w)) SDL_HideWindow(h);
}

void sdl_restore(Window w) {
  if (SDL_Window* h = handle_of(w)) SDL_RestoreWindow(h);
}

// Raising alone leaves the focus where it was when no window manager hands
// it over; the focus is asked for only on a window on screen, as X requires.
void sdl_raise(Window w) {
  SDL_Window* h = handle_of(w);
  if (!h) return;
  SDL_RaiseWindow(h);
  if (SDL_GetWindowFlags(h) & SDL_WINDOW_SHOWN) SDL_SetWindowInputFocus(h);
}

bool sdl_is_minimized(Window w) {
  SDL_Window* h = handle_of(w);
  return h && (SDL_GetWindowFlags(h) & SDL_WINDOW_MINIMIZED);
}

bool sdl_is_visible(Window w) {
  SDL_Window* h = handle_of(w);
  return h && (SDL_GetWindowFlags(h) & SDL_WINDOW_SHOWN);
}

// SDL refuses a minimum of 0: 1 is the same limit.
void sdl_set_min_size(Window w, int32_t min_w, int32_t min_h) {
  SdlWindow* s = find(w);
  if (!s) return;
  SDL_SetWindowMinimumSize(s->handle, side(min_w, 1), side(min_h, 1));
  note_own_size(*s);
}

// The primary display, as the desktop's work area is.
Result sdl_work_area(Rect* out) {
  if (!sdl_video_start()) return err_generic;
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) return err_generic;
  *out = {r.x, r.y, r.x + r.w, r.y + r.h};
  return ok;
}

Result sdl_desktop_mode(DisplayMode* out) {
  if (!sdl_video_start()) return err_generic;
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) return err_generic;
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (SDL_PixelFormatEnumToMasks(m.format, &bpp, &r, &g, &b, &a) == SDL_FALSE) return err_generic;
  uint32_t bytes = SDL_BYTESPERPIXEL(m.format);
  if (bytes < 1 || bytes > 4) return err_generic;
  if (bytes == 1) r = g = b = 0;
  *out = {m.w, m.h, static_cast<uint32_t>(std::max(m.refresh_rate, 0)), make_format(bytes, r, g, b)};
  return ok;
}

bool sdl_has_focus() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetKeyboardFocus() != nullptr; }

void sdl_cursor_visible(bool show) {
  sdl.cursor_shown = show;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

Window oldest_alive() { return sdl.alive.empty() ? no_window : sdl.alive.front().id; }

// A move or size change that is not our own doing.
void note_change(SdlWindow& s) {
  if (s.undoing) return;
  if (s.change_pump != sdl.pumps) {
    s.before_change = presented(s, s.seen);
    s.change_pump = sdl.pumps;
  }
}

// The window manager maximised the window. A change in this pump or the
// last is taken as part of it (no user drags and clicks maximise within a
// pump); so are the sizes still to come before the answer to the host's.
void maximised(SdlWindow& s, std::vector<Event>* events) {
  bool changed = s.change_pump != 0 && sdl.pumps - s.change_pump <= 1;
  s.before_maximise = changed ? s.before_change : presented(s, s.seen);
  s.replacing = true;
  s.undoing = true;
  std::erase_if(*events, [&s](const Event& e) { return e.kind == EventKind::resized && e.window == s.id; });
  events->push_back({EventKind::maximised, s.id, 0, 0});
}

void moved(SdlWindow& s, int x, int y) {
  Rect r = {x, y, x + plat::rect_width(s.seen), y + plat::rect_height(s.seen)};
  if (!(presented(s, r) == s.asked)) note_change(s);
  s.seen = r;
}

void size_changed(SdlWindow& s, int cw, int ch, std::vector<Event>* events) {
  bool own = cw == s.own_w && ch == s.own_h;
  if (!own) note_change(s);
  s.seen.right = s.seen.left + cw;
  s.seen.bottom = s.seen.top + ch;
  if (own) {
    s.undoing = false;
    s.answer_pending = false;
  }
  else if (!s.undoing) {
    s.answer_pending = false;  // the user or the manager decided otherwise
    events->push_back({EventKind::resized, s.id, cw, ch});
  }
}

void window_event(const SDL_WindowEvent& we, std::vector<Event>* events) {
  SdlWindow* s = find_sdl(we.windowID);
  if (!s) return;
  Window w = s->id;
  switch (we.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED: events->push_back({EventKind::expose, w, 0, 0}); break;
    case SDL_WINDOWEVENT_MOVED: moved(*s, we.data1, we.data2); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: size_changed(*s, we.data1, we.data2, events); break;
    case SDL_WINDOWEVENT_MAXIMIZED: maximised(*s, events); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: events->push_back({EventKind::focus_gained, w, 0, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: events->push_back({EventKind::focus_lost, w, 0, 0}); break;
    case SDL_WINDOWEVENT_CLOSE: events->push_back({EventKind::destroyed, w, 0, 0}); break;
    default: break;
  }
}

// Keys are read from the keyboard state, never from events: key and text
// events are dropped here.
void sdl_take_events(std::vector<Event>* events) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  ++sdl.pumps;
  // A maximise no set_rect replaced (the debugger's) stands, sizes and all.
  for (SdlWindow& s : sdl.alive) {
    if (s.replacing) s.undoing = false;
    s.replacing = false;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_WINDOWEVENT: window_event(e.window, events); break;
      // A quit from the system (the last window closing does not send one,
      // see sdl_video_start) closes the oldest window, as a quit signal does.
      case SDL_QUIT: events->push_back({EventKind::destroyed, oldest_alive(), 0, 0}); break;
      case SDL_MOUSEWHEEL: {
        int32_t steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (steps != 0) input::note_mouse_wheel(steps);
        break;
      }
      default: break;
    }
  }
}

// A destroyed event ends its window before the sink sees it.
bool sdl_accept(const Event& e) {
  if (!find(e.window)) return false;
  if (e.kind == EventKind::destroyed) end_window(e.window);
  return true;
}

}  // namespace

bool sdl_video_start() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  sdl_prepare();
  // A closed window arrives as its own destroyed event; SDL's extra quit
  // event for the last one would close a second.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Text input would turn key presses into text events (and an input method
  // window) that nobody reads.
  SDL_StopTextInput();
  SDL_ShowCursor(sdl.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
  return true;
}

SDL_Window* sdl_handle(Window w) { return handle_of(w); }

const Ops sdl_ops = {
    .create = sdl_create,
    .destroy = end_window,
    .set_title = sdl_set_title,
    .set_rect = sdl_set_rect,
    .get_rect = sdl_get_rect,
    .set_form = sdl_set_form,
    .show = sdl_show,
    .hide = sdl_hide,
    .restore = sdl_restore,
    .raise = sdl_raise,
    .is_minimized = sdl_is_minimized,
    .is_visible = sdl_is_visible,
    .set_min_size = sdl_set_min_size,
    .frame_of = sdl_frame_of,
    .work_area = sdl_work_area,
    .desktop_mode = sdl_desktop_mode,
    .has_focus = sdl_has_focus,
    .cursor_visible = sdl_cursor_visible,
    .take_events = sdl_take_events,
    .quit_window = oldest_alive,
    .accept = sdl_accept,
};

}  // namespace plat::window
