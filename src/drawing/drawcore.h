// Element drawing cores: one element drawn into a bitmap of one depth, in
// bitmap coordinates (orientation already applied, code below the element
// count, colour wrapped where it must be). drawgfx_depth8 serves 8-bit
// bitmaps, drawgfx_depth16 15- and 16-bit ones, drawgfx_depth32 the rest.
//
// A core cuts the element's rectangle by the bitmap's edges and by clip (null:
// none), returns at once when nothing is left, reports the rectangle through
// dirty_rect_sink under VIDEO_DIRTY_MARKING, then draws by mode through the
// draw kernels (drawkernel.h) or loops of its own. With pri (an 8-bit bitmap
// walked with the destination's pitch) the priority rule of the kernels
// applies under mask; a null pri draws as without priority.
//
// Modes drawn: PXMODE_COPY(_RAW) always; PXMODE_KEYED(_RAW) for packed
// elements without priority; PXMODE_COLOUR_KEY (pens whose game colour, of
// Machine->colortable, equals pen skipped) except packed elements with
// priority (at 8 bits: in the cols walk); PXMODE_PER_PEN(_RAW), one byte per
// pixel whatever the packing. At 8 bits the blend modes draw nothing, and
// show nothing. Every other combination, PXMODE_OR_REMAP and any mode above 12
// shows "drawgfx pen mode not supported" ("pdrawgfx pen mode not supported"
// with pri) and draws nothing.
#pragma once

#include <cstdint>

struct Bitmap;
struct ElementSet;
struct Rect;

using DrawGfxCore = void (*)(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx,
                             int flipy, int sx, int sy, const Rect* clip, int mode, int pen, Bitmap* pri,
                             uint32_t mask);

extern const DrawGfxCore drawgfx_depth8;
extern const DrawGfxCore drawgfx_depth16;
extern const DrawGfxCore drawgfx_depth32;
