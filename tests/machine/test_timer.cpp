// The scheduler under a small main loop (sched_due_slice, run the core,
// cpu_time_advance) with a fake core behind the Z80's interface row: a cycle
// counter counted down by "instructions" of a fixed cost, a hook after each one
// so a test can act inside the slice, and an optional idle_cycles slot that
// burns cycles in groups of 4 as the Z80 does.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/machine/timer.h"
#include "tests/support/globals_guard.h"

namespace {

constexpr int CPS = 3579545;
constexpr double SPC = 1.0 / CPS;

struct FakeCore {
  int32_t counter = 0;
  int step = 1;                       // cycles per instruction
  int done = 0;                       // cycles of instructions begun in this slice
  std::function<void(int)> on_step;  // after each instruction, with done
};
FakeCore core;

int fake_run(int cycles) {
  core.counter = cycles;
  core.done = 0;
  do {  // like a real core: at least one instruction, charged before it runs
    core.counter -= core.step;
    core.done += core.step;
    if (core.on_step)
      core.on_step(core.done);
  } while (core.counter > 0);
  return cycles - core.counter;
}

void fake_idle(int cycles) {
  if (cycles > 0)
    core.counter -= 4 * ((cycles + 3) / 4);
}

struct Fired {
  int param;
  double at;
};
std::vector<Fired> fired;

void note(int param) { fired.push_back({param, sched_clock_now()}); }

struct Slice {
  int cpu = -1;
  int cycles = 0;
  int ran = 0;
  double from = 0;          // the CPU's local time when the slice began
  size_t fired_before = 0;  // timers fired so far when the core started
};

class Sched : public testing::Test {
 protected:
  void SetUp() override {
    // The scheduler's clock and the debugger's poll count move with every slice.
    globals.keep(*Machine, cpu_intf[CPU_Z80], cpu_table, run_state, sched);
    // the Z80's row holds only what the scheduler reads of it: the fake core's counter below
    cpu_intf[CPU_Z80] = CpuIntfEntry{};
    cpu_intf[CPU_Z80].cpu_type = static_cast<int>(CPU_Z80);
    cpu_intf[CPU_Z80].clock_scale = 1.0;
    core = FakeCore{};
    configure({CPS}, false);
  }
  void TearDown() override { core.on_step = nullptr; }

  // CPUs of the given clocks behind the fake core, released from the reset
  // line as the first machine reset does; nothing fired yet.
  void configure(std::vector<int> clocks, bool idle) {
    fired.clear();
    setup = MachineSetup{};
    for (size_t i = 0; i < clocks.size(); ++i) {
      setup.cpus[i].type_word = CPU_Z80;
      setup.cpus[i].clock_hz = clocks[i];
    }
    Machine->config = &setup;
    cpu_intf[CPU_Z80].cycles_left_ptr = &core.counter;
    cpu_intf[CPU_Z80].idle_cycles = idle ? fake_idle : nullptr;
    sched_reset_all();
    for (size_t i = 0; i < clocks.size(); ++i)
      cpu_wait_reasons_update(static_cast<int>(i), 0, WAIT_ANY_REASON);
  }

  // One turn of the main loop: true when a CPU ran a slice (timers due first
  // may have fired in the same turn), false when only timers fired.
  bool turn(Slice* s = nullptr) {
    Slice got;
    if (!sched_due_slice(&got.cpu, &got.cycles))
      return false;
    got.from = cpu_time_record(got.cpu)->local_time;
    got.fired_before = fired.size();
    cpu_table.active_cpu = got.cpu;
    got.ran = fake_run(got.cycles);
    cpu_table.active_cpu = -1;
    cpu_time_advance(got.cpu, got.ran);
    if (s)
      *s = got;
    return true;
  }

