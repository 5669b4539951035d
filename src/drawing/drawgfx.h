// Element drawing: one element of a decoded set (element.h) drawn into a
// bitmap by code and colour code at a game position, flipped, clipped to a
// game rectangle (null: the whole bitmap, the caller's never changed) in a
// PixelMode. Codes wrap modulo the element count, colour codes modulo the
// colour count (not in raw modes). Position, flips and clip are brought into
// the bitmap's axes (transpose, then mirror x, then mirror y) and the core of
// the bitmap's depth (drawcore.h) draws.
//
// Without direct colour the blend modes become pen modes: PXMODE_BLEND draws
// as PXMODE_KEYED with the pen's low byte; PXMODE_BLEND_PEN (transparent pen
// in bits 0-7, blended pen in bits 8-15) as that on even frames and as
// PXMODE_KEYSET hiding both pens on odd frames. With used-pen words, a
// PXMODE_KEYED or PXMODE_KEYSET element showing only hidden pens draws
// nothing (no dirty report), one showing none of them draws as PXMODE_COPY.
//
// Pop-ups: "drawgfx() gfx == 0" for a null set, "drawgfx() gfx->colortable
// == 0" for a set without pens in a mode that needs them; nothing drawn. A
// set with no elements, or with no colour codes in a mode that needs them,
// draws nothing.
#pragma once

#include <cstdint>

struct Bitmap;
struct ElementSet;
struct Rect;

// Row L, entry v = (v * L) >> 8, computed once by blend_tables_build.
extern uint8_t alpha_table[257][256];

struct DrawGfxState {
  int direct_color_enabled = 0;  // drawing in direct RGB colour (depth 15 or 32)
  // Per pixel value for PXMODE_PER_PEN(_RAW): 1 draw, 2 shade the destination
  // through shade_lookup, anything else leave it. All 0 at start.
  uint8_t pen_draw_kind_table[256] = {};
  // The tables the drawing reads and the video side fills: the shade of every
  // pen (256 entries at depth 8, else 65536; made by the palette, identity)
  // and the priority byte of every screen pixel (an 8-bit bitmap of the
  // screen's size, made by the tile map manager; null while it has not made
  // one).
  uint16_t* shade_lookup = nullptr;
  Bitmap* pixel_rank_map = nullptr;
  // A blended pixel is alpha_src_row[] of the pen's components plus
  // alpha_dst_row[] of the destination's.
  const uint8_t* alpha_src_row = alpha_table[256];
  const uint8_t* alpha_dst_row = alpha_table[0];
};
extern DrawGfxState drawgfx_state;
void drawgfx_state_reset();  // as at program start: direct colour off, no tables, full-strength blend rows

// Fills alpha_table; the source row becomes row 256, the destination row 0.
void blend_tables_build();

void drawgfx(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
             int sy, const Rect* clip, int mode, int pen);
// Against pixel_rank_map, with bit 31 of the mask forced on: a pixel claimed
// by earlier priority drawing (priority 31) is never overdrawn.
void pdrawgfx(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
              int sy, const Rect* clip, int mode, int pen, uint32_t priority_mask);
// The same with the mask as given.
void pdrawgfx_overdraw(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy,
                       int sx, int sy, const Rect* clip, int mode, int pen, uint32_t priority_mask);
// The body of the three, without their profiler mark: pri and mask reach the
// core as given (a null pri draws without priority).
void drawgfx_oriented(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
                      int sy, const Rect* clip, int mode, int pen, Bitmap* pri, uint32_t mask);

// A cross of arms 5 long around (x, y), centre left out, in pen 1 of the UI
// font's colours; points outside the clip are not plotted.
void draw_cross_marker(Bitmap* bitmap, int x, int y, const Rect* clip);
// pen_put into both bitmaps.
void pen_put_both(Bitmap* a, Bitmap* b, int x, int y, uint32_t pen);
