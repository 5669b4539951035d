#include "src/host/ddraw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "src/host/blit/blit.h"
#include "src/host/dirtymap.h"
#include "src/host/entry.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/profiler.h"

DdrawState ddraw_state;

void ddraw_state_reset() { ddraw_state = DdrawState{}; }

namespace {

namespace pd = plat::display;
namespace pw = plat::window;

DdrawState& dd = ddraw_state;
const WindowState& ws = window_state;

constexpr int forced_refreshes_at_start = 5;
// A lost surface is made again and the frame tried once more; a display that
// loses it again at once gets the frame next time.
constexpr int recovery_attempts = 1;

// The preference of a display depth for the bitmap: [bitmap bytes - 1][deep
// colour][display bytes - 1]. A 24-bit bitmap is never made.
constexpr double depth_match_table[4][2][4] = {
    /* 8-bit  */ {{1.0, 0.75, 0.25, 0.5}, {1.0, 0.25, 0.5, 0.75}},
    /* 16-bit */ {{0.25, 1.0, 0.25, 0.5}, {0.25, 0.5, 0.75, 1.0}},
    /* 24-bit */ {{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}},
    /* 32-bit */ {{0.25, 0.5, 0.75, 1.0}, {0.25, 0.5, 0.75, 1.0}},
};

void verbose(const char* text) {
  if (entry_state.verbose_switch)
    std::fputs(text, stderr);
}

DisplayModeInUse desc_of(const plat::DisplayMode& m) {
  return {m.width, m.height, static_cast<int32_t>(m.format.bits), m.format.red_mask, m.format.green_mask,
          m.format.blue_mask};
}

plat::PixelFormat format_of(const DisplayModeInUse& d) {
  return plat::make_format(static_cast<uint32_t>(d.bits + 7) / 8, d.red_mask, d.green_mask, d.blue_mask);
}

void print_surface(const char* what, const pd::Locked& s) {
  if (entry_state.verbose_switch)
    std::fprintf(stderr, "%s surface created: %dx%dx%d (R=%08x G=%08x B=%08x)\n", what, s.width, s.height,
                 static_cast<int>(s.format.bits), s.format.red_mask, s.format.green_mask, s.format.blue_mask);
}

double machine_frame_rate() { return Machine && Machine->config ? Machine->config->frame_rate : 60.0; }

// ---- mode choice ----

void mode_scored(const plat::DisplayMode& m, bool with_refresh) {
  compute_color_shifts(desc_of(m));
  int32_t refresh = with_refresh ? static_cast<int32_t>(m.refresh) : 0;
  int32_t depth = static_cast<int32_t>(m.format.bits);
  double score = score_display_mode(m.width, m.height, depth, refresh);
  if (score > dd.best_mode.score)
    dd.best_mode = {score, m.width, m.height, depth, refresh};
}

// ---- surfaces ----

void release(pd::Surface& s) {
  if (s != pd::no_surface) {
    pd::release_surface(s);
    row_shadow_forget();
  }
  s = pd::no_surface;
}

// The blit surface holds the visible area and a one-pixel frame; it is made
// for the bitmap's size, or the visible area's when that is larger.
int make_stretch_surface() {
  int32_t w = std::max(ws.game_screen_width, ws.visible_width) + 2;
  int32_t h = std::max(ws.game_screen_height, ws.visible_height) + 2;
  row_shadow_forget();
  plat::Result r = pd::create_surface(w, h, format_of(dd.current_display_mode), &dd.blit_surface);
  if (r != plat::ok) {
    dd.blit_surface = pd::no_surface;
    std::fprintf(stderr, "Error creating blit surface: %08x\n", r);
    return 1;
  }
  dd.blit_surface_desc = {nullptr, 0, w, h, format_of(dd.current_display_mode)};
  print_surface("Blit", dd.blit_surface_desc);
  return 0;
}

int create_ddraw_palette() {
  pd::PaletteEntry entries[256];
  for (int i = 0; i < 256; ++i)
    entries[i] = {window_state.ddraw_palette_entries[i].red, window_state.ddraw_palette_entries[i].green,
                  window_state.ddraw_palette_entries[i].blue, window_state.ddraw_palette_entries[i].flags};
  plat::Result r = pd::set_palette(entries);
  if (r != plat::ok) {
    std::fprintf(stderr, "Error setting palette: %08x\n", r);
    return 1;
  }
  dd.palette_set = true;
  return 0;
}

void set_gamma_brightness() {
  pd::GammaRamp in_effect;
  plat::Result r = pd::get_gamma_ramp(&in_effect);
  if (r != plat::ok) {
    std::fprintf(stderr, "Warning: could not create gamma control to change brightness: %08x\n", r);
    return;
  }
  dd.gamma_control = true;
  pd::GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    double level = std::min(i / 255.0 * host_options.full_screen_brightness, 1.0);
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(level * 65535);
  }
  r = pd::set_gamma_ramp(ramp);
  if (r != plat::ok)
    std::fprintf(stderr, "Error setting gamma ramp: %08x\n", r);
}

