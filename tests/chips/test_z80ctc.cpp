// The Z80 CTC alone, driven through its ports and trigger inputs with the
// scheduler's timers fired by the test (no CPU): timer periods and reloads,
// triggered starts, counting edges, the read-back of every mode, the period,
// the vector, resets of one channel and of the chip, the daisy-chain entry
// and return with their priorities, and a state saved mid-count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "src/chips/z80ctc.h"
#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/osd.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"
#include "tests/support/stream_handle.h"
#include "tests/support/state_file.h"

namespace {

constexpr int CLOCK = 1600000;                  // a prescaler step of 16 is 10 us
constexpr double STEP16 = 16.0 / CLOCK;
constexpr double STEP256 = 256.0 / CLOCK;
constexpr double NEAR = 1e-12;

struct Pulse {
  int chip, channel;
  double at;
};
std::vector<int> states[2];  // what each chip sent to its interrupt callback
std::vector<Pulse> pulses;   // zero-count outputs, one per (1, 0) pair
std::vector<int> zc_data;    // every zero-count call's data, in order

template <int Chip, int Channel>
void zero_count(int offset, int data) {
  EXPECT_EQ(offset, 0);
  zc_data.push_back(data);
  if (data)
    pulses.push_back({Chip, Channel, sched_clock_now()});
}

Z80CtcInterface two_chips() {
  Z80CtcInterface intf{};
  intf.num = 2;
  intf.baseclock[0] = intf.baseclock[1] = CLOCK;
  intf.intr[0] = [](int s) { states[0].push_back(s); };
  intf.intr[1] = [](int s) { states[1].push_back(s); };
  intf.zc0[0] = zero_count<0, 0>;
  intf.zc1[0] = zero_count<0, 1>;
  intf.zc2[0] = zero_count<0, 2>;
  intf.zc0[1] = zero_count<1, 0>;
  return intf;
}

class Z80Ctc : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, sched, state_save);
    Machine->config = &setup;  // no CPU: only the timers run
    start(two_chips());
  }
  void TearDown() override {
    state_registry_clear();
    z80ctc_state_reset();
  }
  // A fresh machine start: no timers, no registrations, the chips set up.
  void start(const Z80CtcInterface& intf) {
    sched_reset_all();
    state_registry_clear();
    interface = intf;
    z80ctc_init(&interface);
    states[0].clear();
    states[1].clear();
    pulses.clear();
    zc_data.clear();
  }
  // Fires every timer due up to t; the clock then stands at t.
  static void run_until(double t) {
    while (sched.active_timers && sched.active_timers->enabled && sched.active_timers->expire <= t) {
      int cpu, cycles;
      sched_due_slice(&cpu, &cycles);
    }
    sched.sched_time = t;
  }
  static double now() { return sched_clock_now(); }
  static std::vector<double> pulse_times(int chip, int channel) {
    std::vector<double> at;
    for (const Pulse& p : pulses)
      if (p.chip == chip && p.channel == channel)
        at.push_back(p.at);
    return at;
  }
  static void program(int chip, int channel, std::vector<int> bytes) {
    for (int b : bytes) z80ctc_w(chip, channel, b);
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  Z80CtcInterface interface{};
};

