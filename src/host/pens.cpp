#include "src/host/pens.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/host/blit/blit.h"
#include "src/host/dirtymap.h"
#include "src/host/options.h"
#include "src/host/window.h"
#include "src/drawing/element.h"
#include "src/machine/machine.h"
#include "src/osd.h"

PenState pen_state;

namespace {

PenState& s = pen_state;

constexpr int debugger_colours = 16;
constexpr int direct15_pens = 32768;
constexpr int direct32_pens = 2;
constexpr uint32_t direct15_white = 0x7fff;
// Searches for the darkest colour start above any real distance (3 x 255^2).
constexpr int darkest_bound = 3 * 255 * 255;

uint32_t pixel16(uint32_t r, uint32_t g, uint32_t b) {
  uint32_t v = (r >> blit_state.reduce_shift[CHANNEL_RED]) << blit_state.pos16_shift[CHANNEL_RED] |
               (g >> blit_state.reduce_shift[CHANNEL_GREEN]) << blit_state.pos16_shift[CHANNEL_GREEN] |
               (b >> blit_state.reduce_shift[CHANNEL_BLUE]) << blit_state.pos16_shift[CHANNEL_BLUE];
  // twice, so one 32-bit store writes two equal display pixels
  return v | v << 16;
}

uint32_t pixel32(uint32_t r, uint32_t g, uint32_t b) {
  return r << blit_state.pos32_shift[CHANNEL_RED] | g << blit_state.pos32_shift[CHANNEL_GREEN] |
         b << blit_state.pos32_shift[CHANNEL_BLUE];
}

bool same_shifts(const PenState::Lookup8Source& from) {
  return std::memcmp(from.reduce_shift, blit_state.reduce_shift, sizeof from.reduce_shift) == 0 &&
         std::memcmp(from.pos16_shift, blit_state.pos16_shift, sizeof from.pos16_shift) == 0 &&
         std::memcmp(from.pos32_shift, blit_state.pos32_shift, sizeof from.pos32_shift) == 0;
}

// The display level of an 8-bit channel value under the current gamma,
// brightness and dimming.
int32_t display_level(int value) {
  double scale = static_cast<double>(s.brightness) * s.dim_factor * 255.0;
  return static_cast<int32_t>(std::pow(value / 255.0, 1.0 / s.gamma) * scale);
}

void free_pen_tables() {
  std::free(s.pen_dirty);
  std::free(s.pen_rgb);
  std::free(s.blit_lookup16);
  std::free(s.blit_lookup32);
  s.pen_dirty = nullptr;
  s.pen_rgb = nullptr;
  s.blit_lookup16 = nullptr;
  s.blit_lookup32 = nullptr;
  s.pen_count = 0;
}

// count pens, every one dirty and black; false when memory runs out (what
// was allocated stays until pens_close_display, and no pen is counted).
bool allocate_pen_tables(int count, bool with_lookups) {
  free_pen_tables();
  s.pen_dirty = static_cast<uint8_t*>(std::malloc(count));
  s.pen_rgb = static_cast<uint8_t*>(std::calloc(count, 3));
  if (with_lookups) {
    s.blit_lookup16 = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    s.blit_lookup32 = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  }
  if (!s.pen_dirty || !s.pen_rgb || (with_lookups && (!s.blit_lookup16 || !s.blit_lookup32)))
    return false;
  s.pen_count = count;
  mark_all_pens_dirty();
  return true;
}

void set_pen_rgb(uint32_t pen, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* rgb = s.pen_rgb + 3 * pen;
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
}

// Colour code 0 draws light text on dark, code 1 the inverse.
void set_ui_pens(uint32_t background, uint32_t foreground) {
  s.ui_foreground_pen = foreground;
  ElementSet* font = Machine->ui_font;
  if (!font || !font->colortable)
    return;
  font->colortable[0] = background;
  font->colortable[1] = foreground;
  font->colortable[2] = foreground;
  font->colortable[3] = background;
}

// The display colour of a dirty pen: its stored colour through the gamma
// table, the UI foreground pen as stored.
void display_colour(uint32_t pen, uint32_t& r, uint32_t& g, uint32_t& b) {
  const uint8_t* rgb = s.pen_rgb + 3 * pen;
  r = rgb[0];
  g = rgb[1];
  b = rgb[2];
  if (pen == s.ui_foreground_pen)
    return;
  r = s.gamma_table[r] & 0xff;
  g = s.gamma_table[g] & 0xff;
  b = s.gamma_table[b] & 0xff;
}

// Hands every dirty pen's display colour to store(pen, r, g, b) and cleans it.
template <typename Store>
void push_dirty_pens(Store store) {
  for (int pen = 0; pen < s.pen_count; ++pen) {
    if (!s.pen_dirty[pen])
      continue;
    uint32_t r, g, b;
    display_colour(pen, r, g, b);
    store(pen, r, g, b);
    s.pen_dirty[pen] = 0;
  }
}

// Direct colour on a 16-bit bitmap: every pixel is a 5-5-5 colour (red in
// bits 10-14), so pen p is colour p.
int setup_direct15_colors(uint32_t* pens) {
  if (!allocate_pen_tables(direct15_pens, true))
    return 1;
  for (uint32_t pen = 0; pen < direct15_pens; ++pen) {
    uint32_t r = pen >> 10 & 0x1f, g = pen >> 5 & 0x1f, b = pen & 0x1f;
    set_pen_rgb(pen, r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
  }
  pens[0] = 0x7c00;
  pens[1] = 0x03e0;
  pens[2] = 0x001f;
  set_ui_pens(0, direct15_white);
  return 0;
}

// Direct colour on a 32-bit bitmap: pens are display pixels, levelled once
// here (later gamma or brightness changes do not reach them).
int setup_direct32_colors(int count, const uint8_t* rgb, uint32_t* pens) {
  if (!allocate_pen_tables(direct32_pens, false))
    return 1;
  for (int i = 0; i < count; ++i) {
    const uint8_t* c = rgb + 3 * i;
    pens[i] = pixel32(display_level(c[0]) & 0xff, display_level(c[1]) & 0xff,
                      display_level(c[2]) & 0xff);
  }
  set_ui_pens(0, pixel32(255, 255, 255));
  return 0;
}

}  // namespace

int osd_setup_colors(int count, const uint8_t* rgb, uint32_t* pens, int modifiable,
                     const uint8_t* debug_palette, uint32_t* debug_pens) {
  s.debugger_palette = debug_palette;
  if (debug_pens)
    for (int i = 0; i < debugger_colours; ++i)
      debug_pens[i] = i;
  s.modifiable_palette = modifiable != 0;

  if (s.direct_colour)
    return s.bitmap_depth == 16 ? setup_direct15_colors(pens) : setup_direct32_colors(count, rgb, pens);

  if (!allocate_pen_tables(s.bitmap_depth == 8 ? 256 : count + 2, true))
    return 1;

  if (s.bitmap_depth == 8 && count >= 255) {
    // A full palette: colour k is pen k, but the darkest colour takes pen 0
    // (the colour of the borders) and gives its own number to colour 0.
    int darkest = 0, brightest = 0;
    int darkest_distance = darkest_bound, brightest_distance = 0;
    for (int k = 0; k < count; ++k) {
      const uint8_t* c = rgb + 3 * k;
      int distance = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
      if (distance < darkest_distance) {
        darkest_distance = distance;
        darkest = k;
      }
      if (distance > brightest_distance) {
        brightest_distance = distance;
        brightest = k;
      }
    }
    for (int k = 0; k < count; ++k)
      pens[k] = k;
    pens[0] = darkest;
    pens[darkest] = 0;
    set_ui_pens(pens[darkest], pens[brightest]);
  } else {
    // Pen 0 black and pen 1 white for the UI; the colours fill the pens from
    // the top down, so they never reach these two.
    set_pen_rgb(1, 255, 255, 255);
    for (int k = 0; k < count; ++k)
      pens[k] = s.pen_count - 1 - k;
    set_ui_pens(0, 1);
  }
  for (int k = 0; k < count; ++k)
    set_pen_rgb(pens[k], rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]);
  return 0;
}

