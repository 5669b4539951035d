// The 6821 through its registers and line setters: register selection in
// both orders, the data direction registers, the control lines' active edges
// and flags, the CA2 and CB2 strobes, the wired-OR interrupt outputs, and a
// state round trip with the outputs sent again.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "src/chips/pia6821.h"
#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "tests/chips/interface_chip_support.h"
#include "tests/support/globals_guard.h"

namespace {

using chiptest::calls;
using chiptest::hex;
using chiptest::note;
using Calls = std::vector<std::string>;

int port_a_pins = 0x0F;
int ca1_pin = 0;
int in_a() { return port_a_pins; }
int in_b() { return 0xB0; }
int in_ca1() { return ca1_pin; }
void out_a(uint32_t, int data) { note("A", data); }
void out_b(uint32_t, int data) { note("B", data); }
void out_ca2(uint32_t, int state) { note("CA2", state); }
void out_cb2(uint32_t, int state) { note("CB2", state); }
void irq_a(int state) { note("IRQA", state); }
void irq_b(int state) { note("IRQB", state); }
void irq_shared(int state) { note("IRQ", state); }

constexpr int DATA = 0x04;  // control: data register selected

class Pia : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(pia_state, *Machine, port_a_pins, ca1_pin);
    driver.name = "piatest";
    Machine->system = &driver;
    state_registry_clear();
    pia_clear_all();
    intf.in_a_func = in_a;
    intf.in_b_func = in_b;
    intf.out_a_func = out_a;
    intf.out_b_func = out_b;
    intf.out_ca2_func = out_ca2;
    intf.out_cb2_func = out_cb2;
    intf.irq_a_func = irq_a;
    intf.irq_b_func = irq_b;
    pia_setup(0, 0, &intf);
    calls.clear();
  }
  void TearDown() override { state_registry_clear(); }

  testsupport::GlobalsGuard globals;
  PiaInterface intf{};
  SystemDriver driver{};
};

