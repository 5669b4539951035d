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
#include "src/drawing/drawkernel.h"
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

// A priority map on which about one pixel in three is claimed already (31)
// and the others are free (0).
inline void claim_some(TestBitmap& rank, std::mt19937& rng) {
  for (int y = 0; y < rank.height(); ++y)
    for (int x = 0; x < rank.width(); ++x)
      rank.set(x, y, rng() % 3 ? 0 : 31);
}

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
    // Rows that mix both sides, so a blend that leaves one out shows.
    blend_tables_build();
    drawgfx_state.alpha_src_row = alpha_table[160];
    drawgfx_state.alpha_dst_row = alpha_table[200];
    select_pixel_accessors();
  }
  std::vector<uint16_t> game_colours = std::vector<uint16_t>(4096);
  std::vector<uint16_t> shade = std::vector<uint16_t>(65536);
};

// What one core call draws, by the rules of each kind, into dest and pri.
struct ModelDraw {
  const TestSet* ts;
  uint32_t code, color;
  int flipx, flipy, sx, sy;
  const Rect* clip;
  int mode, pen;
  uint32_t mask;
};

// A kind's rule as the model applies it: whether the colour is raw, whether
// a packed element is read by nibbles (else one byte a pixel), and the
// kind's own arguments.
struct ModelRule {
  DrawKind kind;
  bool raw, nibbles;
  uint32_t pen = 0, blend_pen = 0, pen_mask = 0;
  const uint16_t* keys = nullptr;  // color: the game colour of each pen
  uint32_t key = 0;
};

// The rule a core applies for a mode (modes it does not draw: none).
inline ModelRule rule_of(const ModelDraw& m) {
  const bool packed = m.ts->set.flags & ELEMENT_PACKED4;
  const uint32_t pen = static_cast<uint32_t>(m.pen);
  switch (m.mode) {
    case PXMODE_COPY:
    case PXMODE_COPY_RAW:
      return {DrawKind::Opaque, m.mode == PXMODE_COPY_RAW, packed};
    case PXMODE_KEYED:
    case PXMODE_KEYED_RAW:
      return {DrawKind::Pen, m.mode == PXMODE_KEYED_RAW, packed, pen};
    case PXMODE_KEYSET:
    case PXMODE_KEYSET_RAW:
      return {DrawKind::PenMask, m.mode == PXMODE_KEYSET_RAW, false, 0, 0, pen};
    case PXMODE_COLOUR_KEY: {
      const uint32_t* colour_pens = m.ts->set.colortable + m.color * m.ts->set.colours_per_code;
      return {DrawKind::Color, false, packed, 0, 0, 0, Machine->colortable + (colour_pens - Machine->pen_colortable),
              pen};
    }
    case PXMODE_PER_PEN:
    case PXMODE_PER_PEN_RAW:
      return {DrawKind::PenTable, m.mode == PXMODE_PER_PEN_RAW, false, pen};
    case PXMODE_OR_RAW:
      return {DrawKind::Or, true, false, pen};
    case PXMODE_BLEND_PEN:
      return {DrawKind::AlphaPen, false, false, pen & 0xff, (pen >> 8) & 0xff};
    default:
      return {DrawKind::Alpha, false, false, pen};
  }
}

// Three components of 5 bits (16 bits) or 8 bits (32 bits), each through
// its alpha row, summed as plain numbers at their places.
inline uint32_t model_blend(uint32_t colour, uint32_t d, int depth) {
  const int bits = depth == 32 ? 8 : 5;
  const uint32_t top = (1u << bits) - 1;
  uint32_t sum = 0;
  for (int i = 0; i < 3; ++i) {
    sum += static_cast<uint32_t>(drawgfx_state.alpha_src_row[(colour >> (bits * i)) & top]) << (bits * i);
    sum += static_cast<uint32_t>(drawgfx_state.alpha_dst_row[(d >> (bits * i)) & top]) << (bits * i);
  }
  return sum & depth_mask(depth);
}

inline void model_draw(const ModelDraw& m, const ModelRule& rule, TestBitmap& dest, TestBitmap* pri, int depth) {
  const ElementSet& s = m.ts->set;
  const uint32_t dmask = depth_mask(depth);
  const bool packed = (s.flags & ELEMENT_PACKED4) && rule.nibbles;
  const uint32_t* colour_pens = rule.raw ? nullptr : s.colortable + m.color * s.colours_per_code;
  auto colour_of = [&](unsigned p) { return rule.raw ? m.color + p : colour_pens[p]; };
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
      const uint32_t d = dest.get(x, y);
      uint32_t result = colour_of(p) & dmask;
      switch (rule.kind) {
        case DrawKind::Opaque:
          break;
        case DrawKind::Pen:
          if (p == rule.pen)
            continue;
          break;
        case DrawKind::PenMask:
          if ((rule.pen_mask >> (p % 32)) & 1)
            continue;
          break;
        case DrawKind::Or:
          if (p == rule.pen)
            continue;
          result |= d;
          break;
        case DrawKind::Color:
          if (rule.keys[p] == rule.key)
            continue;
          break;
        case DrawKind::PenTable: {
          if (p == rule.pen)
            continue;
          const uint8_t kind = drawgfx_state.pen_draw_kind_table[p];
          if (kind == 2)
            result = d <= 0xffff ? drawgfx_state.shade_lookup[d] & dmask : d;  // no entry: the value stays
          else if (kind != 1)
            continue;
          break;
        }
        case DrawKind::AlphaPen:
          if (p == rule.pen)
            continue;
          if (p == rule.blend_pen)
            result = model_blend(colour_of(rule.blend_pen), d, depth);
          break;
        case DrawKind::Alpha:
          if (p == rule.pen)
            continue;
          result = model_blend(colour_of(p), d, depth);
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

inline void model_core(const ModelDraw& m, TestBitmap& dest, TestBitmap* pri, int depth) {
  model_draw(m, rule_of(m), dest, pri, depth);
}

// Whether a core draws the mode; the others show "not supported", except
// the blend modes at 8 bits, which draw nothing silently.
inline bool core_draws(int depth, int mode) {
  if (mode < 0 || mode > PXMODE_BLEND || mode == PXMODE_OR_REMAP)
    return false;
  return depth != 8 || (mode != PXMODE_BLEND_PEN && mode != PXMODE_BLEND);
}
