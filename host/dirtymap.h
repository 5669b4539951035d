// The dirty map: one byte per 16 x 16 block of the visible area, 256 blocks a
// row and 75 block rows, so visible areas up to 4096 x 1200 pixels; block
// (bx, by) is byte by * 256 + bx, block (0, 0) at the visible area's top left.
// A non-zero byte: copy that block to the display on the next drawn frame.
#pragma once

#include <cstdint>

constexpr int dirty_map_pitch = 256;  // blocks a row
constexpr int dirty_map_rows = 75;

extern uint8_t dirty_map[dirty_map_pitch * dirty_map_rows];

void dirty_map_mark_all();  // every block is copied on the next drawn frame
