// The 6522 through its registers and line setters, on the real scheduler
// with no CPU (time moves from timer to timer): every register's read and
// write, both timers' counts, reloads and interrupts at their cycles, PB7
// under timer 1, the flag and enable registers, the handshake and
// independent-interrupt modes, latching, the shift register's callbacks,
// and a state saved mid-count that fires at the same cycles once loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/chips/via6522.h"
#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "tests/chips/interface_chip_support.h"
#include "tests/support/globals_guard.h"

namespace {

using chiptest::calls;
using chiptest::hex;
using chiptest::note;
using Calls = std::vector<std::string>;

constexpr int CLOCK = 1000000;

long cycle_now() { return std::lround(sched_clock_now() * CLOCK); }

std::vector<long> irq_rises;  // the cycles at which the IRQ callback got 1
bool acknowledge = false;     // the callback clears every flag at a rise, as a handler would
int port_a_pins = 0x0F;
int port_b_pins = 0x30;
int in_a() { return port_a_pins; }
int in_b() { return port_b_pins; }
void out_a(uint32_t, int data) { note("A", data); }
void out_b(uint32_t, int data) { note("B", data); }
void out_ca2(uint32_t, int state) { note("CA2", state); }
void out_cb2(uint32_t, int state) { note("CB2", state); }
void irq(int state) {
  note("IRQ", state);
  if (!state)
    return;
  irq_rises.push_back(cycle_now());
  if (acknowledge)
    via_reg_store(0, 13, 0x7F);
}
void shift_out_t2(int data) { note("shift out t2", data); }
void shift_out_ext(int data) { note("shift out ext", data); }
void t2_age(double seconds) { note("t2 age", static_cast<int>(std::lround(seconds * CLOCK))); }
void si_ready() { note("shift in ready", 0); }

bool reached = false;
void reach(int) { reached = true; }

class Via : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(via_state, sched, *Machine, port_a_pins, port_b_pins, acknowledge);
    driver.name = "viatest";
    driver.config = &setup;
    setup.cpus[0].clock_hz = CLOCK;  // no CPU type: the scheduler runs no core
    Machine->system = &driver;
    Machine->config = &setup;
    state_registry_clear();
    sched_reset_all();
    via_state_clear();
    intf.in_a_func = in_a;
    intf.in_b_func = in_b;
    intf.out_a_func = out_a;
    intf.out_b_func = out_b;
    intf.out_ca2_func = out_ca2;
    intf.out_cb2_func = out_cb2;
    intf.irq_func = irq;
    intf.out_shift_func = shift_out_t2;
    intf.t2_callback = t2_age;
    intf.out_shift_func2 = shift_out_ext;
    intf.si_ready_func = si_ready;
    via_setup(0, &intf);
    calls.clear();
    irq_rises.clear();
  }
  void TearDown() override { state_registry_clear(); }

  // Emulated time moves on to the cycle, firing every timer due until then.
  void run_until(long cycle) {
    ASSERT_GE(cycle, cycle_now());
    reached = false;
    sched_oneshot_new(static_cast<double>(cycle - cycle_now()) / CLOCK, 0, reach);
    for (int turns = 0; !reached && turns < 100000; ++turns) {
      int cpu, cycles;
      sched_due_slice(&cpu, &cycles);
    }
    ASSERT_TRUE(reached);
  }
  void w(int reg, int data) { via_reg_store(0, reg, data); }
  int r(int reg) { return via_reg_fetch(0, reg); }
  int t1_count() { return r(4) | r(5) << 8; }  // register 4 first, as a program reads it
  int t2_count() { return r(8) | r(9) << 8; }

  testsupport::GlobalsGuard globals;
  ViaInterface intf{};
  MachineSetup setup{};
  SystemDriver driver{};
};

