// The host clock: one 64-bit tick counter and its measured rate. The reader
// is chosen and the rate measured at the first reading, whoever makes it;
// every later reading goes straight to the chosen reader. Frame pacing, the
// window pump and input re-polling read time only through it.
#pragma once

#include <cstdint>

using TickReader = uint64_t (*)();

uint64_t ticker_calibrate();       // the first reading: choose, measure, then read
uint64_t read_tsc_ticks();         // the high-resolution counter
uint64_t read_timegettime_ticks(); // the 32-bit millisecond clock, widened

// The clock's only mutable state.
struct ClockState {
  TickReader read_ticks = ticker_calibrate;  // always call through it
  int64_t ticks_per_second = 0;              // 0 until the first reading
};
extern ClockState clock_state;

void clock_reset_for_tests();      // back to uncalibrated, as the program starts
