// Draw kernels: the innermost loops of element drawing. Each copies the
// clipped rectangle of one element into a destination of 8, 16 (also 15) or
// 32 bits under one transparency kind, from a packed (two 4-bit pixels a
// byte, low nibble first) or byte source, along stored rows (rows walk) or,
// for ELEMENT_TRANSPOSED elements, along stored columns (cols walk), with or
// without the priority bitmap. One template makes every member; the mirrors
// become a start position and signed steps once per call.
//
// Parameters of every member, in order: src_data (first byte of the
// element), src_width, src_height (the element as drawn), src_modulo (bytes
// between stored rows), left_skip, top_skip (pixels clipped off the left and
// top), flipx, flipy, dst_data (the rectangle's top-left pixel), dst_width,
// dst_height, dst_modulo (pixels between destination rows), the colour (the
// colour's 32-bit pens, or for _raw members the colour base added to each
// pixel), then for _pri members pri_data (the priority byte under dst_data,
// walked with dst_modulo) and pri_mask, then the kind's own:
//   opaque    none: every pixel drawn
//   pen       transparent_pen: that pixel value skipped
//   penmask   pen_mask: pixel v skipped when bit (v & 31) is set
//   or        transparent_pen; the others ORed into the destination
//   color     game_colortable, transparent_colour: pixel v skipped when
//             game_colortable[v] (zero-extended) equals the colour
//   pentable  transparent_pen; the others by pen_draw_kind_table[v]: 1 draw,
//             2 shade the destination through shade_lookup, else skipped
//   alphapen  transparent_pen, blend_pen: the blend pen blended, the others
//             drawn (16 and 32 bits only)
//   alpha     transparent_pen; the others blended (16 and 32 bits only)
// Pens are compared with the pixel as stored, before any colour is formed.
// A transparent_pen above 255 hides nothing, in the four-pixel test too.
//
// Destination pixel (x, y) of the rectangle shows element column
// c = flipx ? src_width - 1 - left_skip - x : left_skip + x of element row
// r = flipy ? src_height - 1 - top_skip - y : top_skip + y: pixel c of stored
// row r, or in the cols walk pixel r of stored row c. The stored value is the
// pen (colour[p], or base + p) cut to the pixel width. A blend splits the
// 32-bit pen and the destination into 5-bit (16 bits) or 8-bit (32 bits)
// components, takes alpha_src_row[] of the pen's and alpha_dst_row[] of the
// destination's, and adds the two whole words: no component is clamped.
//
// Priority: a drawn pixel over priority byte q is written only when bit
// (q & 31) of pri_mask is clear, and q becomes 31 either way; a skipped pixel
// leaves both alone. The caller has clipped: 1 <= dst_width <= src_width -
// left_skip, likewise for heights; nothing is tested here.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "src/drawing/drawgfx.h"

enum class DrawKind { Opaque, Pen, PenMask, Or, Color, PenTable, AlphaPen, Alpha };
enum class DrawSrc { Byte, Packed };
enum class DrawWalk { Rows, Cols };

// The pixel of each destination depth; 16 serves 15-bit bitmaps too.
template <int D>
using DrawPixel = std::conditional_t<D == 8, uint8_t, std::conditional_t<D == 16, uint16_t, uint32_t>>;

// The colour argument: the colour's pens, or the raw colour base.
template <bool Raw>
using KernelColour = std::conditional_t<Raw, uint32_t, const uint32_t*>;

// Which kinds read packed sources by nibbles; the others read one byte a
// pixel whatever the element's packing.
constexpr bool reads_packed(DrawKind k) { return k == DrawKind::Opaque || k == DrawKind::Pen || k == DrawKind::Color; }

// The kinds' own arguments, as a core gathers them.
struct DrawKindArgs {
  uint32_t transparent_pen = 0;                // pen, or, pentable, alphapen, alpha
  uint32_t blend_pen = 0;                      // alphapen
  uint32_t pen_mask = 0;                       // penmask
  const uint16_t* game_colortable = nullptr;  // color: the game colour of each pen of the colour
  uint32_t transparent_colour = 0;             // color
};