TEST_F(Via, SetUpValuesAndPlainRegistersReadBack) {
  EXPECT_EQ(hex(r(6)), hex(0xF3));
  EXPECT_EQ(hex(r(7)), hex(0xB5));
  EXPECT_EQ(via_state.chips[0].t2l, 0xFFFF);
  EXPECT_EQ(via_state.chips[0].sec_to_cycles, CLOCK);
  struct Case {
    int reg;
    int written;
    int read;
  };
  const Case cases[] = {
      {2, 0x0F, 0x0F},  // DDRB
      {3, 0xF0, 0xF0},  // DDRA
      {6, 0x34, 0x34},  // T1L-L
      {7, 0x12, 0x12},  // T1L-H
      {4, 0x56, -1},    // T1C-L writes the latch low byte
      {10, 0x99, 0x99}, // SR (no shift mode)
      {11, 0x00, 0x00}, // ACR
      {12, 0x00, 0x00}, // PCR
      {14, 0x05, 0x80}, // IER: bit 7 clear disables; reads with bit 7
      {14, 0x85, 0x85},
      {14, 0x01, 0x84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("register " + std::to_string(c.reg) + " " + hex(c.written));
    w(c.reg, c.written);
    if (c.read >= 0) {
      EXPECT_EQ(hex(r(c.reg)), hex(c.read));
    }
  }
  EXPECT_EQ(hex(r(6)), hex(0x56));
  EXPECT_EQ(hex(via_reg_fetch(0, 0x13)), hex(0xF0)) << "the offset's low four bits select";
}

TEST_F(Via, PortsMixOutputsAndInputsAndDirectionChangesSendThePort) {
  intf.irq_func = nullptr;
  w(1, 0x5A);
  EXPECT_TRUE(calls.empty()) << "no output bits, nothing sent";
  w(3, 0xF0);
  EXPECT_EQ(calls, Calls{"A 80"});
  w(3, 0xF0);
  EXPECT_EQ(calls, Calls{"A 80"}) << "the same direction again sends nothing";
  EXPECT_EQ(hex(r(1)), hex(0x5F));
  EXPECT_EQ(hex(r(15)), hex(0x5F));
  w(15, 0xA5);
  EXPECT_EQ(calls.back(), "A 160");
  w(2, 0xFF);
  w(0, 0x81);
  EXPECT_EQ(calls, (Calls{"A 80", "A 160", "B 0", "B 129"}));
  EXPECT_EQ(hex(r(0)), hex(0x81));
  w(2, 0x0F);
  EXPECT_EQ(hex(r(0)), hex(0x31)) << "high half from the pins";
}

TEST_F(Via, Timer1OneShotCountsDownAndInterruptsAtLatchPlusThree) {
  w(14, 0x80 | VIA_INT_T1);
  w(6, 0x10);
  w(5, 0x00);  // latch 0x0010: 19 cycles
  EXPECT_EQ(via_state.chips[0].t1c, 0x0010);
  run_until(5);
  EXPECT_EQ(t1_count(), 14);
  run_until(18);
  EXPECT_TRUE(irq_rises.empty());
  EXPECT_EQ(r(13), 0);
  run_until(19);
  EXPECT_EQ(irq_rises, std::vector<long>{19});
  EXPECT_EQ(hex(r(13)), hex(0xC0));
  run_until(25);
  EXPECT_EQ(hex(t1_count()), hex(0xFFF9)) << "the one's complement of the 6 cycles since";
  EXPECT_EQ(r(13), 0) << "reading T1C-L cleared the flag";
  EXPECT_EQ(calls.back(), "IRQ 0");
  run_until(200);
  EXPECT_EQ(irq_rises, std::vector<long>{19}) << "one-shot";
  // Writing T1L-H clears the flag but starts nothing.
  w(5, 0x00);
  run_until(219);
  w(7, 0x00);
  EXPECT_EQ(r(13), 0);
  run_until(400);
  EXPECT_EQ(irq_rises, (std::vector<long>{19, 219}));
}

TEST_F(Via, Timer1FreeRunningReloadsAndTogglesPb7) {
  w(2, 0x80);  // PB7 an output, so port B is sent
  w(14, 0x80 | VIA_INT_T1);
  w(11, 0xC0);  // free-running, PB7: high while timer 1 does not run, then starts it
  w(6, 0x10);
  w(5, 0x00);  // restarts it for 19 cycles, PB7 low
  calls.clear();
  for (long t : {19L, 38L, 57L}) {
    run_until(t);
    r(4);  // the flag cleared for the next one
  }
  EXPECT_EQ(irq_rises, (std::vector<long>{19, 38, 57}));
  EXPECT_EQ(calls, (Calls{"B 128", "IRQ 1", "IRQ 0", "B 0", "IRQ 1", "IRQ 0", "B 128", "IRQ 1", "IRQ 0"}));
  run_until(60);
  EXPECT_EQ(t1_count(), 16);
  // A flag not read stays set: later expiries raise no second rise.
  run_until(100);
  EXPECT_EQ(irq_rises, (std::vector<long>{19, 38, 57, 76}));
  EXPECT_EQ(hex(r(0) & 0x80), hex(0x80)) << "PB7 read from the timer's output";
}

// Timer 1's four ACR modes: PB7 after the ACR write, after the T1C-H write
// and after each of the next two periods of 19 cycles; the interrupts (each
// acknowledged at once).
TEST_F(Via, Timer1ModesAndPb7) {
  struct Case {
    int acr;
    int pb7_after_acr, pb7_after_start, pb7_at_19, pb7_at_38;
    std::vector<long> rises;
  };
  const Case cases[] = {
      {0x00, 0, 0, 0, 0, {19}},          // one-shot
      {0x80, 1, 0, 1, 1, {19}},          // one-shot, PB7 low while it counts
      {0x40, 0, 0, 0, 0, {19, 38}},      // free-running
      {0xC0, 1, 0, 1, 0, {19, 38}},      // free-running, PB7 a square wave
  };
  acknowledge = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.acr));
    sched_reset_all();
    via_state_clear();
    state_registry_clear();
    via_setup(0, &intf);
    irq_rises.clear();
    const uint8_t& out_b = via_state.chips[0].out_b;
    w(14, 0x80 | VIA_INT_T1);
    w(11, c.acr);
    EXPECT_EQ(out_b >> 7, c.pb7_after_acr);
    w(6, 0x10);
    w(5, 0x00);
    EXPECT_EQ(out_b >> 7, c.pb7_after_start);
    run_until(19);
    EXPECT_EQ(out_b >> 7, c.pb7_at_19);
    run_until(38);
    EXPECT_EQ(out_b >> 7, c.pb7_at_38);
    run_until(40);
    EXPECT_EQ(irq_rises, c.rises);
  }
}

