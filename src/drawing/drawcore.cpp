#include "src/drawing/drawcore.h"

#include <cstddef>
#include <cstdint>

#include "src/drawing/accessors.h"
#include "src/drawing/drawkernel.h"
#include "src/drawing/element.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/popup.h"

namespace {

template <typename P>
int pitch_of(const Bitmap* bitmap) {
  return bitmap_row_bytes(bitmap) / static_cast<int>(sizeof(P));
}

void not_supported(const Bitmap* pri) {
  ui_popup_message(pri ? "pdrawgfx pen mode not supported" : "drawgfx pen mode not supported");
}

// A loop of the core's own, chosen by walk and priority.
template <typename P, DrawKind K, bool Raw, DrawSrc S>
void own_loop(const DrawFrame<P, Raw>& f, const DrawKindArgs& a, bool cols, bool pri) {
  if (cols) {
    if (pri)
      draw_element<P, K, Raw, S, DrawWalk::Cols, true>(f, a);
    else
      draw_element<P, K, Raw, S, DrawWalk::Cols, false>(f, a);
  } else {
    if (pri)
      draw_element<P, K, Raw, S, DrawWalk::Rows, true>(f, a);
    else
      draw_element<P, K, Raw, S, DrawWalk::Rows, false>(f, a);
  }
}

template <typename P, bool Raw>
void call_kernel(DrawKernelFn<P, Raw> kernel, const DrawFrame<P, Raw>& f) {
  kernel(f.src_data, f.src_width, f.src_height, f.src_modulo, f.left_skip, f.top_skip, f.flipx, f.flipy, f.dst_data,
         f.dst_width, f.dst_height, f.dst_modulo, f.colour);
}

template <typename P, bool Raw>
void call_kernel_pri(DrawKernelPriFn<P, Raw> kernel, const DrawFrame<P, Raw>& f) {
  kernel(f.src_data, f.src_width, f.src_height, f.src_modulo, f.left_skip, f.top_skip, f.flipx, f.flipy, f.dst_data,
         f.dst_width, f.dst_height, f.dst_modulo, f.colour, f.pri_data, f.pri_mask);
}

// The most frequent case, byte elements without priority, runs here (at 8
// bits in both walks, else in the rows walk); the rest through the kernels.
template <typename P, bool Raw>
void draw_opaque(const DrawFrame<P, Raw>& f, bool packed, bool cols, bool pri) {
  if (!packed && !pri && (!cols || sizeof(P) == 1)) {
    own_loop<P, DrawKind::Opaque, Raw, DrawSrc::Byte>(f, DrawKindArgs{}, cols, false);
    return;
  }
  using S = DrawSrc;
  using W = DrawWalk;
  if (pri) {
    call_kernel_pri<P, Raw>(packed ? (cols ? opaque_kernel_pri<P, Raw, S::Packed, W::Cols>
                                           : opaque_kernel_pri<P, Raw, S::Packed, W::Rows>)
                                   : (cols ? opaque_kernel_pri<P, Raw, S::Byte, W::Cols>
                                           : opaque_kernel_pri<P, Raw, S::Byte, W::Rows>),
                            f);
  } else {
    call_kernel<P, Raw>(packed ? (cols ? opaque_kernel<P, Raw, S::Packed, W::Cols>
                                       : opaque_kernel<P, Raw, S::Packed, W::Rows>)
                               : opaque_kernel<P, Raw, S::Byte, W::Cols>,
                        f);
  }
}

template <typename P>
void drawgfx_core(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
                  int sy, const Rect* clip, int mode, int pen, Bitmap* pri, uint32_t mask) {
  // The bitmap's edges and the clip each narrow the element's rectangle; 64
  // bits, so no position overflows.
  int64_t left = sx, right = int64_t{sx} + gfx->width - 1;
  if (left < 0)
    left = 0;
  if (clip && left < clip->min_x)
    left = clip->min_x;
  if (right >= dest->width)
    right = dest->width - 1;
  if (clip && right > clip->max_x)
    right = clip->max_x;
  if (left > right)
    return;
  int64_t top = sy, bottom = int64_t{sy} + gfx->height - 1;
  if (top < 0)
    top = 0;
  if (clip && top < clip->min_y)
    top = clip->min_y;
  if (bottom >= dest->height)
    bottom = dest->height - 1;
  if (clip && bottom > clip->max_y)
    bottom = clip->max_y;
  if (top > bottom)
    return;

  // Reported before the mode is looked at, so also when it draws nothing.
  if (Machine->config && (Machine->config->video_flags & VIDEO_DIRTY_MARKING))
    dirty_rect_sink(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));

