// One copy of the screen bitmap's visible area into a display buffer. Only the
// depths that choose the colour lookup exist yet; the addresses, sizes and
// multipliers come with the blitters.
#pragma once

#include <cstdint>

struct BlitJob {
  int32_t dst_depth;  // bits per display pixel: 8, 15, 16, 24 or 32
  int32_t src_depth;  // bits per source pixel: 8, 15, 16 or 32
};
