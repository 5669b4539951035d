#include "src/host/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "src/host/ddraw.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/machine/machine.h"

GeometryState geometry_state;

namespace {

namespace pw = plat::window;
using plat::rect_height;
using plat::rect_width;

WindowState& ws = window_state;
GeometryState& gs = geometry_state;

constexpr int max_multiple = 3;

bool hardware_stretch() { return host_options.hwstretch && ddraw_running(); }

// Sizes are worked out in 64 bits, so that no visible area or aspect makes
// them wrap, and a rectangle's edges are then held to 32 bits.
int64_t trunc_of(double v) {
  constexpr double bound = 1e15;
  return std::isnan(v) ? 0 : static_cast<int64_t>(std::clamp(v, -bound, bound));
}

int32_t edge_of(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

plat::Rect rect_of(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {edge_of(left), edge_of(top), edge_of(right), edge_of(bottom)};
}

// The window system's rectangle union and intersection: an empty rectangle
// adds nothing, and rectangles that do not meet leave all zero.
plat::Rect united(const plat::Rect& a, const plat::Rect& b) {
  if (plat::rect_empty(a))
    return b;
  if (plat::rect_empty(b))
    return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

plat::Rect intersected(const plat::Rect& a, const plat::Rect& b) {
  plat::Rect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
  return plat::rect_empty(r) ? plat::Rect{} : r;
}

plat::Rect display_rect() {
  const DisplayModeInUse& mode = display_mode_in_use();
  return {0, 0, mode.width, mode.height};
}

// Where a rectangle may grow: the work area windowed, the display full screen.
plat::Rect sizing_limits() { return host_options.window ? work_area_limits() : display_rect(); }

struct Size {
  int64_t w, h;
};

// A whole multiple of the visible area that fits the picture size: at most 3,
// even along the long side of tall or wide pixels, at least 1.
int snapped_multiple(int32_t picture, int32_t visible, bool made_even) {
  if (visible < 1)
    return 1;
  int m = std::min(picture / visible, max_multiple);
  if (made_even && m > 1)
    m &= ~1;
  return std::max(m, 1);
}

void move_window(const plat::Rect& r) { pw::set_rect(ws.main_window, r); }

// The rectangle moved, keeping its size, as far as it takes to lie inside
// the limits (its top-left corner inside when it is larger): a window the
// toggle brings back has its title on screen, where it can be taken hold of.
// Places are the client area's, and a rectangle kept from before the frame
// was known, or from the top-left corner of the screen, would have its
// frame off the work area.
plat::Rect inside_limits(const plat::Rect& r, const plat::Rect& limits) {
  const int64_t w = rect_width(r), h = rect_height(r);
  const int64_t left = std::max<int64_t>(limits.left, std::min<int64_t>(r.left, limits.right - w));
  const int64_t top = std::max<int64_t>(limits.top, std::min<int64_t>(r.top, limits.bottom - h));
  return rect_of(left, top, left + w, top + h);
}

}  // namespace

plat::Rect work_area_limits() {
  plat::Rect r;
  if (pw::work_area(&r) != plat::ok)
    r = display_rect();
  // Sizes are the client area's: the window manager's frame round it must
  // fit the work area too.
  const pw::Frame f = pw::frame_of(ws.main_window);
  r = {r.left + f.left, r.top + f.top, std::max(r.left + f.left, r.right - f.right),
       std::max(r.top + f.top, r.bottom - f.bottom)};
  // Narrowed to the asked resolution, centred, when the work area is larger.
  if (host_options.resolution_width != 0 && rect_width(r) > host_options.resolution_width) {
    r.left += (rect_width(r) - host_options.resolution_width) / 2;
    r.right = r.left + host_options.resolution_width;
  }
  if (host_options.resolution_height != 0 && rect_height(r) > host_options.resolution_height) {
    r.top += (rect_height(r) - host_options.resolution_height) / 2;
    r.bottom = r.top + host_options.resolution_height;
  }
  return r;
}

void aspect_lock_sizing(plat::Rect* r, int edge) {
  double a = ws.aspect_ratio;
  if (hardware_stretch())
    a *= ddraw_state.display_aspect_correction;
  const int64_t vw = ws.visible_width, vh = ws.visible_height;
  const plat::Rect limits = sizing_limits();
  if (vw < 1 || vh < 1 || !(a > 0)) {
    *r = intersected(*r, limits);  // no picture to keep yet
    return;
  }

  // The smallest picture: the visible area plus 2 across or down, whichever
  // shape of the aspect is larger.
  const Size m1 = {vw + 2, trunc_of((vw + 2) / a)};
  const Size m2 = {trunc_of((vh + 2) * a), vh + 2};
  const Size least = (m2.w > m1.w || m2.h > m1.h) ? m2 : m1;
  *r = intersected(united(*r, rect_of(r->left, r->top, r->left + least.w, r->top + least.h)), limits);
  if (!host_options.keepaspect)
    return;

  const int64_t w = rect_width(*r), h = rect_height(*r);
  const int64_t limit_w = rect_width(limits), limit_h = rect_height(limits);
  Size p = {trunc_of(h * a), h};  // driven by the height
  Size q = {w, trunc_of(w / a)};  // driven by the width
  if (p.w < least.w)
    p = {least.w, trunc_of(least.w / a)};
  if (q.h < least.h)
    q = {trunc_of(least.h * a), least.h};
  if (p.w > limit_w)
    p = {limit_w, trunc_of(limit_w / a)};
  if (q.h > limit_h)
    q = {trunc_of(limit_h * a), limit_h};
  // on equal areas the height-driven picture wins
  const Size larger = q.w * q.h > p.w * p.h ? q : p;

  // the corner opposite the dragged edge stays
  const int64_t left = r->left, top = r->top, right = r->right, bottom = r->bottom;
  switch (edge) {
    case EDGE_LEFT: *r = rect_of(right - q.w, bottom - q.h, right, bottom); break;
    case EDGE_RIGHT: *r = rect_of(left, top, left + q.w, top + q.h); break;
    case EDGE_TOP: *r = rect_of(right - p.w, bottom - p.h, right, bottom); break;
    case EDGE_TOP_LEFT: *r = rect_of(right - larger.w, bottom - larger.h, right, bottom); break;
    case EDGE_TOP_RIGHT: *r = rect_of(left, bottom - larger.h, left + larger.w, bottom); break;
    case EDGE_BOTTOM: *r = rect_of(left, top, left + p.w, top + p.h); break;
    case EDGE_BOTTOM_LEFT: *r = rect_of(right - larger.w, top, right, top + larger.h); break;
    case EDGE_BOTTOM_RIGHT: *r = rect_of(left, top, left + larger.w, top + larger.h); break;
    default: break;
  }
}

void maximize_window() {
  plat::Rect r = pw::get_rect(ws.main_window);
  const plat::Rect limits = work_area_limits();
  const bool maximised = !plat::rect_empty(gs.maximised_rect) && r == gs.maximised_rect;
  if (!maximised && rect_width(r) < rect_width(limits) && rect_height(r) < rect_height(limits)) {
    gs.restore_rect = r;
    r = limits;
    aspect_lock_sizing(&r, EDGE_BOTTOM_RIGHT);
    if (!hardware_stretch()) {
      int mx = snapped_multiple(rect_width(r) - 2, ws.visible_width, ws.pixel_aspect_bits == VIDEO_PIXEL_WIDE);
      int my = snapped_multiple(rect_height(r) - 2, ws.visible_height, ws.pixel_aspect_bits == VIDEO_PIXEL_TALL);
      r.right = r.left + ws.visible_width * mx + 2;
      r.bottom = r.top + ws.visible_height * my + 2;
    }
    const int32_t w = rect_width(r), h = rect_height(r);
    r.left = limits.left + (rect_width(limits) - w) / 2;
    r.top = limits.top + (rect_height(limits) - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    move_window(r);
    gs.maximised_rect = pw::get_rect(ws.main_window);  // as the window system took it
  } else {
    move_window(inside_limits(gs.restore_rect, limits));
    gs.maximised_rect = {};
  }
}

void fit_window_rect() {
  plat::Rect target;
  if (host_options.window) {
    target = pw::get_rect(ws.main_window);
    aspect_lock_sizing(&target, EDGE_BOTTOM_RIGHT);
  } else {
    target = display_rect();
  }
  if (!(target == pw::get_rect(ws.main_window))) {
    move_window(target);
    pw::raise(ws.main_window);
  }
  update_cursor();
}

void update_cursor() { pw::cursor_visible(host_options.window && !mouse_grab_active()); }

void fullscreen_flip() {
  if (host_options.ddraw)
    ddraw_shutdown();
  const bool was_windowed = host_options.window != 0;
  pw::hide(ws.main_window);
  if (was_windowed && ws.debugger_window != pw::no_window)
    pw::hide(ws.debugger_window);

  host_options.window = !host_options.window;
  if (host_options.window) {
    pw::set_form(ws.main_window, pw::Form::windowed);
    pw::raise(ws.main_window);
    if (gs.saved_window_rect.right != gs.saved_window_rect.left) {
      move_window(gs.saved_window_rect);
    } else {
      move_window({0, 0, ws.visible_width + 2, ws.visible_height + 2});
      maximize_window();
    }
  } else {
    gs.saved_window_rect = pw::get_rect(ws.main_window);
    pw::set_form(ws.main_window, pw::Form::fullscreen_borderless_topmost);
    pw::raise(ws.main_window);
  }
  fit_window_rect();

  pw::show(ws.main_window);
  if (host_options.window && ws.debugger_window != pw::no_window)
    pw::show(ws.debugger_window);
  if (host_options.ddraw)
    ddraw_startup();
  fit_window_rect();
  report_main_window();
}

namespace {

// The first place of a window: centred in the limits, or maximised.
void place_window() {
  const plat::Rect limits = work_area_limits();
  plat::Rect r = pw::get_rect(ws.main_window);
  const int32_t w = rect_width(r), h = rect_height(r);
  r.left = limits.left + (rect_width(limits) - w) / 2;
  r.top = limits.top + (rect_height(limits) - h) / 2;
  r.right = r.left + w;
  r.bottom = r.top + h;
  gs.restore_rect = r;
  if (host_options.maximize)
    maximize_window();
  else
    move_window(r);
}

}  // namespace

void resize_for_visible_area(int min_x, int max_x, int min_y, int max_y) {
  ws.visible_x = min_x;
  ws.visible_y = min_y;
  ws.visible_width = max_x - min_x + 1;
  ws.visible_height = max_y - min_y + 1;
  if (!hardware_stretch()) {
    ws.aspect_ratio = double(ws.visible_width) / ws.visible_height;
    if (ws.pixel_aspect_bits == VIDEO_PIXEL_WIDE)
      ws.aspect_ratio *= 2;
    else if (ws.pixel_aspect_bits == VIDEO_PIXEL_TALL)
      ws.aspect_ratio /= 2;
  }
  // no drag makes the picture smaller than the visible area
  pw::set_min_size(ws.main_window, ws.visible_width + 2, ws.visible_height + 2);
  fit_window_rect();
  if (gs.window_sized)
    return;

  const plat::Rect unplaced = pw::get_rect(ws.main_window);
  const pw::Frame placed_in = pw::frame_of(ws.main_window);
  if (host_options.window)
    place_window();
  if (!ddraw_running() && !host_options.window) {
    // without the display surfaces, full screen is the window without a frame
    host_options.window = 1;
    fullscreen_flip();
    gs.saved_window_rect = {};
  }

  pw::show(ws.main_window);
  if (host_options.window && !(pw::frame_of(ws.main_window) == placed_in)) {
    // the window manager's frame is known once the window is on screen
    gs.maximised_rect = {};
    move_window(unplaced);
    place_window();
  }
  pw::raise(ws.main_window);
  report_main_window();
  if (!ws.debugger_shown)
    paint_video(nullptr, 0);
  update_cursor();
  input_set_released(0);
  gs.window_sized = true;
}
