// The headless backend of the clock: a deterministic fake for tests, and the
// real monotonic clock for the program's own headless run.
#include "src/host/platform/clock.h"

#include "src/host/platform/backend.h"
#include "src/host/platform/clock_backend.h"

#include <cerrno>
#include <time.h>

namespace plat::clock {
namespace {

// The headless fake: a reading returns the count, then moves it on by the step.
struct FakeClock {
  uint64_t now = 0;
  uint64_t rate = headless::default_rate;
  uint64_t step = headless::default_step;
  bool high_resolution = true;  // false: the host clock must fall back to milliseconds
  uint32_t raise_calls = 0;
  bool raised = false;
  uint64_t last_real_micros = 0;  // program runs only
  uint64_t slept = 0;  // ticks the sleeps advanced the count by
};

FakeClock fake;

uint64_t real_micros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

uint64_t fake_read() {
  // The program run headless measures its own speed ("Average FPS", the
  // benchmarks) and paces a throttled run: its clock is the real one.
  if (plat::program_run()) {
    uint64_t now = real_micros();
    if (fake.last_real_micros != 0)
      fake.now += static_cast<uint64_t>(static_cast<unsigned __int128>(now - fake.last_real_micros) * fake.rate / 1000000u);
    fake.last_real_micros = now;
    return fake.now;
  }
  uint64_t value = fake.now;
  fake.now += fake.step;
  return value;
}

// 128-bit products: a count near 2^64 or a huge rate must not overflow.
uint64_t ticks_to_ms(uint64_t ticks, uint64_t rate) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * 1000 / rate);
}

uint64_t ms_to_ticks(uint64_t ms, uint64_t rate) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ms) * rate / 1000);
}

// The whole time, even when a signal interrupts: the quit flag is read by
// the caller's loop, not here.
void real_sleep_ms(uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

uint64_t fake_ticks() { return fake_read(); }
uint64_t fake_ticks_per_second() { return fake.rate; }
uint32_t fake_millis32() { return static_cast<uint32_t>(ticks_to_ms(fake_read(), fake.rate)); }
bool fake_high_resolution() { return fake.high_resolution; }

void fake_raise_priority(bool raise) {
  ++fake.raise_calls;
  fake.raised = raise;
}

void fake_advance_slept(uint64_t ticks) {
  fake.now += ticks;
  fake.slept += ticks;
}

void fake_sleep_ms(uint32_t ms) {
  if (plat::program_run()) real_sleep_ms(ms);
  else fake_advance_slept(ms_to_ticks(ms, fake.rate));
}

void fake_sleep_us(uint64_t us) {
  if (plat::program_run()) monotonic_sleep_us(us);
  else fake_advance_slept(static_cast<uint64_t>(static_cast<unsigned __int128>(us) * fake.rate / 1000000u));
}

}  // namespace

const Ops headless_ops = {
    .ticks = fake_ticks,
    .ticks_per_second = fake_ticks_per_second,
    .millis32 = fake_millis32,
    .has_high_resolution_counter = fake_high_resolution,
    .raise_priority = fake_raise_priority,
    .sleep_ms = fake_sleep_ms,
    .sleep_us = fake_sleep_us,
};

namespace headless {

void set_rate(uint64_t ticks_per_second) {
  if (ticks_per_second != 0) fake.rate = ticks_per_second;
}
void set_step(uint64_t ticks) { fake.step = ticks; }
void advance(uint64_t ticks) { fake.now += ticks; }
void set_now(uint64_t ticks) { fake.now = ticks; }
uint64_t now() { return fake.now; }
void reset() { fake = FakeClock{}; }
void set_high_resolution(bool present) { fake.high_resolution = present; }
uint32_t raise_priority_calls() { return fake.raise_calls; }
bool priority_raised() { return fake.raised; }
uint64_t slept_ticks() { return fake.slept; }

}  // namespace headless

}  // namespace plat::clock
