#include "src/host/clock.h"

#include "src/host/platform/clock.h"
#include "src/osd.h"

ClockState clock_state;

uint64_t read_tsc_ticks() { return plat::clock::ticks(); }

// Wraps after 2^32 milliseconds, like its source.
uint64_t read_timegettime_ticks() { return plat::clock::millis32(); }

// Both counters have a rate the platform knows exactly, so it is taken as
// it stands: measuring it cost a quarter second of every start-up.
uint64_t ticker_calibrate() {
  if (plat::clock::has_high_resolution_counter()) {
    clock_state.read_ticks = read_tsc_ticks;
    clock_state.ticks_per_second = static_cast<int64_t>(plat::clock::ticks_per_second());
    log_to_error_file("using RDTSC for timing ... ");
  } else {
    clock_state.read_ticks = read_timegettime_ticks;
    clock_state.ticks_per_second = 1000;
    log_to_error_file("using timeGetTime for timing ... ");
  }
  log_to_error_file("ticks/second = %d\n", static_cast<int>(static_cast<uint32_t>(clock_state.ticks_per_second)));
  return clock_state.read_ticks();
}

void clock_reset_for_tests() { clock_state = ClockState{}; }
