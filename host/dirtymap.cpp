#include "host/dirtymap.h"

#include <algorithm>
#include <cstring>

#include "host/blit/blit.h"

uint8_t dirty_map[dirty_map_pitch * dirty_map_rows];
// run_blitter keeps the dirty routines inside a map of this shape
static_assert(dirty_map_pitch == blit_dirty_map_columns && dirty_map_rows == blit_dirty_map_rows);

void dirty_map_mark_all() { std::memset(dirty_map, 1, sizeof dirty_map); }

void dirty_map_clear() { std::memset(dirty_map, 0, sizeof dirty_map); }

void dirty_map_mark_rect(int x1, int y1, int x2, int y2, int width, int height) {
  if (y1 >= height || y2 < 0 || x1 >= width || x2 < 0)
    return;
  y1 = std::max(y1, 0);
  x1 = std::max(x1, 0);
  y2 = std::min(y2, height - 1);
  x2 = std::min(x2, width - 1);
  // Steps of 16 from the first pixel to 15 past the last reach every block
  // the rectangle touches; 64-bit so an area near INT_MAX cannot overflow.
  for (int64_t y = y1; y <= int64_t{y2} + 15; y += 16) {
    int64_t by = y / 16;
    if (by >= dirty_map_rows)
      break;
    for (int64_t x = x1; x <= int64_t{x2} + 15; x += 16) {
      int64_t bx = x / 16;
      if (bx >= dirty_map_pitch)
        break;
      dirty_map[by * dirty_map_pitch + bx] = 1;
    }
  }
}
