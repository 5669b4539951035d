// Bitmap copies, scrolled copies and fill: whole bitmaps copied into another
// of the same depth with flips, position, clip and a PixelMode; banded copies
// with per-band scroll values and wraparound; the rotate-and-zoom copy; fills
// of a rectangle with one pen. Positions and clips are game coordinates; the
// machine orientation is applied here (bitmaps are in screen axes, so the
// flips are not toggled by the mirrors). A null clip is the whole destination;
// the caller's clip is never changed. The per-depth work is in copycore.h.
//
// Modes of a copy between bitmaps of host pens (copybitmap and both banded
// entries): PXMODE_COPY copies pixels unchanged (PXMODE_COPY_RAW),
// PXMODE_KEYED skips pixels equal to pen (PXMODE_KEYED_RAW), and
// PXMODE_COLOUR_KEY skips pixels equal to pen_table[pen]. The _with_mode
// straight copy takes its mode as it is, so PXMODE_COPY there remaps each
// pixel through pen_table.
#pragma once

#include <cstdint>

struct Bitmap;
struct Rect;

void copybitmap(Bitmap* dest, const Bitmap* src, int flipx, int flipy, int sx, int sy, const Rect* clip, int mode,
                uint32_t pen);
void copybitmap_with_mode(Bitmap* dest, const Bitmap* src, int flipx, int flipy, int sx, int sy, const Rect* clip,
                          int mode, uint32_t pen);

// Scrolled copies: rows values scroll horizontal bands of the source across
// (row_scroll), cols values vertical bands down (col_scroll), each wrapping
// around the source's size; runs of equal values go as one band. Handled:
// neither, only rows, only cols, one of each, one row value with several
// column values, several row values with one column value. Anything else
// (several of both, a negative count) copies nothing.
void copybitmap_banded(Bitmap* dest, const Bitmap* src, int rows, const int32_t* row_scroll, int cols,
                       const int32_t* col_scroll, const Rect* clip, int mode, uint32_t pen);
void copybitmap_banded_with_mode(Bitmap* dest, const Bitmap* src, int rows, const int32_t* row_scroll, int cols,
                                 const int32_t* col_scroll, const Rect* clip, int mode, uint32_t pen);

// Rotated and zoomed copy (see copycore.h): PXMODE_COPY copies every pixel,
// PXMODE_KEYED skips pen, PXMODE_COLOUR_KEY skips pen_table[pen]; any other
// mode shows "copyrozbitmap unsupported trans %02x" and copies nothing.
void copyrozbitmap(Bitmap* dest, const Bitmap* src, uint32_t startx, uint32_t starty, int incxx, int incxy,
                   int incyx, int incyy, int wraparound, const Rect* clip, int mode, uint32_t pen, int priority);

// Fills the clip (or the whole bitmap), cut to the bitmap, with pen; reports
// the filled rectangle under VIDEO_DIRTY_MARKING.
void bitmap_clear_to_pen(Bitmap* dest, uint32_t pen, const Rect* clip);