template <typename P, bool Raw>
struct DrawFrame {
  const uint8_t* src_data;
  int src_width, src_height, src_modulo;
  int left_skip, top_skip, flipx, flipy;
  P* dst_data;
  int dst_width, dst_height, dst_modulo;
  KernelColour<Raw> colour;
  uint8_t* pri_data;
  uint32_t pri_mask;
};

namespace drawkernel_detail {

// The pixel step along a run: +1 and -1 fixed, or a row pitch.
enum class Step { Forward, Backward, Strided };

// What a pixel's rule reads, formed once per call.
template <bool Raw>
struct Pixels {
  KernelColour<Raw> colour;
  uint32_t pri_mask;
  DrawKindArgs a;
  uint32_t unit_pen;      // the transparent pen in each byte
  uint32_t blend_colour;  // alphapen: the blend pen's colour
  const uint8_t* src_row;  // blends: applied to the pen's components
  const uint8_t* dst_row;  //         and to the destination's
};

template <bool Raw>
inline uint32_t colour_of(KernelColour<Raw> colour, unsigned p) {
  if constexpr (Raw)
    return colour + p;
  else
    return colour[p];
}

template <typename P, bool Raw>
inline P pen_of(KernelColour<Raw> colour, unsigned p) {
  return static_cast<P>(colour_of<Raw>(colour, p));
}

// shade_lookup has an entry per 16-bit value: a wider pixel (a 32-bit direct
// colour) has none and keeps its value, as the table made by the palette
// keeps every value.
template <typename P>
inline P shaded(P d) {
  if constexpr (sizeof(P) == 4) {
    if (d > 0xffffu)
      return d;
  }
  return static_cast<P>(drawgfx_state.shade_lookup[d]);
}

// Three components of 5 bits (15-bit colour; bit 15 unread) or 8 bits
// (bits 24-31 unread) through the two alpha rows, added as whole words so a
// component's carry runs into the next.
template <typename P>
inline P blended(uint32_t c, P d, const uint8_t* s, const uint8_t* t) {
  static_assert(sizeof(P) > 1, "8-bit pens do not blend");
  if constexpr (sizeof(P) == 2) {
    const uint32_t a = s[c & 31] | s[(c >> 5) & 31] << 5 | s[(c >> 10) & 31] << 10;
    const uint32_t b = t[d & 31] | t[(d >> 5) & 31] << 5 | t[(d >> 10) & 31] << 10;
    return static_cast<P>(a + b);
  } else {
    const uint32_t a = s[c & 255] | s[(c >> 8) & 255] << 8 | s[(c >> 16) & 255] << 16;
    const uint32_t b = t[d & 255] | t[(d >> 8) & 255] << 8 | t[(d >> 16) & 255] << 16;
    return a + b;
  }
}

template <bool Pri>
inline bool claims(uint8_t* q, uint32_t mask) {
  if constexpr (!Pri) {
    return true;
  } else {
    const bool draw = ((mask >> (*q & 31)) & 1) == 0;
    *q = 31;
    return draw;
  }
}

// Whether the kind skips pixel p. Unkeyed: the transparent pen is above 255
// and no pixel equals it.
template <DrawKind K, bool Keyed, bool Raw>
inline bool skipped(unsigned p, const Pixels<Raw>& c) {
  if constexpr (K == DrawKind::Opaque || !Keyed)
    return false;
  else if constexpr (K == DrawKind::PenMask)
    return (c.a.pen_mask >> (p & 31)) & 1;
  else if constexpr (K == DrawKind::Color)
    return c.a.game_colortable[p] == c.a.transparent_colour;
  else
    return p == c.a.transparent_pen;
}

// A pixel that the kind does not skip: the priority rule, then the store.
template <typename P, DrawKind K, bool Raw, bool Pri>
inline void draw(P* d, uint8_t* q, unsigned p, const Pixels<Raw>& c) {
  if constexpr (K == DrawKind::PenTable) {
    const uint8_t kind = drawgfx_state.pen_draw_kind_table[p];
    if (kind == 1) {
      if (claims<Pri>(q, c.pri_mask))
        *d = pen_of<P, Raw>(c.colour, p);
    } else if (kind == 2) {
      if (claims<Pri>(q, c.pri_mask))
        *d = shaded(*d);
    }
    return;
  }
  if (!claims<Pri>(q, c.pri_mask))
    return;
  if constexpr (K == DrawKind::Or)
    *d = static_cast<P>(*d | pen_of<P, Raw>(c.colour, p));
  else if constexpr (K == DrawKind::Alpha)
    *d = blended<P>(colour_of<Raw>(c.colour, p), *d, c.src_row, c.dst_row);
  else if constexpr (K == DrawKind::AlphaPen)
    *d = p == c.a.blend_pen ? blended<P>(c.blend_colour, *d, c.src_row, c.dst_row) : pen_of<P, Raw>(c.colour, p);
  else
    *d = pen_of<P, Raw>(c.colour, p);
}

template <typename P, DrawKind K, bool Keyed, bool Raw, bool Pri>
inline void plot(P* d, uint8_t* q, unsigned p, const Pixels<Raw>& c) {
  if (!skipped<K, Keyed, Raw>(p, c))
    draw<P, K, Raw, Pri>(d, q, p, c);
}

// Byte k of an aligned unit: the pixel at the unit's address + k.
inline unsigned unit_byte(uint32_t unit, int k) {
  if constexpr (std::endian::native == std::endian::little)
    return (unit >> (8 * k)) & 0xff;
  else
    return (unit >> (24 - 8 * k)) & 0xff;
}

// The kinds whose byte runs go in aligned units of four source bytes: one
// comparison passes over four transparent pens (not for penmask, whose unit
// only saves reads).
constexpr bool runs_in_units(DrawKind k) {
  return k == DrawKind::Pen || k == DrawKind::Or || k == DrawKind::PenMask || k == DrawKind::AlphaPen ||
         k == DrawKind::Alpha;
}

// One run of n pixels read forward from pixel s0 of a stored row, written at
// d + k * step.
template <typename P, DrawKind K, bool Keyed, bool Raw, bool Pri, DrawSrc S, Step St>
inline void run(const uint8_t* row, unsigned s0, int n, P* d, uint8_t* q, ptrdiff_t pitch, const Pixels<Raw>& c) {
  const ptrdiff_t step = St == Step::Forward ? 1 : St == Step::Backward ? -1 : pitch;
  auto put = [&](int k, unsigned p) {
    plot<P, K, Keyed, Raw, Pri>(d + k * step, Pri ? q + k * step : nullptr, p, c);
  };
  if constexpr (S == DrawSrc::Byte && runs_in_units(K)) {
    // Cursors moved by constant steps: the alignment stretch, aligned units
    // of four source bytes, the tail.
    const uint8_t* s = row + s0;
    const uint8_t* const end = s + n;
    auto one = [&](unsigned p) {
      plot<P, K, Keyed, Raw, Pri>(d, q, p, c);
      d += step;
      if constexpr (Pri)
        q += step;
    };
    while (s != end && (reinterpret_cast<uintptr_t>(s) & 3) != 0)
      one(*s++);
    for (; end - s >= 4; s += 4) {
      uint32_t unit;
      std::memcpy(&unit, s, 4);
      if constexpr (K != DrawKind::PenMask && Keyed) {
        if (unit != c.unit_pen) {
          // A byte of the unit that equals the pen's is a transparent pixel.
          for (int k = 0; k < 4; ++k)
            if (s[k] != (c.unit_pen & 0xff))
              draw<P, K, Raw, Pri>(d + k * step, Pri ? q + k * step : nullptr, s[k], c);
        }
      } else {
        for (int k = 0; k < 4; ++k)
          plot<P, K, Keyed, Raw, Pri>(d + k * step, Pri ? q + k * step : nullptr, unit_byte(unit, k), c);
      }
      d += 4 * step;
      if constexpr (Pri)
        q += 4 * step;
    }
    while (s != end)
      one(*s++);
  } else if constexpr (S == DrawSrc::Byte) {
    // Passes of 8 pixels, then the tail.
    const uint8_t* s = row + s0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
      for (int k = i; k < i + 8; ++k)
        put(k, s[k]);
    for (; i < n; ++i)
      put(i, s[i]);
  } else {
    // An odd first pixel is a high nibble; then passes of 4 bytes (8 pixels),
    // pairs, and a last low nibble.
    const uint8_t* s = row + s0 / 2;
    int i = 0;
    if (s0 & 1) {
      put(0, *s++ >> 4);
      i = 1;
    }
    for (; i + 8 <= n; i += 8, s += 4)
      for (int k = 0; k < 4; ++k) {
        put(i + 2 * k, s[k] & 0x0f);
        put(i + 2 * k + 1, s[k] >> 4);
      }
    for (; i + 2 <= n; i += 2, ++s) {
      put(i, *s & 0x0f);
      put(i + 1, *s >> 4);
    }
    if (i < n)
      put(i, *s & 0x0f);
  }
}

template <typename P, DrawKind K, bool Keyed, bool Raw, bool Pri, DrawSrc S, Step St>
inline void runs(const uint8_t* row, ptrdiff_t src_modulo, unsigned s0, int count, int n, P* d, uint8_t* q,
                 ptrdiff_t pitch, ptrdiff_t run_step, const Pixels<Raw>& c) {
  for (; count != 0; --count, row += src_modulo, d += run_step) {
    run<P, K, Keyed, Raw, Pri, S, St>(row, s0, n, d, q, pitch, c);
    if constexpr (Pri)
      q += run_step;
  }
}

template <typename P, DrawKind K, bool Keyed, bool Raw, DrawSrc S, DrawWalk W, bool Pri>
inline void walk(const DrawFrame<P, Raw>& f, const Pixels<Raw>& c) {
  const ptrdiff_t pitch = f.dst_modulo;
  // The rectangle's corner where the walk starts: the far column with flipx,
  // the bottom row with flipy.
  const ptrdiff_t corner = (f.flipy ? pitch * (f.dst_height - 1) : 0) + (f.flipx ? f.dst_width - 1 : 0);
  P* d = f.dst_data + corner;
  uint8_t* q = Pri ? f.pri_data + corner : nullptr;
  if constexpr (W == DrawWalk::Rows) {
    const int first_row = f.flipy ? f.src_height - f.dst_height - f.top_skip : f.top_skip;
    const unsigned s0 = static_cast<unsigned>(f.flipx ? f.src_width - f.dst_width - f.left_skip : f.left_skip);
    const uint8_t* row = f.src_data + static_cast<ptrdiff_t>(first_row) * f.src_modulo;
    const ptrdiff_t row_step = f.flipy ? -pitch : pitch;
    if (f.flipx)
      runs<P, K, Keyed, Raw, Pri, S, Step::Backward>(row, f.src_modulo, s0, f.dst_height, f.dst_width, d, q, pitch,
                                                     row_step, c);
    else
      runs<P, K, Keyed, Raw, Pri, S, Step::Forward>(row, f.src_modulo, s0, f.dst_height, f.dst_width, d, q, pitch,
                                                    row_step, c);
  } else {
    const int first_row = f.flipx ? f.src_width - f.dst_width - f.left_skip : f.left_skip;
    const unsigned s0 = static_cast<unsigned>(f.flipy ? f.src_height - f.dst_height - f.top_skip : f.top_skip);
    const uint8_t* row = f.src_data + static_cast<ptrdiff_t>(first_row) * f.src_modulo;
    runs<P, K, Keyed, Raw, Pri, S, Step::Strided>(row, f.src_modulo, s0, f.dst_width, f.dst_height, d, q,
                                                  f.flipy ? -pitch : pitch, f.flipx ? -1 : 1, c);
  }
}

}  // namespace drawkernel_detail

