#include "src/host/dirtymap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "src/host/blit/blit.h"

DirtyMapState dirty_map_state;

void dirty_map_state_reset() { dirty_map_state = DirtyMapState{}; }

// run_blitter keeps the dirty routines inside a map of this shape
static_assert(dirty_map_pitch == blit_dirty_map_columns && dirty_map_rows == blit_dirty_map_rows);

void dirty_map_mark_all() { std::memset(dirty_map_state.dirty_map, 1, sizeof dirty_map_state.dirty_map); }

void dirty_map_clear() { std::memset(dirty_map_state.dirty_map, 0, sizeof dirty_map_state.dirty_map); }

void dirty_map_mark_rect(int x1, int y1, int x2, int y2, int width, int height) {
  if (y1 >= height || y2 < 0 || x1 >= width || x2 < 0)
    return;
  y1 = std::max(y1, 0);
  x1 = std::max(x1, 0);
  y2 = std::min(y2, height - 1);
  x2 = std::min(x2, width - 1);
  // Steps of 16 from the first pixel to 15 past the last reach every block
  // the rectangle touches; 64-bit so an area near INT_MAX cannot overflow.
  for (int64_t y = y1; y <= int64_t{y2} + 15; y += 16) {
    int64_t by = y / 16;
    if (by >= dirty_map_rows)
      break;
    for (int64_t x = x1; x <= int64_t{x2} + 15; x += 16) {
      int64_t bx = x / 16;
      if (bx >= dirty_map_pitch)
        break;
      dirty_map_state.dirty_map[by * dirty_map_pitch + bx] = 1;
    }
  }
}

