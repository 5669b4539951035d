/*
 * Moves one row of pixels between a plain buffer and a bitmap of any depth and orientation. A draw
 * passes through row_blit_any, which picks the pixel type from the bitmap's depth, then blit_at,
 * which gets the first pixel and the step from row_first and runs the blit_loop built for the
 * pens, key and step in use. A fetch goes through row_fetch_any and fetch_at and shares row_first.
 * The ranked draws also write the rank map held in drawgfx_state, in step with the pixels.
 */
#include "src/drawing/rowblit.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "src/drawing/drawgfx.h"
#include "src/machine/machine.h"
#include "src/osd.h"

namespace {

// A row's first pixel (bx, by) in the bitmap and its step in pixels, for a
// bitmap of `pitch` pixels a row: the same mapping as the pixel accessors.
struct RowStart {
  ptrdiff_t bx, by, step;
};

// The transpose comes before the mirrors, so the mirrors act on the bitmap's own axes. In a 320 x
// 240 bitmap with a pitch of 352, game (10, 20) under transpose and mirror x swaps to bx 20, by
// 10, step 352; then bx becomes 319 - 20 = 299.
RowStart row_place(int orientation, const Bitmap* b, int x, int y, ptrdiff_t pitch) {
  RowStart r{x, y, 1};
  const bool swapped = orientation & ORIENT_TRANSPOSE;
  if (swapped) {
    std::swap(r.bx, r.by);
    r.step = pitch;
  }
  if (orientation & ORIENT_MIRROR_X) {
    r.bx = b->width - 1 - r.bx;
    // A mirror reverses the step only when the row runs along the mirrored axis. A transposed row
    // runs down the bitmap, so mirror x just moves it to another column.
    if (!swapped)
      r.step = -r.step;
  }
  if (orientation & ORIENT_MIRROR_Y) {
    r.by = b->height - 1 - r.by;
    if (swapped)
      r.step = -r.step;
  }
  return r;
}

// The first pixel of the row in bitmap b, and its priority byte in rank
// (walked with b's pitch), under `orientation`.
template <typename P>
P* row_first(Bitmap* b, Bitmap* rank, int orientation, int x, int y, ptrdiff_t& step, uint8_t** q) {
  if (orientation == 0) {
    step = 1;
    if (q)
      *q = static_cast<uint8_t*>(rank->line[y]) + x;
    return static_cast<P*>(b->line[y]) + x;
  }
  // Counted in pixels of P, not bytes: 704 bytes a row of 16-bit pixels give 352. The step and the
  // offset below use the same unit.
  const ptrdiff_t pitch = bitmap_row_bytes(b) / static_cast<ptrdiff_t>(sizeof(P));
  const RowStart r = row_place(orientation, b, x, y, pitch);
  step = r.step;
  const ptrdiff_t at = r.by * pitch + r.bx;
  // The one pixel offset serves both bitmaps, so the rank map needs one byte per pixel and the
  // same number of pixels from row to row as b, spare ones included.
  if (q)
    *q = static_cast<uint8_t*>(rank->line[0]) + at;
  return static_cast<P*>(b->line[0]) + at;
}

// One loop per use of pens and of a transparent element, so the loop tests
// nothing but that element; an upright row steps by a constant.
template <typename P, typename E, bool Pens, bool Keyed, bool Ranked, bool Unit>
void blit_loop(P* d, ptrdiff_t step, uint8_t* q, uint32_t count, const E* s, const uint32_t* pens, uint32_t key,
               uint8_t priority) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = s[i];
    if constexpr (Keyed) {
      // Both sides are 32 bits wide, so a key beyond the element's range, such as 256 with 8-bit
      // elements, matches nothing. A skipped pixel keeps its old priority byte too.
      if (v == key)
        continue;
    }
    const ptrdiff_t at = Unit ? static_cast<ptrdiff_t>(i) : static_cast<ptrdiff_t>(i) * step;
    if constexpr (Pens)
      d[at] = static_cast<P>(pens[v]);
    else
      d[at] = static_cast<P>(v);
    if constexpr (Ranked)
      q[at] = priority;
  }
}

template <typename P, typename E, bool Ranked>
void blit_at(Bitmap* b, int orientation, int x, int y, uint32_t count, const E* s, const uint32_t* pens, int pen,
             uint8_t priority) {
  ptrdiff_t step = 1;
  uint8_t* q = nullptr;
  P* d = row_first<P>(b, drawgfx_state.pixel_rank_map, orientation, x, y, step, Ranked ? &q : nullptr);
  // A pen of -1 turns into 0xFFFFFFFF, which a 32-bit element can hold, so the tests below look at
  // the signed pen to decide whether a key exists at all.
  const uint32_t key = static_cast<uint32_t>(pen);
  auto go = [&]<bool Pens, bool Keyed>() {
    // The step is also 1 under mirror y alone, so such rows take the constant-step loop as well.
    if (step == 1)
      blit_loop<P, E, Pens, Keyed, Ranked, true>(d, step, q, count, s, pens, key, priority);
    else
      blit_loop<P, E, Pens, Keyed, Ranked, false>(d, step, q, count, s, pens, key, priority);
  };
  if (pens) {
    if (pen != -1)
      go.template operator()<true, true>();
    else
      go.template operator()<true, false>();
  } else {
    if (pen != -1)
      go.template operator()<false, true>();
    else
      go.template operator()<false, false>();
  }
}

