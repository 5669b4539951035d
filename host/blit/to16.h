// Pixel path to 2-byte displays (5-5-5 and 5-6-5 alike: the layout lives in
// the lookup). A lookup entry holds the display pixel in both halves, so x2
// and x3 store whole entries: the low half lands on the left pixel, the high
// half on the one after it. x1 and the tail store low halves only.
#pragma once

#include "host/blit/frame.h"

namespace blit {

template <int SrcBytes>
struct PenTo16 {
  static constexpr int src_bytes = SrcBytes;
  static constexpr int dst_bytes = 2;
  using Context = const uint32_t*;
  static Context context() { return blit_lut; }

  // one pair of source pixels, entries a (left) and b: 4 * X bytes
  template <int X>
  [[gnu::always_inline]] static void put_pair(uint8_t* at, uint32_t a, uint32_t b) {
    if constexpr (X == 1) {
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
                                           ptrdiff_t pitch, Context lut) {
    // both entries of a pair are read before anything of it is stored
    ((on_rows<Y, S, put_pair<X>>(d + 4 * X * I, pitch, lut[fetch_pen<SrcBytes>(s + 2 * I * SrcBytes)],
                                 lut[fetch_pen<SrcBytes>(s + (2 * I + 1) * SrcBytes)])),
     ...);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void group(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    pairs<X, Y, S>(std::make_integer_sequence<int, 8>{}, s, d, pitch, lut);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void pixel(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    on_rows<Y, S, store_copies<X, 2>>(d, pitch, lut[fetch_pen<SrcBytes>(s)]);
  }
};

}  // namespace blit
