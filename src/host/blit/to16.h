// Pixel path to 2-byte displays (5-5-5 and 5-6-5 alike). For pens the layout
// lives in the lookup; a 4-byte source is direct colour, and each of its
// pixels is repacked channel by channel by the display's colour shifts
// (reduce_shift, pos16_shift, pos32_shift of blit_state), read once a call. Either way an
// entry holds the display pixel in both halves, so x2 and x3 store whole
// entries: the low half lands on the left pixel, the high half on the one
// after it. x1 and the tail store low halves only; direct colour's x1 puts
// a pair's two low halves into one word.
#pragma once

#include <algorithm>
#include <array>
#include <type_traits>

#include "src/host/blit/frame.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace blit {

#if defined(__SSE2__)
struct PenWindowTo16;
#endif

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
#if defined(__SSE2__)
  using Fast = std::conditional_t<SrcBytes == 1, PenWindowTo16, void>;
#endif
  static constexpr int src_bytes = SrcBytes;
  static constexpr int dst_bytes = 2;
  using Context = std::conditional_t<SrcBytes == 4, Repack16, const uint32_t*>;
  static Context context() {
    if constexpr (SrcBytes == 4)
      return repack16_of(blit_state.reduce_shift, blit_state.pos16_shift, blit_state.pos32_shift);
    else
      return blit_state.blit_lut;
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

#if defined(__SSE2__)
// x3 shows the entry bytes 0 1 2 3 0 1 of a pair's left pixel and 0 1 0 1
// 2 3 of its right one, as the plain path's stores leave them: the pshufb
// indices that take, for display vector k of a half (8 pixels, 48 bytes),
// the bytes from the low halves (entry bytes 0 1, pixel by pixel) or from
// the high halves (bytes 2 3); 0x80 leaves a byte to the other.
struct Spread3 {
  std::array<std::array<uint8_t, 16>, 3> from_low{}, from_high{};
};
constexpr Spread3 make_spread3() {
  Spread3 t{};
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 16; ++b) {
      const int j = 16 * k + b, pixel = j / 6, r = j % 6;
      const int q = pixel % 2 == 0 ? r % 4 : r < 4 ? r % 2 : r - 2;
      const uint8_t at = static_cast<uint8_t>(2 * pixel + q % 2);
      t.from_low[k][b] = q < 2 ? at : 0x80;
      t.from_high[k][b] = q < 2 ? 0x80 : at;
    }
  return t;
}
constexpr Spread3 spread3 = make_spread3();
static_assert(spread3.from_low[0][0] == 0 && spread3.from_high[0][2] == 0 && spread3.from_low[0][4] == 0 &&
              spread3.from_low[0][8] == 2 && spread3.from_high[0][10] == 2 && spread3.from_high[2][15] == 15);

// 8-bit pens to 2-byte displays, 16 pens at once when they all lie in one
// window of 16 pens, as the few colours of most machines' screens do: pshufb
// looks each byte of the 16 entries up at once, and the bytes are
// interleaved into display pixels. The window follows the pens: a group
// outside it moves it to the group's lowest pen when the group spans fewer
// than 16 pens, and takes the plain path otherwise. Same bytes as the plain
// path for every entry, whatever its two halves hold; the window's entries
// all lie within the 256 pens.
struct PenWindowTo16 {
  static constexpr int src_bytes = 1;
  static constexpr int dst_bytes = 2;
  struct Context {
    const uint32_t* lut;
    __m128i first;    // the window's first pen, in every byte
    __m128i byte[4];  // byte k of the window's 16 entries
  };
  static bool usable() { return blit_state.blit_fast_paths && host_has_ssse3(); }
  static Context context() {
    Context ctx{blit_state.blit_lut, {}, {}};
    move_window(ctx, 0);
    return ctx;
  }

  // Byte i of the result is table[index[i] & 15], or 0 when bit 7 of
  // index[i] is set. The instruction itself rather than the intrinsic, so
  // that it sits in routines built for the base instruction set; it runs
  // only after host_has_ssse3().
  [[gnu::always_inline]] static __m128i pshufb(__m128i table, __m128i index) {
    asm("pshufb %1, %0" : "+x"(table) : "x"(index));
    return table;
  }