template <typename E, bool Ranked>
void row_blit_any(Bitmap* b, int orientation, int x, int y, uint32_t count, const E* s, const uint32_t* pens, int pen,
                  uint8_t priority) {
  // Returns before a line pointer is read, so an empty row may carry coordinates outside the
  // bitmap.
  if (count == 0)
    return;
  if (b->depth == 8)
    blit_at<uint8_t, E, Ranked>(b, orientation, x, y, count, s, pens, pen, priority);
  else if (b->depth == 15 || b->depth == 16)
    blit_at<uint16_t, E, Ranked>(b, orientation, x, y, count, s, pens, pen, priority);
  else
    blit_at<uint32_t, E, Ranked>(b, orientation, x, y, count, s, pens, pen, priority);
}

template <typename P, typename E>
void fetch_at(Bitmap* b, int x, int y, uint32_t count, E* out) {
  ptrdiff_t step = 1;
  // With a null q, row_first leaves the null rank bitmap alone.
  const P* s = row_first<P>(b, nullptr, Machine->orientation, x, y, step, nullptr);
  if (step == 1) {
    // A wider pixel keeps only its low bits: 0x123456 read into 8-bit elements gives 0x56.
    for (uint32_t i = 0; i < count; ++i)
      out[i] = static_cast<E>(s[i]);
  } else {
    for (uint32_t i = 0; i < count; ++i)
      out[i] = static_cast<E>(s[static_cast<ptrdiff_t>(i) * step]);
  }
}

template <typename E>
void row_fetch_any(Bitmap* b, int x, int y, uint32_t count, E* out) {
  if (count == 0)
    return;
  if (b->depth == 8)
    fetch_at<uint8_t>(b, x, y, count, out);
  else if (b->depth == 15 || b->depth == 16)
    fetch_at<uint16_t>(b, x, y, count, out);
  else
    fetch_at<uint32_t>(b, x, y, count, out);
}

}  // namespace

void row_blit8(Bitmap* bitmap, int x, int y, uint32_t count, const uint8_t* source, const uint32_t* pens, int pen) {
  // The priority of 0 is a filler; the unranked loop has no code that stores it.
  row_blit_any<uint8_t, false>(bitmap, Machine->orientation, x, y, count, source, pens, pen, 0);
}
void row_blit16(Bitmap* bitmap, int x, int y, uint32_t count, const uint16_t* source, const uint32_t* pens, int pen) {
  row_blit_any<uint16_t, false>(bitmap, Machine->orientation, x, y, count, source, pens, pen, 0);
}
void row_blit32(Bitmap* bitmap, int x, int y, uint32_t count, const uint32_t* source, const uint32_t* pens, int pen) {
  row_blit_any<uint32_t, false>(bitmap, Machine->orientation, x, y, count, source, pens, pen, 0);
}

void row_blit_ranked8(Bitmap* bitmap, int x, int y, uint32_t count, const uint8_t* source, const uint32_t* pens,
                      int pen, int orientation, uint8_t priority) {
  // The XOR cancels what both orientations share: transpose with mirror x on a transposed machine
  // leaves mirror x alone.
  row_blit_any<uint8_t, true>(bitmap, orientation ^ Machine->orientation, x, y, count, source, pens, pen, priority);
}
void row_blit_ranked16(Bitmap* bitmap, int x, int y, uint32_t count, const uint16_t* source, const uint32_t* pens,
                       int pen, int orientation, uint8_t priority) {
  row_blit_any<uint16_t, true>(bitmap, orientation ^ Machine->orientation, x, y, count, source, pens, pen, priority);
}
void row_blit_ranked32(Bitmap* bitmap, int x, int y, uint32_t count, const uint32_t* source, const uint32_t* pens,
                       int pen, int orientation, uint8_t priority) {
  row_blit_any<uint32_t, true>(bitmap, orientation ^ Machine->orientation, x, y, count, source, pens, pen, priority);
}

void row_fetch8(Bitmap* bitmap, int x, int y, uint32_t count, uint8_t* dest) {
  row_fetch_any(bitmap, x, y, count, dest);
}
void row_fetch16(Bitmap* bitmap, int x, int y, uint32_t count, uint16_t* dest) {
  row_fetch_any(bitmap, x, y, count, dest);
}
void row_fetch32(Bitmap* bitmap, int x, int y, uint32_t count, uint32_t* dest) {
  row_fetch_any(bitmap, x, y, count, dest);
}
