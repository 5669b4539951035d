/*
 * Public copy and fill calls are reduced here to work on stored rows. A straight copy has its mode
 * mapped, its placement and clip turned to the bitmap's axes, and is then handed to the core for
 * the destination's depth. Banded copies are cut into clipped straight copies, so each piece takes
 * that same route. The rotate-and-zoom copy only settles its mode here and leaves orientation to
 * its core, while the fill orients its clip and writes the rows itself. Source and destination
 * must share a depth, since a core reads both with one pixel type.
 */
#include "src/drawing/copy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "src/drawing/accessors.h"
#include "src/drawing/copycore.h"
#include "src/drawing/orientation.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/profiler.h"
#include "src/machine/popup.h"

namespace {


// Copies between bitmaps of host pens: the pens are already host pens.
void map_copy_mode(int& mode, uint32_t& pen) {
  if (mode == PXMODE_COPY) {
    mode = PXMODE_COPY_RAW;
  } else if (mode == PXMODE_KEYED) {
    mode = PXMODE_KEYED_RAW;
  } else if (mode == PXMODE_COLOUR_KEY) {
    mode = PXMODE_KEYED_RAW;
    // The pen arrives as an index into pen_table and leaves as the host pen that is compared with
    // the pixels.
    pen = Machine->pen_table[pen];
  }
}

CopyBitmapCore copy_core_for(int depth) {
  if (depth == 8)
    return copybitmap_depth8;
  if (depth == 15 || depth == 16)
    return copybitmap_depth16;
  return copybitmap_depth32;
}

// v wrapped into 0..size; a negative multiple of size becomes size itself.
int normalise_scroll(int32_t v, int size) {
  // With size 256, 300 gives 44, -10 gives 246 and -256 gives 256. The callers also draw one size
  // further back, so a result equal to size still puts a copy at 0. size must not be zero, and the
  // 64-bit negation keeps the lowest int32_t from overflowing.
  if (v >= 0)
    return static_cast<int>(v % size);
  return static_cast<int>(size - (-int64_t{v}) % size);
}

// Length of the run of equal values that starts at i.
int run_length(const int32_t* values, int count, int i) {
  // The count starts at 1, so i must be a valid index, and the caller's loop moves on by at least
  // one value each time.
  int n = 1;
  while (i + n < count && values[i + n] == values[i])
    ++n;
  return n;
}

Rect band_x(const Rect& clip, int64_t from, int64_t to) {
  Rect band = clip;
  // A band that misses the clip comes out with min_x above max_x, which is an empty rectangle. The
  // 64-bit ends are cut to the clip before they are narrowed.
  band.min_x = static_cast<int32_t>(std::max<int64_t>(from, clip.min_x));
  band.max_x = static_cast<int32_t>(std::min<int64_t>(to, clip.max_x));
  return band;
}

Rect band_y(const Rect& clip, int64_t from, int64_t to) {
  Rect band = clip;
  band.min_y = static_cast<int32_t>(std::max<int64_t>(from, clip.min_y));
  band.max_y = static_cast<int32_t>(std::min<int64_t>(to, clip.max_y));
  return band;
}

// The banded cases, in game coordinates: every copy is unflipped and in the
// already mapped mode.
struct Banded {
  Bitmap* dest;
  const Bitmap* src;
  int mode;
  uint32_t pen;
  // Source and destination sizes along the game axes, so they are exchanged against the bitmaps'
  // own under a transpose.
  int sw, sh, dw, dh;
  // Goes to the entry that does not map the mode, since that is already done; orientation is
  // applied there, once for each piece.
  void copy(int x, int y, const Rect& clip) const { copybitmap_with_mode(dest, src, 0, 0, x, y, &clip, mode, pen); }
};

// The bands of one scroll array, each run of equal values one band.
// columns: bands of source columns, scrolled down by their values (against
// sh); otherwise bands of rows, scrolled across (against sw). shift moves
// every band along the band axis (the one value of the other array, already
// normalised); with wraps the bands also come in again one source size back.
void banded_runs(const Banded& b, bool columns, int count, const int32_t* values, int shift, bool wraps,
                 const Rect& clip) {
  const int band_axis = columns ? b.sw : b.sh, scroll_axis = columns ? b.sh : b.sw;
  // 256 rows with 32 values make bands of 8 rows.
  const int band = band_axis / count;
  for (int i = 0, n; i < count; i += n) {
    n = run_length(values, count, i);
    const int v = normalise_scroll(values[i], scroll_axis);
    // With bands of 8 and no shift, a run of two values from i = 4 covers 4 * 8 = 32 to 6 * 8 - 1
    // = 47, both ends included.
    const int64_t from = int64_t{i} * band + shift, to = int64_t{i + n} * band + shift - 1;
    // With a band axis of 256 and a shift of 200, source columns 64 to 71 land on 264 to 271, and
    // the second pass brings them back at 8 to 15. The copy's position moves back by the same
    // amount, so the band still shows its own columns.
    for (int pass = 0; pass <= (wraps ? 1 : 0); ++pass) {
      const int back = pass * band_axis;  // the wrapped pass: one source size back
      const Rect r = columns ? band_x(clip, from - back, to - back) : band_y(clip, from - back, to - back);
      // Two copies one source size apart close the gap that scrolling opens: for v = 44 and a size
      // of 256 they start at 44 and -212. The band's rectangle confines both.
      for (int s : {v, v - scroll_axis}) {
        if (columns)
          b.copy(shift - back, s, r);
        else
          b.copy(s, shift - back, r);
      }
    }
  }
}

void banded_tiled(const Banded& b, int32_t row_value, int32_t col_value, const Rect& clip) {
  const int x0 = normalise_scroll(row_value, b.sw), y0 = normalise_scroll(col_value, b.sh);
  // The first tile starts at or before 0 because the normalised offset lies in 0 to sw. For a
  // source 256 wide, a scroll of 300 and a destination 320 wide, x takes -212, 44 and 300. The
  // steps must be positive, which the caller ensures by turning away empty sources.
  for (int x = x0 - b.sw; x < b.dw; x += b.sw)
    for (int y = y0 - b.sh; y < b.dh; y += b.sh)
      b.copy(x, y, clip);
}

template <typename P>
void fill_rows(Bitmap* dest, const Rect& r, P value) {
  // The rectangle is inclusive and must be non-empty and inside the bitmap; bitmap_clear_to_pen
  // cuts it before calling.
  const size_t width = static_cast<size_t>(r.max_x - r.min_x + 1);
  P* first = static_cast<P*>(dest->line[r.min_y]) + r.min_x;
  // Only the first row is filled pixel by pixel; the others are copied from it as bytes.
  std::fill_n(first, width, value);
  for (int y = r.min_y + 1; y <= r.max_y; ++y)
    std::memcpy(static_cast<P*>(dest->line[y]) + r.min_x, first, width * sizeof(P));
}

// Repeats one byte over the rectangle, so it suits only pens whose bytes are all equal at the
// given pixel size.
void byte_fill_rows(Bitmap* dest, const Rect& r, int bytes_per_pixel, uint8_t value) {
  const size_t bytes = static_cast<size_t>(r.max_x - r.min_x + 1) * bytes_per_pixel;
  for (int y = r.min_y; y <= r.max_y; ++y)
    std::memset(static_cast<uint8_t*>(dest->line[y]) + static_cast<size_t>(r.min_x) * bytes_per_pixel, value,
                bytes);
}

}  // namespace

