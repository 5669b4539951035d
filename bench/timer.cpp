// The scheduler's hot paths: starting a timer (a sorted insertion) and firing
// timers between slices, with 32 periodic timers active, under a small main
// loop whose fake Z80 runs its whole budget at once.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/machine/timer.h"
#include "src/run/wiring.h"

namespace {

constexpr int CPS = 3579545;
constexpr int PERIODIC = 32;

int32_t counter;
int64_t fires;
bool make_oneshot;

void count_fire(int) { ++fires; }

int fake_run(int cycles) {
  counter = cycles;
  if (make_oneshot) {
    counter -= 100;  // a handler 100 cycles in asks for a line change: a zero-delay timer
    sched_oneshot_new(0, 0, count_fire);
  }
  counter = counter > 0 ? 0 : counter;  // the rest of the budget runs at once
  return cycles - counter;
}

MachineSetup setup;

// One Z80 behind the fake counter and 32 periodic timers of distinct periods
// between 50 us and 1/60 s.
void machine() {
  wiring_install();
  setup = MachineSetup{};
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].clock_hz = CPS;
  Machine->config = &setup;
  cpu_intf[CPU_Z80].cycles_left_ptr = &counter;
  cpu_intf[CPU_Z80].idle_cycles = nullptr;
  sched_reset_all();
  cpu_wait_reasons_update(0, 0, WAIT_ANY_REASON);
  for (int k = 0; k < PERIODIC; ++k)
    sched_periodic_new(50e-6 + k * (1.0 / 60 - 50e-6) / (PERIODIC - 1), k, count_fire);
  fires = 0;
}

void turn() {
  int cpu, cycles;
  if (sched_due_slice(&cpu, &cycles)) {
    cpu_table.active_cpu = cpu;
    int ran = fake_run(cycles);
    cpu_table.active_cpu = -1;
    cpu_time_advance(cpu, ran);
  }
}

// Turns of the loop until the next fire; time per fire.
void BM_FirePeriodic32(benchmark::State& state) {
  machine();
  make_oneshot = false;
  for (auto _ : state) {
    int64_t before = fires;
    while (fires == before)
      turn();
  }
  state.SetItemsProcessed(fires);
}
BENCHMARK(BM_FirePeriodic32);

// Every slice asks for a zero-delay timer, which cuts the slice and fires at the
// next turn; time per one-shot, 32 periodic timers active besides.
void BM_ZeroDelayFromSlice(benchmark::State& state) {
  machine();
  make_oneshot = true;
  for (auto _ : state) {
    int64_t before = fires;
    while (fires == before)
      turn();
  }
  make_oneshot = false;
  state.SetItemsProcessed(fires);
}
BENCHMARK(BM_ZeroDelayFromSlice);

// Starting and discarding a one-shot among the 32 periodic timers: one sorted
// insertion each.
void BM_InsertDiscard32(benchmark::State& state) {
  machine();
  double delay = 0;
  for (auto _ : state) {
    delay += 1.0 / 997;  // spread the insertion points over the list
    if (delay > 1.0 / 60)
      delay -= 1.0 / 60;
    SchedTimer* t = sched_oneshot_new(delay, 0, count_fire);
    sched_discard(t);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertDiscard32);

}  // namespace
