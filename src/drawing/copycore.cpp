#include "src/drawing/copycore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "src/drawing/drawgfx.h"
#include "src/drawing/pixelmode.h"
#include "src/drawing/rowcopy.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/popup.h"

namespace {

template <typename P>
ptrdiff_t pitch_of(const Bitmap* bitmap) {
  return bitmap_row_bytes(bitmap) / static_cast<ptrdiff_t>(sizeof(P));
}

// Copies every pixel but those equal to pen (a pen wider than the pixel hides
// none). At 8 bits an unflipped row goes four aligned source bytes at a time:
// a group that is all pen is skipped, one with no pen byte is stored whole and
// a mixed one is merged with the destination byte by byte.
template <typename P, bool FlipX>
void keyed_rows(const P* src, unsigned width, unsigned height, ptrdiff_t src_modulo, P* dst,
                ptrdiff_t dst_modulo, uint32_t pen) {
  if (pen > std::numeric_limits<P>::max()) {
    copy_rows<P, RowOp::Raw, FlipX>(src, width, height, src_modulo, dst, dst_modulo, nullptr, 0);
    return;
  }
  const P key = static_cast<P>(pen);
  const ptrdiff_t step = FlipX ? -1 : 1;
  for (; height != 0; --height, src += src_modulo, dst += dst_modulo) {
    unsigned i = 0;
    if constexpr (sizeof(P) == 1 && !FlipX) {
      const uint32_t key4 = key * 0x01010101u;
      for (; i < width && (reinterpret_cast<uintptr_t>(src + i) & 3) != 0; ++i)
        if (src[i] != key)
          dst[i] = src[i];
      for (; i + 4 <= width; i += 4) {
        uint32_t group;
        std::memcpy(&group, src + i, 4);
        // 0xff in each byte that differs from the pen, 0 in each that equals it.
        const uint32_t diff = group ^ key4;
        const uint32_t differs = ((((diff & 0x7f7f7f7fu) + 0x7f7f7f7fu) | diff) & 0x80808080u) >> 7;
        const uint32_t keep = differs * 0xffu;
        if (keep == 0)
          continue;
        if (keep != 0xffffffffu) {
          uint32_t under;
          std::memcpy(&under, dst + i, 4);
          group = (group & keep) | (under & ~keep);
        }
        std::memcpy(dst + i, &group, 4);
      }
    }
    // A skipped pixel is stored back unchanged, so the loop has no branch.
    for (; i < width; ++i) {
      const P s = src[step * static_cast<ptrdiff_t>(i)];
      dst[i] = s == key ? dst[i] : s;
    }
  }
}

template <typename P, RowOp Op>
void rows_either_way(bool flipx, const P* src, unsigned w, unsigned h, ptrdiff_t smod, P* dst, ptrdiff_t dmod,
                     const uint32_t* pens, uint32_t shift) {
  if (flipx)
    copy_rows<P, Op, true>(src, w, h, smod, dst, dmod, pens, shift);
  else
    copy_rows<P, Op, false>(src, w, h, smod, dst, dmod, pens, shift);
}

template <typename P>
void copybitmap_core(Bitmap* dest, const Bitmap* src, int flipx, int flipy, int sx, int sy, const Rect* clip,
                     int mode, uint32_t pen) {
  // Clipped like an element: the bitmap's edges and the clip each narrow the
  // source's rectangle. 64 bits, so no position overflows.
  const Rect c = clip ? *clip : Rect{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
  const int64_t left = std::max<int64_t>({sx, 0, c.min_x});
  const int64_t right = std::min<int64_t>({int64_t{sx} + src->width - 1, dest->width - 1, c.max_x});
  const int64_t top = std::max<int64_t>({sy, 0, c.min_y});
  const int64_t bottom = std::min<int64_t>({int64_t{sy} + src->height - 1, dest->height - 1, c.max_y});
  if (left > right || top > bottom)
    return;

  const ptrdiff_t ls = left - sx, ts = top - sy;
  const unsigned w = static_cast<unsigned>(right - left + 1), h = static_cast<unsigned>(bottom - top + 1);
  const ptrdiff_t src_pitch = pitch_of<P>(src), dst_pitch = pitch_of<P>(dest);
  const ptrdiff_t col = flipx ? src->width - 1 - ls : ls;
  const ptrdiff_t row = flipy ? src->height - 1 - ts : ts;
  const P* s = static_cast<const P*>(src->line[0]) + row * src_pitch + col;
  const ptrdiff_t src_modulo = flipy ? -src_pitch : src_pitch;
  P* d = static_cast<P*>(dest->line[top]) + left;
  const uint32_t* pens = Machine->pen_table;

  switch (static_cast<unsigned>(mode)) {
    case PXMODE_COPY:
      rows_either_way<P, RowOp::Remap>(flipx, s, w, h, src_modulo, d, dst_pitch, pens, 0);
      break;
    case PXMODE_COPY_RAW:
      rows_either_way<P, RowOp::Raw>(flipx, s, w, h, src_modulo, d, dst_pitch, nullptr, 0);
      break;
    case PXMODE_KEYED_RAW:
      if (flipx)
        keyed_rows<P, true>(s, w, h, src_modulo, d, dst_pitch, pen);
      else
        keyed_rows<P, false>(s, w, h, src_modulo, d, dst_pitch, pen);
      break;
    case PXMODE_OR_REMAP:
      rows_either_way<P, RowOp::OrRemap>(flipx, s, w, h, src_modulo, d, dst_pitch, pens, pen);
      break;
    case PXMODE_OR_RAW:
      rows_either_way<P, RowOp::Or>(flipx, s, w, h, src_modulo, d, dst_pitch, nullptr, pen);
      break;
    default:
      ui_popup_message("copybitmap pen mode not supported");
      break;
  }
}

// The walk of a rotate-zoom copy in bitmap coordinates, once the orientation
// is applied: the rectangle, the 16.16 source position at its top-left pixel
// and the steps per column and per row.
struct RozWalk {
  int left, right, top, bottom;
  uint32_t startx, starty;
  uint32_t incxx, incxy, incyx, incyy;
};

template <typename P, bool Pri>
struct RozWriter {
  P* row;
  uint8_t* rank;
  uint32_t pen;
  uint8_t mark;
  void at(Bitmap* dest, int y) {
    row = static_cast<P*>(dest->line[y]);
    if constexpr (Pri)
      rank = static_cast<uint8_t*>(drawgfx_state.pixel_rank_map->line[y]);
  }
  void put(int x, P v) const {
    if (v == pen)
      return;
    row[x] = v;
    if constexpr (Pri)
      rank[x] |= mark;
  }
};

template <typename P, bool Pri>
void roz_paths(Bitmap* dest, const Bitmap* src, RozWalk k, bool wrap, uint32_t pen, uint8_t mark) {
  const uint64_t xlimit = uint64_t(src->width) << 16, ylimit = uint64_t(src->height) << 16;
  RozWriter<P, Pri> out{nullptr, nullptr, pen, mark};
  auto src_at = [src](uint32_t col, uint32_t row) { return static_cast<const P*>(src->line[row])[col]; };

  if (wrap) {
    const uint32_t xmask = src->width - 1, ymask = src->height - 1;
    for (int y = k.top; y <= k.bottom; ++y, k.startx += k.incyx, k.starty += k.incyy) {
      out.at(dest, y);
      uint32_t cx = k.startx, cy = k.starty;
      for (int x = k.left; x <= k.right; ++x, cx += k.incxx, cy += k.incxy)
        out.put(x, src_at((cx >> 16) & xmask, (cy >> 16) & ymask));
    }
  } else if (k.incxy != 0 || k.incyx != 0) {
    // Rotated without wraparound: every pixel tests its own position.
    for (int y = k.top; y <= k.bottom; ++y, k.startx += k.incyx, k.starty += k.incyy) {
      out.at(dest, y);
      uint32_t cx = k.startx, cy = k.starty;
      for (int x = k.left; x <= k.right; ++x, cx += k.incxx, cy += k.incxy)
        if (cx < xlimit && cy < ylimit)
          out.put(x, src_at(cx >> 16, cy >> 16));
    }
  } else if (k.incxx != 0x10000) {
    // Scaled: leading columns left of the source go once, then each row runs
    // until it leaves the source on the right.
    while (k.startx >= xlimit) {
      if (++k.left > k.right)
        return;
      k.startx += k.incxx;
    }
    for (int y = k.top; y <= k.bottom; ++y, k.starty += k.incyy) {
      if (k.starty >= ylimit)
        continue;
      out.at(dest, y);
      const P* srow = static_cast<const P*>(src->line[k.starty >> 16]);
      uint32_t cx = k.startx;
      for (int x = k.left; x <= k.right && cx < xlimit; ++x, cx += k.incxx)
        out.put(x, srow[cx >> 16]);
    }
  } else {
    // One source column per destination column.
    int c0 = static_cast<int32_t>(k.startx) >> 16;
    if (c0 < 0) {
      if (int64_t{k.left} - c0 > k.right)
        return;
      k.left -= c0;
      c0 = 0;
    }
    if (c0 >= src->width)
      return;
    const int span = std::min(k.right - k.left + 1, src->width - c0);
    for (int y = k.top; y <= k.bottom; ++y, k.starty += k.incyy) {
      if (k.starty >= ylimit)
        continue;
      out.at(dest, y);
      const P* srow = static_cast<const P*>(src->line[k.starty >> 16]) + c0;
      for (int i = 0; i < span; ++i)
        out.put(k.left + i, srow[i]);
    }
  }
}

// One mirror of the walk, on x or on y, over a span of n steps: both cross
// terms change sign, the start along the axis moves to the span's far end,
// mirrored against limit (the source side in 16.16), the other start follows
// the new cross term back, and the range is mirrored against the
// destination's size.
void mirror_walk(RozWalk& k, bool on_x, uint32_t limit, int size) {
  int& lo = on_x ? k.left : k.top;
  int& hi = on_x ? k.right : k.bottom;
  uint32_t& along = on_x ? k.startx : k.starty;
  uint32_t& other = on_x ? k.starty : k.startx;
  const uint32_t n = uint32_t(hi - lo);
  k.incxy = 0u - k.incxy;
  k.incyx = 0u - k.incyx;
  along = limit - along - 1 - (on_x ? k.incxx : k.incyy) * n;
  other -= (on_x ? k.incxy : k.incyx) * n;
  const int new_lo = size - 1 - hi;
  hi = size - 1 - lo;
  lo = new_lo;
}

template <typename P>
void copyrozbitmap_core(Bitmap* dest, const Bitmap* src, uint32_t startx, uint32_t starty, int incxx, int incxy,
                        int incyx, int incyy, int wraparound, const Rect* clip, int, uint32_t pen, int priority) {
  if (src->width <= 0 || src->height <= 0)
    return;
  const int orientation = Machine->orientation;
  const bool transpose = (orientation & ORIENT_TRANSPOSE) != 0;
  const int game_w = transpose ? dest->height : dest->width;
  const int game_h = transpose ? dest->width : dest->height;

  // The rectangle in game coordinates, kept inside the destination.
  RozWalk k{0, game_w - 1, 0, game_h - 1, startx, starty, uint32_t(incxx), uint32_t(incxy), uint32_t(incyx),
            uint32_t(incyy)};
  if (clip) {
    k.left = std::max(clip->min_x, 0);
    k.right = std::min(clip->max_x, game_w - 1);
    k.top = std::max(clip->min_y, 0);
    k.bottom = std::min(clip->max_y, game_h - 1);
  }
  if (k.left > k.right || k.top > k.bottom)
    return;
  k.startx += uint32_t(k.left) * k.incxx + uint32_t(k.top) * k.incyx;
  k.starty += uint32_t(k.left) * k.incxy + uint32_t(k.top) * k.incyy;

  const uint32_t xlimit = uint32_t(src->width) << 16, ylimit = uint32_t(src->height) << 16;
  if (transpose) {
    std::swap(k.startx, k.starty);
    std::swap(k.left, k.top);
    std::swap(k.right, k.bottom);
    std::swap(k.incxx, k.incyy);
    std::swap(k.incxy, k.incyx);
  }
  if (orientation & ORIENT_MIRROR_X)
    mirror_walk(k, true, xlimit, dest->width);
  if (orientation & ORIENT_MIRROR_Y)
    mirror_walk(k, false, ylimit, dest->height);

  const bool wrap = wraparound != 0;
  if (priority == 0) {
    roz_paths<P, false>(dest, src, k, wrap, pen, 0);
    return;
  }
  // The priority bytes lie under the destination's pixels: without a map
  // that covers the rectangle there is nowhere to mark, so nothing is drawn.
  const Bitmap* map = drawgfx_state.pixel_rank_map;
  if (!map || map->width <= k.right || map->height <= k.bottom)
    return;
  roz_paths<P, true>(dest, src, k, wrap, pen, static_cast<uint8_t>(priority));
}

}  // namespace

const CopyBitmapCore copybitmap_depth8 = copybitmap_core<uint8_t>;
const CopyBitmapCore copybitmap_depth16 = copybitmap_core<uint16_t>;
const CopyBitmapCore copybitmap_depth32 = copybitmap_core<uint32_t>;

const CopyRozBitmapCore copyrozbitmap_depth8 = copyrozbitmap_core<uint8_t>;
const CopyRozBitmapCore copyrozbitmap_depth16 = copyrozbitmap_core<uint16_t>;
const CopyRozBitmapCore copyrozbitmap_depth32 = copyrozbitmap_core<uint32_t>;
