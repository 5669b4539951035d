// The host's clock: a monotonic 64-bit tick counter with a known rate, a
// 32-bit millisecond clock, thread priority around calibration, and a sleep
// for the throttle.
//
// SDL backend: the performance counter (CLOCK_MONOTONIC on Linux, 1e9 ticks
// per second), SDL's millisecond clock truncated to 32 bits (it wraps like a
// 32-bit ms clock), SDL_SetThreadPriority (failures without privileges are
// harmless and ignored) and SDL_Delay; the precise sleep is clock_nanosleep
// on the monotonic clock to an absolute end, which wakes within the kernel's
// timer slack (tens of microseconds). No SDL_Init is needed for any of them.
//
// Headless backend: a deterministic fake. Every reading of ticks() or
// millis32() advances the fake counter by a fixed step, so busy-waits end;
// sleep_ms() and sleep_us() advance it by that long; millis32() is derived
// from the counter. Defaults: 1,000,000 ticks per second, step 10 ticks.
// The program's own headless run (plat::program_run) counts real time at the
// fake's rate instead, and sleeps for real, so it can measure and pace itself.
//
// Every function calls through the backend that plat::backend() chose.
#pragma once

#include <cstdint>

namespace plat::clock {

uint64_t ticks();                     // current tick count, monotonic within a run
uint64_t ticks_per_second();          // the counter's rate (> 0)
uint32_t millis32();                  // milliseconds, wrapping at 2^32
bool has_high_resolution_counter();   // true on SDL; headless unless a test says otherwise
void raise_priority(bool raise);      // true: time-critical; false: back to normal
void sleep_ms(uint32_t ms);           // headless: advances the fake clock instead
void sleep_us(uint64_t us);           // precise: wakes within tens of microseconds; headless as sleep_ms

namespace headless {

constexpr uint64_t default_rate = 1000000;  // ticks per second
constexpr uint64_t default_step = 10;       // ticks added by each reading

void set_rate(uint64_t ticks_per_second);  // 0 is ignored (the rate stays > 0)
void set_step(uint64_t ticks);             // 0 freezes the clock between advances
void advance(uint64_t ticks);              // move the clock forward without a reading
void set_now(uint64_t ticks);              // the next reading returns this count
uint64_t now();                            // the count the next reading returns; no advance
void reset();                              // count 0, default rate and step, counters cleared
void set_high_resolution(bool present);    // false: report no high-resolution counter (until reset)
uint32_t raise_priority_calls();           // raise_priority calls since reset, either way
bool priority_raised();                    // the last raise_priority argument (false after reset)
uint64_t slept_ticks();                    // ticks the sleeps advanced the clock by since reset

}  // namespace headless

}  // namespace plat::clock