  MachineSetup setup{};
  testsupport::GlobalsGuard globals;
};

double local_time(int cpu) { return cpu_time_record(cpu)->local_time; }

TEST_F(Sched, ACpuRunsUpToTheFirstTimerThenTheTimerFires) {
  struct Case {
    const char* name;
    double scale;
    int cycles;
  };
  const Case cases[] = {
      {"3579545 Hz", 1.0, 59659},           // trunc(3579545 / 60)
      {"overclocked x2", 2.0, 119318},      // trunc(7159090 / 60)
      {"underclocked x0.5", 0.5, 29829},    // trunc(1789772.5 / 60)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure({CPS}, false);
    cpu_clock_scale_set(0, c.scale);
    EXPECT_EQ(cpu_clock_scale(0), c.scale);
    sched_periodic_new(1.0 / 60, 1, note);

    Slice s;
    ASSERT_TRUE(turn(&s));
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(s.cycles, c.cycles);
    EXPECT_TRUE(fired.empty());

    // less than a cycle short of the timer: the timer fires, then the CPU
    // runs on to the second expiry from where it stopped
    run_state.debugger_poll_countdown = 0;
    ASSERT_TRUE(turn(&s));
    EXPECT_EQ(s.fired_before, 1u);
    EXPECT_NEAR(fired[0].at, 1.0 / 60, 1e-12);
    EXPECT_EQ(run_state.debugger_poll_countdown, 32766);
    EXPECT_NEAR(s.from, c.cycles / (CPS * c.scale), 1e-12);
    EXPECT_EQ(s.cycles, static_cast<int>((2.0 / 60 - s.from) * CPS * c.scale));
  }
}

TEST_F(Sched, AZeroDelayTimerMadeInsideASliceEndsItAndFiresBeforeTheCpuRunsAgain) {
  for (bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "core with idle_cycles" : "core without idle_cycles");
    configure({CPS}, idle);
    core.step = 4;
    sched_periodic_new(1.0 / 60, 1, note);
    int32_t counter_after = 1;
    core.on_step = [&](int done) {
      if (done == 1000) {
        sched_oneshot_new(0, 7, note);
        counter_after = core.counter;
      }
    };
    Slice s;
    ASSERT_TRUE(turn(&s));
    core.on_step = nullptr;
    EXPECT_LE(counter_after, 0);
    EXPECT_EQ(core.done, 1000) << "the slice ends after the current instruction";

    ASSERT_TRUE(turn(&s));
    EXPECT_EQ(s.fired_before, 1u) << "the timer fires before the CPU runs again";
    EXPECT_EQ(fired[0].param, 7);
    EXPECT_NEAR(fired[0].at, 1000 * SPC, 1e-12);
    EXPECT_NEAR(s.from, 1000 * SPC, idle ? 3.5 * SPC : 1e-12);  // a 4-cycle cut may burn up to 3 more
    EXPECT_EQ(s.cycles, static_cast<int>((1.0 / 60 - s.from) * CPS));
  }
}

TEST_F(Sched, ATimerInsideASliceLeavesTheCyclesUpToItsExpiry) {
  const double delay = 100e-6;
  const int allowed = static_cast<int>(delay * CPS) + 1;  // 358
  for (bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "core with idle_cycles" : "core without idle_cycles");
    configure({CPS}, idle);
    sched_periodic_new(1.0 / 60, 1, note);
    int32_t before = 0, after = 0, cut = 0;
    double clock = 0, remaining = 0, age = 1;
    core.on_step = [&](int done) {
      if (done == 1000) {
        before = core.counter;
        SchedTimer* t = sched_oneshot_new(delay, 9, note);
        after = core.counter;
        cut = cpu_time_record(0)->cycles_cut;
        clock = sched_clock_now();
        remaining = sched_remaining_seconds(t);
        age = sched_age_seconds(t);
      }
    };
    ASSERT_TRUE(turn());
    core.on_step = nullptr;
    EXPECT_EQ(before, 59659 - 1000);
    EXPECT_EQ(cut, before - allowed) << "the record keeps the difference itself";
    if (idle)
      EXPECT_EQ(after, before - 4 * ((before - allowed + 3) / 4)) << "the core cuts its own way";
    else
      EXPECT_EQ(after, allowed);
    // the cut moves cycles from the counter to the record: the time inside the
    // slice stays where the CPU is (a 4-cycle cut may burn up to 3 more)
    const double slack = idle ? 3.5 * SPC : 1e-12;
    EXPECT_NEAR(clock, 1000 * SPC, slack);
    EXPECT_NEAR(remaining, delay, slack);
    EXPECT_NEAR(age, 0, slack);

    Slice s;
    ASSERT_TRUE(turn(&s));
    EXPECT_EQ(s.fired_before, 1u);
    EXPECT_EQ(fired[0].param, 9);
    EXPECT_NEAR(fired[0].at, 1000 * SPC + delay, 1e-12) << "fires at its exact time";
    EXPECT_NEAR(s.from, (1000 + allowed) * SPC, 1e-12) << "the CPU stopped just past the expiry";
  }
}

// With CPU 0 halted, the first turn fires the earliest timers.
void halt_cpu0() { cpu_wait_reasons_update(0, 1, WAIT_HALT_LINE); }

void make_zero_delay(int param) {
  note(param);
  sched_oneshot_new(0, 50, note);
}

