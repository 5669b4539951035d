// The host clock: one 64-bit tick counter and its measured rate. The reader
// is chosen and the rate measured at the first reading, whoever makes it;
// every later reading goes straight to the chosen reader. Frame pacing, the
// window pump and input re-polling read time only through it.
#pragma once

#include <cstdint>

using TickReader = uint64_t (*)();

extern TickReader read_ticks;      // always call through it; starts as ticker_calibrate
extern int64_t ticks_per_second;   // 0 until the first reading

uint64_t ticker_calibrate();       // the first reading: choose, measure, then read
uint64_t read_tsc_ticks();         // the high-resolution counter
uint64_t read_timegettime_ticks(); // the 32-bit millisecond clock, widened

void clock_reset_for_tests();      // back to uncalibrated
