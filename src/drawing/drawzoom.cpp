/*
 * Draws one element of a decoded set at a size other than its own, picking the nearest stored
 * pixel for each bitmap pixel. The public functions choose the rank map and mask and pass on to
 * zoom_any, which sends unscaled requests to drawgfx_oriented and the rest to zoom_scaled. That
 * function settles mode, orientation, clip and steps into a ZoomWalk, from which zoom_at_depth
 * selects a loop compiled for the pixel type, mode and priority use. Pens, alpha rows and the rank
 * map come from the shared Machine and drawgfx_state, so these must be set up before a draw.
 */
#include "src/drawing/drawzoom.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "src/drawing/drawgfx.h"
#include "src/drawing/drawkernel.h"
#include "src/drawing/element.h"
#include "src/drawing/orientation.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/machine/popup.h"
#include "src/machine/profiler.h"
#include "src/osd.h"

namespace {

constexpr int32_t unit_scale = 0x10000;

// How a scaled pixel is tested and stored. HostKey compares the pixel's
// host pen, not its game colour as the unscaled colour key does.
enum class ZoomKind { Pen, PenMask, Or, HostKey, PenTable, AlphaPen, Alpha };

// One scaled element in bitmap coordinates, already trimmed to the clip.
struct ZoomWalk {
  const uint8_t* src;     // the element's first stored row
  ptrdiff_t src_stride;   // bytes from one stored row to the next
  int32_t x0, dx, y0, dy;  // 16.16 source column and row of the first drawn pixel, and their steps
  int left, top, right, bottom;  // drawn pixels, right and bottom exclusive
  const uint32_t* pens;   // the colour's pens (modes that look pens up)
  uint32_t base;          // the colour base (raw modes)
  uint32_t key;           // the transparent pen, the mask of hidden pens, or the hidden host pen
  // Stays 0 outside PXMODE_BLEND_PEN; the AlphaPen kind alone reads it.
  uint32_t blend_pen;
  uint32_t pri_mask;
};

// zoom_scaled fills either base or pens and leaves the other zero, so Raw has to agree with
// scaled_mode_raw: the wrong instance would index a null table.
template <bool Raw>
inline uint32_t pen_for(const ZoomWalk& z, unsigned p) {
  if constexpr (Raw)
    return z.base + p;
  else
    return z.pens[p];
}

// The order is transparency test, priority claim, store. A transparent pixel returns before
// claims, so it leaves the rank map untouched and whatever is drawn later can still appear there.
template <typename P, ZoomKind K, bool Raw, bool Pri>
inline void zoom_pixel(P* d, uint8_t* q, unsigned p, const ZoomWalk& z, const uint8_t* src_row,
                       const uint8_t* dst_row) {
  using drawkernel_detail::blended;
  using drawkernel_detail::claims;
  using drawkernel_detail::shaded;
  if constexpr (K == ZoomKind::HostKey) {
    // Two pens that map to the same host pen are hidden together. The key test stands first in the
    // condition so that a hidden pixel claims nothing.
    const uint32_t c = z.pens[p];
    if (c != z.key && claims<Pri>(q, z.pri_mask))
      *d = static_cast<P>(c);
    return;
  } else {
    if constexpr (K == ZoomKind::PenMask) {
      // Pens 32 apart share a bit: a mask of 3 hides pens 0, 1, 32 and 33. Reducing p also keeps
      // the shift below 32, past which it would be undefined.
      if ((z.key >> (p & 31)) & 1)
        return;
    } else {
      // p comes from one byte, so a key above 255 matches nothing and the element is drawn without
      // transparent pixels.
      if (p == z.key)
        return;
    }
    // Every pixel past the transparency test claims its priority, also one
    // that its per-pen kind leaves.
    if (!claims<Pri>(q, z.pri_mask))
      return;
    if constexpr (K == ZoomKind::Pen || K == ZoomKind::PenMask) {
      *d = static_cast<P>(pen_for<Raw>(z, p));
    } else if constexpr (K == ZoomKind::Or) {
      *d = static_cast<P>(*d | pen_for<Raw>(z, p));
    } else if constexpr (K == ZoomKind::PenTable) {
      // Kind 1 stores the pen, kind 2 changes the pixel already in the bitmap, and any other kind
      // leaves it as it is.
      const uint8_t kind = drawgfx_state.pen_draw_kind_table[p];
      if (kind == 1)
        *d = static_cast<P>(pen_for<Raw>(z, p));
      else if (kind == 2)
        *d = shaded(*d);
    } else if constexpr (K == ZoomKind::AlphaPen) {
      *d = p == z.blend_pen ? blended<P>(pen_for<Raw>(z, p), *d, src_row, dst_row)
                            : static_cast<P>(pen_for<Raw>(z, p));
    } else {
      *d = blended<P>(pen_for<Raw>(z, p), *d, src_row, dst_row);
    }
  }
}

template <typename P, ZoomKind K, bool Raw, bool Pri>
void zoom_loop(const ZoomWalk& z, Bitmap* dest, Bitmap* rank) {
  // Read once before the loops, so the whole element blends through the same pair of rows.
  const uint8_t* const src_row = drawgfx_state.alpha_src_row;
  const uint8_t* const dst_row = drawgfx_state.alpha_dst_row;
  const int n = z.right - z.left;
  int32_t y0 = z.y0;
  for (int y = z.top; y < z.bottom; ++y, y0 += z.dy) {
    // y0 is not negative inside the drawn span, so the shift drops the fraction and gives the
    // stored row. When flipped, dy is negative and the rows are read from the last towards the
    // first.
    const uint8_t* row = z.src + static_cast<ptrdiff_t>(y0 >> 16) * z.src_stride;
    P* d = static_cast<P*>(dest->line[y]) + z.left;
    // The rank map holds one byte a pixel and is indexed by the same row and column as dest. The
    // clip was cut to dest alone, so the map has to cover the drawn area too.
    uint8_t* q = Pri ? static_cast<uint8_t*>(rank->line[y]) + z.left : nullptr;
    int32_t x0 = z.x0;
    for (int i = 0; i < n; ++i, x0 += z.dx)
      zoom_pixel<P, K, Raw, Pri>(d + i, Pri ? q + i : nullptr, row[x0 >> 16], z, src_row, dst_row);
  }
}

template <typename P, ZoomKind K, bool Raw>
void zoom_run(const ZoomWalk& z, Bitmap* dest, Bitmap* rank) {
  // Testing for the map once here keeps the test out of the pixel loop; a missing map simply means
  // drawing without priorities.
  if (rank)
    zoom_loop<P, K, Raw, true>(z, dest, rank);
  else
    zoom_loop<P, K, Raw, false>(z, dest, rank);
}

// Only the accepted modes arrive here.
template <typename P>
void zoom_at_depth(int mode, const ZoomWalk& z, Bitmap* dest, Bitmap* rank) {
  using K = ZoomKind;
  // The Raw argument is true for exactly the modes scaled_mode_raw names, and the two must be
  // changed together.
  switch (mode) {
    case PXMODE_KEYED:
      return zoom_run<P, K::Pen, false>(z, dest, rank);
    case PXMODE_KEYED_RAW:
      return zoom_run<P, K::Pen, true>(z, dest, rank);
    case PXMODE_KEYSET:
      return zoom_run<P, K::PenMask, false>(z, dest, rank);
    case PXMODE_COLOUR_KEY:
      return zoom_run<P, K::HostKey, false>(z, dest, rank);
    case PXMODE_PER_PEN:
      return zoom_run<P, K::PenTable, false>(z, dest, rank);
    case PXMODE_PER_PEN_RAW:
      return zoom_run<P, K::PenTable, true>(z, dest, rank);
    case PXMODE_OR_RAW:
      return zoom_run<P, K::Or, true>(z, dest, rank);
    default:
      // No blending in 8-bit pens: direct colour is never 8 bits deep.
      if constexpr (sizeof(P) > 1) {
        // Both blend modes arrive here, so the else branch stands for PXMODE_BLEND.
        if (mode == PXMODE_BLEND_PEN)
          zoom_run<P, K::AlphaPen, false>(z, dest, rank);
        else
          zoom_run<P, K::Alpha, false>(z, dest, rank);
      }
      return;
  }
}

// Gate for zoom_at_depth, whose default branch takes any mode it does not list as a blend. A new
// mode therefore needs an entry in both switches.
bool scaled_mode_accepted(int mode) {
  switch (mode) {
    case PXMODE_KEYED:
    case PXMODE_KEYED_RAW:
    case PXMODE_KEYSET:
    case PXMODE_COLOUR_KEY:
    case PXMODE_PER_PEN:
    case PXMODE_PER_PEN_RAW:
    case PXMODE_OR_RAW:
    case PXMODE_BLEND_PEN:
    case PXMODE_BLEND:
      return true;
    default:
      return false;
  }
}

bool scaled_mode_raw(int mode) {
  return mode == PXMODE_KEYED_RAW || mode == PXMODE_PER_PEN_RAW || mode == PXMODE_OR_RAW;
}

// Size in pixels of a side scaled by a 16.16 factor, rounded by the addend.
int64_t scaled_side(int32_t scale, int side, int64_t addend) { return (int64_t{scale} * side + addend) >> 16; }

// Flips are applied before the clip trims the start, because trimming advances along the signed
// steps. Positions stay in 64 bits until the span is known to be visible.
void zoom_scaled(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
                 int sy, const Rect* clip, int mode, int pen, int32_t scalex, int32_t scaley, Bitmap* rank,
                 uint32_t mask) {
  // Checked before the set, so an unsupported mode is reported even when gfx is null.
  if (!scaled_mode_accepted(mode)) {
    ui_popup_message("drawgfxzoom unsupported trans %02x", static_cast<unsigned>(mode));
    return;
  }
  // Must precede the key setup below, which depends on the final mode. A pen of 0x0305 becomes 5,
  // dropping the blend pen held in the upper bits.
  if (!drawgfx_state.direct_color_enabled && (mode == PXMODE_BLEND_PEN || mode == PXMODE_BLEND)) {
    mode = PXMODE_KEYED;
    pen &= 0xff;
  }
  if (!gfx || !gfx->colortable)
    return;
  // Nothing to wrap against: no element, or no colour code to draw with.
  const bool raw = scaled_mode_raw(mode);
  if (gfx->element_count <= 0 || (!raw && gfx->total_colors == 0))
    return;

  ZoomWalk z{};
  z.key = static_cast<uint32_t>(pen);
  // One argument carries two pens: 0x0f00 gives transparent pen 0 and blended pen 15.
  if (mode == PXMODE_BLEND_PEN) {
    z.key = static_cast<uint32_t>(pen & 0xff);
    z.blend_pen = static_cast<uint32_t>(pen >> 8);
  } else if (mode == PXMODE_COLOUR_KEY) {
    // Here pen is an index into the host pen table, so it must lie within it.
    z.key = Machine->pen_table[pen];
  }

  // The set is stored in the bitmap's axes already: only the position is
  // mirrored, and the flip toggled.
  const int orientation = Machine->orientation;
  int64_t x = sx, y = sy;
  // The exchange comes first because the mirrors below work in bitmap axes, pairing x with
  // dest->width and with the stored width.
  if (orientation & ORIENT_TRANSPOSE) {
    std::swap(x, y);
    std::swap(flipx, flipy);
    std::swap(scalex, scaley);
  }
  if (orientation & ORIENT_MIRROR_X) {
    // The smaller rounding matters at an exact half: 5 pixels at 0x8000 count as 2 here, while dw
    // below becomes 3.
    x = dest->width - scaled_side(scalex, gfx->width, 0x7fff) - x;
    flipx = !flipx;
  }
  if (orientation & ORIENT_MIRROR_Y) {
    y = dest->height - scaled_side(scaley, gfx->height, 0x7fff) - y;
    flipy = !flipy;
  }
  Rect c{0, dest->width - 1, 0, dest->height - 1};
  if (clip) {
    Rect oriented = *clip;
    // Works on a copy, as the caller's clip is const. Cutting to the bitmap waits until the edges
    // are in bitmap axes.
    orient_rect(oriented, orientation, dest);
    c.min_x = std::max(oriented.min_x, 0);
    c.max_x = std::min(oriented.max_x, dest->width - 1);
    c.min_y = std::max(oriented.min_y, 0);
    c.max_y = std::min(oriented.max_y, dest->height - 1);
  }

  // A negative factor gives a negative size: nothing drawn, as for 0.
  const int64_t dw = scaled_side(scalex, gfx->width, 0x8000), dh = scaled_side(scaley, gfx->height, 0x8000);
  if (dw <= 0 || dh <= 0)
    return;
  // A side of 16 at 0x18000 gives dw = 24 and dx = 1048576 / 24 = 43690. The division rounds down,
  // so the last sample, 23 * 43690 = 1004870, is still in column 15 and no read passes the
  // element's edge.
  int64_t dx = (int64_t{gfx->width} << 16) / dw, dy = (int64_t{gfx->height} << 16) / dh;
  int64_t ex = x + dw, ey = y + dh;
  int64_t x0 = 0, y0 = 0;
  // Starts at the last sample and steps back, visiting the same columns as the unflipped walk in
  // reverse. In the example x0 is 1004870 and the final pixel reads column 0.
  if (flipx) {
    x0 = (dw - 1) * dx;
    dx = -dx;
  }
  if (flipy) {
    y0 = (dh - 1) * dy;
    dy = -dy;
  }
  // Skips hidden pixels without walking them: with x = -10 and a left edge of 0, the example
  // starts at 436900, which is column 6.
  if (x < c.min_x) {
    x0 += (c.min_x - x) * dx;
    x = c.min_x;
  }
  if (y < c.min_y) {
    y0 += (c.min_y - y) * dy;
    y = c.min_y;
  }
  // The clip's edges are inclusive and ex and ey exclusive, hence the added 1.
  ex = std::min<int64_t>(ex, int64_t{c.max_x} + 1);
  ey = std::min<int64_t>(ey, int64_t{c.max_y} + 1);
  // Also catches a clip lying wholly outside the bitmap. It has to stay ahead of the narrowing
  // casts, since a start trimmed past the element may not fit 32 bits.
  if (ex <= x || ey <= y)
    return;

  // Inside the drawn span every source position lies in the element, so
  // the 16.16 values fit 32 bits from here on.
  z.src = gfx->pixel_data + static_cast<size_t>(code % static_cast<uint32_t>(gfx->element_count)) *
                                static_cast<size_t>(gfx->element_stride);
  z.src_stride = gfx->row_stride;
  z.x0 = static_cast<int32_t>(x0);
  z.dx = static_cast<int32_t>(dx);
  z.y0 = static_cast<int32_t>(y0);
  z.dy = static_cast<int32_t>(dy);
  z.left = static_cast<int>(x);
  z.top = static_cast<int>(y);
  z.right = static_cast<int>(ex);
  z.bottom = static_cast<int>(ey);
  // Raw modes take the colour unwrapped. Otherwise it wraps: with 8 codes of 16 pens, colour 11
  // becomes code 3 and its pens begin at entry 48.
  if (raw)
    z.base = color;
  else
    z.pens = gfx->colortable + static_cast<size_t>(color % gfx->total_colors) * static_cast<size_t>(gfx->colours_per_code);
  z.pri_mask = mask;

  // The type must match how the bitmap's rows are stored, as zoom_loop casts them to it. Any depth
  // not named here is handled as 32 bits a pixel.
  if (dest->depth == 8)
    zoom_at_depth<uint8_t>(mode, z, dest, rank);
  else if (dest->depth == 15 || dest->depth == 16)
    zoom_at_depth<uint16_t>(mode, z, dest, rank);
  else
    zoom_at_depth<uint32_t>(mode, z, dest, rank);
}

void zoom_any(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
              int sy, const Rect* clip, int mode, int pen, int32_t scalex, int32_t scaley, Bitmap* rank,
              uint32_t mask) {
  // Comes before the mode check, so a zero factor draws nothing and shows no pop-up either.
  if (scalex == 0 || scaley == 0)
    return;
  // Both factors must be 1; with just one of them the scaled path is still taken. As they are
  // equal, it makes no difference that the axes have not been exchanged yet.
  if (scalex == unit_scale && scaley == unit_scale)
    drawgfx_oriented(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, rank, mask);
  else
    zoom_scaled(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, scalex, scaley, rank, mask);
}

}  // namespace