void release_partial() {
  dd.gamma_control = false;
  dd.palette_set = false;
  release(dd.primary_surface);
  dd.back_surface = pd::no_surface;
}

pd::Surface target_surface() { return dd.back_surface != pd::no_surface ? dd.back_surface : dd.primary_surface; }

plat::Rect whole(const DisplayModeInUse& d) { return {0, 0, d.width, d.height}; }

void clear_surfaces() {
  row_shadow_forget();
  if (dd.blit_surface != pd::no_surface)
    pd::fill_black(dd.blit_surface, {0, 0, dd.blit_surface_desc.width, dd.blit_surface_desc.height});
  if (!host_options.window)
    pd::fill_black(target_surface(), whole(dd.current_display_mode));
}

// ---- frames ----

bool visible_area_inside(const Bitmap* b) {
  return ws.visible_width >= 1 && ws.visible_height >= 1 && ws.visible_x >= 0 && ws.visible_y >= 0 &&
         int64_t{ws.visible_x} + ws.visible_width <= b->width && int64_t{ws.visible_y} + ws.visible_height <= b->height;
}

// The source half of a job: the visible area of the bitmap, with the dirty
// map. True when the lookup's entries may have changed since the last frame.
bool fill_source(BlitJob* job, const Bitmap* bitmap) {
  job->src_base = static_cast<const uint8_t*>(bitmap->line[0]);
  job->src_pitch = bitmap_row_bytes(bitmap);
  job->src_depth = bitmap->depth;
  bool new_entries = false;
  job->lookup = blit_lookup_for(job, &new_entries);
  job->src_x = ws.visible_x;
  job->src_y = ws.visible_y;
  job->width = ws.visible_width;
  job->height = ws.visible_height;
  job->dirty_map = host_options.dirty ? dirty_map_state.dirty_map : nullptr;
  job->dirty_pitch = dirty_map_pitch;
  return new_entries;
}

// 0 ok, 1 when the surfaces could not be made again.
int recover_surfaces() {
  verbose("Recreating surfaces\n");
  ++dd.recoveries;
  fit_window_rect();
  ddraw_release_surfaces();
  return create_primary_surface();
}

// In a window its client area, window-relative; in full screen the display.
plat::Rect client_rect() {
  if (host_options.window) {
    plat::Rect r = pw::get_rect(ws.main_window);
    return {0, 0, plat::rect_width(r), plat::rect_height(r)};
  }
  return whole(dd.current_display_mode);
}

// The largest rectangle of the picture's shape on the display, centred.
plat::Rect full_screen_area() {
  plat::Rect r = whole(dd.current_display_mode);
  aspect_lock_sizing(&r, EDGE_BOTTOM_RIGHT);
  int32_t w = plat::rect_width(r), h = plat::rect_height(r);
  int32_t left = (dd.current_display_mode.width - w) / 2, top = (dd.current_display_mode.height - h) / 2;
  return {left, top, left + w, top + h};
}