// The one body behind every member and every loop of the cores.
template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W, bool Pri>
inline void draw_element(const DrawFrame<P, Raw>& f, const DrawKindArgs& a) {
  using namespace drawkernel_detail;
  static_assert(S == DrawSrc::Byte || reads_packed(K));
  if (f.dst_width <= 0 || f.dst_height <= 0)
    return;
  Pixels<Raw> c{f.colour, f.pri_mask, a, 0, 0, nullptr, nullptr};
  if constexpr (K == DrawKind::AlphaPen || K == DrawKind::Alpha) {
    c.src_row = drawgfx_state.alpha_src_row;
    c.dst_row = drawgfx_state.alpha_dst_row;
  }
  if constexpr (K == DrawKind::AlphaPen)
    c.blend_colour = colour_of<Raw>(f.colour, a.blend_pen);
  if constexpr (S == DrawSrc::Byte && runs_in_units(K) && K != DrawKind::PenMask) {
    // No byte equals a pen above 255: then nothing is skipped, and the unit
    // test, which would compare bytes of it, is not used.
    if (a.transparent_pen > 255) {
      walk<P, K, false, Raw, S, W, Pri>(f, c);
      return;
    }
    c.unit_pen = a.transparent_pen * 0x01010101u;
  }
  walk<P, K, true, Raw, S, W, Pri>(f, c);
}