void copybitmap(Bitmap* dest, const Bitmap* src, int flipx, int flipy, int sx, int sy, const Rect* clip, int mode,
                uint32_t pen) {
  map_copy_mode(mode, pen);
  copybitmap_with_mode(dest, src, flipx, flipy, sx, sy, clip, mode, pen);
}

void copybitmap_with_mode(Bitmap* dest, const Bitmap* src, int flipx, int flipy, int sx, int sy, const Rect* clip,
                          int mode, uint32_t pen) {
  profiler_category_switch(PROFILER_COPYBITMAP);
  // The clip is oriented in this local copy, which leaves the caller's rectangle alone. Without a
  // clip the zeroed copy only fills the argument, and the core gets null instead.
  Rect c{};
  if (clip)
    c = *clip;
  orient_placement(Machine->orientation, dest, src->width, src->height, false, sx, sy, flipx, flipy, c);
  copy_core_for(dest->depth)(dest, src, flipx, flipy, sx, sy, clip ? &c : nullptr, mode, pen);
  profiler_category_switch(PROFILER_END);
}

void copybitmap_banded(Bitmap* dest, const Bitmap* src, int rows, const int32_t* row_scroll, int cols,
                       const int32_t* col_scroll, const Rect* clip, int mode, uint32_t pen) {
  map_copy_mode(mode, pen);
  copybitmap_banded_with_mode(dest, src, rows, row_scroll, cols, col_scroll, clip, mode, pen);
}

