#include "src/drawing/drawcore.h"

#include <cstddef>
#include <cstdint>
#include <tuple>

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

// A loop of the core's own, chosen by source form, walk and priority.
template <typename P, DrawKind K, bool Raw, DrawSrc S>
void own_loop_of(const DrawFrame<P, Raw>& f, const DrawKindArgs& a, bool cols, bool pri) {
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

template <typename P, DrawKind K, bool Raw>
void own_loop(const DrawFrame<P, Raw>& f, const DrawKindArgs& a, bool packed, bool cols, bool pri) {
  if constexpr (reads_packed(K)) {
    if (packed) {
      own_loop_of<P, K, Raw, DrawSrc::Packed>(f, a, cols, pri);
      return;
    }
  }
  own_loop_of<P, K, Raw, DrawSrc::Byte>(f, a, cols, pri);
}

// The kind's own arguments after the frame's, in the members' order.
template <DrawKind K>
auto own_args(const DrawKindArgs& a) {
  if constexpr (K == DrawKind::Opaque)
    return std::tuple<>();
  else if constexpr (K == DrawKind::PenMask)
    return std::tuple(a.pen_mask);
  else if constexpr (K == DrawKind::Color)
    return std::tuple(a.game_colortable, a.transparent_colour);
  else if constexpr (K == DrawKind::AlphaPen)
    return std::tuple(a.transparent_pen, a.blend_pen);
  else
    return std::tuple(a.transparent_pen);
}

// The member of the combination, from its kind's table.
template <typename P, DrawKind K, bool Raw>
void call_kernel(const DrawFrame<P, Raw>& f, const DrawKindArgs& a, bool packed, bool cols, bool pri) {
  const auto& table = draw_kernel_table<P, K, Raw>;
  const size_t form = reads_packed(K) && packed;
  std::apply(
      [&](auto... own) {
        if (pri)
          table.pri[form][cols](f.src_data, f.src_width, f.src_height, f.src_modulo, f.left_skip, f.top_skip, f.flipx,
                                f.flipy, f.dst_data, f.dst_width, f.dst_height, f.dst_modulo, f.colour, f.pri_data,
                                f.pri_mask, own...);
        else
          table.plain[form][cols](f.src_data, f.src_width, f.src_height, f.src_modulo, f.left_skip, f.top_skip,
                                  f.flipx, f.flipy, f.dst_data, f.dst_width, f.dst_height, f.dst_modulo, f.colour,
                                  own...);
      },
      own_args<K>(a));
}

// The combinations the cores draw in loops of their own, the most frequent
// ones, which spares them a call of fifteen and more arguments: opaque byte
// elements without priority (at 8 bits in both walks, else in the rows
// walk), packed pen-keyed elements without priority, the colour key but for
// packed elements with priority (at 8 bits: in the cols walk), and the
// per-pen kinds. Every other combination calls its member.
template <typename P, DrawKind K>
bool own_loop_draws(bool packed, bool cols, bool pri) {
  switch (K) {
    case DrawKind::Opaque:
      return !packed && !pri && (!cols || sizeof(P) == 1);
    case DrawKind::Pen:
      return packed && !pri;
    case DrawKind::Color:
      return !(packed && pri && (cols || sizeof(P) != 1));
    case DrawKind::PenTable:
      return true;
    default:
      return false;
  }
}

template <typename P, DrawKind K, bool Raw>
void draw_kind(const DrawFrame<P, Raw>& f, const DrawKindArgs& a, bool packed, bool cols, bool pri) {
  packed = packed && reads_packed(K);
  if (own_loop_draws<P, K>(packed, cols, pri))
    own_loop<P, K, Raw>(f, a, packed, cols, pri);
  else
    call_kernel<P, K, Raw>(f, a, packed, cols, pri);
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

  const uint32_t key = static_cast<uint32_t>(pen);
  unsigned m = static_cast<unsigned>(mode);
  if (m > PXMODE_BLEND)
    m = PXMODE_OR_REMAP;
  using K = DrawKind;
  switch (m) {
    case PXMODE_COPY:
      draw_kind<P, K::Opaque, false>(remapped(), DrawKindArgs{}, packed, cols, with_pri);
      return;
    case PXMODE_COPY_RAW:
      draw_kind<P, K::Opaque, true>(raw, DrawKindArgs{}, packed, cols, with_pri);
      return;
    case PXMODE_KEYED:
      draw_kind<P, K::Pen, false>(remapped(), DrawKindArgs{.transparent_pen = key}, packed, cols, with_pri);
      return;
    case PXMODE_KEYED_RAW:
      draw_kind<P, K::Pen, true>(raw, DrawKindArgs{.transparent_pen = key}, packed, cols, with_pri);
      return;
    case PXMODE_KEYSET:
      draw_kind<P, K::PenMask, false>(remapped(), DrawKindArgs{.pen_mask = key}, packed, cols, with_pri);
      return;
    case PXMODE_KEYSET_RAW:
      draw_kind<P, K::PenMask, true>(raw, DrawKindArgs{.pen_mask = key}, packed, cols, with_pri);
      return;
    case PXMODE_COLOUR_KEY: {
      const DrawFrame<P, false> f = remapped();
      // The set's pens lie inside pen_colortable: the game colour of pen p
      // sits at the same index of the game colour table.
      const DrawKindArgs a{.game_colortable = Machine->colortable + (f.colour - Machine->pen_colortable),
                           .transparent_colour = key};
      draw_kind<P, K::Color, false>(f, a, packed, cols, with_pri);
      return;
    }
    case PXMODE_PER_PEN:
      draw_kind<P, K::PenTable, false>(remapped(), DrawKindArgs{.transparent_pen = key}, packed, cols, with_pri);
      return;
    case PXMODE_PER_PEN_RAW:
      draw_kind<P, K::PenTable, true>(raw, DrawKindArgs{.transparent_pen = key}, packed, cols, with_pri);
      return;
    case PXMODE_OR_RAW:
      draw_kind<P, K::Or, true>(raw, DrawKindArgs{.transparent_pen = key}, packed, cols, with_pri);
      return;
    case PXMODE_BLEND_PEN:
    case PXMODE_BLEND:
      // No blending in 8-bit pens: nothing is drawn, and nothing shown.
      if constexpr (sizeof(P) == 1) {
        return;
      } else {
        if (m == PXMODE_BLEND)
          draw_kind<P, K::Alpha, false>(remapped(), DrawKindArgs{.transparent_pen = key}, packed, cols, with_pri);
        else
          draw_kind<P, K::AlphaPen, false>(
              remapped(), DrawKindArgs{.transparent_pen = key & 0xff, .blend_pen = (key >> 8) & 0xff}, packed, cols,
              with_pri);
        return;
      }
    default:
      // PXMODE_OR_REMAP belongs to the bitmap copies.
      break;
  }
  not_supported(pri);
}

}  // namespace

const DrawGfxCore drawgfx_depth8 = drawgfx_core<uint8_t>;
const DrawGfxCore drawgfx_depth16 = drawgfx_core<uint16_t>;
const DrawGfxCore drawgfx_depth32 = drawgfx_core<uint32_t>;