// The parts of outer that inner does not cover, black: left, right, top and
// bottom bands.
void fill_borders(pd::Surface target, const plat::Rect& outer, const plat::Rect& inner) {
  if (inner.left > outer.left)
    pd::fill_black(target, {outer.left, outer.top, inner.left, outer.bottom});
  if (inner.right < outer.right)
    pd::fill_black(target, {inner.right, outer.top, outer.right, outer.bottom});
  if (inner.top > outer.top)
    pd::fill_black(target, {outer.left, outer.top, outer.right, inner.top});
  if (inner.bottom < outer.bottom)
    pd::fill_black(target, {outer.left, inner.bottom, outer.right, outer.bottom});
}

bool beam_wait_wanted() {
  return (host_options.waitvsync || host_options.syncrefresh) && host_options.throttle &&
         frame_state.speed_percent >= 96;
}

int stretch_to_target(pd::Surface target, const plat::Rect& src, plat::Rect dst, int force) {
  const bool vsync = beam_wait_wanted();
  plat::Result r = pd::present_stretch(dd.blit_surface, src, dst);
  for (int attempt = 0; r == plat::err_surface_lost && attempt < recovery_attempts; ++attempt) {
    if (recover_surfaces() != 0)
      return 0;
    target = target_surface();
    dst = host_options.window ? client_rect() : full_screen_area();
    r = pd::present_stretch(dd.blit_surface, src, dst);
  }
  if (r != plat::ok && r != plat::err_still_drawing) {
    std::fprintf(stderr, "Unable to blt blit_surface: %08x\n", r);
    return 0;
  }
  if (force)
    fill_borders(target, whole(dd.current_display_mode), dst);
  // The display shows a whole new picture at every present: the flip of
  // every form. The beam wait is the present's own.
  if (vsync)
    profiler_category_switch(PROFILER_IDLE);
  pd::present(vsync);
  if (vsync)
    profiler_category_switch(PROFILER_END);
  return 1;
}

// Locks a surface, making the surfaces again once if the display lost them:
// 1 locked, 0 not drawn, -1 dropped (busy).
int lock_for_frame(pd::Surface* (*which)(), pd::Locked* out, const char* failure) {
  for (int attempt = 0;; ++attempt) {
    pd::Surface* s = which();
    if (*s == pd::no_surface)
      return 0;
    plat::Result r = pd::lock(*s, out);
    if (r == plat::ok)
      return 1;
    if (r == plat::err_surface_lost && attempt < recovery_attempts) {
      if (recover_surfaces() != 0)
        return 0;
      continue;
    }
    if (r == plat::err_surface_busy || r == plat::err_still_drawing)
      return -1;
    std::fprintf(stderr, failure, r);
    return 0;
  }
}

pd::Surface* blit_surface_ref() { return &dd.blit_surface; }
pd::Surface* target_ref() { return dd.back_surface != pd::no_surface ? &dd.back_surface : &dd.primary_surface; }

// all_rows: every row, though the shadow may show some unchanged (new colours).
int draw_via_blit_surface(Bitmap* bitmap, int force, bool all_rows) {
  // a visible area grown past the surface gets a larger one
  if (dd.blit_surface != pd::no_surface &&
      (ws.visible_width + 2 > dd.blit_surface_desc.width || ws.visible_height + 2 > dd.blit_surface_desc.height)) {
    release(dd.blit_surface);
    if (make_stretch_surface() != 0)
      return 0;
    pd::fill_black(dd.blit_surface, {0, 0, dd.blit_surface_desc.width, dd.blit_surface_desc.height});
    force = 1;
  }
  pd::Locked locked;
  int got = lock_for_frame(blit_surface_ref, &locked, "Unable to lock blit_surface: %08x\n");
  if (got <= 0)
    return got < 0 ? 1 : 0;
  dd.blit_surface_desc = locked;

  BlitJob job{};
  job.dst_base = locked.base;
  job.dst_pitch = locked.pitch;
  job.dst_depth = static_cast<int32_t>(locked.format.bits);
  job.dst_x = 1;
  job.dst_y = 1;
  job.x_mult = 1;
  job.y_mult = 1;
  const bool new_entries = fill_source(&job, bitmap);
  run_blitter_changed_rows(&job, dd.blit_surface, 0, all_rows || force || new_entries);
  pd::unlock(dd.blit_surface);

  const plat::Rect src = {0, 0, ws.visible_width + 2, ws.visible_height + 2};
  const plat::Rect dst = host_options.window ? client_rect() : full_screen_area();
  return stretch_to_target(target_surface(), src, dst, force);
}

