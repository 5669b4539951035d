// The profiler's on-screen table (uitools.h).
#include <cstdio>

#include "src/machine/machine.h"
#include "src/ui/ui.h"
#include "src/ui/uitools.h"

namespace {

// A share to the nearest percent, a half up, in unsigned 64-bit arithmetic.
unsigned share(uint64_t part, uint64_t whole) { return static_cast<unsigned>((100 * part + whole / 2) / whole); }

}  // namespace

// Sums each category over the whole ring and writes one line per nonzero category, then the
// switches line. Returns the number of lines, or 0 with nothing written.
int profiler_table_lines(char lines[PROFILER_TABLE_LINES][PROFILER_LINE_SIZE]) {
  uint64_t sums[PROFILER_CATEGORIES] = {};
  for (const auto& frame : profiler.profiler_ring)
    for (int c = 0; c < PROFILER_CATEGORIES; ++c)
      sums[c] += frame[c];
  uint64_t emulation = 0;
  for (int c = 0; c < PROFILER_EMULATION; ++c)
    emulation += sums[c];
  const uint64_t grand = emulation + sums[PROFILER_PROFILER] + sums[PROFILER_IDLE];
  // Both totals are divisors in share, so neither may be 0.
  if (grand == 0 || emulation == 0)
    return 0;
  int n = 0;
  for (int c = 0; c < PROFILER_CATEGORIES; ++c) {
    if (sums[c] == 0)
      continue;
    // Emulation categories show two shares. With emulation 60, profiler 10 and idle 30, a sum of
    // 30 reads 30% of everything and 50% of emulation. The others show only the first.
    if (c < PROFILER_EMULATION)
      std::snprintf(lines[n], PROFILER_LINE_SIZE, "%s%3u%%%3u%%", profiler_category_names[c], share(sums[c], grand),
                    share(sums[c], emulation));
    else
      std::snprintf(lines[n], PROFILER_LINE_SIZE, "%s%3u%%", profiler_category_names[c], share(sums[c], grand));
    ++n;
  }
  int64_t switches = 0;
  for (int32_t s : profiler.profiler_switches) switches += s;
  // An average per ring frame, with the fraction dropped.
  std::snprintf(lines[n++], PROFILER_LINE_SIZE, "CPU switches%4d", static_cast<int>(switches / PROFILER_RING_FRAMES));
  return n;
}

void profiler_draw(Bitmap* bitmap) {
  if (!profiler.profiler_on)
    return;
  // This mark covers building the table as well as drawing it, and is ended below even when there
  // are no lines.
  profiler_category_switch(PROFILER_PROFILER);
  char lines[PROFILER_TABLE_LINES][PROFILER_LINE_SIZE];
  const int n = profiler_table_lines(lines);
  if (n > 0) {
    for (int i = 0; i < n; ++i)
      ui_put_string(bitmap, lines[i], 0, i * Machine->ui_char_height);
    // The drawing's own time, ended below, opens the new frame.
    profiler_next_frame();
  }
  profiler_category_switch(PROFILER_END);
}
