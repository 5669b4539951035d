// Element drawing tests' common ground: element sets of random pixels built
// by hand (packed, transposed, any size), the machine's colour tables, and a
// slow model of what a core draws, written pixel by pixel in bitmap
// coordinates from the plain mapping: destination pixel (x, y) of an element
// at (sx, sy) shows element column u = x - sx (mirrored: W - 1 - u) of row
// v = y - sy (mirrored: H - 1 - v).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "src/drawing/drawgfx.h"
#include "src/drawing/element.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "tests/support/test_copy_support.h"

// An element set over vectors: `count` elements of W x H drawn pixels, each
// with room for W stored rows of H pixels too (the transposed form), pixels
// random below `colours` (both nibbles when packed).
struct TestSet {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> used;
  ElementSet set{};

  TestSet(int w, int h, int count, int colours, uint8_t flags, uint32_t seed) {
    const int side = std::max(w, h);
    set.width = w;
    set.height = h;
    set.element_count = count;
    set.colours_per_code = colours;
    set.row_stride = side + 3;  // wider than the element: the stride is not the width
    set.element_stride = set.row_stride * side;
    set.flags = flags;
    pixels.resize(static_cast<size_t>(set.element_stride) * count);
    std::mt19937 noise(seed);
    const int limit = flags & ELEMENT_PACKED4 ? 256 : colours;
    for (auto& p : pixels)
      p = static_cast<uint8_t>(noise() % limit);
    set.pixel_data = pixels.data();
  }
  ElementSet* ptr() { return &set; }

  // Pixel u of stored row r of element code.
  unsigned stored(uint32_t code, int r, int u) const {
    const uint8_t* row = set.pixel_data + static_cast<size_t>(code) * set.element_stride + r * set.row_stride;
    if (set.flags & ELEMENT_PACKED4)
      return u & 1 ? row[u / 2] >> 4 : row[u / 2] & 0x0f;
    return row[u];
  }
  // The value of drawn column c, row r of an element read as `packed` (the
  // byte walk reads a packed element one byte per pixel).
  unsigned drawn(uint32_t code, int c, int r, bool packed) const {
    const int row = set.flags & ELEMENT_TRANSPOSED ? c : r;
    const int u = set.flags & ELEMENT_TRANSPOSED ? r : c;
    if (packed)
      return stored(code, row, u);
    return set.pixel_data[static_cast<size_t>(code) * set.element_stride + row * set.row_stride + u];
  }
};

// The machine's pens, game colours and shade table, restored at the end.
class ElementDrawingTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    globals.keep(drawgfx_state);
    std::mt19937 noise(5);
    for (auto& c : game_colours)
      c = static_cast<uint16_t>(noise() % 4);  // few values: the colour key hits often
    for (size_t i = 0; i < shade.size(); ++i)
      shade[i] = static_cast<uint16_t>(i * 40503u + 7);
    for (auto& k : drawgfx_state.pen_draw_kind_table)
      k = static_cast<uint8_t>(noise() % 4);  // draw, shade, and two that leave
    Machine->pen_colortable = pens.data();
    Machine->colortable = game_colours.data();
    Machine->orientation = 0;
    Machine->colour_depth = 8;
    drawgfx_state.shade_lookup = shade.data();
    select_pixel_accessors();
  }
  std::vector<uint16_t> game_colours = std::vector<uint16_t>(4096);
  std::vector<uint16_t> shade = std::vector<uint16_t>(65536);
};

// What one core call draws, by the rules of each kind, into dest and pri.
// `packed_walk` tells whether a packed element is read by nibbles (the kinds
// whose walk honours packing) or one byte per pixel.
struct ModelDraw {
  const TestSet* ts;
  uint32_t code, color;
  int flipx, flipy, sx, sy;
  const Rect* clip;
  int mode, pen;
  uint32_t mask;
};

inline void model_core(const ModelDraw& m, TestBitmap& dest, TestBitmap* pri, int depth) {
  const ElementSet& s = m.ts->set;
  const uint32_t dmask = depth_mask(depth);
  const bool raw = m.mode == PXMODE_COPY_RAW || m.mode == PXMODE_KEYED_RAW || m.mode == PXMODE_PER_PEN_RAW;
  const bool per_pen = m.mode == PXMODE_PER_PEN || m.mode == PXMODE_PER_PEN_RAW;
  const bool packed = (s.flags & ELEMENT_PACKED4) && !per_pen;
  const uint32_t* colour_pens = raw ? nullptr : s.colortable + m.color * s.colours_per_code;
  for (int y = 0; y < dest.height(); ++y)
    for (int x = 0; x < dest.width(); ++x) {
      const int u = x - m.sx, v = y - m.sy;
      if (u < 0 || u >= s.width || v < 0 || v >= s.height)
        continue;
      if (m.clip && (x < m.clip->min_x || x > m.clip->max_x || y < m.clip->min_y || y > m.clip->max_y))
        continue;
      const int c = m.flipx ? s.width - 1 - u : u;
      const int r = m.flipy ? s.height - 1 - v : v;
      const unsigned p = m.ts->drawn(m.code, c, r, packed);
      const uint32_t pen_value = (raw ? m.color + p : colour_pens[p]) & dmask;
      const uint32_t d = dest.get(x, y);
      uint32_t result = pen_value;
      switch (m.mode) {
        case PXMODE_KEYED:
        case PXMODE_KEYED_RAW:
          if (static_cast<int>(p) == m.pen)
            continue;
          break;
        case PXMODE_COLOUR_KEY:
          if (Machine->colortable[colour_pens - Machine->pen_colortable + p] == m.pen)
            continue;
          break;
        case PXMODE_PER_PEN:
        case PXMODE_PER_PEN_RAW: {
          if (static_cast<int>(p) == m.pen)
            continue;
          const uint8_t kind = drawgfx_state.pen_draw_kind_table[p];
          if (kind == 2)
            result = d <= 0xffff ? drawgfx_state.shade_lookup[d] & dmask : d;  // no entry: the value stays
          else if (kind != 1)
            continue;
          break;
        }
        default:
          break;
      }
      if (pri) {
        const uint32_t q = pri->get(x, y);
        pri->set(x, y, 31);
        if ((m.mask >> (q & 31)) & 1)
          continue;
      }
      dest.set(x, y, result);
    }
}

// Whether a core draws the combination now; the rest shows "not supported",
// except the blend modes at 8 bits, which draw nothing silently.
inline bool core_draws(int depth, int mode, bool packed, bool cols, bool pri) {
  switch (mode) {
    case PXMODE_COPY:
    case PXMODE_COPY_RAW:
    case PXMODE_PER_PEN:
    case PXMODE_PER_PEN_RAW:
      return true;
    case PXMODE_KEYED:
    case PXMODE_KEYED_RAW:
      return packed && !pri;
    case PXMODE_COLOUR_KEY:
      return !(packed && pri && (cols || depth != 8));
    default:
      return false;
  }
}