// A whole multiple of the visible area in the area: at most 3, even along
// the long side of tall or wide pixels, at least 1.
int multiple_for(int32_t area, int32_t visible, bool made_even) {
  int m = std::min(area / visible, 3);
  if (made_even && m > 1)
    m &= ~1;
  return std::max(m, 1);
}

bool inside(const plat::Rect& inner, const plat::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

int draw_direct_to_target(Bitmap* bitmap, int force, bool all_rows) {
  for (int attempt = 0;; ++attempt) {
    const plat::Rect client = client_rect();
    const plat::Rect area = host_options.window ? client : full_screen_area();
    const int32_t vw = ws.visible_width, vh = ws.visible_height;
    const int mx = multiple_for(plat::rect_width(area), vw, ws.pixel_aspect_bits == VIDEO_PIXEL_WIDE);
    const int my = multiple_for(plat::rect_height(area), vh, ws.pixel_aspect_bits == VIDEO_PIXEL_TALL);
    const int64_t pw64 = int64_t{vw} * mx, ph64 = int64_t{vh} * my;
    const int64_t left = client.left + (plat::rect_width(client) - pw64) / 2;
    const int64_t top = client.top + (plat::rect_height(client) - ph64) / 2;
    if (left < client.left || top < client.top || left + pw64 > client.right || top + ph64 > client.bottom)
      return 0;  // larger than the client: the window paints it
    const plat::Rect picture = {int32_t(left), int32_t(top), int32_t(left + pw64), int32_t(top + ph64)};
    if (host_options.window && !pd::clip_is_single_rect(picture))
      return 0;
    // the primary covers the display: a window larger than it is painted by the window
    if (!inside(picture, whole(dd.current_display_mode)))
      return 0;

    pd::Surface target = *target_ref();
    if (target == pd::no_surface)
      return 0;
    pd::Locked locked;
    plat::Result r = pd::lock(target, &locked);
    if (r == plat::err_surface_lost && attempt < recovery_attempts) {
      if (recover_surfaces() != 0)
        return 0;
      continue;
    }
    if (r == plat::err_surface_busy || r == plat::err_still_drawing)
      return 1;
    if (r != plat::ok) {
      std::fprintf(stderr, "Unable to lock target_surface: %08x\n", r);
      return 0;
    }

    BlitJob job{};
    job.dst_base = locked.base;
    job.dst_pitch = locked.pitch;
    job.dst_depth = static_cast<int32_t>(locked.format.bits);
    job.dst_x = picture.left;
    job.dst_y = picture.top;
    job.x_mult = mx;
    // a scan row takes the place of each source row's last copy
    job.scanlines = host_options.scanlines && my != 1 ? 1 : 0;
    job.y_mult = my - job.scanlines;
    const bool new_entries = fill_source(&job, bitmap);
    run_blitter_changed_rows(&job, target, force, all_rows || new_entries);
    pd::unlock(target);

    if (force)
      fill_borders(target, client, picture);
    pd::present_1to1(target, 0, 0);
    pd::present(false);
    return 1;
  }
}

}  // namespace