  static void move_window(Context& ctx, int first) {
    ctx.first = _mm_set1_epi8(static_cast<char>(first));
    // four entries a vector, their bytes gathered by number, then the 4 x 4
    // words transposed: vector k holds byte k of the 16 entries
    const __m128i gather = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m128i v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = pshufb(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ctx.lut + first + 4 * i)), gather);
    const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpacklo_epi32(v[2], v[3]);
    const __m128i t2 = _mm_unpackhi_epi32(v[0], v[1]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
    ctx.byte[0] = _mm_unpacklo_epi64(t0, t1);
    ctx.byte[1] = _mm_unpackhi_epi64(t0, t1);
    ctx.byte[2] = _mm_unpacklo_epi64(t2, t3);
    ctx.byte[3] = _mm_unpackhi_epi64(t2, t3);
  }

  // the pens less the window's first, each below 16 when the group lies in it
  [[gnu::always_inline]] static bool in_window(__m128i offsets) {
    // an offset of 16 or more carries past bit 7
    return _mm_movemask_epi8(_mm_adds_epu8(offsets, _mm_set1_epi8(0x70))) == 0;
  }

  // The window moved over the group's pens, or false when they span 16 or more.
  static bool window_to(Context& ctx, __m128i pens) {
    // the lowest and highest pens, folded halves onto halves
    __m128i lo = _mm_min_epu8(pens, _mm_srli_si128(pens, 8));
    __m128i hi = _mm_max_epu8(pens, _mm_srli_si128(pens, 8));
    lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 4));
    hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 4));
    lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 2));
    hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 2));
    lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 1));
    hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 1));
    const int lowest = _mm_cvtsi128_si32(lo) & 0xFF, highest = _mm_cvtsi128_si32(hi) & 0xFF;
    if (highest - lowest >= 16)
      return false;
    move_window(ctx, std::min(lowest, 240));
    return true;
  }

  // vectors side by side, left to right
  [[gnu::always_inline]] static void store2(uint8_t* at, __m128i a, __m128i b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), b);
  }
  [[gnu::always_inline]] static void store4(uint8_t* at, __m128i a, __m128i b, __m128i c, __m128i d) {
    store2(at, a, b);
    store2(at + 32, c, d);
  }
  [[gnu::always_inline]] static void store6(uint8_t* at, __m128i a, __m128i b, __m128i c, __m128i d, __m128i e,
                                            __m128i f) {
    store4(at, a, b, c, d);
    store2(at + 64, e, f);
  }

  [[gnu::always_inline]] static __m128i spread(__m128i low, __m128i high, int k) {
    const auto mask = [](const std::array<uint8_t, 16>& m) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
    };
    return _mm_or_si128(pshufb(low, mask(spread3.from_low[k])), pshufb(high, mask(spread3.from_high[k])));
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void group(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, Context& ctx) {
    const __m128i pens = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i offsets = _mm_sub_epi8(pens, ctx.first);
    if (!in_window(offsets)) [[unlikely]] {
      if (!window_to(ctx, pens)) {
        PenTo16<1>::group<X, Y, S>(s, d, pitch, ctx.lut);
        return;
      }
      offsets = _mm_sub_epi8(pens, ctx.first);
    }
    const __m128i b0 = pshufb(ctx.byte[0], offsets), b1 = pshufb(ctx.byte[1], offsets);
    // the entries' low halves, pixels 0-7 and 8-15
    const __m128i low0 = _mm_unpacklo_epi8(b0, b1), low1 = _mm_unpackhi_epi8(b0, b1);
    if constexpr (X == 1) {
      on_rows<Y, S, store2>(d, pitch, low0, low1);
    } else {
      const __m128i b2 = pshufb(ctx.byte[2], offsets), b3 = pshufb(ctx.byte[3], offsets);
      const __m128i high0 = _mm_unpacklo_epi8(b2, b3), high1 = _mm_unpackhi_epi8(b2, b3);
      if constexpr (X == 2) {
        // whole entries, as the plain path stores them
        on_rows<Y, S, store4>(
            d, pitch, _mm_unpacklo_epi16(low0, high0), _mm_unpackhi_epi16(low0, high0),
            _mm_unpacklo_epi16(low1, high1), _mm_unpackhi_epi16(low1, high1));
      } else {
        static_assert(X == 3);
        on_rows<Y, S, store6>(
            d, pitch, spread(low0, high0, 0), spread(low0, high0, 1), spread(low0, high0, 2),
            spread(low1, high1, 0), spread(low1, high1, 1), spread(low1, high1, 2));
      }
    }
  }

  template <int X, int Y, Scan S>
  [[gnu::always_inline]] static void pixel(const uint8_t* s, uint8_t* d, ptrdiff_t pitch, const Context& ctx) {
    PenTo16<1>::pixel<X, Y, S>(s, d, pitch, ctx.lut);
  }

  // The wide form: one to one across (the blit surface's copy), whole rows,
  // 32 pens a step with AVX2. The window's byte tables fill both 128-bit
  // lanes, and the pens are loaded with their 8-byte quarters in the order
  // 0 2 1 3, so that the lanes' interleaves come out as pixels 0-15 and
  // 16-31. A pair of groups outside one window, and an odd last group, take
  // the 16-pen steps above, which move the window as they do there.
  template <int X, bool Dirty>
  static constexpr bool has_wide = X == 1 && !Dirty;
  static bool wide_usable() { return blit_state.blit_wide_paths && blit_host_has_avx2(); }

  // the window's first pen and the low bytes of its entries, in both lanes
  struct WideWindow {
    __m256i first, byte0, byte1;
  };
  [[gnu::target("avx2"), gnu::always_inline]] static WideWindow wide_window(const Context& ctx) {
    return {_mm256_broadcastsi128_si256(ctx.first), _mm256_broadcastsi128_si256(ctx.byte[0]),
            _mm256_broadcastsi128_si256(ctx.byte[1])};
  }

  // 32 pens, their 8-byte quarters in the order 0 2 1 3
  [[gnu::target("avx2"), gnu::always_inline]] static __m256i wide_pens(const uint8_t* s) {
    return _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), 0xD8);
  }
  // the 32 display pixels of pens inside the window (less its first) on Y rows
  template <int Y, Scan S>
  [[gnu::target("avx2"), gnu::always_inline]] static void wide_store(uint8_t* d, ptrdiff_t pitch,
                                                                     const WideWindow& w, __m256i offsets) {
    const __m256i b0 = _mm256_shuffle_epi8(w.byte0, offsets), b1 = _mm256_shuffle_epi8(w.byte1, offsets);
    const __m256i left = _mm256_unpacklo_epi8(b0, b1), right = _mm256_unpackhi_epi8(b0, b1);
    uint8_t* row = d;
    for (int j = 0; j < Y; ++j, row += pitch) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), left);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 32), right);
    }
    if constexpr (S == Scan::black) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_setzero_si256());
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 32), _mm256_setzero_si256());
    }
  }

  // dst_step: bytes from one source row's display rows to the next's
  template <int Y, Scan S>
  [[gnu::target("avx2")]] static void wide_rows(const uint8_t* src, uint8_t* dst, int32_t rows, uint32_t groups,
                                                ptrdiff_t src_pitch, ptrdiff_t dst_step, ptrdiff_t pitch,
                                                Context& ctx) {
    const __m256i above_window = _mm256_set1_epi8(static_cast<char>(0xF0));
    WideWindow w = wide_window(ctx);
    for (; rows > 0; --rows, src += src_pitch, dst += dst_step) {
      const uint8_t* s = src;
      uint8_t* d = dst;
      // 64 pens a step while both halves lie in the window, then 32
      uint32_t pairs = groups >> 1;
      for (; pairs >= 2; pairs -= 2, s += 64, d += 128) {
        const __m256i offsets0 = _mm256_sub_epi8(wide_pens(s), w.first);
        const __m256i offsets1 = _mm256_sub_epi8(wide_pens(s + 32), w.first);
        if (!_mm256_testz_si256(_mm256_or_si256(offsets0, offsets1), above_window)) [[unlikely]]
          break;
        wide_store<Y, S>(d, pitch, w, offsets0);
        wide_store<Y, S>(d + 64, pitch, w, offsets1);
      }
      for (; pairs > 0; --pairs, s += 32, d += 64) {
        const __m256i offsets = _mm256_sub_epi8(wide_pens(s), w.first);
        if (!_mm256_testz_si256(offsets, above_window)) [[unlikely]] {
          _mm256_zeroupper();
          narrow_groups<Y, S>(s, d, 2, pitch, ctx);
          w = wide_window(ctx);  // it may have moved
          continue;
        }
        wide_store<Y, S>(d, pitch, w, offsets);
      }
      if (groups & 1) [[unlikely]] {
        _mm256_zeroupper();
        narrow_groups<Y, S>(s, d, 1, pitch, ctx);
        w = wide_window(ctx);
      }
    }
    _mm256_zeroupper();
  }

  // Out of line, in the base instruction set, and entered with the upper
  // halves cleared: the legacy encoding of the 128-bit steps then costs no
  // state change.
  template <int Y, Scan S>
  [[gnu::noinline]] static void narrow_groups(const uint8_t* s, uint8_t* d, uint32_t n, ptrdiff_t pitch,
                                              Context& ctx) {
    for (; n > 0; --n, s += 16, d += 32)
      group<1, Y, S>(s, d, pitch, ctx);
  }
};
#endif

}  // namespace blit
