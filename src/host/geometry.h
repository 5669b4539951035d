// The main window's rectangle: the first placement once the visible area is
// known, the smallest picture allowed, the aspect kept while the user sizes
// the window, the maximise toggle, the switch between the windowed and the
// full-screen form, and the cursor.
//
// Window sizes are client sizes; the window manager's frame round them
// (none in the full-screen form) is left out of the work area instead. The
// unit of every size is the visible area (window_state, host/window.h); a
// picture keeps aspect_ratio while the option keepaspect is on, and is never
// smaller than the visible area plus 2 pixels each way. The windowed form
// fits the desktop's work area with its frame (narrowed to the option
// resolution when that is smaller), and the maximise toggle brings a window
// back inside it; the full-screen form covers the display mode in use. Sizes are
// whole pixels: every conversion from a double truncates toward zero, and so
// does every halving of a difference.
#pragma once

#include "src/host/platform/geometry.h"

struct GeometryState {
  bool window_sized = false;     // placed and shown by the first visible area
  plat::Rect saved_window_rect;  // the windowed rectangle kept while full screen; empty: none
  plat::Rect restore_rect;       // where the maximise toggle returns to
  // What the last maximise made of the window: a window still on it is
  // maximised, and the toggle takes it back to restore_rect. A whole-multiple
  // picture seldom reaches the limits, so their size alone cannot tell.
  plat::Rect maximised_rect;
};

extern GeometryState geometry_state;

// The sizing edges, numbered as the window system numbers a drag's edge.
enum SizingEdge {
  EDGE_LEFT = 1,
  EDGE_RIGHT,
  EDGE_TOP,
  EDGE_TOP_LEFT,
  EDGE_TOP_RIGHT,
  EDGE_BOTTOM,
  EDGE_BOTTOM_LEFT,
  EDGE_BOTTOM_RIGHT,
};

// The visible area changed (at least 2 x 2): the window follows it; the first
// time it is placed, shown, painted and the input devices acquired.
void resize_for_visible_area(int min_x, int max_x, int min_y, int max_y);
// A proposed window rectangle made legal: at least the minimum picture,
// inside the limits, and with keepaspect the aspect, keeping the corner
// opposite the dragged edge.
void aspect_lock_sizing(plat::Rect* r, int edge);
void maximize_window();   // the largest whole multiple that fits; maximised or filling the limits: restore_rect
void fullscreen_flip();   // windowed to full screen and back
void fit_window_rect();   // the current form's rectangle, then the cursor rule
void update_cursor();     // shown only windowed and while the mouse is not captured

plat::Rect work_area_limits();  // the work area less the frame, narrowed to the option resolution
