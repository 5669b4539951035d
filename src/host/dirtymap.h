// The dirty map: one byte per 16 x 16 block of the visible area, 256 blocks a
// row and 75 block rows, so visible areas up to 4096 x 1200 pixels; block
// (bx, by) is byte by * 256 + bx, block (0, 0) at the visible area's top left.
// A non-zero byte: copy that block to the display on the next drawn frame.
// Marks that would fall outside the 256 x 75 blocks are not made.
#pragma once

#include <cstdint>
#include <vector>

#include "src/host/blit/blit.h"

constexpr int dirty_map_pitch = 256;  // blocks a row
constexpr int dirty_map_rows = 75;

void dirty_map_mark_all();  // every block is copied on the next drawn frame
void dirty_map_clear();     // nothing is copied until marked again
// An inclusive rectangle in visible-area coordinates changed, in an area of
// width x height pixels: clipped to it, then every block it touches is marked
// (and the next block row or column where the rectangle's first pixel lies
// earlier in its block than its last one in its own).
void dirty_map_mark_rect(int x1, int y1, int x2, int y2, int width, int height);

// The row shadow, for frames without the driver's marks: a copy of each
// source row of the area as the last copy to a display buffer took it. The
// next copy to the same buffer, with the same layout and colours, copies
// only the rows that differ from their shadow: the others still show there
// what the shadow holds. Only 8-bit sources take it, their lookup of 256
// pens compared by address: a lookup whose entries changed comes with whole.
// 15/16-bit pens change through tables of up to 65536 entries, so those
// sources, and jobs with a dirty map, are copied whole.
// A screen that moves as a whole (every row changed) is copied whole for
// the next few frames without comparing or keeping rows; the copy after them
// takes the shadow again.
// run_blitter(job, force), but with the shadow valid for the buffer (its
// surface handle) only the changed runs of rows. whole: every row, for what
// the shadow cannot see (a repaint, new colours, new lookup entries). 1 when every routine ran;
// 0 as run_blitter, and the buffer's contents are then taken as unknown.
int run_blitter_changed_rows(const BlitJob* job, uint32_t buffer, int force, bool whole);
// The buffer was made, cleared or released: its next copy is whole.
void row_shadow_forget();
// What run_blitter_changed_rows has copied since the program started; tests
// compare the counts before and after a frame.
struct RowShadowCounts {
  uint64_t rows;          // source rows copied, whole copies included
  uint64_t whole_copies;  // copies of every row of the area
};

// The module's only mutable state: the map, the shadow and its counts.
struct DirtyMapState {
  uint8_t dirty_map[dirty_map_pitch * dirty_map_rows] = {};
  RowShadowCounts row_shadow_counts = {};
  struct RowShadow {
    std::vector<uint8_t> rows;  // width bytes a row, height rows
    BlitJob layout{};           // the last job copied, its lookup's address too; its dirty map is never set
    uint32_t buffer = 0;
    bool valid = false;
    int unshadowed_frames = 0;  // whole copies still to make without comparing or keeping rows
    int moving_streak = 0;      // compared frames in a row that changed whole, up to a cap
  };
  RowShadow shadow;
  // 1 (the default): rows are compared with AVX2 where the host has it; 0:
  // through memcmp, the reference the wide comparison is tested against.
  int32_t wide_compare = 1;
};
extern DirtyMapState dirty_map_state;
void dirty_map_state_reset();  // as the program starts: nothing marked, no shadow, the counts zero
