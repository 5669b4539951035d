#include "src/host/platform/clock.h"

#include "src/host/platform/backend_records.h"
#include "src/host/platform/clock_backend.h"

#include <cerrno>
#include <time.h>

namespace plat::clock {
namespace {

const Ops& ops() { return *backends().clock; }

}  // namespace

// An absolute end: a signal part-way does not stretch the sleep, and the
// kernel's timer slack is the only lateness.
void monotonic_sleep_us(uint64_t us) {
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  uint64_t ns = static_cast<uint64_t>(end.tv_nsec) + (us % 1000000u) * 1000u;
  end.tv_sec += static_cast<time_t>(us / 1000000u + ns / 1000000000u);
  end.tv_nsec = static_cast<long>(ns % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
  }
}

uint64_t ticks() { return ops().ticks(); }
uint64_t ticks_per_second() { return ops().ticks_per_second(); }
uint32_t millis32() { return ops().millis32(); }
bool has_high_resolution_counter() { return ops().has_high_resolution_counter(); }
void raise_priority(bool raise) { ops().raise_priority(raise); }
void sleep_ms(uint32_t ms) { ops().sleep_ms(ms); }
void sleep_us(uint64_t us) { ops().sleep_us(us); }

}  // namespace plat::clock