void copybitmap_banded_with_mode(Bitmap* dest, const Bitmap* src, int rows, const int32_t* row_scroll, int cols,
                                 const int32_t* col_scroll, const Rect* clip, int mode, uint32_t pen) {
  // After copybitmap_banded this second mapping changes nothing: the mode is already a raw one, so
  // a colour key's pen is not looked up twice.
  map_copy_mode(mode, pen);
  const bool transpose = (Machine->orientation & ORIENT_TRANSPOSE) != 0;
  Banded b{dest, src, mode, pen, src->width, src->height, dest->width, dest->height};
  if (transpose) {
    std::swap(b.sw, b.sh);
    std::swap(b.dw, b.dh);
  }
  // Built from the game-axis sizes because each copy orients its clip later.
  const Rect whole{0, b.dw - 1, 0, b.dh - 1};
  const Rect& c = clip ? *clip : whole;
  if (rows == 0 && cols == 0) {
    b.copy(0, 0, c);
    return;
  }
  // Scroll values wrap around the source's size: an empty source has none.
  if (b.sw <= 0 || b.sh <= 0)
    return;
  profiler_category_switch(PROFILER_COPYBITMAP);
  // Bands follow the array that has several values, and a single value in the other array becomes
  // their common shift. Only that shift can push bands past the end of the source, so only those
  // cases ask for the wrapped pass. Combinations not listed fall through and draw nothing.
  if (rows == 0 && cols > 0)
    banded_runs(b, true, cols, col_scroll, 0, false, c);
  else if (cols == 0 && rows > 0)
    banded_runs(b, false, rows, row_scroll, 0, false, c);
  else if (rows == 1 && cols == 1)
    banded_tiled(b, row_scroll[0], col_scroll[0], c);
  else if (rows == 1 && cols > 1)
    banded_runs(b, true, cols, col_scroll, normalise_scroll(row_scroll[0], b.sw), true, c);
  else if (rows > 1 && cols == 1)
    banded_runs(b, false, rows, row_scroll, normalise_scroll(col_scroll[0], b.sh), true, c);
  profiler_category_switch(PROFILER_END);
}

void copyrozbitmap(Bitmap* dest, const Bitmap* src, uint32_t startx, uint32_t starty, int incxx, int incxy,
                   int incyx, int incyy, int wraparound, const Rect* clip, int mode, uint32_t pen, int priority) {
  profiler_category_switch(PROFILER_COPYBITMAP);
  if (mode == PXMODE_COPY) {
    mode = PXMODE_KEYED;
    pen = 0xffffffffu;  // no pixel of 8 or 16 bits equals it
  } else if (mode == PXMODE_COLOUR_KEY) {
    mode = PXMODE_KEYED;
    pen = Machine->pen_table[pen];
  }
  // Tested after the mapping, so the popup shows the mode only when it was none of the three
  // accepted. This early exit has to close the profiler category itself.
  if (mode != PXMODE_KEYED) {
    ui_popup_message("copyrozbitmap unsupported trans %02x", mode);
    profiler_category_switch(PROFILER_END);
    return;
  }
  CopyRozBitmapCore core = dest->depth == 8                        ? copyrozbitmap_depth8
                           : (dest->depth == 15 || dest->depth == 16) ? copyrozbitmap_depth16
                                                                      : copyrozbitmap_depth32;
  // The clip goes on untouched in game coordinates, because this core applies the orientation
  // itself; turning it here would apply it twice.
  core(dest, src, startx, starty, incxx, incxy, incyx, incyy, wraparound, clip, mode, pen, priority);
  profiler_category_switch(PROFILER_END);
}

void bitmap_clear_to_pen(Bitmap* dest, uint32_t pen, const Rect* clip) {
  Rect r{0, dest->width - 1, 0, dest->height - 1};
  if (clip) {
    r = *clip;
    // Only a caller's clip needs turning; the default rectangle is already in the bitmap's own
    // axes.
    orient_rect(r, Machine->orientation, dest);
  }
  // Cutting follows the orientation because the limits are the stored sides, and it must precede
  // the row writes, which check no bounds.
  r.min_x = std::max(r.min_x, 0);
  r.max_x = std::min(r.max_x, dest->width - 1);
  r.min_y = std::max(r.min_y, 0);
  r.max_y = std::min(r.max_y, dest->height - 1);
  if (r.min_x > r.max_x || r.min_y > r.max_y)
    return;
  // The rectangle is already a stored one, so it goes straight to the sink; dirty_rect_report
  // would orient it a second time. An empty one has returned before this.
  if (Machine->config && (Machine->config->video_flags & VIDEO_DIRTY_MARKING))
    dirty_rect_sink(r.min_x, r.min_y, r.max_x, r.max_y);

  if (dest->depth == 32) {
    // Zero is the one 32-bit pen sent through the byte fill; the others are written as whole
    // pixels.
    if (pen == 0)
      byte_fill_rows(dest, r, 4, 0);
    else
      fill_rows<uint32_t>(dest, r, pen);
  } else if (dest->depth == 15 || dest->depth == 16) {
    // Byte fills reproduce a pen whose two bytes are equal.
    if ((pen >> 8) == (pen & 0xff))
      byte_fill_rows(dest, r, 2, static_cast<uint8_t>(pen));
    else
      fill_rows<uint16_t>(dest, r, static_cast<uint16_t>(pen));
  } else {
    byte_fill_rows(dest, r, 1, static_cast<uint8_t>(pen));
  }
}