void osd_modify_pen(int pen, uint8_t r, uint8_t g, uint8_t b) {
  if (!s.modifiable_palette) {
    log_to_error_file("error: osd_modify_pen() called with modifiable_palette == 0\n");
    return;
  }
  if (pen < 0 || pen >= s.pen_count)
    return;
  uint8_t* rgb = s.pen_rgb + 3 * pen;
  if (rgb[0] == r && rgb[1] == g && rgb[2] == b)
    return;
  set_pen_rgb(pen, r, g, b);
  s.pen_dirty[pen] = 1;
  s.pens_changed = true;
}

// Palette pens, and the pens of 5-5-5 direct colour (each its own colour),
// answer their stored colour; a 32-bit direct pen is a display pixel and is
// read back through the display's channel positions.
void osd_query_pen_rgb(int pen, uint8_t* r, uint8_t* g, uint8_t* b) {
  if (s.direct_colour && s.bitmap_depth == 32) {
    uint32_t pixel = static_cast<uint32_t>(pen);
    *r = pixel >> blit_state.pos32_shift[CHANNEL_RED] & 0xff;
    *g = pixel >> blit_state.pos32_shift[CHANNEL_GREEN] & 0xff;
    *b = pixel >> blit_state.pos32_shift[CHANNEL_BLUE] & 0xff;
    return;
  }
  if (pen < 0 || pen >= s.pen_count) {
    *r = *g = *b = 0;
    return;
  }
  const uint8_t* rgb = s.pen_rgb + 3 * pen;
  *r = rgb[0];
  *g = rgb[1];
  *b = rgb[2];
}

