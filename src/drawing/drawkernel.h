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
// walked with dst_modulo) and pri_mask.
//
// Destination pixel (x, y) of the rectangle shows element column
// c = flipx ? src_width - 1 - left_skip - x : left_skip + x of element row
// r = flipy ? src_height - 1 - top_skip - y : top_skip + y: pixel c of stored
// row r, or in the cols walk pixel r of stored row c. The stored value is the
// pen (colour[p], or base + p) cut to the pixel width.
//
// Priority: a drawn pixel over priority byte q is written only when bit
// (q & 31) of pri_mask is clear, and q becomes 31 either way; a skipped pixel
// leaves both alone. The caller has clipped: 1 <= dst_width <= src_width -
// left_skip, likewise for heights; nothing is tested here.
//
// Kinds built here: opaque (every pixel drawn), and for the cores' own loops
// pen (one pixel value skipped), color (pixels whose game colour is one value
// skipped) and pentable (per pixel value: draw, shade the destination through
// shade_lookup, or leave it). Only the opaque members exist as kernels yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "src/drawing/drawgfx.h"

enum class DrawKind { Opaque, Pen, Color, PenTable };
enum class DrawSrc { Byte, Packed };
enum class DrawWalk { Rows, Cols };

// The colour argument: the colour's pens, or the raw colour base.
template <bool Raw>
using KernelColour = std::conditional_t<Raw, uint32_t, const uint32_t*>;

