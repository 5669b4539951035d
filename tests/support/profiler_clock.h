// The profiler on a clock the test sets: fake_now is the tick count every
// reading gives; profiler_clock_start empties the ring and the switches and
// switches the profiler on at tick 0. The test keeps the profiler's record.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/machine/profiler.h"

namespace testsupport {

inline uint32_t fake_now = 0;
inline uint32_t fake_ticks() { return fake_now; }

inline void profiler_ring_clear() {
  std::memset(profiler.profiler_ring, 0, sizeof profiler.profiler_ring);
  std::memset(profiler.profiler_switches, 0, sizeof profiler.profiler_switches);
  profiler.profiler_frame = 0;
}

inline void profiler_clock_start() {
  profiler_ring_clear();
  profiler.profiler_tick_source = fake_ticks;
  fake_now = 0;
  profiler_switch_on();
}

}  // namespace testsupport