TEST_F(Pia, OffsetsSelectRegistersInEitherOrder) {
  // Each offset written with its own value: which field took it.
  struct Case {
    int addressing;
    uint32_t offset;
    const char* field;
  };
  const Case cases[] = {
      {0, 0, "ddr_a"}, {0, 1, "ctl_a"}, {0, 2, "ddr_b"}, {0, 3, "ctl_b"}, {0, 5, "ctl_a"}, {0, 6, "ddr_b"},
      {1, 0, "ddr_a"}, {1, 1, "ddr_b"}, {1, 2, "ctl_a"}, {1, 3, "ctl_b"}, {1, 6, "ctl_a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("addressing ") + std::to_string(c.addressing) + " offset " + std::to_string(c.offset));
    state_registry_clear();
    pia_clear_all();
    pia_setup(0, c.addressing, nullptr);
    pia_reg_store(0, c.offset, 0x11);
    const PiaChip& p = pia_state.chips[0];
    const std::string got = p.ddr_a ? "ddr_a" : p.ctl_a ? "ctl_a" : p.ddr_b ? "ddr_b" : p.ctl_b ? "ctl_b" : "none";
    EXPECT_EQ(got, c.field);
    EXPECT_EQ(pia_reg_fetch(0, c.offset), 0x11) << "read back through the same offset";
  }
}

TEST_F(Pia, DataAndDirectionRegistersMixOutputsAndInputs) {
  pia_reg_store(0, 0, 0xF0);  // DDR A: high half out
  EXPECT_EQ(calls, Calls{"A 0"});
  pia_reg_store(0, 0, 0xF0);  // the same again: nothing sent
  EXPECT_EQ(calls, Calls{"A 0"});
  EXPECT_EQ(hex(pia_reg_fetch(0, 0)), hex(0xF0)) << "the DDR reads back while selected";
  pia_reg_store(0, 1, DATA);
  pia_reg_store(0, 0, 0x5A);
  EXPECT_EQ(calls, (Calls{"A 0", "A 80"}));  // 0x5A & 0xF0
  port_a_pins = 0x0F;
  EXPECT_EQ(hex(pia_reg_fetch(0, 0)), hex(0x5F)) << "outputs from the latch, inputs from the pins";
  EXPECT_EQ(pia_port_a_in(0), 0x0F);
  // Port B with no direction bits: a write sends nothing, a read is the pins.
  calls.clear();
  pia_reg_store(0, 3, DATA);
  pia_reg_store(0, 2, 0x77);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(hex(pia_reg_fetch(0, 2)), hex(0xB0));
  // A later DDR sends the latch through it.
  pia_reg_store(0, 3, 0);
  pia_reg_store(0, 2, 0x0F);
  EXPECT_EQ(calls, Calls{"B 7"});
}

TEST_F(Pia, ControlLinesSetTheirFlagOnTheActiveEdgeOnly) {
  struct Case {
    const char* name;
    void (*set)(int, int);
    bool a_side;
    int control;
    int from, to;
    int flag_bit;  // of the control read; 0: none
  };
  const Case cases[] = {
      {"CA1 falling, falling active", pia_ca1_set, true, 0x00, 1, 0, 0x80},
      {"CA1 rising, falling active", pia_ca1_set, true, 0x00, 0, 1, 0},
      {"CA1 rising, rising active", pia_ca1_set, true, 0x02, 0, 1, 0x80},
      {"CA1 falling, rising active", pia_ca1_set, true, 0x02, 1, 0, 0},
      {"CA1 no change", pia_ca1_set, true, 0x02, 1, 1, 0},
      {"CA2 falling input", pia_ca2_set, true, 0x00, 1, 0, 0x40},
      {"CA2 rising input, rising active", pia_ca2_set, true, 0x10, 0, 1, 0x40},
      {"CA2 rising input, falling active", pia_ca2_set, true, 0x00, 0, 1, 0},
      {"CA2 as an output takes no edge", pia_ca2_set, true, 0x20, 1, 0, 0},
      {"CB1 rising, rising active", pia_cb1_set, false, 0x02, 0, 1, 0x80},
      {"CB1 rising, falling active", pia_cb1_set, false, 0x00, 0, 1, 0},
      {"CB2 rising, rising active", pia_cb2_set, false, 0x10, 0, 1, 0x40},
      {"CB2 falling, rising active", pia_cb2_set, false, 0x10, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pia_reset_all();
    pia_reg_store(0, c.a_side ? 1 : 3, DATA | c.control);
    c.set(0, c.from);
    pia_reg_fetch(0, c.a_side ? 0 : 2);  // flags of the first level cleared
    c.set(0, c.to);
    EXPECT_EQ(hex(pia_reg_fetch(0, c.a_side ? 1 : 3)), hex(DATA | c.control | c.flag_bit));
  }
}

TEST_F(Pia, FlagsRaiseTheirInterruptOnlyWhenEnabledAndAPortReadDropsIt) {
  pia_reg_store(0, 1, DATA | 0x01);  // CA1 interrupt on, falling edge
  pia_ca1_set(0, 1);
  pia_ca1_set(0, 0);
  pia_ca2_set(0, 1);
  pia_ca2_set(0, 0);  // CA2's flag set, its interrupt not enabled
  EXPECT_EQ(calls, Calls{"IRQA 1"});
  EXPECT_EQ(hex(pia_reg_fetch(0, 1)), hex(0xC5));
  pia_reg_store(0, 1, DATA | 0x08);  // CA1 off, CA2 on: the line stays up for CA2
  EXPECT_EQ(calls, Calls{"IRQA 1"});
  pia_reg_store(0, 1, DATA);
  EXPECT_EQ(calls, (Calls{"IRQA 1", "IRQA 0"}));
  pia_reg_store(0, 1, DATA | 0x09);
  EXPECT_EQ(calls, (Calls{"IRQA 1", "IRQA 0", "IRQA 1"}));
  pia_reg_fetch(0, 0);
  EXPECT_EQ(calls, (Calls{"IRQA 1", "IRQA 0", "IRQA 1", "IRQA 0"}));
  EXPECT_EQ(hex(pia_reg_fetch(0, 1)), hex(0x0D)) << "both flags cleared by the port read";
  // Reading the DDR clears nothing.
  pia_reg_store(0, 3, 0x01);
  pia_cb1_set(0, 1);
  pia_cb1_set(0, 0);
  pia_reg_fetch(0, 2);
  EXPECT_EQ(hex(pia_reg_fetch(0, 3)), hex(0x81));
  EXPECT_EQ(calls.back(), "IRQB 1");
}

TEST_F(Pia, AControlReadTakesTheLinesFromTheirCallbacksFirst) {
  intf.in_ca1_func = in_ca1;
  pia_reg_store(0, 1, 0x02);  // rising edge
  ca1_pin = 1;
  EXPECT_EQ(hex(pia_reg_fetch(0, 1)), hex(0x82));
  EXPECT_EQ(pia_ca1(0), 1);
}

TEST_F(Pia, InterruptOutputsSharingACallbackAreWiredOr) {
  PiaInterface second{};
  second.irq_a_func = irq_shared;
  intf.irq_a_func = irq_shared;
  pia_setup(1, 0, &second);
  pia_reg_store(0, 1, DATA | 0x01);
  pia_reg_store(1, 1, DATA | 0x01);
  pia_ca1_set(0, 1);
  pia_ca1_set(0, 0);
  pia_ca1_set(1, 1);
  pia_ca1_set(1, 0);
  EXPECT_EQ(calls, (Calls{"IRQ 1", "IRQ 1"}));
  pia_reg_fetch(0, 0);
  EXPECT_EQ(calls.back(), "IRQ 1") << "chip 1 still holds the line";
  pia_reg_fetch(1, 0);
  EXPECT_EQ(calls.back(), "IRQ 0");
}

TEST_F(Pia, Ca2AndCb2OutputModesAndStrobes) {
  struct Case {
    const char* name;
    bool a_side;
    int control;
    Calls at_control;
    Calls at_access;  // port A read or port B write
    Calls at_c1_edge; // an active (falling) CA1/CB1 edge afterwards
  };
  const Case cases[] = {
      {"CA2 set high by hand", true, DATA | 0x38, {"CA2 1"}, {}, {}},
      {"CA2 set low by hand", true, DATA | 0x30, {}, {}, {}},
      {"CA2 read strobe, pulse", true, DATA | 0x28, {"CA2 1"}, {"CA2 0", "CA2 1"}, {}},
      {"CA2 read strobe, handshake", true, DATA | 0x20, {}, {}, {"CA2 1"}},
      {"CB2 write strobe, pulse", false, DATA | 0x28, {"CB2 1"}, {"CB2 0", "CB2 1"}, {}},
      {"CB2 write strobe, handshake", false, DATA | 0x20, {}, {}, {"CB2 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pia_reset_all();
    pia_ca1_set(0, 1);
    pia_cb1_set(0, 1);
    calls.clear();
    pia_reg_store(0, c.a_side ? 1 : 3, c.control);
    EXPECT_EQ(calls, c.at_control);
    calls.clear();
    if (c.a_side)
      pia_reg_fetch(0, 0);
    else
      pia_reg_store(0, 2, 0x12);
    EXPECT_EQ(calls, c.at_access);
    calls.clear();
    c.a_side ? pia_ca1_set(0, 0) : pia_cb1_set(0, 0);
    EXPECT_EQ(calls, c.at_c1_edge);
  }
  // The handshake: an active CA1 edge raises CA2, a port A read drops it,
  // the next edge raises it again.
  pia_reset_all();
  calls.clear();
  pia_reg_store(0, 1, DATA | 0x20);
  pia_ca1_set(0, 1);
  pia_ca1_set(0, 0);
  pia_ca1_set(0, 1);
  pia_reg_fetch(0, 0);
  pia_ca1_set(0, 0);
  EXPECT_EQ(calls, (Calls{"CA2 1", "CA2 0", "CA2 1"}));
  // Port B reads and port A writes strobe nothing.
  pia_reg_store(0, 3, DATA | 0x28);
  calls.clear();
  pia_reg_fetch(0, 2);
  pia_reg_store(0, 0, 1);
  EXPECT_TRUE(calls.empty());
}

// A 16-bit bus: a chip on the low or the high data byte, a write whose mask
// keeps that byte skipped.
TEST_F(Pia, SixteenBitBusFormsTakeTheirOwnByteLane) {
  struct Case {
    const char* name;
    void (*write)(uint32_t, uint32_t, uint32_t);
    uint32_t data, mem_mask;
    int ddr_a;  // DDR A after the write
  };
  const Case cases[] = {
      {"low lane, both written", pia_lsb_w<0>, 0x1234, 0x0000, 0x34},
      {"low lane, low written", pia_lsb_w<0>, 0x1234, 0xFF00, 0x34},
      {"low lane, high written", pia_lsb_w<0>, 0x1234, 0x00FF, 0x00},
      {"high lane, both written", pia_msb_w<0>, 0x1234, 0x0000, 0x12},
      {"high lane, high written", pia_msb_w<0>, 0x1234, 0x00FF, 0x12},
      {"high lane, low written", pia_msb_w<0>, 0x1234, 0xFF00, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pia_reset_all();
    c.write(0, c.data, c.mem_mask);
    EXPECT_EQ(hex(pia_state.chips[0].ddr_a), hex(c.ddr_a));
  }
  pia_state.chips[0].ddr_a = 0x5A;
  EXPECT_EQ(pia_lsb_r<0>(0, 0), 0x5Au);
  EXPECT_EQ(pia_msb_r<0>(0, 0), 0x5A00u);
}

TEST_F(Pia, ChipsOutsideTheEightAreIgnored) {
  pia_setup(8, 0, &intf);
  pia_reg_store(8, 0, 0xFF);
  pia_ca1_set(-1, 1);
  EXPECT_EQ(pia_reg_fetch(8, 0), 0);
  EXPECT_EQ(pia_ca1(9), 0);
  EXPECT_TRUE(calls.empty());
  for (const PiaChip& c : pia_state.chips) EXPECT_EQ(c.ddr_a, 0);
}

TEST_F(Pia, AStateRoundTripRestoresTheChipAndSendsItsOutputsAgain) {
  chiptest::StateFile file("plen_pia_");
  pia_reg_store(0, 0, 0xFF);
  pia_reg_store(0, 1, DATA | 0x38);  // CA2 high
  pia_reg_store(0, 0, 0x3C);
  pia_reg_store(0, 3, 0x01);
  pia_cb1_set(0, 1);
  pia_cb1_set(0, 0);  // IRQ B up
  pia_port_b_in_set(0, 0x99);
  const PiaChip before = pia_state.chips[0];
  file.save();
  pia_reset_all();
  calls.clear();
  file.load();
  const PiaChip& after = pia_state.chips[0];
  uint8_t PiaChip::*const fields[] = {
      &PiaChip::in_a,  &PiaChip::in_ca1,  &PiaChip::in_ca2, &PiaChip::out_a,  &PiaChip::out_ca2,
      &PiaChip::ddr_a, &PiaChip::ctl_a,   &PiaChip::irq_a1, &PiaChip::irq_a2, &PiaChip::irq_a_state,
      &PiaChip::in_b,  &PiaChip::in_cb1,  &PiaChip::in_cb2, &PiaChip::out_b,  &PiaChip::out_cb2,
      &PiaChip::ddr_b, &PiaChip::ctl_b,   &PiaChip::irq_b1, &PiaChip::irq_b2, &PiaChip::irq_b_state,
  };
  for (size_t i = 0; i < std::size(fields); ++i)
    EXPECT_EQ(hex(after.*fields[i]), hex(before.*fields[i])) << "field " << i;
  EXPECT_EQ(after.intf, &intf);
  EXPECT_EQ(calls, (Calls{"IRQB 1", "A 60", "CA2 1", "CB2 0"}));
}

}  // namespace
