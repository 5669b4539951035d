// Zoomed element drawing: one element of a decoded set drawn as drawgfx
// draws it (drawgfx.h: code, colour code, game position, flips, clip, mode),
// scaled by 16.16 fixed-point factors in x and y (0x10000 is 1) with
// nearest-pixel sampling. A factor of 0 draws nothing; both factors 1 is
// drawgfx exactly, pop-ups and mode changes included. No driver of the
// ColecoVision draws scaled; this serves drivers with scaled sprites.
//
// Scaled, an element of W x H stored pixels covers dw = (W * scalex +
// 0x8000) >> 16 by dh = (H * scaley + 0x8000) >> 16 bitmap pixels, stepping
// through the source by (W << 16) / dw and (H << 16) / dh. Under
// ORIENT_TRANSPOSE the factors are exchanged with the axes; a mirror places
// the element with the size rounded from (factor * side + 0x7fff) >> 16,
// one less than dw when the product's fraction is exactly one half. The clip
// (null: the whole bitmap) is cut to the bitmap. Elements are read one byte
// a pixel along their stored rows. Nothing is reported as dirty and the
// used-pen words are not consulted.
//
// Scaled modes: PXMODE_KEYED(_RAW), PXMODE_OR_RAW and PXMODE_PER_PEN(_RAW)
// skip the pixel equal to pen; PXMODE_KEYSET skips pens whose bit (pen mod
// 32) of the mask is set; PXMODE_COLOUR_KEY skips the pixels whose host pen
// equals Machine->pen_table[pen]; PXMODE_BLEND skips pen and blends the rest;
// PXMODE_BLEND_PEN skips pen & 0xff and blends pen >> 8. Without direct
// colour both blend modes draw as PXMODE_KEYED with pen & 0xff, on every
// frame; at 8 bits they draw nothing. Raw modes add the colour as given.
// Any other mode shows "drawgfxzoom unsupported trans %02x" and draws
// nothing; a null set, or one without pens, draws nothing and says nothing.
#pragma once

#include <cstdint>

struct Bitmap;
struct ElementSet;
struct Rect;

void drawgfxzoom(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
                 int sy, const Rect* clip, int mode, int pen, int32_t scalex, int32_t scaley);
// Against pixel_rank_map, as pdrawgfx: bit 31 of the mask forced on. Scaled,
// every pixel its mode does not skip as transparent (in the per-pen modes
// also those their table leaves) is written only when bit (priority mod 32)
// of the mask is clear, and its priority becomes 31 either way. Without a
// map it draws as drawgfxzoom.
void drawgfxzoom_ranked(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy,
                        int sx, int sy, const Rect* clip, int mode, int pen, int32_t scalex, int32_t scaley,
                        uint32_t priority_mask);
// The same with the mask as given.
void drawgfxzoom_ranked_overdraw(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx,
                                 int flipy, int sx, int sy, const Rect* clip, int mode, int pen, int32_t scalex,
                                 int32_t scaley, uint32_t priority_mask);