TEST_F(Via, Timer1CountWithoutATimerInFreeRunningMode) {
  ViaChip& c = via_state.chips[0];
  c.acr = 0x40;  // free-running, as a loaded state could leave it with no timer
  c.t1l = 10;
  c.time1 = sched_clock_now();
  run_until(23);
  EXPECT_EQ(t1_count(), 10 - 23 % 10 - 1);
  c.t1l = 0;
  EXPECT_EQ(hex(t1_count()), hex(0xFFFF)) << "a latch of 0 divides by nothing";
}

TEST_F(Via, Timer2TimedModeReportsItsAgeAndPulseModeHoldsTheCounter) {
  w(14, 0x80 | VIA_INT_T2);
  w(8, 0x20);
  w(9, 0x00);  // 35 cycles
  run_until(10);
  EXPECT_EQ(t2_count(), 25);
  calls.clear();
  w(9, 0x00);  // restarted while running: its age first
  EXPECT_EQ(calls, (Calls{"IRQ 0", "t2 age 10"}));
  run_until(45);
  EXPECT_EQ(irq_rises, std::vector<long>{45});
  EXPECT_EQ(calls.back(), "IRQ 1");
  EXPECT_EQ(calls[calls.size() - 2], "t2 age 35");
  run_until(50);
  EXPECT_EQ(hex(t2_count()), hex(0xFFFA));
  EXPECT_EQ(r(13), 0);
  // Pulse counting: no timer, the counter as written.
  w(11, 0x20);
  w(8, 0x34);
  w(9, 0x12);
  run_until(500);
  EXPECT_EQ(hex(t2_count()), hex(0x1234));
  EXPECT_EQ(irq_rises, std::vector<long>{45});
}

