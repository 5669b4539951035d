// Top-level windows: creation, placement, form, visibility, cursor, the
// desktop's work area and mode, keyboard focus, and the event pump.
//
// Sizes and positions are client-area values; frame_of tells what the window
// manager's frame adds round them. A
// window has two forms: windowed (a caption and a sizing frame) and
// full-screen (no frame, above every other window). Sizes are clamped to
// 0..max_window_side and, once set, to the minimum size; a position so far
// right or down that the far edge would not fit in 32 bits is moved in.
//
// The pump delivers expose, resized, maximised, focus gained or lost and
// destroyed. Maximised is the window system's maximise, which the host
// replaces by its own: while the sink has it, get_rect still answers the
// rectangle from before (until a set_rect), and the maximise's own size
// changes come as no resized, before or after it. A close request, SIGINT
// and SIGTERM all arrive as destroyed (for the window closed; for a signal,
// once, the oldest window still open, or no_window when none is) and the
// window is gone when the sink sees it, so the host's normal shutdown runs
// and saves what it must. The signals themselves are caught by
// plat::signals. destroy() delivers no event: the caller runs its own
// destroyed handling. Events for windows already gone are dropped.
// Keyboard input never comes through the pump.
//
// SDL backend: SDL windows; the video subsystem starts with the first call
// that needs it and stays. The windowed form is resizable; the full-screen
// form is borderless, above the others and covers the display it is on (when
// made and when switched to; set_rect still moves it). SDL has no empty
// window: sides are at least 1, and a minimum size grows a smaller window at
// once. The frame is the window manager's: known once a window has been on
// screen (show() waits for the manager's answer a moment), and until then
// the frame last seen round a window of ours, as a manager frames its
// windows alike; none where no manager runs. A place asked is the client
// area's inside the frame the window has now, whatever frame SDL last
// read (it lags behind a change of form and the manager's maximise). raise() also asks for the keyboard focus, which nothing else hands
// over where no window manager runs. The work area and desktop mode are the
// primary display's. The pump turns shown, exposed and restored into expose,
// a size change into resized, and a close request or SDL's quit event into
// destroyed; key and text events are dropped (text input is off), wheel
// steps go to plat::input::note_mouse_wheel. A window manager may put a
// window up to a frame's width off the place asked; while it stands there
// at the size asked, and until the size asked has come, get_rect answers
// the rectangle set_rect gave. Changes that come with a
// maximise, in its pump or the one before, or after it until the answer to
// the next set_rect, are the maximise's; one that no set_rect replaces in
// its pump stands.
//
// Headless backend: windows are records that tests read (headless::state);
// work area, desktop mode, focus and client sizes are set by the test; the
// pump delivers the events the test queued, in order, after applying them
// (resized sets the client size, focus events set the focus, destroyed ends
// the window; maximised changes nothing). The headless keyboard shares this
// focus: without it every key reads up, as SDL's do.
// Defaults: work area {0, 0, 1920, 1040}, no frame, desktop 1920 x 1080 XRGB8888 at
// 60 Hz, focus on.
#pragma once

#include <cstdint>
#include <string>

#include "src/host/platform/geometry.h"
#include "src/host/platform/result.h"

namespace plat::window {

using Window = uint32_t;  // never reused within a run
constexpr Window no_window = 0;

constexpr int32_t max_window_side = 8192;  // client sizes are clamped to this

enum class Form : uint8_t { windowed, fullscreen_borderless_topmost };

enum class EventKind : uint8_t { expose, resized, maximised, focus_gained, focus_lost, destroyed };

// What a window manager's frame adds round a client area, each side.
struct Frame {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

constexpr bool operator==(const Frame& a, const Frame& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct Event {
  EventKind kind = EventKind::expose;
  Window window = no_window;
  int32_t width = 0;   // resized: the new client size
  int32_t height = 0;
};

using EventSink = void (*)(const Event& event, void* context);

// Sizes must be 0..max_window_side (err_generic otherwise); *out is set on success.
Result create(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, Form form, bool hidden,
              Window* out);
void destroy(Window w);
void set_title(Window w, const char* title);
void set_rect(Window w, const Rect& client);   // move and size the client area
Rect get_rect(Window w);                       // the client area; all 0 for no window
void set_form(Window w, Form form);
void show(Window w);
void hide(Window w);
void restore(Window w);                        // out of minimised
void raise(Window w);                          // to the front, with the focus
bool is_minimized(Window w);
bool is_visible(Window w);
void set_min_size(Window w, int32_t min_w, int32_t min_h);  // the smallest client size the user can drag
// The frame round a windowed window (none round the full-screen form): the
// client rectangle grown by it is what must fit the work area.
Frame frame_of(Window w);
Result work_area(Rect* out);                   // the desktop less panels and bars
Result desktop_mode(DisplayMode* out);         // the desktop's current mode
bool has_focus();                              // one of our windows has the keyboard focus
void cursor_visible(bool show);                // the mouse cursor over our windows
void pump(EventSink sink, void* context);      // every pending event, in order

namespace headless {

struct WindowState {
  bool alive = false;         // created and not destroyed
  std::string title;
  Rect rect;                  // client area
  Form form = Form::windowed;
  bool created_hidden = false;
  bool visible = false;
  bool minimized = false;
  int32_t min_width = 0;
  int32_t min_height = 0;
  uint32_t title_calls = 0;   // set_title calls (creation not counted)
  uint32_t rect_calls = 0;
  uint32_t form_calls = 0;
  uint32_t show_calls = 0;
  uint32_t hide_calls = 0;
  uint32_t restore_calls = 0;
  uint32_t raise_calls = 0;
  uint32_t min_size_calls = 0;
};

const WindowState* state(Window w);          // null for an id never created
uint32_t created_count();                    // windows created since reset
void set_create_fails(bool fails);           // create() answers err_generic
void set_client_size(Window w, int32_t cw, int32_t ch);  // as if the window manager resized it
void set_minimized(Window w, bool minimized);
void set_work_area(const Rect& area);
void set_frame(const Frame& frame);          // round every windowed window from now on
void set_desktop_mode(const DisplayMode& mode);
void set_focus(bool focus);                  // has_focus() also needs a window alive
bool focused();                              // the focus alone, window or not (the keyboard's too)
bool cursor_shown();                         // the last cursor_visible argument (true after reset)
uint32_t cursor_calls();
void queue_event(const Event& event);        // delivered by the next pump
void reset();                                // no windows, defaults; a quit signal may be delivered again

}  // namespace headless

}  // namespace plat::window
