#include "src/host/window.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "src/host/blit/blit.h"
#include "src/host/clock.h"
#include "src/host/ddraw.h"
#include "src/host/dirtymap.h"
#include "src/host/geometry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/console.h"
#include "src/host/platform/display.h"
#include "src/host/platform/input.h"
#include "src/host/platform/signals.h"
#include "src/drawing/copy.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/ui/debugger.h"

WindowState window_state;

void window_state_reset() { window_state = WindowState{}; }

namespace {

namespace pw = plat::window;
namespace pd = plat::display;

WindowState& ws = window_state;

constexpr int max_multiple = 3;
constexpr int virtual_key_control = 0x11;
constexpr int debugger_min_width = 640;
constexpr int debugger_min_height = 480;
constexpr int debugger_colours = 16;

void title_for(char* text, size_t size, const char* format) {
  const SystemDriver* system = Machine->system;
  std::snprintf(text, size, format, system && system->description ? system->description : "",
                system && system->name ? system->name : "");
}

void fill_black(pw::Window w) {
  pd::Image nothing;
  nothing.format = plat::format_xrgb8888;
  pd::paint_image(w, nothing, 0, 0);
}

// A whole multiple of the visible area in the client area: at most 3, even
// along the long side of tall or wide pixels, at least 1.
int multiple_for(int32_t client, int32_t visible, bool made_even) {
  int m = std::min(client / visible, max_multiple);
  if (made_even && m > 1)
    m &= ~1;
  return std::max(m, 1);
}

// The pixel layout of a work buffer of depth d as the window shows it: the
// blitters' lookup tables follow the display's colour shifts, and so does this.
plat::PixelFormat work_format(int d) {
  if (d == 8)
    return plat::format_indexed8;
  uint32_t mask[3];
  for (int c = 0; c < 3; ++c)
    mask[c] = d == 16 ? ((0xffu >> (blit_state.reduce_shift[c] & 0xff)) << (blit_state.pos16_shift[c] & 0xff)) & 0xffff
                      : 0xffu << (blit_state.pos32_shift[c] & 0xff);
  return plat::make_format(d / 8, mask[CHANNEL_RED], mask[CHANNEL_GREEN], mask[CHANNEL_BLUE]);
}

bool visible_area_inside(const Bitmap* b) {
  return ws.visible_width >= 1 && ws.visible_height >= 1 && ws.visible_x >= 0 && ws.visible_y >= 0 &&
         int64_t{ws.visible_x} + ws.visible_width <= b->width &&
         int64_t{ws.visible_y} + ws.visible_height <= b->height;
}

// The main window is gone: the run ends the normal way.
void main_window_destroyed() {
  ddraw_shutdown();
  ws.host_quit_requested = 1;
  ws.main_window = pw::no_window;
  report_main_window();
}

// A paint request: the last frame again, whole, or black before the first.
void paint_requested() {
  Bitmap* bitmap = ws.last_frame_bitmap;
  if (!bitmap) {
    fill_black(ws.main_window);
    return;
  }
  if (pw::is_minimized(ws.main_window))
    return;
  if (ws.forced_refresh_countdown != 0)
    --ws.forced_refresh_countdown;
  if (ddraw_running() && ddraw_draw_frame(bitmap, 1))
    return;
  gdi_draw_frame(bitmap, 1);
}

// A size the window system reports: the aspect is kept (with keepaspect, and
// unless Ctrl is held, which sizes freely). The window system tells the size
// only once it has changed, so the correction follows the drag rather than
// shaping it, from the top-left corner.
void size_reported(int32_t width, int32_t height) {
  if (!host_options.keepaspect || plat::input::async_key_down(virtual_key_control))
    return;
  if (width == ws.corrected_from_width && height == ws.corrected_from_height)
    return;
  plat::Rect now = pw::get_rect(ws.main_window);
  plat::Rect r = now;
  aspect_lock_sizing(&r, EDGE_BOTTOM_RIGHT);
  if (r == now)
    return;
  ws.corrected_from_width = width;
  ws.corrected_from_height = height;
  pw::set_rect(ws.main_window, r);
}

void main_window_events(const pw::Event& e) {
  switch (e.kind) {
    case pw::EventKind::destroyed:
      main_window_destroyed();
      break;
    case pw::EventKind::expose:
      paint_requested();
      break;
    case pw::EventKind::maximised:
      // our own maximise, from the window as it was
      pw::restore(ws.main_window);
      maximize_window();
      paint_requested();
      break;
    case pw::EventKind::resized:
      size_reported(e.width, e.height);
      paint_requested();
      break;
    case pw::EventKind::focus_gained:
    case pw::EventKind::focus_lost:
      break;
  }
}

// The debugger's bitmap, one to one at the top left, in its 16 colours; black
// while the debugger is not shown or has nothing 8-bit to show.
void paint_debugger_window(Bitmap* bitmap) {
  if (!bitmap)
    bitmap = ws.last_debugger_bitmap;
  if (!bitmap || !ws.debugger_shown || bitmap->depth != 8) {
    fill_black(ws.debugger_window);
    return;
  }
  ws.last_debugger_bitmap = bitmap;
  if (pw::is_minimized(ws.debugger_window))
    return;
  if (const uint8_t* rgb = pen_state.debugger_palette)
    for (int i = 0; i < debugger_colours; ++i)
      ws.debugger_colours_table[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], ws.debugger_colours_table[i].flags};
  pd::Image image;
  image.base = static_cast<const uint8_t*>(bitmap->line[0]);
  image.pitch = bitmap_row_bytes(bitmap);
  image.width = bitmap->width;
  image.height = bitmap->height;
  image.format = plat::format_indexed8;
  image.palette = ws.debugger_colours_table;
  pd::paint_image(ws.debugger_window, image, 0, 0);
}

