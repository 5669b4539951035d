// Pixel path to 2-byte displays (5-5-5 and 5-6-5 alike). For pens the layout
// lives in the lookup; a 4-byte source is direct colour, and each of its
// pixels is repacked channel by channel by the display's colour shifts
// (reduce_shift, pos16_shift, pos32_shift), read once a call. Either way an
// entry holds the display pixel in both halves, so x2 and x3 store whole
// entries: the low half lands on the left pixel, the high half on the one
// after it. x1 and the tail store low halves only; direct colour's x1 puts
// a pair's two low halves into one word.
#pragma once

#include <type_traits>

#include "host/blit/frame.h"

namespace blit {

// The colour shifts as three shift-mask-shift steps a channel: the channel
// (p >> pos32) & 0xff loses its low reduce bits and moves to pos16, which is
// (p >> (pos32 + reduce)) & (0xff >> reduce), moved up by pos16. Only the low
// byte of each shift counts. A channel whose field lies wholly outside the
// 16-bit pixel, or outside the source word, gives nothing (mask 0), and the
// mask also drops the bits that would pass bit 15: no count reaches 32.
struct Repack16 {
  uint32_t down[3], mask[3], up[3];

  [[gnu::always_inline]] constexpr uint32_t pixel(uint32_t p) const {
    return ((p >> down[0]) & mask[0]) << up[0] | ((p >> down[1]) & mask[1]) << up[1] |
           ((p >> down[2]) & mask[2]) << up[2];
  }
  // the display pixel in both halves of an entry
  [[gnu::always_inline]] constexpr uint32_t entry(uint32_t p) const { return pixel(p) * 0x10001u; }
};

constexpr Repack16 repack16_of(const int32_t reduce[3], const int32_t pos16[3], const int32_t pos32[3]) {
  Repack16 r{};
  for (int c = 0; c < 3; ++c) {
    const uint32_t drop = reduce[c] & 0xff, from = pos32[c] & 0xff, to = pos16[c] & 0xff;
    if (drop >= 8 || to >= 16 || from + drop >= 32)
      continue;
    r.down[c] = from + drop;
    r.mask[c] = (0xffu >> drop) & (0xffffu >> to);
    r.up[c] = to;
  }
  return r;
}

namespace repack16_checks {
constexpr int32_t reduce555[3] = {3, 3, 3}, pos555[3] = {10, 5, 0};
constexpr int32_t reduce565[3] = {3, 2, 3}, pos565[3] = {11, 5, 0};
constexpr int32_t xrgb[3] = {16, 8, 0};
constexpr Repack16 to555 = repack16_of(reduce555, pos555, xrgb), to565 = repack16_of(reduce565, pos565, xrgb);
static_assert(to555.pixel(0xff0000) == 0x7c00 && to555.pixel(0x00ff00) == 0x03e0 && to555.pixel(0xff) == 0x1f);
static_assert(to555.pixel(0xff808080) == 0x4210 && to555.pixel(0x070707) == 0 && to555.pixel(0x080808) == 0x0421);
static_assert(to565.pixel(0xffffff) == 0xffff && to565.pixel(0x070707) == 0x0020 && to565.pixel(0x808080) == 0x8410);
// a field past bit 15 keeps only the bits that fit; one past the word, none
constexpr int32_t high[3] = {13, 16, 0}, past32[3] = {30, 8, 0};
static_assert(repack16_of(reduce555, high, xrgb).pixel(0xffffff) == 0xe01f);
static_assert(repack16_of(reduce555, pos555, past32).pixel(0xffffffff) == 0x03ff);
constexpr int32_t top28[3] = {28, 8, 0};  // four bits of red, one kept
static_assert(repack16_of(reduce555, pos555, top28).pixel(0xf0000000) == 0x0400);
}  // namespace repack16_checks

template <int SrcBytes>
struct PenTo16 {
  static constexpr int src_bytes = SrcBytes;
  static constexpr int dst_bytes = 2;
  using Context = std::conditional_t<SrcBytes == 4, Repack16, const uint32_t*>;
  static Context context() {
    if constexpr (SrcBytes == 4)
      return repack16_of(reduce_shift, pos16_shift, pos32_shift);
    else
      return blit_lut;
  }

  [[gnu::always_inline]] static uint32_t entry(const uint8_t* s, const Context& ctx) {
    if constexpr (SrcBytes == 4)
      return ctx.entry(load32(s));
    else
      return ctx[fetch_pen<SrcBytes>(s)];
  }

  // one pair of source pixels, entries a (left) and b: 4 * X bytes
  template <int X>
  [[gnu::always_inline]] static void put_pair(uint8_t* at, uint32_t a, uint32_t b) {
    if constexpr (X == 1 && SrcBytes == 4) {
      // the pair's pixels are made side by side: one whole word
      store32(at, (a & 0xffff) | b << 16);
    } else if constexpr (X == 1) {
      store16(at, a);
      store16(at + 2, b);
    } else if constexpr (X == 2) {
      store32_pair(at, a, b);
    } else {
      static_assert(X == 3);
      store32(at, a);
      store16(at + 4, a);
      store16(at + 6, b);
      store32(at + 8, b);
    }
  }

  template <int X, int Y, Scan S, int... I>
  [[gnu::always_inline]] static void pairs(std::integer_sequence<int, I...>, const uint8_t* s, uint8_t* d,
                                           ptrdiff_t pitch, const Context& ctx) {
    // both entries of a pair are read before anything of it is stored
    ((on_rows<Y, S, put_pair<X>>(d + 4 * X * I, pitch, entry(s + 2 * I * SrcBytes, ctx),
                                 entry(s + (2 * I + 1) * SrcBytes, ctx))),
     ...);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void group(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, const Context& ctx) {
    pairs<X, Y, S>(std::make_integer_sequence<int, 8>{}, s, d, pitch, ctx);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void pixel(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, const Context& ctx) {
    on_rows<Y, S, store_copies<X, 2>>(d, pitch, entry(s, ctx));
  }
};

}  // namespace blit