namespace {

DirtyMapState::RowShadow& shadow = dirty_map_state.shadow;

bool takes_shadow(const BlitJob& job) {
  // run_blitter refuses the rest; its refusals are its own to report
  return job.src_depth == 8 && !job.dirty_map && job.width >= 16 && job.height >= 1 &&
         (job.lookup || job.dst_depth == 8);
}

bool same_layout(const BlitJob& a, const BlitJob& b) {
  return a.dst_base == b.dst_base && a.dst_pitch == b.dst_pitch && a.dst_depth == b.dst_depth && a.dst_x == b.dst_x &&
         a.dst_y == b.dst_y && a.x_mult == b.x_mult && a.y_mult == b.y_mult && a.scanlines == b.scanlines &&
         a.src_base == b.src_base && a.src_pitch == b.src_pitch && a.src_depth == b.src_depth && a.src_x == b.src_x &&
         a.src_y == b.src_y && a.width == b.width && a.height == b.height;
}

bool shadow_holds(const BlitJob& job, uint32_t buffer) {
  return shadow.valid && shadow.buffer == buffer && same_layout(shadow.layout, job) &&
         shadow.layout.lookup == job.lookup;
}

const uint8_t* source_row(const BlitJob& job, int32_t r) {
  return job.src_base + (int64_t{job.src_y} + r) * job.src_pitch + job.src_x;
}

uint8_t* shadow_row(const BlitJob& job, int32_t r) { return shadow.rows.data() + size_t(r) * size_t(job.width); }

// After a whole copy: the shadow takes every row, or stays off when it cannot
// be held.
void shadow_take(const BlitJob& job, uint32_t buffer) {
  shadow.valid = false;
  try {
    shadow.rows.resize(size_t(job.width) * size_t(job.height));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t r = 0; r < job.height; ++r)
    std::memcpy(shadow_row(job, r), source_row(job, r), size_t(job.width));
  shadow.layout = job;
  shadow.buffer = buffer;
  shadow.valid = true;
}

// After a frame whose every row changed, the frames copied whole before the
// shadow is taken again: a scrolling screen changes every row of most frames,
// and comparing and keeping its rows then only adds to the copy. Each
// compared frame in a row that changed whole again doubles them, to at most
// moving_screen_frames << moving_streak_max (24: under half a second); a
// compared frame with rows unchanged starts again from moving_screen_frames.
constexpr int moving_screen_frames = 3;
constexpr int moving_streak_max = 3;

#if defined(__x86_64__) || defined(__i386__)
#define PLEN_WIDE_COMPARE 1
// The first row from r on that differs from its shadow, or height: 128
// bytes a step, then 32, then the last 32 again (overlapping); rows under
// 32 bytes compare two overlapping halves of 16.
// the bits that differ between 32 bytes of a and of b
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i differ32(const uint8_t* a, const uint8_t* b) {
  return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i differ16(const uint8_t* a, const uint8_t* b) {
  return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
}

[[gnu::target("avx2")]] int32_t first_changed_row_wide(const uint8_t* from, const uint8_t* to, size_t width,
                                                       ptrdiff_t src_pitch, int32_t r, int32_t height) {
  for (; r < height; ++r, from += src_pitch, to += width) {
    if (width < 32) {
      const __m128i d = _mm_or_si128(differ16(from, to), differ16(from + width - 16, to + width - 16));
      if (!_mm_testz_si128(d, d))
        return r;
      continue;
    }
    size_t i = 0;
    bool same = true;
    for (; same && i + 128 <= width; i += 128) {
      const __m256i d = _mm256_or_si256(_mm256_or_si256(differ32(from + i, to + i), differ32(from + i + 32, to + i + 32)),
                                        _mm256_or_si256(differ32(from + i + 64, to + i + 64),
                                                        differ32(from + i + 96, to + i + 96)));
      same = _mm256_testz_si256(d, d);
    }
    for (; same && i + 32 <= width; i += 32) {
      const __m256i d = differ32(from + i, to + i);
      same = _mm256_testz_si256(d, d);
    }
    if (same && i < width) {
      const __m256i d = differ32(from + width - 32, to + width - 32);
      same = _mm256_testz_si256(d, d);
    }
    if (!same)
      return r;
  }
  return height;
}
#endif

// The runs of rows that differ from their shadow, each copied by one call;
// the shadow follows every row copied. The loops step two pointers, so a
// row that matches its shadow costs its comparison and little more.
int copy_changed_rows(const BlitJob& job) {
  const size_t width = size_t(job.width);
  const ptrdiff_t src_pitch = job.src_pitch;
  const int64_t display_rows_per_row = int64_t{job.y_mult} + (job.scanlines ? 1 : 0);
  const int32_t height = job.height;
  const uint8_t* from = source_row(job, 0);
  uint8_t* to = shadow.rows.data();
  int32_t r = 0;
  bool every_row = false;
#if PLEN_WIDE_COMPARE
  const bool wide = dirty_map_state.wide_compare && blit_host_has_avx2();
#endif
  for (;;) {
#if PLEN_WIDE_COMPARE
    if (wide) {
      const int32_t changed = first_changed_row_wide(from, to, width, src_pitch, r, height);
      from += (changed - r) * src_pitch;
      to += size_t(changed - r) * width;
      r = changed;
    } else
#endif
    while (r < height && std::memcmp(from, to, width) == 0) {
      ++r;
      from += src_pitch;
      to += width;
    }
    if (r == height) {
      if (!every_row)
        shadow.moving_streak = 0;
      return 1;
    }
    const int32_t first = r;
    do {
      std::memcpy(to, from, width);
      ++r;
      from += src_pitch;
      to += width;
    } while (r < height && std::memcmp(from, to, width) != 0);
    if (first == 0 && r == height) {
      every_row = true;
      shadow.unshadowed_frames = moving_screen_frames << shadow.moving_streak;
      shadow.moving_streak = std::min(shadow.moving_streak + 1, moving_streak_max);
    }
    BlitJob run = job;
    run.src_y = job.src_y + first;
    run.height = r - first;
    run.dst_y = static_cast<int32_t>(job.dst_y + first * display_rows_per_row);
    if (!run_blitter(&run, 0)) {
      shadow.valid = false;
      return 0;
    }
    dirty_map_state.row_shadow_counts.rows += uint64_t(run.height);
  }
}

}  // namespace

int run_blitter_changed_rows(const BlitJob* job, uint32_t buffer, int force, bool whole) {
  const bool shadowed = takes_shadow(*job);
  if (shadowed && !force && !whole && shadow.unshadowed_frames == 0 && shadow_holds(*job, buffer))
    return copy_changed_rows(*job);
  shadow.valid = false;
  const int ran = run_blitter(job, force);
  if (!ran)
    return 0;
  dirty_map_state.row_shadow_counts.rows += uint64_t(job->height);
  ++dirty_map_state.row_shadow_counts.whole_copies;
  if (shadowed) {
    if (shadow.unshadowed_frames > 0)
      --shadow.unshadowed_frames;
    else
      shadow_take(*job, buffer);
  }
  return 1;
}

void row_shadow_forget() {
  shadow.valid = false;
  shadow.unshadowed_frames = 0;
  shadow.moving_streak = 0;
}