TEST_F(Z80Ctc, TimersCountReloadAndInterruptAtTheirPeriod) {
  struct Case {
    const char* name;
    int control;
    int constant;
    double period;
    bool interrupts;
  };
  const Case cases[] = {
      {"prescaler 16, constant 100, interrupts", 0x85, 100, 100 * STEP16, true},
      {"prescaler 256, constant 3", 0xA5, 3, 3 * STEP256, true},
      {"constant 0 counts 256", 0x85, 0, 256 * STEP16, true},
      {"interrupts off: only the zero-count pulse", 0x05, 10, 10 * STEP16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(two_chips());
    run_until(0.5);
    const double t0 = now();
    program(0, 1, {c.control, c.constant});
    run_until(t0 + 3.5 * c.period);
    std::vector<double> at = pulse_times(0, 1);
    ASSERT_EQ(at.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], t0 + (k + 1) * c.period, NEAR) << "expiry " << k;
    EXPECT_EQ(zc_data, (std::vector<int>{1, 0, 1, 0, 1, 0})) << "a pulse is 1 then 0";
    // one request, held until the entry: later expiries send nothing new
    EXPECT_EQ(states[0], c.interrupts ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_NEAR(z80ctc_period(0, 1), c.period, NEAR);
  }
}

TEST_F(Z80Ctc, ATriggeredTimerStartsAtTheActiveEdgeOnly) {
  struct Case {
    const char* name;
    int control;
    std::vector<int> lines;  // trigger levels, one a millisecond
    int started_at;          // the line change that starts it (index), -1 none
  };
  const Case cases[] = {
      {"rising edge", 0x9D, {1, 0, 1}, 0},
      {"falling edge", 0x8D, {1, 0, 1}, 1},
      {"a repeated level is no edge", 0x9D, {0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(two_chips());
    program(0, 2, {c.control, 50});
    EXPECT_EQ(z80ctc.chips[0].channel[2].mode & CTC_WAITING, CTC_WAITING);
    double started = -1;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      run_until(0.001 * (i + 1));
      z80ctc_trigger(0, 2, c.lines[i]);
      if (static_cast<int>(i) == c.started_at)
        started = now();
    }
    run_until(0.01);
    std::vector<double> at = pulse_times(0, 2);
    if (c.started_at < 0) {
      EXPECT_TRUE(at.empty());
      continue;
    }
    ASSERT_FALSE(at.empty());
    EXPECT_NEAR(at[0], started + 50 * STEP16, NEAR);
    EXPECT_EQ(z80ctc.chips[0].channel[2].mode & CTC_WAITING, 0);
  }
}

TEST_F(Z80Ctc, CounterModeCountsActiveEdgesAndReloads) {
  program(0, 0, {0xD5, 3});  // counter, rising edge, interrupts on, constant 3
  std::vector<int> reads;
  for (int edge = 0; edge < 4; ++edge) {
    z80ctc_trigger(0, 0, 1);
    z80ctc_trigger(0, 0, 5);  // any non-zero level is 1: no edge
    z80ctc_trigger(0, 0, 0);  // the falling edge does not count
    reads.push_back(z80ctc_r(0, 0));
  }
  EXPECT_EQ(reads, (std::vector<int>{2, 1, 3, 2}));
  EXPECT_EQ(pulses.size(), 1u);
  EXPECT_EQ(states[0], std::vector<int>{1});
  EXPECT_EQ(error_log_of([] { EXPECT_EQ(z80ctc_period(0, 0), 0.0); }),
            "CTC 0 is CounterMode : Can't calcrate period\n");
  run_until(1.0);
  EXPECT_EQ(pulses.size(), 1u) << "a counter runs no timer";
}

TEST_F(Z80Ctc, EveryModeReadsAsItCounts) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    double elapsed;  // seconds after the last byte
    int value;
  };
  const Case cases[] = {
      {"after reset: no timer", {}, 0, 0},
      {"timer just started: steps left, rounded, plus 1", {0x05, 100}, 0, 101},
      {"0.4 of a step later", {0x05, 100}, 0.4 * STEP16, 101},
      {"0.6 of a step later", {0x05, 100}, 0.6 * STEP16, 100},
      {"prescaler 256, 10 steps later", {0x25, 40}, 10 * STEP256, 31},
      {"constant 0, as a byte", {0x05, 0}, 0, 1},
      {"triggered timer still waiting", {0x0D, 40}, 0.001, 0},
      {"counter: the constant", {0x45, 7}, 0, 7},
      {"counter constant 0 reads 0", {0x45, 0}, 0, 0},
      {"control word without constant keeps the timer", {0x05, 100, 0x21}, 50 * STEP16, 4},
      {"software reset stops the timer", {0x05, 100, 0x03}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(two_chips());
    run_until(0.25);
    program(1, 3, c.bytes);
    run_until(0.25 + c.elapsed);
    EXPECT_EQ(z80ctc_r(1, 3), c.value);
  }
  EXPECT_EQ(error_log_of([] { z80ctc_r(1, 3); }), "CTC clock 100000.000000\n");
}

TEST_F(Z80Ctc, TheVectorIsChannelZerosAndNoWriteReachesAnotherChannel) {
  program(0, 1, {0x85, 20});
  program(0, 2, {0x45, 9});
  const std::string log = error_log_of([] {
    z80ctc_w(0, 0, 0x47);  // channel 0: constant follows
    z80ctc_w(0, 0, 0x12);  // taken as its constant, not as a vector
    z80ctc_w(0, 0, 0xA6);  // the vector: bits 3-7
    z80ctc_w(0, 3, 0x50);  // a vector for channel 3: ignored
    z80ctc_w(0, 7, 0x03);  // offset 7 is channel 3: a reset
  });
  EXPECT_EQ(log, "CTC ch.0 mode = 47\nCTC Vector = a0\nCTC ch.3 mode = 03\n");
  EXPECT_EQ(z80ctc.chips[0].vector, 0xA0);
  EXPECT_EQ(z80ctc.chips[0].channel[0].tconst, 0x12);
  EXPECT_EQ(z80ctc.chips[0].channel[3].mode, 0x03);
  // the other channels run on as programmed
  EXPECT_EQ(z80ctc.chips[0].channel[2].down, 9);
  EXPECT_EQ(z80ctc.chips[0].channel[2].mode, 0x41);
  run_until(sched_clock_now() + 20 * STEP16);
  EXPECT_EQ(pulse_times(0, 1).size(), 1u);
  EXPECT_EQ(z80ctc.chips[1].vector, 0) << "the other chip keeps its own";
}

TEST_F(Z80Ctc, ResetsStopTimersAndClearRequests) {
  program(0, 1, {0x85, 10});
  program(0, 2, {0x85, 10});
  run_until(10 * STEP16);
  ASSERT_EQ(states[0].back(), 1);
  // a software reset of channel 1: its request goes, channel 2 keeps its own
  program(0, 1, {0x03});
  EXPECT_EQ(states[0].back(), 1) << "channel 2 still requests";
  EXPECT_EQ(z80ctc.chips[0].channel[1].int_state, 0);
  EXPECT_EQ(z80ctc_period(0, 1), 0.0) << "in reset";
  pulses.clear();
  run_until(sched_clock_now() + 35 * STEP16);
  EXPECT_EQ(pulse_times(0, 1).size(), 0u);
  EXPECT_EQ(pulse_times(0, 2).size(), 3u);
  // the chip's reset: every channel stops, nothing requests
  z80ctc_reset(0);
  EXPECT_EQ(states[0].back(), 0);
  for (const CtcChannel& ch : z80ctc.chips[0].channel) {
    EXPECT_EQ(ch.mode, CTC_RESET);
    EXPECT_EQ(ch.tconst, 256);
    EXPECT_EQ(ch.timer, nullptr);
  }
  pulses.clear();
  run_until(sched_clock_now() + 1.0);
  EXPECT_TRUE(pulses.empty());
}

// Channels 1 and 2 request together, then channel 0 while 1 is served: the
// entry takes the lowest channel, a channel under service blocks those after
// it but not channel 0, and each return ends the innermost service.
TEST_F(Z80Ctc, TheEntryTakesTheLowestChannelAndEachReturnEndsOneService) {
  z80ctc_w(1, 0, 0x40);  // vector 0x40
  program(1, 1, {0x85, 10});
  program(1, 2, {0x85, 10});
  run_until(10 * STEP16);
  EXPECT_EQ(states[1].back(), 1);

  EXPECT_EQ(z80ctc_interrupt(1), 0x42);
  EXPECT_EQ(states[1].back(), 2) << "channel 1 in service hides channel 2's request";
  program(1, 0, {0x85, 1});  // channel 0, due in one step
  run_until(sched_clock_now() + STEP16);
  EXPECT_EQ(states[1].back(), 3) << "channel 0 comes before the one in service";
  EXPECT_EQ(z80ctc_interrupt(1), 0x40);
  EXPECT_EQ(states[1].back(), 2);
  z80ctc_w(1, 0, 0x03);  // channel 0 stops: no new request after its return
  z80ctc_reti(1);
  EXPECT_EQ(z80ctc.chips[1].channel[0].int_state, 0);
  EXPECT_EQ(states[1].back(), 2) << "channel 1 still in service";
  z80ctc_reti(1);
  EXPECT_EQ(states[1].back(), 1) << "channel 2's request shows again";
  EXPECT_EQ(z80ctc_interrupt(1), 0x44);
  z80ctc_reti(1);
  EXPECT_EQ(states[1].back(), 0);

  std::string log = error_log_of([] { EXPECT_EQ(z80ctc_interrupt(1), 0x40); });
  EXPECT_EQ(log, "CTC entry INT : non IRQ\n");
  EXPECT_TRUE(states[0].empty()) << "chip 0 saw none of it";
}

TEST_F(Z80Ctc, ChannelsOutsideTheTimerMaskOnlyRunTimers) {
  Z80CtcInterface intf = two_chips();
  intf.notimer[0] = 1 << 1;
  start(intf);
  program(0, 1, {0x85, 10});
  program(0, 2, {0x85, 10});
  run_until(105 * STEP16);
  EXPECT_TRUE(pulse_times(0, 1).empty());
  EXPECT_EQ(pulse_times(0, 2).size(), 10u);
  EXPECT_NEAR(z80ctc_period(0, 1), 10 * STEP16, NEAR) << "its period is still known";
}

// Saved mid-count; later a different set-up; after the load the timers fire
// at the times they would have from the save, and the counter counts on.
TEST_F(Z80Ctc, AStateSavedMidCountResumesAtTheSameTimes) {
  testsupport::StateFile file("plen_ctc_");
  program(0, 1, {0x85, 100});
  program(0, 3, {0xA5, 2});
  program(1, 0, {0xC5, 5});
  run_until(250 * STEP16);
  z80ctc_trigger(1, 0, 1);
  z80ctc_trigger(1, 0, 0);
  const double saved_at = now();
  file.save();

  pulses.clear();
  run_until(saved_at + 0.01);
  const std::vector<Pulse> after_save = pulses;

  program(0, 1, {0x25, 7});
  program(0, 3, {0x03});
  program(1, 0, {0x45, 200});
  run_until(saved_at + 0.5);
  file.load();
  const double loaded_at = now();
  EXPECT_EQ(z80ctc_r(1, 0), 4);
  pulses.clear();
  run_until(loaded_at + 0.01);
  ASSERT_EQ(pulses.size(), after_save.size());
  for (size_t i = 0; i < pulses.size(); ++i) {
    EXPECT_EQ(pulses[i].channel, after_save[i].channel) << i;
    EXPECT_NEAR(pulses[i].at - loaded_at, after_save[i].at - saved_at, 1e-9) << i;
  }
}

// A state file of the same layout may hold anything: the post-load step
// brings each field back into its range and makes no timer that could not
// run on this chip.
TEST_F(Z80Ctc, ALoadedStateOutOfRangeIsBroughtBackIntoIt) {
  CtcChannel& ch = z80ctc.chips[0].channel[1];
  ch.mode = 0x7FFF;
  ch.tconst = -5;
  ch.down = 100000;
  ch.int_state = 0xFF;
  ch.extclk = 7;
  ch.timer_period = 1e-300;  // would fire without end
  ch.timer_left = -1;
  CtcChannel& other = z80ctc.chips[0].channel[2];
  other.timer_period = 20 * STEP16;
  other.timer_left = 1e9;
  z80ctc.chips[0].vector = 0x1FF;
  for (StateFuncNode* n = state_save.after_load; n; n = n->next) n->function();
  EXPECT_EQ(ch.mode, 0x1FF);
  EXPECT_EQ(ch.tconst, 256);
  EXPECT_EQ(ch.down, 256);
  EXPECT_EQ(ch.int_state, 3);
  EXPECT_EQ(ch.extclk, 1);
  EXPECT_EQ(ch.timer, nullptr);
  EXPECT_EQ(z80ctc.chips[0].vector, 0xF8);
  ASSERT_NE(other.timer, nullptr);
  EXPECT_NEAR(sched_remaining_seconds(other.timer), 20 * STEP16, NEAR) << "no more than one period left";
}

}  // namespace