TEST_F(Sched, TimersDueTogetherFireInTheOrderTheyWereStarted) {
  halt_cpu0();
  const double t = 1e-3;
  sched_oneshot_new(t + 2e-9, 6, note);   // later by more than 1e-9: a later pass
  sched_oneshot_new(t + 0.5e-9, 4, note); // within 1e-9: counts as equal
  SchedTimer* a = sched_oneshot_new(t, 1, note);
  sched_oneshot_new(t, 2, make_zero_delay);
  sched_periodic_new(t, 3, note);
  sched_rearm(a, t);  // restarted at the same expiry: after the others

  EXPECT_FALSE(turn());
  std::vector<int> order;
  for (const Fired& f : fired)
    order.push_back(f.param);
  // the zero-delay timer made by a callback fires in the same pass
  EXPECT_EQ(order, (std::vector<int>{4, 2, 3, 1, 50}));

  fired.clear();
  EXPECT_FALSE(turn());
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].param, 6);
}

SchedTimer* self_restarting = nullptr;

void restart_self(int param) {
  note(param);
  if (fired.size() < 3)
    sched_rearm(self_restarting, 0.5e-3);
}

TEST_F(Sched, ATimerRestartedByItsOwnCallbackKeepsItsNewExpiry) {
  struct Case {
    const char* name;
    bool periodic;
    std::vector<double> at;  // its firing times
  };
  const Case cases[] = {
      {"one-shot", false, {1e-3, 1.5e-3, 2e-3}},
      {"periodic, period 1 ms", true, {1e-3, 1.5e-3, 2e-3, 3e-3, 4e-3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure({CPS}, false);
    halt_cpu0();
    self_restarting = c.periodic ? sched_periodic_new(1e-3, 1, restart_self) : sched_oneshot_new(1e-3, 1, restart_self);
    for (int n = 0; n < 5; ++n)
      EXPECT_FALSE(turn());
    ASSERT_EQ(fired.size(), c.at.size());
    for (size_t k = 0; k < c.at.size(); ++k)
      EXPECT_NEAR(fired[k].at, c.at[k], 1e-12) << "fire " << k;
    // the one-shot went back to the pool once, after its last firing
    int free_timers = 0;
    while (sched_oneshot_new(1.0, 0, nullptr))
      ++free_timers;
    EXPECT_EQ(free_timers, SCHED_POOL_SIZE - (c.periodic ? 1 : 0));
  }
}

TEST_F(Sched, TimeStaysContinuousAcrossTheRebaseAtOneSecond) {
  SchedTimer* tick = sched_periodic_new(1.0 / 60, 1, note);
  double last = sched_clock_now();
  bool crossed = false;
  for (int n = 0; n < 200 && fired.size() < 62; ++n) {
    Slice s;
    ASSERT_TRUE(turn(&s)) << "turn " << n;
    double clock = sched_clock_now();
    EXPECT_NEAR(clock - last, s.ran * SPC, 1e-12) << "turn " << n;
    EXPECT_NEAR(sched_due_time(tick), (fired.size() + 1) / 60.0, 1e-9) << "turn " << n;
    if (!crossed && sched.sched_base_seconds == 1.0) {
      crossed = true;
      EXPECT_LT(local_time(0), 1.0);
      EXPECT_LT(tick->expire, 1.0);
      EXPECT_NEAR(sched_armed_time(tick), fired.size() / 60.0, 1e-9);
    }
    last = clock;
  }
  EXPECT_TRUE(crossed);
  EXPECT_EQ(sched.sched_base_seconds, 1.0);
  ASSERT_EQ(fired.size(), 62u);
  for (size_t k = 0; k < fired.size(); ++k)
    EXPECT_NEAR(fired[k].at, (k + 1) / 60.0, 1e-9) << "fire " << k;
}

TEST_F(Sched, AHeldWaitKeepsLocalTimeAndRunsItsBacklogAfterTheTrigger) {
  struct Case {
    const char* name;
    void (*wait)(int cpu, int trigger);
    int waits, held;       // cpu_waits_on_reason / cpu_held_on_reason while waiting
    double woken_at;       // the CPU's local time after the trigger
    int first_slice;       // cycles of its first slice, up to the 3 ms tick
  };
  const Case cases[] = {
      {"plain wait", cpu_wait_for_trigger, 1, 0, 2.5e-3, static_cast<int>(0.5e-3 * CPS)},
      {"held wait", cpu_hold_until_fired, 0, 1, 0.0, static_cast<int>(3e-3 * CPS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure({CPS}, false);
    sched_periodic_new(1e-3, 1, note);
    c.wait(0, 55);
    delayed_trigger_start(2.5e-3, 55);
    EXPECT_EQ(cpu_waits_on_reason(0, WAIT_TRIGGER), c.waits);
    EXPECT_EQ(cpu_held_on_reason(0, WAIT_TRIGGER), c.held);

    Slice s;
    int turns = 1;
    while (!turn(&s))  // a waiting CPU does not run
      ASSERT_LT(++turns, 10);
    EXPECT_EQ(turns, 3);  // 1 ms, 2 ms, then the trigger at 2.5 ms and the first slice
    EXPECT_EQ(s.fired_before, 2u) << "the trigger's own timer is not noted";
    EXPECT_NEAR(s.from, c.woken_at, 1e-12);
    EXPECT_EQ(s.cycles, c.first_slice);
  }
}

void wait_interrupt() { slice_cpu_wait_interrupt(); }
void wait_slice_end() { slice_cpu_wait_slice_end(); }
void wait_own_trigger() { slice_cpu_wait_trigger(77); }
void hold_interrupt() { slice_cpu_hold_interrupt(); }
void hold_slice_end() { slice_cpu_hold_slice_end(); }

TEST_F(Sched, ACpuThatWaitsInsideItsSliceStopsThereUntilItsTrigger) {
  struct Case {
    const char* name;
    void (*wait)();
    int trigger;  // the one that wakes it
    int held;
  };
  const Case cases[] = {
      {"wait for an interrupt", wait_interrupt, TRIG_CPU_INTERRUPT + 0, 0},
      {"wait for the slice end", wait_slice_end, TRIG_SLICE_END, 0},
      {"wait for its own trigger", wait_own_trigger, 77, 0},
      {"hold for an interrupt", hold_interrupt, TRIG_CPU_INTERRUPT + 0, 1},
      {"hold for the slice end", hold_slice_end, TRIG_SLICE_END, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure({CPS}, true);
    sched_periodic_new(1.0 / 60, 1, note);
    core.on_step = [&](int done) {
      if (done == 500)
        c.wait();
    };
    ASSERT_TRUE(turn());
    core.on_step = nullptr;
    EXPECT_EQ(core.done, 500) << "the rest of the slice is spent";
    EXPECT_NEAR(local_time(0), 500 * SPC, 1e-12);
    EXPECT_EQ(c.held ? cpu_held_on_reason(0, WAIT_TRIGGER) : cpu_waits_on_reason(0, WAIT_TRIGGER), 1);

    trigger_broadcast(c.trigger == 77 ? 78 : 77);  // someone else's trigger
    EXPECT_EQ(cpu_time_record(0)->wait_reasons, WAIT_TRIGGER);
    trigger_broadcast(c.trigger);
    EXPECT_EQ(cpu_time_record(0)->wait_reasons, 0);
    Slice s;
    ASSERT_TRUE(turn(&s));
    EXPECT_EQ(s.cycles, static_cast<int>((1.0 / 60 - 500 * SPC) * CPS));
  }
}

TEST_F(Sched, ATimedWaitMadeInsideASliceResumesTheCpuAfterItsDelay) {
  sched_periodic_new(1.0 / 60, 1, note);
  core.on_step = [](int done) {
    if (done == 1000)
      slice_cpu_wait_time(2e-3);
  };
  ASSERT_TRUE(turn());
  core.on_step = nullptr;
  EXPECT_TRUE(cpu_waits_on_reason(0, WAIT_TRIGGER));
  EXPECT_NEAR(local_time(0), 1000 * SPC, 1e-12);
  Slice s;
  ASSERT_TRUE(turn(&s)) << "the wait's own timer fires and the CPU resumes";
  EXPECT_FALSE(cpu_waits_on_reason(0, WAIT_ANY_REASON));
  EXPECT_TRUE(fired.empty());
  EXPECT_NEAR(s.from, 1000 * SPC + 2e-3, 1e-12);
  EXPECT_EQ(s.cycles, static_cast<int>((1.0 / 60 - s.from) * CPS));
}

TEST_F(Sched, ATriggerClearsOnlyTheTriggerWaitOfTheCpusWaitingForIt) {
  configure({CPS, CPS}, false);
  cpu_wait_for_trigger(0, 5);
  cpu_wait_reasons_update(0, 1, WAIT_HALT_LINE);
  cpu_wait_for_trigger(1, 6);
  trigger_broadcast(5);
  EXPECT_EQ(cpu_time_record(0)->wait_reasons, WAIT_HALT_LINE) << "the halt line still holds it";
  EXPECT_EQ(cpu_time_record(0)->wait_trigger, 0);
  EXPECT_EQ(cpu_time_record(1)->wait_reasons, WAIT_TRIGGER) << "another trigger";
  EXPECT_EQ(cpu_time_record(1)->wait_trigger, 6);
}

TEST_F(Sched, ATriggerNobodyWaitsForStillEndsTheRunningSlice) {
  sched_periodic_new(1.0 / 60, 1, note);
  int32_t counter_after = 1;
  core.on_step = [&](int done) {
    if (done == 500) {
      trigger_broadcast(12345);
      counter_after = core.counter;
      EXPECT_EQ(cpu_time_record(0)->cycles_cut, 59659 - 500);
    }
  };
  ASSERT_TRUE(turn());
  core.on_step = nullptr;
  EXPECT_EQ(counter_after, 0);
  EXPECT_EQ(core.done, 500);
  EXPECT_NEAR(sched_clock_now(), 500 * SPC, 1e-12);
  Slice s;
  ASSERT_TRUE(turn(&s)) << "no timer is due: the CPU goes on";
  EXPECT_EQ(s.cycles, static_cast<int>((1.0 / 60 - 500 * SPC) * CPS));
}

TEST_F(Sched, CpusTakeTurnsAndTheRoundRestartsAtCpuZeroAfterTimersFire) {
  constexpr int CPS1 = 1234567;
  configure({CPS, CPS1}, false);
  sched_periodic_new(1e-3, 1, note);
  struct Row {
    int cpu, cycles;
    size_t fired_before;
  };
  // Neither CPU lands on a timer: each stops short by a fraction of a cycle,
  // so a timer fires when the round comes back to CPU 0, which then runs first.
  const Row expected[] = {
      {0, 3579, 0},  // trunc(3579.545)
      {1, 1234, 0},  // trunc(1234.567)
      {0, 3580, 1},  // 0.545 short of 1 ms: the timer fires; trunc(7159.09 - 3579)
      {1, 1235, 1},  // trunc(2469.134 - 1234)
      {0, 3579, 2},  // 0.09 short of 2 ms; after the timer CPU 0 again, not CPU 1
  };
  for (const Row& want : expected) {
    Slice s;
    ASSERT_TRUE(turn(&s));
    EXPECT_EQ(s.cpu, want.cpu);
    EXPECT_EQ(s.cycles, want.cycles) << "cpu " << want.cpu;
    EXPECT_EQ(s.fired_before, want.fired_before) << "cpu " << want.cpu;
  }
}

void hold_cpu0(int) { cpu_hold_reasons_update(0, 1, WAIT_HALT_LINE); }

TEST_F(Sched, ACpuLessThanACycleShortOfTheTimerIsNotRunningWhileItFires) {
  sched_oneshot_new(1e-3, 0, hold_cpu0);
  ASSERT_TRUE(turn());  // 3579 cycles, 0.545 short of the timer
  EXPECT_FALSE(turn());
  EXPECT_EQ(cpu_held_on_reason(0, WAIT_HALT_LINE), 1);
  EXPECT_DOUBLE_EQ(local_time(0), 3579 * SPC) << "a held CPU keeps the time it had reached";
}

TEST_F(Sched, AnEmptyPoolAnswersNullUntilATimerReturns) {
  halt_cpu0();
  sched_oneshot_new(0, 1, note);
  for (int i = 1; i < SCHED_POOL_SIZE; ++i)
    ASSERT_NE(sched_oneshot_new(1.0, i, nullptr), nullptr) << i;
  EXPECT_EQ(sched_oneshot_new(0, 0, note), nullptr);
  EXPECT_EQ(sched_periodic_new(1e-3, 0, note), nullptr);

  EXPECT_FALSE(turn());  // the zero-delay timer fires and returns to the pool
  SchedTimer* t = sched_oneshot_new(0, 2, note);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(sched_oneshot_new(0, 3, note), nullptr);
  sched_discard(t);
  EXPECT_NE(sched_oneshot_new(0, 4, note), nullptr);
}

TEST_F(Sched, ADisabledTimerSortsAsNeverUntilEnabledAgain) {
  halt_cpu0();
  SchedTimer* off = sched_oneshot_new(1e-3, 1, note);
  sched_oneshot_new(2e-3, 2, note);
  EXPECT_EQ(sched_enable(off, 0), 1);
  EXPECT_FALSE(turn());
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].param, 2);
  EXPECT_EQ(sched_enable(off, 1), 0);
  EXPECT_FALSE(turn());  // overdue: fires at the next point
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[1].param, 1);
}

}  // namespace
