// Pixel path to 1-byte displays: the pens go to the display unchanged, the
// display's own palette turns them into colours, so there is no lookup.
// A group's 16 pens are read as four 32-bit words and written as 32-bit
// words at every x multiplier; only the tail uses 8- and 16-bit stores.
#pragma once

#include "src/host/blit/frame.h"

namespace blit {

struct PenTo8 {
  static constexpr int src_bytes = 1;
  static constexpr int dst_bytes = 1;
  using Context = NoContext;
  static Context context() { return {}; }

  [[gnu::always_inline]] static void word(uint8_t* at, uint32_t v) { store32(at, v); }

  // The display words of source word w (pens p0 p1 p2 p3, p0 lowest) at x2
  // and x3, word by word down the rows.
  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void widened(uint32_t w, uint8_t* at, ptrdiff_t pitch) {
    const uint32_t p0 = w & 0xff, p1 = w >> 8 & 0xff, p2 = w >> 16 & 0xff, p3 = w >> 24;
    if constexpr (X == 2) {
      on_rows<Y, S, word>(at, pitch, p0 * 0x0101u | p1 * 0x01010000u);      // p0 p0 p1 p1
      on_rows<Y, S, word>(at + 4, pitch, p2 * 0x0101u | p3 * 0x01010000u);  // p2 p2 p3 p3
    } else {
      static_assert(X == 3);
      on_rows<Y, S, word>(at, pitch, p0 * 0x010101u | p1 << 24);             // p0 p0 p0 p1
      on_rows<Y, S, word>(at + 4, pitch, p1 * 0x0101u | p2 * 0x01010000u);   // p1 p1 p2 p2
      on_rows<Y, S, word>(at + 8, pitch, p2 | p3 * 0x01010100u);             // p2 p3 p3 p3
    }
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void group(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context) {
    const uint32_t w0 = load32(s), w1 = load32(s + 4), w2 = load32(s + 8), w3 = load32(s + 12);
    if constexpr (X == 1) {
      // two units of two words, each unit down its rows before the next
      on_rows<Y, S, store32_pair>(d, pitch, w0, w1);
      on_rows<Y, S, store32_pair>(d + 8, pitch, w2, w3);
    } else {
      widened<X, Y, S>(w0, d, pitch);
      widened<X, Y, S>(w1, d + 4 * X, pitch);
      widened<X, Y, S>(w2, d + 8 * X, pitch);
      widened<X, Y, S>(w3, d + 12 * X, pitch);
    }
  }

  [[gnu::always_inline]] static void tail1(uint8_t* at, uint32_t p) { store8(at, p); }
  [[gnu::always_inline]] static void tail2(uint8_t* at, uint32_t p) { store16(at, p * 0x0101u); }
  [[gnu::always_inline]] static void tail3(uint8_t* at, uint32_t p) {
    store16(at, p * 0x0101u);
    store8(at + 2, p);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void pixel(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context) {
    constexpr auto put = X == 1 ? tail1 : X == 2 ? tail2 : tail3;
    on_rows<Y, S, put>(d, pitch, uint32_t{*s});
  }
};

}  // namespace blit