double score_display_mode(int32_t w, int32_t h, int32_t d, int32_t r) {
  int64_t tw = ws.game_screen_width, th = ws.game_screen_height;
  if (ws.pixel_aspect_bits == VIDEO_PIXEL_TALL) {
    th *= 2;
  } else if (host_options.hwstretch || host_options.scanlines) {
    tw *= 2;
    th *= 2;
  }
  if (ws.pixel_aspect_bits == VIDEO_PIXEL_WIDE)
    tw *= 2;
  const bool resolution_given = host_options.resolution_width != 0 && host_options.resolution_height != 0;
  if (resolution_given && (w != host_options.resolution_width || h != host_options.resolution_height))
    return 0.0;
  if ((w < ws.game_screen_width || h < ws.game_screen_height) && !resolution_given)
    return 0.0;

  double size = 1.0 / (1.0 + double(std::llabs(w - tw)) + double(std::llabs(h - th)));
  if (w < tw || h < th)
    size *= 0.1;

  const int b = std::clamp((ws.game_screen_depth + 7) / 8, 1, 4);
  const int m = (d + 7) / 8;
  double depth = m >= 1 && m <= 4 ? depth_match_table[b - 1][ws.deep_colour_wanted ? 1 : 0][m - 1] : 0.0;
  if (host_options.hwstretch && d <= 15)
    return 0.0;
  if (host_options.resolution_depth != 0 && d != host_options.resolution_depth)
    return 0.0;

  const double f = machine_frame_rate();
  if (host_options.refresh != 0 && r != 0 && r != host_options.refresh)
    return 0.0;
  double rate = 1.0 / (1.0 + std::abs(r - f));
  if (r < f)
    rate *= 0.1;
  return (100.0 * size + 10.0 * depth + rate) / 111.0;
}

void compute_color_shifts(const DisplayModeInUse& desc) {
  const uint32_t masks[3] = {desc.red_mask, desc.green_mask, desc.blue_mask};
  for (int c = 0; c < 3; ++c) {
    if (masks[c] == 0)
      continue;  // a channel with no bits has no place to shift to
    const int low = std::countr_zero(masks[c]);
    if (desc.bits == 16) {
      blit_state.pos16_shift[c] = low;
      uint32_t top = (masks[c] >> low) & 0xff;
      int reduce = 0;
      while (!(top & 0x80)) {
        top <<= 1;
        ++reduce;
      }
      blit_state.reduce_shift[c] = reduce;
    } else if (desc.bits == 24 || desc.bits == 32) {
      blit_state.pos32_shift[c] = low;
    }
  }
}

int select_display_mode() {
  plat::DisplayMode now;
  if (!host_options.window && (host_options.switchres || host_options.switchbpp)) {
    if (!host_options.switchres || !host_options.switchbpp) {
      // what may not change stays the desktop's
      if (plat::Result r = pd::current_mode(&now); r != plat::ok) {
        std::fprintf(stderr, "Error getting display mode: %08x\n", r);
        return 0;
      }
      if (!host_options.switchres) {
        host_options.resolution_width = now.width;
        host_options.resolution_height = now.height;
      }
      if (!host_options.switchbpp)
        host_options.resolution_depth = static_cast<int>(now.format.bits);
    }
    dd.best_mode.score = 0.0;
    const bool with_refresh = host_options.matchrefresh || host_options.refresh != 0;
    std::vector<plat::DisplayMode> list;
    if (plat::Result r = pd::modes(with_refresh, &list); r != plat::ok) {
      std::fprintf(stderr, "Error enumerating modes: %08x\n", r);
      return 0;
    }
    for (const plat::DisplayMode& m : list)
      mode_scored(m, with_refresh);
    const BestMode& b = dd.best_mode;
    if (entry_state.verbose_switch)
      std::fprintf(stderr, "Best mode = %dx%dx%d @ %d Hz\n", b.width, b.height, b.depth, b.refresh);
    if (b.width != 0) {
      plat::Result r = pd::set_mode(b.width, b.height, static_cast<uint32_t>(b.depth + 7) / 8,
                                    static_cast<uint32_t>(b.refresh));
      if (r != plat::ok) {
        std::fprintf(stderr, "Error setting mode: %08x\n", r);
        return 0;
      }
      dd.mode_switched = true;
    }
  }
  if (plat::Result r = pd::current_mode(&now); r != plat::ok) {
    std::fprintf(stderr, "Error getting display mode: %08x\n", r);
    return 0;
  }
  // A mode of another shape than the desktop's is stretched over the same
  // screen, whose pixels are square in the desktop's mode: a picture keeps
  // its shape when its width is corrected by the ratio of the two shapes. The
  // desktop's own mode (every window) needs none, and the value follows the
  // mode in use, so none is left over from full screen.
  dd.display_aspect_correction = 1.0;
  plat::DisplayMode desktop;
  if (now.height > 0 && pw::desktop_mode(&desktop) == plat::ok && desktop.width > 0 && desktop.height > 0) {
    double ratio = double(now.width) / now.height;
    if (ratio >= 1.25 && ratio <= 1.6)
      dd.display_aspect_correction = ratio / (double(desktop.width) / desktop.height);
  }
  return 0;
}