void debugger_window_events(const pw::Event& e) {
  switch (e.kind) {
    case pw::EventKind::destroyed:
      ws.debugger_window = pw::no_window;
      break;
    case pw::EventKind::expose:
    case pw::EventKind::resized:
      paint_debugger_window(nullptr);
      break;
    case pw::EventKind::maximised:
    case pw::EventKind::focus_gained:
    case pw::EventKind::focus_lost:
      break;
  }
}

void window_events(const pw::Event& e, void*) {
  if (e.window == pw::no_window) {
    // a quit signal while no window is open: the run ends the same way
    if (e.kind == pw::EventKind::destroyed)
      ws.host_quit_requested = 1;
  } else if (e.window == ws.main_window) {
    main_window_events(e);
  } else if (e.window == ws.debugger_window) {
    debugger_window_events(e);
  }
}

// Hidden, its client area the debugger bitmap's size, its bottom-right corner
// at the work area's.
int make_debugger_window() {
  char title[256];
  title_for(title, sizeof title, "Debug: %s [%s]");
  int32_t w = run_options.debugger_pixels_across, h = run_options.debugger_pixels_down;
  plat::Rect area;
  if (pw::work_area(&area) != plat::ok)
    area = {};
  if (pw::create(title, area.right - w, area.bottom - h, w, h, pw::Form::windowed, true, &ws.debugger_window) !=
      plat::ok)
    return 1;
  pw::set_min_size(ws.debugger_window, debugger_min_width, debugger_min_height);
  return 0;
}

}  // namespace

int window_startup() {
  char title[256];
  title_for(title, sizeof title, "PLEN: %s [%s]");
  pw::Form form = host_options.window ? pw::Form::windowed : pw::Form::fullscreen_borderless_topmost;
  if (pw::create(title, 20, 20, 100, 100, form, true, &ws.main_window) != plat::ok) {
    ws.main_window = pw::no_window;
    return 1;
  }
  report_main_window();
  if (run_options.debug && make_debugger_window() != 0)
    return 1;
  return 0;
}

uint32_t read_keyboard_leds() { return plat::console::leds_read(); }

void osd_keyboard_lights(uint32_t leds) { plat::console::leds_set(leds); }

void set_window_palette_entry(uint32_t pen, uint8_t red, uint8_t green, uint8_t blue) {
  if (pen <= 255) {
    ws.window_palette[pen] = {blue, green, red, ws.window_palette[pen].reserved};
    ws.ddraw_palette_entries[pen] = {red, green, blue, ws.ddraw_palette_entries[pen].flags};
  }
  ws.palette_changed = 1;
}