namespace drawkernel_detail {

template <typename... Own>
struct OwnParams {};

// The kind's own parameters, in order.
template <DrawKind K>
constexpr auto own_params_of() {
  if constexpr (K == DrawKind::Opaque)
    return OwnParams<>{};
  else if constexpr (K == DrawKind::Color)
    return OwnParams<const uint16_t*, uint32_t>{};
  else if constexpr (K == DrawKind::AlphaPen)
    return OwnParams<uint32_t, uint32_t>{};
  else
    return OwnParams<uint32_t>{};
}

template <DrawKind K, typename... Own>
DrawKindArgs args_of(Own... own) {
  DrawKindArgs a;
  if constexpr (K == DrawKind::PenMask)
    std::tie(a.pen_mask) = std::tuple(own...);
  else if constexpr (K == DrawKind::Color)
    std::tie(a.game_colortable, a.transparent_colour) = std::tuple(own...);
  else if constexpr (K == DrawKind::AlphaPen)
    std::tie(a.transparent_pen, a.blend_pen) = std::tuple(own...);
  else if constexpr (K != DrawKind::Opaque)
    std::tie(a.transparent_pen) = std::tuple(own...);
  return a;
}

template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W, typename Own>
struct Member;

template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W, typename... Own>
struct Member<P, K, Raw, S, W, OwnParams<Own...>> {
  static void plain(const uint8_t* src_data, int src_width, int src_height, int src_modulo, int left_skip,
                    int top_skip, int flipx, int flipy, P* dst_data, int dst_width, int dst_height, int dst_modulo,
                    KernelColour<Raw> colour, Own... own) {
    draw_element<P, K, Raw, S, W, false>({src_data, src_width, src_height, src_modulo, left_skip, top_skip, flipx,
                                          flipy, dst_data, dst_width, dst_height, dst_modulo, colour, nullptr, 0},
                                         args_of<K>(own...));
  }
  static void pri(const uint8_t* src_data, int src_width, int src_height, int src_modulo, int left_skip,
                  int top_skip, int flipx, int flipy, P* dst_data, int dst_width, int dst_height, int dst_modulo,
                  KernelColour<Raw> colour, uint8_t* pri_data, uint32_t pri_mask, Own... own) {
    draw_element<P, K, Raw, S, W, true>({src_data, src_width, src_height, src_modulo, left_skip, top_skip, flipx,
                                         flipy, dst_data, dst_width, dst_height, dst_modulo, colour, pri_data,
                                         pri_mask},
                                        args_of<K>(own...));
  }
};

template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W>
using MemberOf = Member<P, K, Raw, S, W, decltype(own_params_of<K>())>;

}  // namespace drawkernel_detail

