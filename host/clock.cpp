#include "host/clock.h"

#include "host/platform/clock.h"
#include "src/osd.h"

TickReader read_ticks = ticker_calibrate;
int64_t ticks_per_second = 0;

uint64_t read_tsc_ticks() { return plat::clock::ticks(); }

// Wraps after 2^32 milliseconds, like its source.
uint64_t read_timegettime_ticks() { return plat::clock::millis32(); }

uint64_t ticker_calibrate() {
  if (plat::clock::has_high_resolution_counter()) {
    read_ticks = read_tsc_ticks;
    log_to_error_file("using RDTSC for timing ... ");
  } else {
    read_ticks = read_timegettime_ticks;
    log_to_error_file("using timeGetTime for timing ... ");
  }

  // Time-critical priority keeps a scheduling gap from falling between the
  // two readings.
  plat::clock::raise_priority(true);

  // Start on a millisecond edge so the quarter second is a whole one.
  uint32_t first = plat::clock::millis32();
  uint32_t mark;
  do {
    mark = plat::clock::millis32();
  } while (mark == first);

  uint64_t a = read_ticks();
  while (static_cast<uint32_t>(plat::clock::millis32() - mark) < 250) {
  }
  uint64_t b = read_ticks();
  ticks_per_second = static_cast<int64_t>((b - a) * 4);

  plat::clock::raise_priority(false);
  log_to_error_file("ticks/second = %d\n", static_cast<int>(static_cast<uint32_t>(ticks_per_second)));
  return read_ticks();
}

void clock_reset_for_tests() {
  read_ticks = ticker_calibrate;
  ticks_per_second = 0;
}