int window_size_for_game(int width, int height, int depth, uint32_t attributes, int orientation) {
  geometry_state.window_sized = false;
  ws.axes_swapped = (orientation & ORIENT_TRANSPOSE) != 0;
  ws.pixel_aspect_bits = attributes & (VIDEO_PIXEL_TALL | VIDEO_PIXEL_WIDE);
  ws.tall_screen = (attributes & 0x80) != 0;
  ws.deep_colour_wanted = (attributes & VIDEO_DEEP_COLOUR) != 0;
  if (ws.main_window == pw::no_window)
    return 1;

  pw::set_rect(ws.main_window, {20, 20, 20 + width + 2, 20 + height + 2});
  redraw_window(nullptr);
  ws.game_screen_width = width;
  ws.game_screen_height = height;
  ws.game_screen_depth = depth;

  // A grey ramp until the pens are set; the last entry stays black.
  for (int i = 0; i < 255; ++i) {
    uint8_t v = static_cast<uint8_t>(i);
    ws.window_palette[i] = {v, v, v, v};
    ws.ddraw_palette_entries[i] = {v, v, v, ws.ddraw_palette_entries[i].flags};
  }
  for (int i = 0; i < 256; ++i)
    ws.debugger_colours_table[i] = {ws.window_palette[i].red, ws.window_palette[i].green, ws.window_palette[i].blue, 0};

  if (host_options.ddraw)
    ddraw_startup();

  if (ddraw_running() && host_options.hwstretch) {
    // the hardware stretches to the screen's shape
    uint32_t across = attributes >> 24 & 0xff, down = attributes >> 16 & 0xff;
    if (attributes >> 16)
      ws.aspect_ratio = ws.axes_swapped ? double(down) / across : double(across) / down;
    else if (ws.tall_screen)
      ws.aspect_ratio = ws.axes_swapped ? 3.0 / 2.0 : 2.0 / 3.0;
    else
      ws.aspect_ratio = ws.axes_swapped ? 3.0 / 4.0 : 4.0 / 3.0;
  } else {
    ws.aspect_ratio = double(width) / height;
    if (ws.pixel_aspect_bits == VIDEO_PIXEL_WIDE)
      ws.aspect_ratio *= 2;
    else if (ws.pixel_aspect_bits == VIDEO_PIXEL_TALL)
      ws.aspect_ratio /= 2;
  }
  return 0;
}

void paint_video(Bitmap* bitmap, int force) {
  if (!bitmap)
    bitmap = ws.last_frame_bitmap;
  if (!bitmap) {
    fill_black(ws.main_window);
    return;
  }
  ws.last_frame_bitmap = bitmap;
  if (pw::is_minimized(ws.main_window))
    return;
  if (ws.forced_refresh_countdown != 0) {
    --ws.forced_refresh_countdown;
    force = 1;
  }
  if (ddraw_running() && ddraw_draw_frame(bitmap, force))
    return;
  gdi_draw_frame(bitmap, force);
}

void redraw_window(Bitmap* bitmap) {
  if (ws.debugger_shown || ws.main_window == pw::no_window)
    return;
  paint_video(bitmap, 0);
}

