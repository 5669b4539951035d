// The SDL backend of the clock. No SDL_Init is needed for any of these.
#include "src/host/platform/clock_backend.h"

#include <SDL.h>

namespace plat::clock {
namespace {

uint64_t sdl_ticks() { return SDL_GetPerformanceCounter(); }
uint64_t sdl_ticks_per_second() { return SDL_GetPerformanceFrequency(); }
uint32_t sdl_millis32() { return static_cast<uint32_t>(SDL_GetTicks64()); }
bool sdl_high_resolution() { return true; }

// Without privileges this fails; the measurement just runs at normal priority.
void sdl_raise_priority(bool raise) {
  SDL_SetThreadPriority(raise ? SDL_THREAD_PRIORITY_TIME_CRITICAL : SDL_THREAD_PRIORITY_NORMAL);
}

void sdl_sleep_ms(uint32_t ms) { SDL_Delay(ms); }
void sdl_sleep_us(uint64_t us) { monotonic_sleep_us(us); }

}  // namespace

const Ops sdl_ops = {
    .ticks = sdl_ticks,
    .ticks_per_second = sdl_ticks_per_second,
    .millis32 = sdl_millis32,
    .has_high_resolution_counter = sdl_high_resolution,
    .raise_priority = sdl_raise_priority,
    .sleep_ms = sdl_sleep_ms,
    .sleep_us = sdl_sleep_us,
};

}  // namespace plat::clock
