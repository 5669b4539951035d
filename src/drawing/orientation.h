// The machine orientation applied to a placement in game coordinates: a
// source of src_width x src_height pixels at (sx, sy) with its flips and clip
// becomes the same placement in the destination bitmap's (screen) axes.
// Transpose first, then mirror x, then mirror y. Element sets are stored in
// screen axes already, so their flips toggle with the mirrors; bitmaps keep
// theirs. Positions far off the bitmap stay far off without overflowing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "src/machine/machine.h"
#include "src/osd.h"

// Bitmap sides are at most 65536, so 2^30 is off any of them.
inline int off_bitmap_safe(int64_t v) {
  constexpr int64_t far = int64_t{1} << 30;
  return static_cast<int>(std::clamp(v, -far, far));
}

// A range lo..hi mirrored against a side of size pixels.
inline void mirror_range(int32_t& lo, int32_t& hi, int size) {
  const int32_t old_lo = lo;
  lo = off_bitmap_safe(int64_t{size} - 1 - hi);
  hi = off_bitmap_safe(int64_t{size} - 1 - old_lo);
}

// The clip alone, in the destination's axes.
inline void orient_rect(Rect& r, int orientation, const Bitmap* dest) {
  if (orientation & ORIENT_TRANSPOSE) {
    std::swap(r.min_x, r.min_y);
    std::swap(r.max_x, r.max_y);
  }
  if (orientation & ORIENT_MIRROR_X)
    mirror_range(r.min_x, r.max_x, dest->width);
  if (orientation & ORIENT_MIRROR_Y)
    mirror_range(r.min_y, r.max_y, dest->height);
}

inline void orient_placement(int orientation, const Bitmap* dest, int src_width, int src_height, bool flips_toggle,
                             int& sx, int& sy, int& flipx, int& flipy, Rect& clip) {
  if (orientation & ORIENT_TRANSPOSE) {
    std::swap(sx, sy);
    std::swap(flipx, flipy);
  }
  if (orientation & ORIENT_MIRROR_X) {
    sx = off_bitmap_safe(int64_t{dest->width} - src_width - sx);
    if (flips_toggle)
      flipx = !flipx;
  }
  if (orientation & ORIENT_MIRROR_Y) {
    sy = off_bitmap_safe(int64_t{dest->height} - src_height - sy);
    if (flips_toggle)
      flipy = !flipy;
  }
  orient_rect(clip, orientation, dest);
}
