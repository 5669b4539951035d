// Pixel path to 4-byte displays: every store is one whole lookup entry, top
// byte included, or 0 on a black scan row. A 4-byte source is direct colour:
// its pixels are display pixels already and are stored as they are.
#pragma once

#include "src/host/blit/frame.h"

namespace blit {

template <int SrcBytes>
struct PenTo32 {
  static constexpr int src_bytes = SrcBytes;
  static constexpr int dst_bytes = 4;
  using Context = const uint32_t*;
  static Context context() { return blit_state.blit_lut; }

  [[gnu::always_inline]] static uint32_t entry(const uint8_t* s, Context lut) {
    if constexpr (SrcBytes == 4)
      return load32(s);
    else
      return lut[fetch_pen<SrcBytes>(s)];
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void pair(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    // both entries are read before anything of the pair is stored
    const uint32_t a = entry(s, lut);
    const uint32_t b = entry(s + SrcBytes, lut);
    if constexpr (X == 1) {
      on_rows<Y, S, store32_pair>(d, pitch, a, b);
    } else {
      // the left pixel down its rows, then the right one
      on_rows<Y, S, store_copies<X, 4>>(d, pitch, a);
      on_rows<Y, S, store_copies<X, 4>>(d + 4 * X, pitch, b);
    }
  }

  template <int X, int Y, Scan S, int... I>
  [[gnu::always_inline]] static void pairs(std::integer_sequence<int, I...>, const uint8_t* s, uint8_t* d,
                                           ptrdiff_t pitch, Context lut) {
    (pair<X, Y, S>(s + 2 * I * SrcBytes, d + 8 * X * I, pitch, lut), ...);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void group(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    pairs<X, Y, S>(std::make_integer_sequence<int, 8>{}, s, d, pitch, lut);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void pixel(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    on_rows<Y, S, store_copies<X, 4>>(d, pitch, entry(s, lut));
  }
};

}  // namespace blit