// What the kinds other than opaque take.
struct DrawKindArgs {
  int transparent_pen;              // pen, pentable
  const uint16_t* game_colortable;  // color: the game colour of each pen of the colour
  int transparent_colour;           // color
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

template <typename P, bool Raw>
inline P pen_of(KernelColour<Raw> colour, unsigned p) {
  if constexpr (Raw)
    return static_cast<P>(colour + p);
  else
    return static_cast<P>(colour[p]);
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

template <typename P, DrawKind K, bool Raw, bool Pri>
inline void plot(P* d, uint8_t* q, unsigned p, KernelColour<Raw> colour, uint32_t mask, const DrawKindArgs& a) {
  if constexpr (K == DrawKind::Pen) {
    if (static_cast<int>(p) == a.transparent_pen)
      return;
  } else if constexpr (K == DrawKind::Color) {
    if (static_cast<int>(a.game_colortable[p]) == a.transparent_colour)
      return;
  } else if constexpr (K == DrawKind::PenTable) {
    if (static_cast<int>(p) == a.transparent_pen)
      return;
    const uint8_t kind = drawgfx_state.pen_draw_kind_table[p];
    if (kind == 1) {
      if (claims<Pri>(q, mask))
        *d = pen_of<P, Raw>(colour, p);
    } else if (kind == 2) {
      if (claims<Pri>(q, mask))
        *d = shaded(*d);
    }
    return;
  }
  if (claims<Pri>(q, mask))
    *d = pen_of<P, Raw>(colour, p);
}

// One run of n pixels read forward from pixel s0 of a stored row, written at
// d + k * step. Passes of 8 pixels (4 packed bytes), then the tail.
template <typename P, DrawKind K, bool Raw, bool Pri, DrawSrc S, Step St>
inline void run(const uint8_t* row, unsigned s0, int n, P* d, uint8_t* q, ptrdiff_t pitch,
                KernelColour<Raw> colour, uint32_t mask, const DrawKindArgs& a) {
  const ptrdiff_t step = St == Step::Forward ? 1 : St == Step::Backward ? -1 : pitch;
  auto put = [&](int k, unsigned p) {
    plot<P, K, Raw, Pri>(d + k * step, Pri ? q + k * step : nullptr, p, colour, mask, a);
  };
  if constexpr (S == DrawSrc::Byte) {
    const uint8_t* s = row + s0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
      for (int k = i; k < i + 8; ++k)
        put(k, s[k]);
    for (; i < n; ++i)
      put(i, s[i]);
  } else {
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

template <typename P, DrawKind K, bool Raw, bool Pri, DrawSrc S, Step St>
inline void runs(const uint8_t* row, ptrdiff_t src_modulo, unsigned s0, int count, int n, P* d, uint8_t* q,
                 ptrdiff_t pitch, ptrdiff_t run_step, KernelColour<Raw> colour, uint32_t mask,
                 const DrawKindArgs& a) {
  for (; count != 0; --count, row += src_modulo, d += run_step) {
    run<P, K, Raw, Pri, S, St>(row, s0, n, d, q, pitch, colour, mask, a);
    if constexpr (Pri)
      q += run_step;
  }
}

}  // namespace drawkernel_detail

// The one body behind every member and every loop of the cores.
template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W, bool Pri>
inline void draw_element(const DrawFrame<P, Raw>& f, const DrawKindArgs& a) {
  using namespace drawkernel_detail;
  if (f.dst_width <= 0 || f.dst_height <= 0)
    return;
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
      runs<P, K, Raw, Pri, S, Step::Backward>(row, f.src_modulo, s0, f.dst_height, f.dst_width, d, q, pitch,
                                               row_step, f.colour, f.pri_mask, a);
    else
      runs<P, K, Raw, Pri, S, Step::Forward>(row, f.src_modulo, s0, f.dst_height, f.dst_width, d, q, pitch,
                                              row_step, f.colour, f.pri_mask, a);
  } else {
    const int first_row = f.flipx ? f.src_width - f.dst_width - f.left_skip : f.left_skip;
    const unsigned s0 = static_cast<unsigned>(f.flipy ? f.src_height - f.dst_height - f.top_skip : f.top_skip);
    const uint8_t* row = f.src_data + static_cast<ptrdiff_t>(first_row) * f.src_modulo;
    runs<P, K, Raw, Pri, S, Step::Strided>(row, f.src_modulo, s0, f.dst_width, f.dst_height, d, q,
                                           f.flipy ? -pitch : pitch, f.flipx ? -1 : 1, f.colour, f.pri_mask, a);
  }
}

// The members' own parameter lists.
template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W>
void draw_kernel(const uint8_t* src_data, int src_width, int src_height, int src_modulo, int left_skip,
                 int top_skip, int flipx, int flipy, P* dst_data, int dst_width, int dst_height, int dst_modulo,
                 KernelColour<Raw> colour) {
  draw_element<P, K, Raw, S, W, false>({src_data, src_width, src_height, src_modulo, left_skip, top_skip, flipx,
                                        flipy, dst_data, dst_width, dst_height, dst_modulo, colour, nullptr, 0},
                                       DrawKindArgs{});
}

template <typename P, DrawKind K, bool Raw, DrawSrc S, DrawWalk W>
void draw_kernel_pri(const uint8_t* src_data, int src_width, int src_height, int src_modulo, int left_skip,
                     int top_skip, int flipx, int flipy, P* dst_data, int dst_width, int dst_height,
                     int dst_modulo, KernelColour<Raw> colour, uint8_t* pri_data, uint32_t pri_mask) {
  draw_element<P, K, Raw, S, W, true>({src_data, src_width, src_height, src_modulo, left_skip, top_skip, flipx,
                                       flipy, dst_data, dst_width, dst_height, dst_modulo, colour, pri_data,
                                       pri_mask},
                                      DrawKindArgs{});
}

template <typename P, bool Raw>
using DrawKernelFn = void (*)(const uint8_t*, int, int, int, int, int, int, int, P*, int, int, int, KernelColour<Raw>);
template <typename P, bool Raw>
using DrawKernelPriFn = void (*)(const uint8_t*, int, int, int, int, int, int, int, P*, int, int, int,
                                 KernelColour<Raw>, uint8_t*, uint32_t);

// The opaque members: 16 at each depth; 16 serves 15-bit bitmaps too.
template <typename P, bool Raw, DrawSrc S, DrawWalk W>
constexpr DrawKernelFn<P, Raw> opaque_kernel = draw_kernel<P, DrawKind::Opaque, Raw, S, W>;
template <typename P, bool Raw, DrawSrc S, DrawWalk W>
constexpr DrawKernelPriFn<P, Raw> opaque_kernel_pri = draw_kernel_pri<P, DrawKind::Opaque, Raw, S, W>;

constexpr auto kernel8_opaque_packed_rows = opaque_kernel<uint8_t, false, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel8_opaque_packed_rows_pri = opaque_kernel_pri<uint8_t, false, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel8_opaque_packed_cols = opaque_kernel<uint8_t, false, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel8_opaque_packed_cols_pri = opaque_kernel_pri<uint8_t, false, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel8_opaque_byte_rows = opaque_kernel<uint8_t, false, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel8_opaque_byte_rows_pri = opaque_kernel_pri<uint8_t, false, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel8_opaque_byte_cols = opaque_kernel<uint8_t, false, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel8_opaque_byte_cols_pri = opaque_kernel_pri<uint8_t, false, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel8_opaque_raw_packed_rows = opaque_kernel<uint8_t, true, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel8_opaque_raw_packed_rows_pri = opaque_kernel_pri<uint8_t, true, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel8_opaque_raw_packed_cols = opaque_kernel<uint8_t, true, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel8_opaque_raw_packed_cols_pri = opaque_kernel_pri<uint8_t, true, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel8_opaque_raw_byte_rows = opaque_kernel<uint8_t, true, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel8_opaque_raw_byte_rows_pri = opaque_kernel_pri<uint8_t, true, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel8_opaque_raw_byte_cols = opaque_kernel<uint8_t, true, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel8_opaque_raw_byte_cols_pri = opaque_kernel_pri<uint8_t, true, DrawSrc::Byte, DrawWalk::Cols>;

constexpr auto kernel16_opaque_packed_rows = opaque_kernel<uint16_t, false, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel16_opaque_packed_rows_pri = opaque_kernel_pri<uint16_t, false, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel16_opaque_packed_cols = opaque_kernel<uint16_t, false, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel16_opaque_packed_cols_pri = opaque_kernel_pri<uint16_t, false, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel16_opaque_byte_rows = opaque_kernel<uint16_t, false, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel16_opaque_byte_rows_pri = opaque_kernel_pri<uint16_t, false, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel16_opaque_byte_cols = opaque_kernel<uint16_t, false, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel16_opaque_byte_cols_pri = opaque_kernel_pri<uint16_t, false, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel16_opaque_raw_packed_rows = opaque_kernel<uint16_t, true, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel16_opaque_raw_packed_rows_pri = opaque_kernel_pri<uint16_t, true, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel16_opaque_raw_packed_cols = opaque_kernel<uint16_t, true, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel16_opaque_raw_packed_cols_pri = opaque_kernel_pri<uint16_t, true, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel16_opaque_raw_byte_rows = opaque_kernel<uint16_t, true, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel16_opaque_raw_byte_rows_pri = opaque_kernel_pri<uint16_t, true, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel16_opaque_raw_byte_cols = opaque_kernel<uint16_t, true, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel16_opaque_raw_byte_cols_pri = opaque_kernel_pri<uint16_t, true, DrawSrc::Byte, DrawWalk::Cols>;

constexpr auto kernel32_opaque_packed_rows = opaque_kernel<uint32_t, false, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel32_opaque_packed_rows_pri = opaque_kernel_pri<uint32_t, false, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel32_opaque_packed_cols = opaque_kernel<uint32_t, false, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel32_opaque_packed_cols_pri = opaque_kernel_pri<uint32_t, false, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel32_opaque_byte_rows = opaque_kernel<uint32_t, false, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel32_opaque_byte_rows_pri = opaque_kernel_pri<uint32_t, false, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel32_opaque_byte_cols = opaque_kernel<uint32_t, false, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel32_opaque_byte_cols_pri = opaque_kernel_pri<uint32_t, false, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel32_opaque_raw_packed_rows = opaque_kernel<uint32_t, true, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel32_opaque_raw_packed_rows_pri = opaque_kernel_pri<uint32_t, true, DrawSrc::Packed, DrawWalk::Rows>;
constexpr auto kernel32_opaque_raw_packed_cols = opaque_kernel<uint32_t, true, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel32_opaque_raw_packed_cols_pri = opaque_kernel_pri<uint32_t, true, DrawSrc::Packed, DrawWalk::Cols>;
constexpr auto kernel32_opaque_raw_byte_rows = opaque_kernel<uint32_t, true, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel32_opaque_raw_byte_rows_pri = opaque_kernel_pri<uint32_t, true, DrawSrc::Byte, DrawWalk::Rows>;
constexpr auto kernel32_opaque_raw_byte_cols = opaque_kernel<uint32_t, true, DrawSrc::Byte, DrawWalk::Cols>;
constexpr auto kernel32_opaque_raw_byte_cols_pri = opaque_kernel_pri<uint32_t, true, DrawSrc::Byte, DrawWalk::Cols>;
