// SN76496 sound generator, as a machine configuration names it: the interface
// record of its sound entry. The chip itself is not built yet.
#pragma once

#include <cstdint>

// Up to four chips: base clock in Hz and volume (bits 0-7 the mixing level,
// bits 8-15 the gain in 0.2 dB steps) of each.
struct SnPsgConfig {
  int32_t chip_count;  // 1-4
  int32_t clocks[4];
  int32_t volumes[4];
};
