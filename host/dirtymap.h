// The dirty map: one byte per 16 x 16 block of the visible area, 256 blocks a
// row and 75 block rows, so visible areas up to 4096 x 1200 pixels; block
// (bx, by) is byte by * 256 + bx, block (0, 0) at the visible area's top left.
// A non-zero byte: copy that block to the display on the next drawn frame.
// Marks that would fall outside the 256 x 75 blocks are not made.
#pragma once

#include <cstdint>

constexpr int dirty_map_pitch = 256;  // blocks a row
constexpr int dirty_map_rows = 75;

extern uint8_t dirty_map[dirty_map_pitch * dirty_map_rows];

void dirty_map_mark_all();  // every block is copied on the next drawn frame
void dirty_map_clear();     // nothing is copied until marked again
// An inclusive rectangle in visible-area coordinates changed, in an area of
// width x height pixels: clipped to it, then every block it touches is marked
// (and the next block row or column where the rectangle's first pixel lies
// earlier in its block than its last one in its own).
void dirty_map_mark_rect(int x1, int y1, int x2, int y2, int width, int height);
