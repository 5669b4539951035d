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
// Modes: PXMODE_COPY(_RAW), PXMODE_KEYED(_RAW) and PXMODE_COLOUR_KEY read
// packed elements by nibbles; PXMODE_KEYSET(_RAW) (pen as a mask of hidden
// pens), PXMODE_PER_PEN(_RAW), PXMODE_OR_RAW and the blend modes read one byte
// a pixel whatever the packing. PXMODE_COLOUR_KEY hides the pens whose game
// colour, of Machine->colortable, equals pen; PXMODE_BLEND_PEN takes the
// transparent pen from bits 0-7 of pen and the blended pen from bits 8-15.
// At 8 bits the blend modes draw nothing, and show nothing. PXMODE_OR_REMAP
// and any mode above 12 show "drawgfx pen mode not supported" ("pdrawgfx pen
// mode not supported" with pri) and draw nothing.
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