int create_primary_surface() {
  plat::DisplayMode mode;
  plat::Result r = pd::current_mode(&mode);
  // The primary covers the display, in a window too: the window's client
  // area is drawn from its top-left corner.
  if (r == plat::ok)
    r = pd::create_surface(mode.width, mode.height, mode.format, &dd.primary_surface);
  if (r != plat::ok) {
    dd.primary_surface = pd::no_surface;
    std::fprintf(stderr, "Error creating primary surface: %08x\n", r);
    return 1;
  }
  dd.current_display_mode = desc_of(mode);
  if (!host_options.window) {
    if (dd.current_display_mode.bits == 8 && create_ddraw_palette() != 0) {
      release_partial();
      return 1;
    }
    if (host_options.full_screen_brightness != 0.0f)
      set_gamma_brightness();
  }
  print_surface("Primary", {nullptr, 0, mode.width, mode.height, mode.format});
  dd.back_surface = !host_options.window && host_options.triplebuffer ? dd.primary_surface : pd::no_surface;
  if (host_options.hwstretch && make_stretch_surface() != 0) {
    release_partial();
    return 1;
  }
  dd.clipper = host_options.window != 0;  // the visible part of a window is always its whole client area
  clear_surfaces();
  compute_color_shifts(dd.current_display_mode);
  return 0;
}

void ddraw_release_surfaces() {
  release(dd.blit_surface);
  dd.clipper = false;
  dd.gamma_control = false;
  dd.palette_set = false;
  release(dd.primary_surface);
  dd.back_surface = pd::no_surface;
}

int ddraw_startup() {
  // The display always stretches (nearest neighbour).
  if (host_options.hwstretch)
    verbose("Hardware stretching supported\n");
  plat::Result r =
      pd::open(ws.main_window, host_options.window ? pw::Form::windowed : pw::Form::fullscreen_borderless_topmost);
  if (r != plat::ok) {
    // open makes the renderer and records the form: only the making can fail
    std::fprintf(stderr, "Error creating DirectDraw: %08x\n", r);
    return 0;
  }
  dd.running = true;
  dd.mode_switched = false;
  select_display_mode();
  if (create_primary_surface() != 0) {
    if (dd.mode_switched)
      pd::restore_mode();
    dd.mode_switched = false;
    pd::close();
    dd.running = false;
    return 0;
  }
  window_state.forced_refresh_countdown = forced_refreshes_at_start;
  mark_all_pens_dirty();
  return 0;
}

void ddraw_shutdown() {
  ddraw_release_surfaces();
  if (!dd.running)
    return;
  if (dd.mode_switched)
    pd::restore_mode();
  dd.mode_switched = false;
  pd::close();
  dd.running = false;
}

bool ddraw_running() { return dd.running; }

int ddraw_draw_frame(Bitmap* bitmap, int force) {
  if (!dd.running || !bitmap || !visible_area_inside(bitmap))
    return 0;
  // New colours may show in rows whose pens did not change.
  const bool all_rows = force || window_state.palette_changed;
  if (all_rows) {
    if (dd.palette_set)
      create_ddraw_palette();
    else
      dirty_map_mark_all();  // the pens reach the display through the lookup tables
    window_state.palette_changed = 0;
  }
  return host_options.hwstretch ? draw_via_blit_surface(bitmap, force, all_rows)
                       : draw_direct_to_target(bitmap, force, all_rows);
}

const DisplayModeInUse& display_mode_in_use() {
  if (!dd.running) {
    plat::DisplayMode mode;
    if (pw::desktop_mode(&mode) == plat::ok)
      dd.current_display_mode = desc_of(mode);
  }
  return dd.current_display_mode;
}