TEST_F(Via, FlagAndEnableRegisters) {
  via_shift_in_set(0, 0x42);
  EXPECT_EQ(hex(r(13)), hex(VIA_INT_SR)) << "a flag not enabled leaves bit 7 clear";
  EXPECT_TRUE(calls.empty());
  w(14, 0x80 | VIA_INT_SR);
  EXPECT_EQ(calls, Calls{"IRQ 1"});
  EXPECT_EQ(hex(r(13)), hex(0x84));
  w(14, VIA_INT_SR);
  EXPECT_EQ(calls.back(), "IRQ 0");
  EXPECT_EQ(hex(r(13)), hex(0x04));
  w(14, 0x82);  // CA1 enabled
  via_ca1_set(0, 1);
  via_ca1_set(0, 0);  // falling edge: active with PCR bit 0 clear
  EXPECT_EQ(calls.back(), "IRQ 1");
  EXPECT_EQ(hex(r(13)), hex(0x86));
  w(13, 0x02);
  EXPECT_EQ(hex(r(13)), hex(0x04));
  EXPECT_EQ(calls.back(), "IRQ 0");
  w(14, 0x86);
  w(13, 0x7F);
  EXPECT_EQ(r(13), 0);
  EXPECT_EQ(calls.back(), "IRQ 0");
  via_shift_in_set(0, 1);
  w(13, 0x80);  // bit 7 clears all seven
  EXPECT_EQ(r(13), 0);
  EXPECT_EQ(r(10), 1);
}

