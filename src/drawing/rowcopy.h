// Row-copy kernels: copy a rectangle of pixels between two bitmaps of one
// pixel width, row by row: unchanged (raw), through a pen table (remap), ORed
// into the destination after a shift (or), or ORed and then remapped
// (or_remap); each also reading the source row right to left (_flipx). The
// bitmap copy cores run these same loops inline.
//
// src is the source pixel that lands on the first destination pixel (for
// _flipx the rightmost one of the row's span); src_modulo and dst_modulo are
// row steps in pixels (a negative src_modulo walks the source upward). Only
// the low five bits of shift count. pens must hold an entry for every index
// the data can form: every source value (remap), every d | s << shift
// (or_remap). The kernels clip nothing and test nothing; rows must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum class RowOp { Raw, Remap, Or, OrRemap };

// The one loop behind every kernel. Rows other than unflipped raw ones go in
// blocks of 8 pixels and a tail of width mod 8.
template <typename P, RowOp Op, bool FlipX>
inline void copy_rows(const P* src, unsigned width, unsigned height, ptrdiff_t src_modulo, P* dst,
                      ptrdiff_t dst_modulo, const uint32_t* pens, uint32_t shift) {
  const unsigned n = shift & 31;
  const ptrdiff_t step = FlipX ? -1 : 1;
  auto pixel = [=](const P* s, P* d) {
    if constexpr (Op == RowOp::Raw)
      *d = *s;
    else if constexpr (Op == RowOp::Remap)
      *d = static_cast<P>(pens[*s]);
    else if constexpr (Op == RowOp::Or)
      *d = static_cast<P>(*d | (static_cast<uint32_t>(*s) << n));
    else
      *d = static_cast<P>(pens[static_cast<uint32_t>(*d) | (static_cast<uint32_t>(*s) << n)]);
  };
  for (; height != 0; --height, src += src_modulo, dst += dst_modulo) {
    if constexpr (Op == RowOp::Raw && !FlipX) {
      std::memcpy(dst, src, static_cast<size_t>(width) * sizeof(P));
    } else {
      const unsigned blocked = width & ~7u;
      if constexpr (Op == RowOp::Raw && sizeof(P) == 1) {
        // Eight bytes read forward and byte-swapped are eight pixels backward.
        for (unsigned i = 0; i < blocked; i += 8) {
          uint64_t block;
          std::memcpy(&block, src - i - 7, 8);
          block = __builtin_bswap64(block);
          std::memcpy(dst + i, &block, 8);
        }
      } else if constexpr (Op == RowOp::Raw || Op == RowOp::Or) {
        // Plain arithmetic: one loop over the blocks, which the compiler widens.
        for (unsigned i = 0; i < blocked; ++i)
          pixel(src + step * static_cast<ptrdiff_t>(i), dst + i);
      } else {
        // Table lookups do not widen: eight at a time.
        for (unsigned i = 0; i < blocked; i += 8)
          for (unsigned k = i; k < i + 8; ++k)
            pixel(src + step * static_cast<ptrdiff_t>(k), dst + k);
      }
      for (unsigned i = blocked; i < width; ++i)
        pixel(src + step * static_cast<ptrdiff_t>(i), dst + i);
    }
  }
}

template <typename P, bool FlipX>
void copykernel_raw(const P* src, unsigned width, unsigned height, int src_modulo, P* dst, int dst_modulo) {
  copy_rows<P, RowOp::Raw, FlipX>(src, width, height, src_modulo, dst, dst_modulo, nullptr, 0);
}
template <typename P, bool FlipX>
void copykernel_remap(const P* src, unsigned width, unsigned height, int src_modulo, P* dst, int dst_modulo,
                      const uint32_t* pens) {
  copy_rows<P, RowOp::Remap, FlipX>(src, width, height, src_modulo, dst, dst_modulo, pens, 0);
}
template <typename P, bool FlipX>
void copykernel_or(const P* src, unsigned width, unsigned height, int src_modulo, P* dst, int dst_modulo,
                   uint32_t shift) {
  copy_rows<P, RowOp::Or, FlipX>(src, width, height, src_modulo, dst, dst_modulo, nullptr, shift);
}
template <typename P, bool FlipX>
void copykernel_or_remap(const P* src, unsigned width, unsigned height, int src_modulo, P* dst, int dst_modulo,
                         const uint32_t* pens, uint32_t shift) {
  copy_rows<P, RowOp::OrRemap, FlipX>(src, width, height, src_modulo, dst, dst_modulo, pens, shift);
}

// The 24 kernels; 16 serves 15-bit bitmaps too.
constexpr auto copykernel8_raw = copykernel_raw<uint8_t, false>;
constexpr auto copykernel8_raw_flipx = copykernel_raw<uint8_t, true>;
constexpr auto copykernel8_remap = copykernel_remap<uint8_t, false>;
constexpr auto copykernel8_remap_flipx = copykernel_remap<uint8_t, true>;
constexpr auto copykernel8_or = copykernel_or<uint8_t, false>;
constexpr auto copykernel8_or_flipx = copykernel_or<uint8_t, true>;
constexpr auto copykernel8_or_remap = copykernel_or_remap<uint8_t, false>;
constexpr auto copykernel8_or_remap_flipx = copykernel_or_remap<uint8_t, true>;
constexpr auto copykernel16_raw = copykernel_raw<uint16_t, false>;
constexpr auto copykernel16_raw_flipx = copykernel_raw<uint16_t, true>;
constexpr auto copykernel16_remap = copykernel_remap<uint16_t, false>;
constexpr auto copykernel16_remap_flipx = copykernel_remap<uint16_t, true>;
constexpr auto copykernel16_or = copykernel_or<uint16_t, false>;
constexpr auto copykernel16_or_flipx = copykernel_or<uint16_t, true>;
constexpr auto copykernel16_or_remap = copykernel_or_remap<uint16_t, false>;
constexpr auto copykernel16_or_remap_flipx = copykernel_or_remap<uint16_t, true>;
constexpr auto copykernel32_raw = copykernel_raw<uint32_t, false>;
constexpr auto copykernel32_raw_flipx = copykernel_raw<uint32_t, true>;
constexpr auto copykernel32_remap = copykernel_remap<uint32_t, false>;
constexpr auto copykernel32_remap_flipx = copykernel_remap<uint32_t, true>;
constexpr auto copykernel32_or = copykernel_or<uint32_t, false>;
constexpr auto copykernel32_or_flipx = copykernel_or<uint32_t, true>;
constexpr auto copykernel32_or_remap = copykernel_or_remap<uint32_t, false>;
constexpr auto copykernel32_or_remap_flipx = copykernel_or_remap<uint32_t, true>;