  const uint8_t* src = gfx->pixel_data + static_cast<size_t>(code) * static_cast<size_t>(gfx->element_stride);
  P* dst = static_cast<P*>(dest->line[top]) + left;
  uint8_t* rank = pri ? static_cast<uint8_t*>(pri->line[top]) + left : nullptr;
  const int ls = static_cast<int>(left - sx), ts = static_cast<int>(top - sy);
  const int w = static_cast<int>(right - left + 1), h = static_cast<int>(bottom - top + 1);
  const int pitch = pitch_of<P>(dest);
  const bool packed = (gfx->flags & ELEMENT_PACKED4) != 0;
  const bool cols = (gfx->flags & ELEMENT_TRANSPOSED) != 0;
  const bool with_pri = pri != nullptr;

  const DrawFrame<P, true> raw{src, gfx->width, gfx->height, gfx->row_stride, ls, ts, flipx, flipy, dst, w, h, pitch,
                               color, rank, mask};
  auto remapped = [&]() {
    const uint32_t* pens = gfx->colortable + static_cast<size_t>(color) * static_cast<size_t>(gfx->colours_per_code);
    return DrawFrame<P, false>{src, gfx->width, gfx->height, gfx->row_stride, ls, ts, flipx, flipy, dst, w, h, pitch,
                               pens, rank, mask};
  };

  unsigned m = static_cast<unsigned>(mode);
  if (m > PXMODE_BLEND)
    m = PXMODE_OR_REMAP;
  switch (m) {
    case PXMODE_COPY:
      draw_opaque<P, false>(remapped(), packed, cols, with_pri);
      return;
    case PXMODE_COPY_RAW:
      draw_opaque<P, true>(raw, packed, cols, with_pri);
      return;
    case PXMODE_KEYED:
    case PXMODE_KEYED_RAW:
      // Packed elements without priority are drawn here; the pen-keyed
      // kernels that draw the rest are not built yet.
      if (!packed || with_pri)
        break;
      if (m == PXMODE_KEYED)
        own_loop<P, DrawKind::Pen, false, DrawSrc::Packed>(remapped(), DrawKindArgs{pen, nullptr, 0}, cols, false);
      else
        own_loop<P, DrawKind::Pen, true, DrawSrc::Packed>(raw, DrawKindArgs{pen, nullptr, 0}, cols, false);
      return;
    case PXMODE_COLOUR_KEY: {
      // Packed elements with priority need the colour-keyed kernels (at 8
      // bits only in the cols walk), which are not built yet.
      if (packed && with_pri && (cols || sizeof(P) != 1))
        break;
      const DrawFrame<P, false> f = remapped();
      // The set's pens lie inside pen_colortable: the game colour of pen p
      // sits at the same index of the game colour table.
      const DrawKindArgs a{0, Machine->colortable + (f.colour - Machine->pen_colortable), pen};
      if (packed)
        own_loop<P, DrawKind::Color, false, DrawSrc::Packed>(f, a, cols, with_pri);
      else
        own_loop<P, DrawKind::Color, false, DrawSrc::Byte>(f, a, cols, with_pri);
      return;
    }
    case PXMODE_PER_PEN:
      own_loop<P, DrawKind::PenTable, false, DrawSrc::Byte>(remapped(), DrawKindArgs{pen, nullptr, 0}, cols,
                                                            with_pri);
      return;
    case PXMODE_PER_PEN_RAW:
      own_loop<P, DrawKind::PenTable, true, DrawSrc::Byte>(raw, DrawKindArgs{pen, nullptr, 0}, cols, with_pri);
      return;
    case PXMODE_BLEND_PEN:
    case PXMODE_BLEND:
      // No blending in 8-bit pens; the deeper blend kernels are not built yet.
      if (sizeof(P) == 1)
        return;
      break;
    default:
      // PXMODE_KEYSET(_RAW) and PXMODE_OR_RAW wait for their kernels;
      // PXMODE_OR_REMAP belongs to the bitmap copies.
      break;
  }
  not_supported(pri);
}

}  // namespace

const DrawGfxCore drawgfx_depth8 = drawgfx_core<uint8_t>;
const DrawGfxCore drawgfx_depth16 = drawgfx_core<uint16_t>;
const DrawGfxCore drawgfx_depth32 = drawgfx_core<uint32_t>;