TEST_F(Via, ControlLinesSetTheirFlagsOnTheActiveEdge) {
  struct Case {
    const char* name;
    void (*set)(int, int);
    int pcr;
    int from, to;
    int flag;
  };
  const Case cases[] = {
      {"CA1 falling active", via_ca1_set, 0x00, 1, 0, VIA_INT_CA1},
      {"CA1 falling, rising active", via_ca1_set, 0x01, 1, 0, 0},
      {"CA1 rising active", via_ca1_set, 0x01, 0, 1, VIA_INT_CA1},
      {"CB1 rising active", via_cb1_set, 0x10, 0, 1, VIA_INT_CB1},
      {"CB1 rising, falling active", via_cb1_set, 0x00, 0, 1, 0},
      {"CA2 input falling", via_ca2_set, 0x00, 1, 0, VIA_INT_CA2},
      {"CA2 input rising", via_ca2_set, 0x04, 0, 1, VIA_INT_CA2},
      {"CA2 input rising, falling active", via_ca2_set, 0x00, 0, 1, 0},
      {"CA2 independent rising", via_ca2_set, 0x06, 0, 1, VIA_INT_CA2},
      {"CB2 independent falling", via_cb2_set, 0x20, 1, 0, VIA_INT_CB2},
      {"CA2 an output", via_ca2_set, 0x0C, 1, 0, 0},
      {"CB2 input rising", via_cb2_set, 0x40, 0, 1, VIA_INT_CB2},
      {"CB2 input falling", via_cb2_set, 0x00, 1, 0, VIA_INT_CB2},
      {"CB2 an output", via_cb2_set, 0xC0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    via_reset_all();
    w(12, c.pcr);
    c.set(0, c.from);
    w(13, 0x7F);
    c.set(0, c.to);
    EXPECT_EQ(hex(r(13)), hex(c.flag));
  }
}

TEST_F(Via, PortAccessesClearTheirFlagsAndDriveTheHandshake) {
  intf.irq_func = nullptr;
  // Port A handshake: a read drops CA2, the next active CA1 edge raises it.
  w(12, 0x0C | 0x02);  // CA2 high by hand
  w(12, 0x08);         // handshake
  calls.clear();
  via_ca1_set(0, 1);
  via_ca1_set(0, 0);
  r(1);
  EXPECT_EQ(calls, Calls{"CA2 0"});
  via_ca1_set(0, 1);
  via_ca1_set(0, 0);
  EXPECT_EQ(calls, (Calls{"CA2 0", "CA2 1"}));
  r(15);
  EXPECT_EQ(calls.size(), 2u) << "register 15 has no handshake";
  EXPECT_EQ(hex(r(13)), hex(VIA_INT_CA1)) << "nor does it clear the flag";
  // Port B handshake on a write.
  w(12, 0xC0 | 0x20);
  w(12, 0x80);
  calls.clear();
  w(0, 0x00);
  EXPECT_EQ(calls, Calls{"CB2 0"});
  via_cb1_set(0, 1);
  via_cb1_set(0, 0);
  EXPECT_EQ(calls, (Calls{"CB2 0", "CB2 1"}));
  // Which flags an access clears.
  struct Case {
    const char* name;
    int pcr;
    int access;  // register read
    int left;    // flags left of CA1 | CA2 | CB1 | CB2
  };
  const Case cases[] = {
      {"port A read", 0x00, 1, VIA_INT_CB1 | VIA_INT_CB2},
      {"port A read, CA2 independent", 0x02, 1, VIA_INT_CA2 | VIA_INT_CB1 | VIA_INT_CB2},
      {"port B read", 0x00, 0, VIA_INT_CA1 | VIA_INT_CA2},
      {"port B read, CB2 independent", 0x20, 0, VIA_INT_CA1 | VIA_INT_CA2 | VIA_INT_CB2},
      {"port A without handshake", 0x00, 15, 0x1B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    via_reset_all();
    w(12, c.pcr);
    via_state.chips[0].ifr = 0x1B;
    r(c.access);
    EXPECT_EQ(hex(r(13)), hex(c.left));
  }
}

// Every CA2 and CB2 control mode: which input edge sets the flag, whether a
// port read clears it, and the output line after the PCR write and after
// the port access (a read for port A, a write for port B), starting high.
TEST_F(Via, EveryCa2AndCb2ControlMode) {
  intf.irq_func = nullptr;
  struct Case {
    int control;  // PCR bits 1-3, or 5-7 shifted down by 4
    bool flag_on_rise, flag_on_fall, cleared_by_read;
    int line_after_pcr, line_after_access;
  };
  const Case cases[] = {
      {0x00, false, true, true, 1, 1},    // input, falling edge
      {0x02, false, true, false, 1, 1},   // independent, falling edge
      {0x04, true, false, true, 1, 1},    // input, rising edge
      {0x06, true, false, false, 1, 1},   // independent, rising edge
      {0x08, false, false, true, 1, 0},   // handshake output
      {0x0A, false, false, true, 1, 0},   // pulse output, as the handshake
      {0x0C, false, false, true, 0, 0},   // low by hand
      {0x0E, false, false, true, 1, 1},   // high by hand
  };
  for (const bool a : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(a ? "CA2 " : "CB2 ") + hex(c.control));
      const int shift = a ? 0 : 4;
      const uint8_t flag = a ? VIA_INT_CA2 : VIA_INT_CB2;
      void (*set)(int, int) = a ? via_ca2_set : via_cb2_set;
      const uint8_t& line = a ? via_state.chips[0].out_ca2 : via_state.chips[0].out_cb2;
      via_reset_all();
      w(12, 0x0E << shift);  // the output high to begin with
      w(12, c.control << shift);
      EXPECT_EQ(line, c.line_after_pcr);
      set(0, 1);
      EXPECT_EQ((r(13) & flag) != 0, c.flag_on_rise);
      w(13, 0x7F);
      set(0, 0);
      EXPECT_EQ((r(13) & flag) != 0, c.flag_on_fall);
      via_state.chips[0].ifr = flag;
      r(a ? 1 : 0);
      EXPECT_EQ((r(13) & flag) == 0, c.cleared_by_read);
      if (a)
        r(1);
      else
        w(0, 0);
      EXPECT_EQ(line, c.line_after_access);
    }
  }
}

TEST_F(Via, LatchingKeepsThePortsAsTheirCa1AndCb1EdgesFoundThem) {
  w(11, 0x03);
  port_a_pins = 0x11;
  port_b_pins = 0x22;
  via_ca1_set(0, 1);
  via_ca1_set(0, 0);
  via_cb1_set(0, 1);
  via_cb1_set(0, 0);
  port_a_pins = 0x99;
  port_b_pins = 0x88;
  EXPECT_EQ(hex(r(1)), hex(0x11));
  EXPECT_EQ(hex(r(0)), hex(0x22));
  w(11, 0x00);
  EXPECT_EQ(hex(r(1)), hex(0x99));
}

