// Row functions: one row of pixels drawn from a buffer into a bitmap, or
// read back into one, along the game's x axis whatever the orientation.
// The buffer's element width (8, 16 or 32 bits) and the bitmap's depth (8;
// 15 or 16; any other is 32) are independent. The row starts at game (x, y)
// and lies where the pixel accessors would put its pixels one by one, under
// Machine->orientation (the ranked form: see below).
//
// Drawing: an element equal to pen (-1: none) is skipped, tested before any
// lookup; the others are stored as pens[element] (pens null: the element
// itself), cut to the pixel width. Reading: each pixel cut or zero-extended
// to the element. Nothing is clipped or tested: the row must lie inside the
// bitmap; a count of 0 touches nothing.
#pragma once

#include <cstdint>

struct Bitmap;

void row_blit8(Bitmap* bitmap, int x, int y, uint32_t count, const uint8_t* source, const uint32_t* pens, int pen);
void row_blit16(Bitmap* bitmap, int x, int y, uint32_t count, const uint16_t* source, const uint32_t* pens, int pen);
void row_blit32(Bitmap* bitmap, int x, int y, uint32_t count, const uint32_t* source, const uint32_t* pens, int pen);

// x and y are given in `orientation`: the row is placed by that orientation
// XOR the machine's (none when they agree), and every stored pixel's byte of
// pixel_rank_map (the destination's width, which must exist) becomes
// priority.
void row_blit_ranked8(Bitmap* bitmap, int x, int y, uint32_t count, const uint8_t* source, const uint32_t* pens,
                      int pen, int orientation, uint8_t priority);
void row_blit_ranked16(Bitmap* bitmap, int x, int y, uint32_t count, const uint16_t* source, const uint32_t* pens,
                       int pen, int orientation, uint8_t priority);
void row_blit_ranked32(Bitmap* bitmap, int x, int y, uint32_t count, const uint32_t* source, const uint32_t* pens,
                       int pen, int orientation, uint8_t priority);

void row_fetch8(Bitmap* bitmap, int x, int y, uint32_t count, uint8_t* dest);
void row_fetch16(Bitmap* bitmap, int x, int y, uint32_t count, uint16_t* dest);
void row_fetch32(Bitmap* bitmap, int x, int y, uint32_t count, uint32_t* dest);
