// Bitmap copy cores: the per-depth workers behind the public bitmap copies.
// Member 8 serves 8-bit bitmaps, 16 both 15- and 16-bit ones, 32 the rest;
// source and destination have one pixel width. Neither family reports dirty
// rectangles.
//
// Straight copy: the source's top-left pixel lands at (sx, sy) of the
// destination, in bitmap coordinates (the caller has applied the machine
// orientation); flipx/flipy mirror the source. The source rectangle is cut by
// the destination's edges and by clip (null: none). Modes, per source pixel s
// over destination pixel d, stored truncated to the pixel width:
//   PXMODE_COPY       d = pen_table[s]
//   PXMODE_COPY_RAW   d = s
//   PXMODE_KEYED_RAW  d = s unless s == pen
//   PXMODE_OR_REMAP   d = pen_table[d | s << (pen & 31)]
//   PXMODE_OR_RAW     d = d | s << (pen & 31)
// any other mode shows "copybitmap pen mode not supported" and copies nothing.
//
// Rotate-zoom copy: destination pixel (x, y), in game coordinates, shows the
// source pixel nearest to (startx + x incxx + y incyx, starty + x incxy +
// y incyy), all 16.16; the core applies the machine orientation itself.
// wraparound repeats the source (exactly when its sides are powers of two),
// otherwise positions outside it are skipped. clip (game coordinates, null:
// the whole destination) is cut to the destination. A source pixel equal to
// pen (zero-extended against all 32 bits) is skipped; a non-zero priority ORs
// its low byte into pixel_rank_map under each written pixel, and draws nothing
// when that map is missing or smaller than the destination rectangle. mode is
// not used.
#pragma once

#include <cstdint>

struct Bitmap;
struct Rect;

using CopyBitmapCore = void (*)(Bitmap* dest, const Bitmap* src, int flipx, int flipy, int sx, int sy,
                                const Rect* clip, int mode, uint32_t pen);
using CopyRozBitmapCore = void (*)(Bitmap* dest, const Bitmap* src, uint32_t startx, uint32_t starty,
                                   int incxx, int incxy, int incyx, int incyy, int wraparound,
                                   const Rect* clip, int mode, uint32_t pen, int priority);

extern const CopyBitmapCore copybitmap_depth8;
extern const CopyBitmapCore copybitmap_depth16;
extern const CopyBitmapCore copybitmap_depth32;

extern const CopyRozBitmapCore copyrozbitmap_depth8;
extern const CopyRozBitmapCore copyrozbitmap_depth16;
extern const CopyRozBitmapCore copyrozbitmap_depth32;