// The early returns all lie inside zoom_any, so the closing profiler switch is reached whichever
// way the draw ends.
void drawgfxzoom(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
                 int sy, const Rect* clip, int mode, int pen, int32_t scalex, int32_t scaley) {
  profiler_category_switch(PROFILER_DRAWGFX);
  zoom_any(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, scalex, scaley, nullptr, 0);
  profiler_category_switch(PROFILER_END);
}

void drawgfxzoom_ranked(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy,
                        int sx, int sy, const Rect* clip, int mode, int pen, int32_t scalex, int32_t scaley,
                        uint32_t priority_mask) {
  profiler_category_switch(PROFILER_DRAWGFX);
  // Drawn pixels get priority 31, so forcing bit 31 on keeps later elements off them: the first
  // element drawn stays in front. A mask of 2 is passed as 0x80000002.
  zoom_any(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, scalex, scaley,
           drawgfx_state.pixel_rank_map, priority_mask | 0x80000000u);
  profiler_category_switch(PROFILER_END);
}

// If the given mask has bit 31 clear, a pixel claimed by an earlier element can be written again,
// so later elements cover earlier ones.
void drawgfxzoom_ranked_overdraw(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx,
                                 int flipy, int sx, int sy, const Rect* clip, int mode, int pen, int32_t scalex,
                                 int32_t scaley, uint32_t priority_mask) {
  profiler_category_switch(PROFILER_DRAWGFX);
  zoom_any(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, scalex, scaley,
           drawgfx_state.pixel_rank_map, priority_mask);
  profiler_category_switch(PROFILER_END);
}