// The member of each combination; its pointer type is its parameter list.
template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W, bool Pri>
constexpr auto draw_kernel = [] {
  if constexpr (Pri)
    return &drawkernel_detail::MemberOf<P, K, Raw, S, W>::pri;
  else
    return &drawkernel_detail::MemberOf<P, K, Raw, S, W>::plain;
}();

// Every member, as X(name, depth, kind, raw, source, walk, priority). Each
// kind has both colour forms, both walks, with and without priority; opaque,
// pen and color also both source forms; the blend kinds exist at 16 and 32
// bits only. 72 members at 8 bits, 88 at 16 and at 32.
#define DRAW_KERNEL_WALKS(X, D, KIND, K, RAW, R, SRC, S)                            \
  X(kernel##D##_##KIND##RAW##_##SRC##_rows, D, K, R, S, DrawWalk::Rows, false)      \
  X(kernel##D##_##KIND##RAW##_##SRC##_rows_pri, D, K, R, S, DrawWalk::Rows, true)   \
  X(kernel##D##_##KIND##RAW##_##SRC##_cols, D, K, R, S, DrawWalk::Cols, false)      \
  X(kernel##D##_##KIND##RAW##_##SRC##_cols_pri, D, K, R, S, DrawWalk::Cols, true)
#define DRAW_KERNEL_BYTE_KIND(X, D, KIND, K)                          \
  DRAW_KERNEL_WALKS(X, D, KIND, K, , false, byte, DrawSrc::Byte)      \
  DRAW_KERNEL_WALKS(X, D, KIND, K, _raw, true, byte, DrawSrc::Byte)
#define DRAW_KERNEL_KIND(X, D, KIND, K)                                  \
  DRAW_KERNEL_WALKS(X, D, KIND, K, , false, packed, DrawSrc::Packed)     \
  DRAW_KERNEL_WALKS(X, D, KIND, K, _raw, true, packed, DrawSrc::Packed)  \
  DRAW_KERNEL_BYTE_KIND(X, D, KIND, K)
#define DRAW_KERNELS_AT(X, D)                              \
  DRAW_KERNEL_KIND(X, D, opaque, DrawKind::Opaque)         \
  DRAW_KERNEL_KIND(X, D, pen, DrawKind::Pen)               \
  DRAW_KERNEL_BYTE_KIND(X, D, penmask, DrawKind::PenMask)  \
  DRAW_KERNEL_BYTE_KIND(X, D, or, DrawKind::Or)            \
  DRAW_KERNEL_KIND(X, D, color, DrawKind::Color)           \
  DRAW_KERNEL_BYTE_KIND(X, D, pentable, DrawKind::PenTable)
#define DRAW_BLEND_KERNELS_AT(X, D)                          \
  DRAW_KERNEL_BYTE_KIND(X, D, alphapen, DrawKind::AlphaPen)  \
  DRAW_KERNEL_BYTE_KIND(X, D, alpha, DrawKind::Alpha)
#define DRAW_KERNEL_MEMBERS(X)                                           \
  DRAW_KERNELS_AT(X, 8)                                                  \
  DRAW_KERNELS_AT(X, 16) DRAW_BLEND_KERNELS_AT(X, 16)                    \
  DRAW_KERNELS_AT(X, 32) DRAW_BLEND_KERNELS_AT(X, 32)

// The members under their names, e.g. kernel16_pen_packed_rows_pri.
#define DRAW_KERNEL_NAME(NAME, D, K, R, S, W, PRI) \
  constexpr auto NAME = draw_kernel<DrawPixel<D>, K, R, S, W, PRI>;
DRAW_KERNEL_MEMBERS(DRAW_KERNEL_NAME)
#undef DRAW_KERNEL_NAME

// The members of one depth, kind and colour form, as the cores choose them:
// by source form (byte, then packed where the kind reads nibbles), then walk
// (rows, cols).
template <typename P, DrawKind K, bool Raw>
struct DrawKernelTable {
  static constexpr size_t forms = reads_packed(K) ? 2 : 1;
  using Plain = std::remove_const_t<decltype(draw_kernel<P, K, Raw, DrawSrc::Byte, DrawWalk::Rows, false>)>;
  using Pri = std::remove_const_t<decltype(draw_kernel<P, K, Raw, DrawSrc::Byte, DrawWalk::Rows, true>)>;
  std::array<std::array<Plain, 2>, forms> plain;
  std::array<std::array<Pri, 2>, forms> pri;
};

template <typename P, DrawKind K, bool Raw>
constexpr DrawKernelTable<P, K, Raw> make_draw_kernel_table() {
  DrawKernelTable<P, K, Raw> t{};
  t.plain[0] = {draw_kernel<P, K, Raw, DrawSrc::Byte, DrawWalk::Rows, false>,
                draw_kernel<P, K, Raw, DrawSrc::Byte, DrawWalk::Cols, false>};
  t.pri[0] = {draw_kernel<P, K, Raw, DrawSrc::Byte, DrawWalk::Rows, true>,
              draw_kernel<P, K, Raw, DrawSrc::Byte, DrawWalk::Cols, true>};
  if constexpr (reads_packed(K)) {
    t.plain[1] = {draw_kernel<P, K, Raw, DrawSrc::Packed, DrawWalk::Rows, false>,
                  draw_kernel<P, K, Raw, DrawSrc::Packed, DrawWalk::Cols, false>};
    t.pri[1] = {draw_kernel<P, K, Raw, DrawSrc::Packed, DrawWalk::Rows, true>,
                draw_kernel<P, K, Raw, DrawSrc::Packed, DrawWalk::Cols, true>};
  }
  return t;
}

template <typename P, DrawKind K, bool Raw>
constexpr DrawKernelTable<P, K, Raw> draw_kernel_table = make_draw_kernel_table<P, K, Raw>();

namespace drawkernel_detail {

template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W, bool Pri, typename Fn>
constexpr bool in_its_slot(Fn member) {
  const auto& t = draw_kernel_table<P, K, Raw>;
  const size_t form = S == DrawSrc::Packed, walk = W == DrawWalk::Cols;
  if constexpr (Pri)
    return form < t.forms && t.pri[form][walk] == member;
  else
    return form < t.forms && t.plain[form][walk] == member;
}

// Slots of a depth's tables: per kind and colour form, source forms x walks
// x with and without priority.
template <typename P, DrawKind... K>
constexpr int slots_of() {
  return ((int(std::size(draw_kernel_table<P, K, false>.plain)) * 2 * 2 * 2) + ...);
}

constexpr int members_at(int depth) {
#define DRAW_KERNEL_AT(NAME, D, K, R, S, W, PRI) +(D == depth)
  return 0 DRAW_KERNEL_MEMBERS(DRAW_KERNEL_AT);
#undef DRAW_KERNEL_AT
}

}  // namespace drawkernel_detail

// Every member sits in its own slot, and the slots are as many as the
// members: no slot is empty, none is shared.
#define DRAW_KERNEL_IN_SLOT(NAME, D, K, R, S, W, PRI) \
  &&drawkernel_detail::in_its_slot<DrawPixel<D>, K, R, S, W, PRI>(NAME)
static_assert(true DRAW_KERNEL_MEMBERS(DRAW_KERNEL_IN_SLOT));
#undef DRAW_KERNEL_IN_SLOT
static_assert(drawkernel_detail::members_at(8) == 72 && drawkernel_detail::members_at(16) == 88 &&
              drawkernel_detail::members_at(32) == 88);
static_assert(drawkernel_detail::slots_of<uint8_t, DrawKind::Opaque, DrawKind::Pen, DrawKind::PenMask, DrawKind::Or,
                                          DrawKind::Color, DrawKind::PenTable>() == 72);
static_assert(drawkernel_detail::slots_of<uint16_t, DrawKind::Opaque, DrawKind::Pen, DrawKind::PenMask, DrawKind::Or,
                                          DrawKind::Color, DrawKind::PenTable, DrawKind::AlphaPen,
                                          DrawKind::Alpha>() == 88);
static_assert(drawkernel_detail::slots_of<uint32_t, DrawKind::Opaque, DrawKind::Pen, DrawKind::PenMask, DrawKind::Or,
                                          DrawKind::Color, DrawKind::PenTable, DrawKind::AlphaPen,
                                          DrawKind::Alpha>() == 88);