TEST_F(Via, ShiftRegisterModesAndManualOutputs) {
  w(14, 0x80 | VIA_INT_SR);
  calls.clear();
  w(11, 0x18);
  w(10, 0x5A);
  EXPECT_EQ(calls, Calls{"shift out t2 90"});
  calls.clear();
  w(11, 0x1C);
  w(10, 0xA5);
  EXPECT_EQ(calls, (Calls{"shift out ext 165", "IRQ 1"}));
  calls.clear();
  w(11, 0x0C);
  EXPECT_EQ(calls, Calls{"shift in ready 0"});
  calls.clear();
  w(12, 0xEE);  // CA2 high and CB2 high, by hand
  EXPECT_EQ(calls, (Calls{"CA2 1", "CB2 1"}));
  w(12, 0xEE);
  EXPECT_EQ(calls.size(), 2u) << "sent only when changed";
  w(12, 0xCC);
  EXPECT_EQ(calls, (Calls{"CA2 1", "CB2 1", "CA2 0", "CB2 0"}));
}

TEST_F(Via, ResetAllKeepsTheLatchesAndChipsPastSevenAreIgnored) {
  w(6, 0x44);
  w(3, 0xFF);
  w(12, 0x11);
  via_reset_all();
  const ViaChip& c = via_state.chips[0];
  EXPECT_EQ(hex(c.t1l), hex(0xB544));
  EXPECT_EQ(c.ddr_a, 0);
  EXPECT_EQ(c.pcr, 0);
  EXPECT_EQ(c.intf, &intf);
  via_setup(8, &intf);
  via_reg_store(8, 3, 0xFF);
  via_ca1_set(8, 1);
  EXPECT_EQ(via_reg_fetch(8, 3), 0);
  EXPECT_EQ(via_ca1(8), 0);
}

TEST_F(Via, AStateSavedMidCountFiresAtTheSameCyclesOnceLoaded) {
  chiptest::StateFile file("plen_via_");
  acknowledge = true;
  w(14, 0x80 | VIA_INT_T1 | VIA_INT_T2);
  w(11, 0x40);
  w(6, 97);
  w(5, 0);  // every 100 cycles from 0
  w(8, 0xF1);
  w(9, 0x00);  // timer 2: 244 cycles
  run_until(150);
  file.save();
  const long saved_at = cycle_now();
  run_until(550);
  const std::vector<long> rises_before = irq_rises;  // 100, 200, 244, 300, 400, 500
  ASSERT_EQ(rises_before, (std::vector<long>{100, 200, 244, 300, 400, 500}));
  // Clobber the chip, then load a few thousand cycles later.
  w(11, 0x00);
  w(6, 5);
  w(5, 0);
  w(9, 0);
  run_until(3000);
  irq_rises.clear();
  calls.clear();
  file.load();
  const long loaded_at = cycle_now();
  run_until(loaded_at + 400);
  std::vector<long> rises_after;
  for (long t : irq_rises) rises_after.push_back(t - loaded_at + saved_at);
  const std::vector<long> expected(rises_before.begin() + 1, rises_before.end());
  EXPECT_EQ(rises_after, expected);
  EXPECT_EQ(via_state.chips[0].t1l, 97);
}

TEST_F(Via, ALoadedStateWithTimesOrAClockThatAreNoNumbersIsTamed) {
  chiptest::StateFile file("plen_via_bad_");
  ViaChip& c = via_state.chips[0];
  c.time1 = std::nan("");          // an age that is no number
  c.sec_to_cycles = -std::nan("");  // nor a clock
  file.save();
  c.sec_to_cycles = CLOCK;
  c.time1 = 0;
  run_until(10);
  file.load();
  EXPECT_EQ(c.sec_to_cycles, CLOCK) << "the clock in use kept";
  EXPECT_EQ(c.t1, nullptr);
  EXPECT_EQ(hex(t1_count()), hex(0xFFFF)) << "timer 1 counts from the load";
  w(6, 0x10);
  w(5, 0x00);
  run_until(29);
  EXPECT_EQ(irq_rises.size(), 0u);  // not enabled
  EXPECT_EQ(hex(r(13)), hex(VIA_INT_T1)) << "and runs as before";
}

}  // namespace