void osd_display_gamma_level_set(float gamma) {
  s.gamma = gamma;
  mark_all_pens_dirty();
  s.gamma_table_dirty = true;
}

float osd_display_gamma_level() { return s.gamma; }

void osd_display_brightness_level_set(int percent) {
  s.brightness = percent * 0.01f;
  mark_all_pens_dirty();
  s.gamma_table_dirty = true;
}

// Rounded, not truncated: p x 0.01 is not exact in binary, and 53 % must read
// back as 53, not 52.
int osd_display_brightness_level() { return static_cast<int>(std::lround(s.brightness * 100.0)); }

void pens_open_display(int depth, uint32_t video_flags) {
  s.bitmap_depth = depth == 15 ? 16 : depth;
  s.direct_colour = (video_flags & VIDEO_DIRECT_COLOUR) != 0;
  s.gamma = host_options.gamma;
  s.brightness = 1.0f;
  s.dim_factor = 1.0f;
  s.gamma_table_dirty = true;
}

void pens_close_display() {
  free_pen_tables();
  s.pens_changed = false;  // no pens left to push: the next display starts clean
}

void mark_all_pens_dirty() {
  if (s.pen_count > 0)
    std::memset(s.pen_dirty, 1, s.pen_count);
  s.pens_changed = true;
}

void rebuild_gamma_table() {
  if (!s.gamma_table_dirty)
    return;
  s.gamma_table_dirty = false;
  for (int i = 0; i < 256; ++i)
    s.gamma_table[i] = display_level(i);
}

void apply_pen_changes(const Bitmap* bitmap) {
  if (!s.pens_changed)
    return;
  s.pens_changed = false;
  if (bitmap->depth == 8)
    window_palette_sync();
  else if (bitmap->depth == 15 || bitmap->depth == 16)
    refresh_pen_tables();
}

void window_palette_sync() {
  push_dirty_pens([](int pen, uint32_t r, uint32_t g, uint32_t b) {
    set_window_palette_entry(pen, r, g, b);
  });
}

void refresh_pen_tables() {
  // a new colour may show in any block
  if (host_options.dirty)
    dirty_map_mark_all();
  s.pens_changed = false;
  push_dirty_pens([](int pen, uint32_t r, uint32_t g, uint32_t b) {
    s.blit_lookup16[pen] = pixel16(r, g, b);
    s.blit_lookup32[pen] = pixel32(r, g, b);
  });
}

const uint32_t* blit_lookup_for(const BlitJob* job, bool* remade) {
  if (remade)
    *remade = false;
  // 8-bit displays show the bitmap's pens through their own palette.
  if (job->dst_depth == 8)
    return nullptr;
  if (job->src_depth == 8) {
    // Made again only when its sources changed: a frame's 256 conversions
    // cost far more than the comparison.
    PenState::Lookup8Source& from = s.lookup8_source;
    const bool to16 = job->dst_depth == 16;
    static_assert(sizeof window_state.window_palette == sizeof from.palette);
    if (from.made && from.to16 == to16 && same_shifts(from) &&
        std::memcmp(from.palette, window_state.window_palette, sizeof from.palette) == 0)
      return s.blit_lookup8;
    for (int i = 0; i < 256; ++i) {
      const WindowColour& c = window_state.window_palette[i];
      s.blit_lookup8[i] = to16 ? pixel16(c.red, c.green, c.blue) : pixel32(c.red, c.green, c.blue);
    }
    from.made = true;
    from.to16 = to16;
    std::memcpy(from.reduce_shift, blit_state.reduce_shift, sizeof from.reduce_shift);
    std::memcpy(from.pos16_shift, blit_state.pos16_shift, sizeof from.pos16_shift);
    std::memcpy(from.pos32_shift, blit_state.pos32_shift, sizeof from.pos32_shift);
    std::memcpy(from.palette, window_state.window_palette, sizeof from.palette);
    if (remade)
      *remade = true;
    return s.blit_lookup8;
  }
  if (job->src_depth == 15 || job->src_depth == 16)
    return job->dst_depth == 16 ? s.blit_lookup16 : s.blit_lookup32;
  return nullptr;
}

void display_dim_factor_set(float factor) {
  s.dim_factor = factor;
  mark_all_pens_dirty();
  s.gamma_table_dirty = true;
}
