// What the host display tests share on the headless platform: the globals
// the display path changes, kept and set to a plain start; a fresh platform
// and display state for each case; the display paths a case runs; an 8-bit
// test picture; and the end of a case's display. A fixture calls start_display_test in SetUp and
// end_display_test in TearDown:
//   testsupport::start_display_test(globals);  // then the fixture's own machine and options
#pragma once

#include <cstdint>
#include <span>

#include "src/host/ddraw.h"
#include "src/host/dirtymap.h"
#include "src/host/entry.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/display.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace testsupport {

// Keeps everything the display path and its options touch, then starts from
// the headless platform with DirectDraw on, aspect kept, no maximised window,
// no dirty marking, no throttle or frame skip, no beam wait and mode
// switching allowed. The window, stretch, scan-line and resolution options
// are each case's (use_display_path).
inline void start_display_test(GlobalsGuard& globals) {
  globals.keep(run_options, window_state, geometry_state, pen_state, blit_state, ddraw_state, dirty_map_state,
               frame_state, entry_state)
      .keep(host_options)
      .keep_backend()
      .keep_standins();
  plat::set_backend(plat::Backend::headless);
  run_options = RunOptions{};
  ddraw_state.display_aspect_correction = 1.0;
  host_options.ddraw = 1;
  host_options.keepaspect = 1;
  host_options.maximize = 0;
  host_options.dirty = 0;
  host_options.throttle = 0;
  host_options.frameskip = 0;
  host_options.autoframeskip = 0;
  host_options.waitvsync = host_options.syncrefresh = host_options.triplebuffer = 0;
  host_options.switchres = host_options.switchbpp = 1;
  host_options.refresh = host_options.matchrefresh = 0;
  host_options.full_screen_brightness = 0.0f;
  entry_state.verbose_switch = 0;
}

// No windows, displays or surfaces, and the host's display records as at
// start-up: each case opens its display from nothing.
inline void fresh_display_state() {
  plat::display::headless::reset();
  plat::window::headless::reset();
  window_state = WindowState{};
  geometry_state = GeometryState{};
  ddraw_state = DdrawState{};
  ddraw_state.display_aspect_correction = 1.0;
}

// A way the frames reach the display: full screen or windowed, through the
// stretching blit surface or copied direct, with or without scan lines.
struct PathCase {
  const char* name;
  bool windowed;
  bool hwstretch;
  bool scanlines;
  plat::PixelFormat format;  // the display's
};

// The options of the path, no resolution asked; a windowed path gets a
// 1920 x 1080 desktop in its format, a full-screen one a 4:3 desktop, on
// whose screen a 4:3 mode has square pixels. A full-screen path's mode list
// and resolution are the caller's.
inline void use_display_path(const PathCase& c) {
  host_options.window = c.windowed;
  host_options.hwstretch = c.hwstretch;
  host_options.scanlines = c.scanlines;
  host_options.resolution_width = host_options.resolution_height = host_options.resolution_depth = 0;
  if (c.windowed)
    plat::window::headless::set_desktop_mode({1920, 1080, 60, c.format});
  else
    plat::window::headless::set_desktop_mode({1280, 960, 60, plat::format_xrgb8888});
}

// The 8-bit test picture: four pens in bands and diagonals, so that a row or
// a column out of place shows.
inline constexpr uint8_t picture_colours[4][3] = {{0, 0, 0}, {212, 82, 77}, {84, 85, 237}, {230, 206, 128}};
constexpr int picture_pen_at(int x, int y) { return (x / 8 + y / 4 + (x ^ y) % 3) % 4; }

// Fills an 8-bit bitmap with the picture; pens: what the display gave for
// the four colours.
inline void draw_picture(Bitmap* b, const uint32_t (&pens)[4]) {
  if (!b)
    return;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x)
      static_cast<uint8_t*>(b->line[y])[x] = static_cast<uint8_t>(pens[picture_pen_at(x, y)]);
}

// Ends the display a test left open, frees its bitmaps and leaves the
// headless platform empty.
inline void end_display_test(std::span<Bitmap* const> bitmaps) {
  if (window_state.main_window != plat::window::no_window)
    osd_end_display();
  for (Bitmap* b : bitmaps)
    osd_release_bitmap(b);
  input_main_window_report(false);
  plat::window::headless::reset();
  plat::display::headless::reset();
}

}  // namespace testsupport
