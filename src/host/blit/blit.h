// The blitters and their dispatch: one copy of the screen bitmap's visible
// area into a display buffer, described by a BlitJob and run by run_blitter
// through one routine of blit_table.
// - A routine (a blitter) exists for every source pixel size, display pixel
//   size, x multiplier 1 to 3, y multiplier 1 to 4, scan-line mode and update
//   mode, so that no parameter is tested inside its loops. It takes nothing
//   but the blitter state below, which run_blitter sets.
// - Filled groups: pens of 8-bit sources to 1- to 4-byte displays, pens of
//   15/16-bit sources to 2- to 4-byte displays, and 32-bit direct-colour
//   sources to 2-byte displays (repacked by the colour shifts below), 3-byte
//   displays (their low three bytes) and 4-byte displays (stored as they
//   are). Their x multiplier 4 slots are empty.
// - Source rows are read and display rows only written; the display need not
//   be aligned. Little-endian hosts only.
// Knows nothing of the emulation; the host fills the job.
#pragma once

#include <cstdint>

// One copy request, in this order.
struct BlitJob {
  uint8_t* dst_base;         // the display buffer's pixel (0, 0)
  int32_t dst_pitch;         // bytes from one display row to the next
  int32_t dst_depth;         // bits per display pixel: 8, 15, 16, 24 or 32
  int32_t dst_x;             // display column where the copy begins
  int32_t dst_y;             // display row where the copy begins
  int32_t x_mult;            // display pixels per source pixel across, 1 to 3
  int32_t y_mult;            // image rows per source row, the scan row not counted
  int32_t scanlines;         // non-zero: a scan row follows each source row's image rows
  const uint8_t* src_base;   // the source bitmap's row 0
  int32_t src_pitch;         // bytes from one source row to the next
  int32_t src_depth;         // bits per source pixel: 8, 15, 16 or 32
  const uint32_t* lookup;    // pen to display pixel for this pair of depths, or null
  int32_t src_x;             // first source column to copy
  int32_t src_y;             // first source row to copy
  int32_t width;             // source pixels a row
  int32_t height;            // source rows
  const uint8_t* dirty_map;  // one byte per 16 x 16 block of the area, or null
  int32_t dirty_pitch;       // bytes from one block row of the map to the next
};

// The dirty map that run_blitter is given, when it is given one: 256 blocks
// a row and 75 block rows (the host's dirty map, which checks this).
constexpr int blit_dirty_map_columns = 256;
constexpr int blit_dirty_map_rows = 75;

using blitter = void (*)();
// [source bytes - 1][display bytes - 1][x - 1][y - 1][scan][update]; scan 0
// none, 1 skip (the scan row keeps what it held), 2 black; update 0 full, 1
// only the blocks whose dirty-map byte is non-zero. Null for an empty slot.
using BlitTable = blitter[4][4][4][4][3][2];
extern const BlitTable& blit_table;

// The blitters' only mutable state. The first group is set by run_blitter
// and read by the routines.
struct BlitState {
  uint32_t blit_width;          // source pixels a row, at least 16
  int32_t blit_rows;            // source rows, at least 1; counted down to 0
  const uint8_t* blit_src;      // the area's first source pixel
  int32_t blit_src_pitch;
  uint8_t* blit_dst;            // the first display pixel to write
  int32_t blit_dst_pitch;
  const uint32_t* blit_lut;     // read by every pen group but 8 to 8
  const uint8_t* blit_dirty_map;
  int32_t blit_dirty_pitch;
  uint8_t blit_band_countdown;  // dirty routines: source rows left in the 16-row band

  // The display's pixel format, per channel (red, green, blue): the right
  // shift from 8 bits to the channel's width in a 16-bit pixel, its bit
  // position there, and its bit position in a 24/32-bit pixel. Until a
  // display says otherwise: 5-5-5 and 0x00RRGGBB. The host sets them from the
  // display's channel masks and builds its pen tables with them; the 32-bit
  // to 2-byte routines read them at every call, through the low byte of each.
  int32_t reduce_shift[3] = {3, 3, 3};
  int32_t pos16_shift[3] = {10, 5, 0};
  int32_t pos32_shift[3] = {16, 8, 0};

  int32_t blit_report_armed = 1;  // 1 until the first job without a routine is reported

  // 1 (the default): routines with a fast path take it where the host has
  // the instructions for it; 0 keeps every routine on its plain path, the
  // reference the fast ones are tested against. Read at each call.
  int32_t blit_fast_paths = 1;
  // 1 (the default): a fast path with a 256-bit form takes it on hosts with
  // AVX2; 0 keeps it on its 128-bit form, tested against the same plain path.
  int32_t blit_wide_paths = 1;
};

extern BlitState blit_state;
void blit_state_reset();  // as the program starts: no job, 5-5-5 shifts, report armed, fast and wide paths on

// Whether the host runs AVX2 (its 256-bit integer forms), asked once.
bool blit_host_has_avx2();

// Copies the job's area, the whole of it when force is non-zero (scan rows
// black, no dirty map) or when the map cannot hold the area's blocks. 1 when
// a routine ran; 0 when the job was refused and nothing was drawn: an empty
// slot or out-of-range depths or multipliers (reported once on stderr), a
// width under 16, no rows, or no lookup where the routine needs one.
int run_blitter(const BlitJob* job, int force);
