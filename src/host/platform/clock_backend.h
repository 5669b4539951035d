// Private to the clock service: the record each backend fills in. Same
// contracts as the public calls of clock.h.
#pragma once

#include <cstdint>

namespace plat::clock {

struct Ops {
  uint64_t (*ticks)();
  uint64_t (*ticks_per_second)();
  uint32_t (*millis32)();
  bool (*has_high_resolution_counter)();
  void (*raise_priority)(bool raise);
  void (*sleep_ms)(uint32_t ms);
  void (*sleep_us)(uint64_t us);
};

// The real precise sleep both backends use: to an absolute end on the
// monotonic clock, resumed after a signal.
void monotonic_sleep_us(uint64_t us);

extern const Ops headless_ops;
extern const Ops sdl_ops;  // plen_platform_sdl

}  // namespace plat::clock
