// Pixel path to 3-byte displays. A display pixel is bytes 0 to 2 of its
// lookup entry (of the source pixel itself for 4-byte direct-colour sources)
// at ascending addresses; the top byte never reaches the display. A group's
// pixels form one byte stream, x copies of each pixel's three bytes, cut
// into 32-bit units built by shifting, so the group makes 12 * X whole-word
// stores at offsets 4u. Only tail pixels use 16- and 8-bit stores, and no
// store reaches past a pixel's last byte: a row needs no slack.
#pragma once

#include "src/host/blit/frame.h"

namespace blit {

// A unit whose low 3 - k bytes are a's bytes k to 2 and whose remaining
// k + 1 bytes are b's first bytes (the rest of b falls off the top).
[[gnu::always_inline]] constexpr uint32_t unit(uint32_t a, int k, uint32_t b) {
  return (a & 0xffffff) >> 8 * k | b << 8 * (3 - k);
}
static_assert(unit(0xff030201, 0, 0xee060504) == 0x04030201);
static_assert(unit(0xff030201, 1, 0xee060504) == 0x05040302);
static_assert(unit(0xff030201, 2, 0xee060504) == 0x06050403);

template <int SrcBytes>
struct PenTo24 {
  static constexpr int src_bytes = SrcBytes;
  static constexpr int dst_bytes = 3;
  using Context = const uint32_t*;
  static Context context() { return blit_state.blit_lut; }

  // the entry of the group's source pixel i
  [[gnu::always_inline]] static uint32_t entry(const uint8_t* s, int i, Context lut) {
    if constexpr (SrcBytes == 4)
      return load32(s + 4 * i);
    else
      return lut[fetch_pen<SrcBytes>(s + i * SrcBytes)];
  }

  // unit v at byte offset at of the block, down its rows
  template <int Y, Scan S>
  [[gnu::always_inline]] static void put(uint8_t* at, ptrdiff_t pitch, uint32_t v) {
    on_rows<Y, S, store32>(at, pitch, v);
  }

  // Four source pixels (entries p q r s) at x1 and x3, two (p q) at x2: the
  // stream repeats after 12 or 36 bytes. Each entry is read when the first
  // unit holding one of its bytes is built, and each unit is stored as soon
  // as it is whole.
  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void step(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    const uint32_t p = entry(s, 0, lut), q = entry(s, 1, lut);
    if constexpr (X == 1) {
      put<Y, S>(d, pitch, unit(p, 0, q));  // p0 p1 p2 q0
      const uint32_t r = entry(s, 2, lut);
      put<Y, S>(d + 4, pitch, unit(q, 1, r));  // q1 q2 r0 r1
      const uint32_t t = entry(s, 3, lut);
      put<Y, S>(d + 8, pitch, unit(r, 2, t));  // r2 s0 s1 s2
    } else if constexpr (X == 2) {
      put<Y, S>(d, pitch, unit(p, 0, p));      // p0 p1 p2 p0
      put<Y, S>(d + 4, pitch, unit(p, 1, q));  // p1 p2 q0 q1
      put<Y, S>(d + 8, pitch, unit(q, 2, q));  // q2 q0 q1 q2
    } else {
      static_assert(X == 3);
      put<Y, S>(d, pitch, unit(p, 0, p));      // p0 p1 p2 p0
      put<Y, S>(d + 4, pitch, unit(p, 1, p));  // p1 p2 p0 p1
      put<Y, S>(d + 8, pitch, unit(p, 2, q));  // p2 q0 q1 q2
      put<Y, S>(d + 12, pitch, unit(q, 0, q));  // q0 q1 q2 q0
      const uint32_t r = entry(s, 2, lut);
      put<Y, S>(d + 16, pitch, unit(q, 1, r));  // q1 q2 r0 r1
      put<Y, S>(d + 20, pitch, unit(r, 2, r));  // r2 r0 r1 r2
      const uint32_t t = entry(s, 3, lut);
      put<Y, S>(d + 24, pitch, unit(r, 0, t));  // r0 r1 r2 s0
      put<Y, S>(d + 28, pitch, unit(t, 1, t));  // s1 s2 s0 s1
      put<Y, S>(d + 32, pitch, unit(t, 2, t));  // s2 s0 s1 s2
    }
  }

  static constexpr int step_pixels(int x) { return x == 2 ? 2 : 4; }

  template <int X, int Y, Scan S, int... I>
  [[gnu::always_inline]] static void steps(std::integer_sequence<int, I...>, const uint8_t* s, uint8_t* d,
                                           ptrdiff_t pitch, Context lut) {
    constexpr int n = step_pixels(X);
    (step<X, Y, S>(s + n * I * SrcBytes, d + 3 * X * n * I, pitch, lut), ...);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void group(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    steps<X, Y, S>(std::make_integer_sequence<int, 16 / step_pixels(X)>{}, s, d, pitch, lut);
  }

  // one tail pixel's 3 * X bytes, entry e: e0 e1 e2 repeated
  [[gnu::always_inline]] static void tail1(uint8_t* at, uint32_t e) {
    store16(at, e);
    store8(at + 2, e >> 16);
  }
  [[gnu::always_inline]] static void tail2(uint8_t* at, uint32_t e) {
    store32(at, unit(e, 0, e));
    store16(at + 4, e >> 8);
  }
  [[gnu::always_inline]] static void tail3(uint8_t* at, uint32_t e) {
    store32(at, unit(e, 0, e));
    store32(at + 4, unit(e, 1, e));
    store8(at + 8, e >> 16);
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void pixel(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context lut) {
    constexpr auto put_tail = X == 1 ? tail1 : X == 2 ? tail2 : tail3;
    on_rows<Y, S, put_tail>(d, pitch, entry(s, 0, lut));
  }
};

}  // namespace blit