void gdi_draw_frame(Bitmap* bitmap, int force) {
  if (!bitmap || !visible_area_inside(bitmap))
    return;
  const int d = bitmap->depth == 15 ? 16 : bitmap->depth;
  if (d != 8 && d != 16 && d != 32)
    return;
  const int32_t vw = ws.visible_width, vh = ws.visible_height;
  const plat::Rect client = pw::get_rect(ws.main_window);
  const int32_t cw = plat::rect_width(client), ch = plat::rect_height(client);
  int mx = multiple_for(cw, vw, ws.pixel_aspect_bits == VIDEO_PIXEL_WIDE);
  int my = multiple_for(ch, vh, ws.pixel_aspect_bits == VIDEO_PIXEL_TALL);
  // no larger a picture than the platform can show
  while (mx > 1 && int64_t{mx} * vw > pd::max_surface_side)
    --mx;
  while (my > 1 && int64_t{my} * vh > pd::max_surface_side)
    --my;
  if (vw > pd::max_surface_side || vh > pd::max_surface_side)
    return;

  // rows padded to whole 32-bit words
  const int32_t pitch = ((mx * vw + 3) & ~3) * (d / 8);
  const int32_t rows = vh * my;
  const size_t need = size_t(pitch) * size_t(rows);
  if (ws.gdi_work_buffer.size() < need) {
    try {
      ws.gdi_work_buffer.resize(need);
    } catch (const std::bad_alloc&) {
      return;  // the old picture stays
    }
  }
  const WindowState::WorkLayout layout = {vw, vh, mx, my, d};
  if (layout != ws.work_layout) {
    ws.work_layout = layout;
    force = 1;
  }

  BlitJob job{};
  job.dst_base = ws.gdi_work_buffer.data();
  job.dst_pitch = pitch;
  job.dst_depth = d;
  job.x_mult = mx;
  // a scan row takes the place of each source row's last copy
  const bool scan = host_options.scanlines && my != 1;
  job.y_mult = scan ? my - 1 : my;
  job.scanlines = scan ? 1 : 0;
  job.src_base = static_cast<const uint8_t*>(bitmap->line[0]);
  job.src_pitch = bitmap_row_bytes(bitmap);
  job.src_depth = bitmap->depth;
  job.lookup = blit_lookup_for(&job);
  job.src_x = ws.visible_x;
  job.src_y = ws.visible_y;
  job.width = vw;
  job.height = vh;
  job.dirty_map = host_options.dirty ? dirty_map_state.dirty_map : nullptr;
  job.dirty_pitch = dirty_map_pitch;
  run_blitter(&job, force);

  pd::PaletteEntry colours[256];
  pd::Image image;
  image.base = ws.gdi_work_buffer.data();
  image.pitch = pitch;
  image.width = mx * vw;
  image.height = rows;
  image.format = work_format(d);
  if (d == 8) {
    for (int i = 0; i < 256; ++i)
      colours[i] = {ws.window_palette[i].red, ws.window_palette[i].green, ws.window_palette[i].blue, 0};
    image.palette = colours;
  }
  pd::paint_image(ws.main_window, image, (cw - image.width) / 2, (ch - image.height) / 2);
}

void pump_messages() {
  ws.last_pump_ticks = clock_state.read_ticks();
  pw::pump(window_events, nullptr);
  // A quit signal ends the run whether or not a window was open.
  if (plat::signals::quit_requested())
    ws.host_quit_requested = 1;
}

void pump_messages_throttled() {
  if (clock_state.read_ticks() - ws.last_pump_ticks >= static_cast<uint64_t>(clock_state.ticks_per_second / 8))
    pump_messages();
}

void report_main_window() {
  input_main_window_report(ws.main_window != pw::no_window && pw::is_visible(ws.main_window));
}

void draw_debugger_bitmap(Bitmap* bitmap) {
  if (bitmap && bitmap->depth != 8) {
    // the debugger draws in 8 bits: the bitmap is taken over, and its
    // screen drawn again from the next frame on
    bitmap->depth = 8;
    bitmap_clear_to_pen(bitmap, 0, nullptr);
    debugger_screen_invalidate();
    return;
  }
  if (ws.debugger_window != pw::no_window)
    paint_debugger_window(bitmap);
}

void osd_show_debugger(int show) {
  ws.debugger_shown = show != 0;
  if (ws.debugger_window == pw::no_window)
    return;
  if (show) {
    if (!host_options.window)
      fullscreen_flip();
    pw::show(ws.debugger_window);
    pw::restore(ws.debugger_window);
    pw::raise(ws.debugger_window);
    paint_debugger_window(nullptr);
  } else {
    pw::hide(ws.debugger_window);
    pw::raise(ws.main_window);
  }
}

void window_shutdown() {
  // The run frees its bitmaps; the next run's window must not repaint one.
  ws.last_frame_bitmap = nullptr;
  ddraw_shutdown();
  if (ws.main_window != pw::no_window) {
    pw::destroy(ws.main_window);
    main_window_destroyed();
  }
}
