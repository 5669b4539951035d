// The frame that every blitter shares, and the store helpers of the pixel
// paths. A pixel path says how one depth pair fetches, translates and stores;
// member<Path, X, Y, S, Dirty> wraps it in the row loop (walk), the groups of 16
// source pixels and the tail, the Y image rows, the scan row and the dirty
// test, so every routine of blit_table comes from here.
//
// A pixel path is a struct with
//   src_bytes, dst_bytes        pixel sizes
//   Context context()           what it reads besides the pixels (the lookup),
//                               loaded once a call
//   group<X, Y, S>(s, d, pitch, ctx)   16 source pixels from s to the block at d
//   pixel<X, Y, S>(s, d, pitch, ctx)   one tail pixel
//   Fast (optional)             a quicker path for the same member, with a
//                               usable() of its own (see member)
//   has_wide<X, Dirty>, wide_usable(),
//   wide_rows<Y, S>(src, dst, rows, groups, src_pitch, dst_step, pitch, ctx)
//                               (optional, of a Fast path) the groups of every
//                               row at once, in 256-bit steps, for the members
//                               has_wide names; the walk adds the tails
// Both write the image rows d, d + pitch, ... and, when S is black, zeros on
// the scan row below them; on_rows does that walk. The group bodies unroll
// by folds over index sequences into always-inlined functions, so a group is
// straight-line work without a loop, branch or call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "src/host/blit/blit.h"

