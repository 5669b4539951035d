// The developer tools of the per-frame user interface: the profiler's table,
// the graphics viewer and the colour count. All draw with the UI font in the
// UI area, inside the UI orientation bracket.
#pragma once

#include <cstdint>

#include "src/machine/profiler.h"

struct Bitmap;

// The table's lines from the ring: one per category with time in the last
// six frames, "name grand% emulation%" (the idle and profiler categories
// only their share of the grand total), then "CPU switches" with the frames'
// average. Shares are rounded to the nearest percent, a half up.
constexpr int PROFILER_TABLE_LINES = PROFILER_CATEGORIES + 1;
constexpr int PROFILER_LINE_SIZE = 32;
// The lines written, 0 when the ring holds no time (grand or emulation
// total 0): then there is no table.
int profiler_table_lines(char lines[PROFILER_TABLE_LINES][PROFILER_LINE_SIZE]);

// The table, one line a character height from the UI area's top left; then
// the ring moves on to a new frame. Nothing while the profiler is off or
// while there is no table (the ring then stays). Its own time is charged to
// the "Profilr" category.
void profiler_draw(Bitmap* bitmap);

// Modal: the palette sixteen colours a row, or any element set in any of its
// colour codes, until the viewer's key or Cancel. Each pass hands the frame to
// the host (ui_run_hooks; without a present hook the viewer draws once and
// leaves). Left and Right step through the palette and the sets, Page Up and
// Page Down through palette pages or elements (a whole page; a row with Ctrl,
// one element with Shift), Up and Down through the colour codes. While it is
// open the palette's usage flags show what it shows; leaving puts them back
// and has the next frame drawn in full.
void ui_gfx_viewer(Bitmap* bitmap);

// The number of distinct colours in the bitmap (6 bits a component), as
// "%5d colors" at the UI area's top left; inverted above 256 colours.
void ui_colour_count(Bitmap* bitmap);