namespace blit {

static_assert(std::endian::native == std::endian::little,
              "display words are built with their first pixel in the low byte");

enum class Scan { none, skip, black };

// Unaligned display and source accesses: the display position needs no
// alignment, and memcpy of a fixed size becomes one move.
[[gnu::always_inline]] inline void store8(uint8_t* at, uint32_t v) { *at = static_cast<uint8_t>(v); }
[[gnu::always_inline]] inline void store16(uint8_t* at, uint32_t v) {
  uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(at, &w, sizeof w);
}
[[gnu::always_inline]] inline void store32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }
[[gnu::always_inline]] inline uint32_t load32(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Two 32-bit words side by side.
[[gnu::always_inline]] inline void store32_pair(uint8_t* at, uint32_t a, uint32_t b) {
  store32(at, a);
  store32(at + 4, b);
}

// N copies of one display pixel of Bytes bytes side by side, left to right.
template <int Bytes, int... I>
[[gnu::always_inline]] inline void store_each(std::integer_sequence<int, I...>, uint8_t* at, uint32_t v) {
  static_assert(Bytes == 2 || Bytes == 4);
  ((Bytes == 2 ? store16(at + 2 * I, v) : store32(at + 4 * I, v)), ...);
}
template <int N, int Bytes>
[[gnu::always_inline]] inline void store_copies(uint8_t* at, uint32_t v) {
  store_each<Bytes>(std::make_integer_sequence<int, N>{}, at, v);
}

// A pen of 1 or 2 bytes, zero-extended: it indexes the lookup as it is.
template <int Bytes>
[[gnu::always_inline]] inline uint32_t fetch_pen(const uint8_t* at) {
  static_assert(Bytes == 1 || Bytes == 2);
  if constexpr (Bytes == 1) {
    return *at;
  } else {
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
}

// The stores of one block: Put(row, v...) on the Y image rows from d down,
// each one pitch further, then Put(row, 0...) on the scan row of a black
// member. Put is a function, not a pointer at run time, so it is inlined.
template <auto Put, class... V, int... J>
[[gnu::always_inline]] inline uint8_t* image_rows(std::integer_sequence<int, J...>, uint8_t* row,
                                                  ptrdiff_t pitch, V... v) {
  ((static_cast<void>(J), Put(row, v...), row += pitch), ...);
  return row;
}

template <int Y, Scan S, auto Put, class... V>
[[gnu::always_inline]] inline void on_rows(uint8_t* d, ptrdiff_t pitch, V... v) {
  uint8_t* scan_row = image_rows<Put>(std::make_integer_sequence<int, Y>{}, d, pitch, v...);
  if constexpr (S == Scan::black)
    Put(scan_row, V{}...);
}

struct NoContext {};

// Whether the host runs SSSE3 (pshufb), asked once.
bool host_has_ssse3();

// The frame. The globals are copied into locals first: the display stores go
// through byte pointers, which could alias any global, and the loop must not
// reload them after each store.
template <class Path, int X, int Y, Scan S, bool Dirty, bool Wide = false>
void walk() {
  constexpr ptrdiff_t rows_per_source_row = Y + (S == Scan::none ? 0 : 1);
  constexpr ptrdiff_t group_src = 16 * Path::src_bytes;
  constexpr ptrdiff_t group_dst = 16 * X * Path::dst_bytes;
  auto ctx = Path::context();  // a fast path may keep state of its own there
  const uint32_t groups = blit_state.blit_width >> 4;
  const uint32_t tail = blit_state.blit_width & 15;
  const ptrdiff_t src_pitch = blit_state.blit_src_pitch;
  const ptrdiff_t dst_pitch = blit_state.blit_dst_pitch;
  const uint8_t* src = blit_state.blit_src;
  uint8_t* dst = blit_state.blit_dst;
  const uint8_t* map = blit_state.blit_dirty_map;
  const ptrdiff_t map_pitch = blit_state.blit_dirty_pitch;
  uint8_t band = 16;  // the bands start at the area's first row on every call
  int32_t rows = blit_state.blit_rows;

  if constexpr (Wide) {
    // every row's groups in one call; the rows below then take the tails alone
    Path::template wide_rows<Y, S>(src, dst, rows, groups, src_pitch, rows_per_source_row * dst_pitch, dst_pitch,
                                   ctx);
    if (tail == 0)
      rows = 0;
  }
  for (; rows > 0; --rows) {
    const uint8_t* s = src;
    uint8_t* d = dst;
    if constexpr (Wide) {
      s += groups * group_src;
      d += groups * group_dst;
    } else {
      for (uint32_t g = 0; g < groups; ++g) {
        if (!Dirty || map[g])
          Path::template group<X, Y, S>(s, d, dst_pitch, ctx);
        s += group_src;
        d += group_dst;
      }
    }
    // the tail's block byte is read even when there is no tail
    if (!Dirty || map[groups]) {
      for (uint32_t t = 0; t < tail; ++t) {
        Path::template pixel<X, Y, S>(s, d, dst_pitch, ctx);
        s += Path::src_bytes;
        d += X * Path::dst_bytes;
      }
    }
    src += src_pitch;
    dst += rows_per_source_row * dst_pitch;
    if constexpr (Dirty) {
      if (--band == 0) {
        band = 16;
        map += map_pitch;
      }
    }
  }
  blit_state.blit_rows = 0;
  if constexpr (Dirty)
    blit_state.blit_band_countdown = band;
}

// A member: its path's walk, or the walk of the path's Fast form when the
// path has one and Fast::usable() says so, in its wide form when it has one
// for the member and wide_usable() says so, asked once a call. A fast form
// stores the same bytes as its path; its plain path is the reference.
template <class Path, int X, int Y, Scan S, bool Dirty>
void member() {
  if constexpr (requires { Path::Fast::usable(); }) {
    using Fast = typename Path::Fast;
    if (Fast::usable()) {
      if constexpr (requires { Fast::template has_wide<X, Dirty>; }) {
        if constexpr (Fast::template has_wide<X, Dirty>) {
          if (Fast::wide_usable()) {
            walk<Fast, X, Y, S, Dirty, true>();
            return;
          }
        }
      }
      walk<Fast, X, Y, S, Dirty>();
      return;
    }
  }
  walk<Path, X, Y, S, Dirty>();
}

}  // namespace blit
