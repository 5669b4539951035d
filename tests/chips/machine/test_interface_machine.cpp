// The interface chips on a test machine of ours, run through the real run
// sequence and main loop, headless: a Z80 at 1 MHz with a 6522 VIA, a 6821
// PIA and an 8255 PPI on its ports, the VIA's PB0 wired to the PIA's CA1 and
// both interrupt outputs on the Z80's INT line. The program
// (tests/roms/chips/interface_chips.asm) drives the chips through their
// ports and reports what it reads through a port of its own; the test
// records the chips' outputs, the cycles of their interrupts and of every
// report. Midway the machine saves its state, runs on, and loads it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/chips/pia6821.h"
#include "src/chips/ppi8255.h"
#include "src/chips/via6522.h"
#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/host/options.h"
#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/memory/memory.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int CLOCK = 1000000;
long cycle_now() { return std::lround(sched_clock_now() * CLOCK); }

struct Report {
  int value;
  long cycle;
};

// What the machine did, as the test's side of the board saw it.
struct Board {
  std::vector<std::string> outputs;  // chip outputs in order, "PPI A 18"
  std::vector<Report> reports;
  std::vector<long> via_rises, pia_rises;
  long t1_started = -1, t2_started = -1;
  long saved_at = -1, loaded_at = -1;
  int line_bits = 0;  // 1 the VIA's, 2 the PIA's interrupt output
  int timer1_reports = 0;
};
Board board;

void note(const char* what, int value) { board.outputs.push_back(std::string(what) + " " + std::to_string(value)); }

// The INT line: the OR of both chips' outputs, changed when the OR changes.
void int_line(int bit, int state) {
  const int before = board.line_bits;
  board.line_bits = state ? before | bit : before & ~bit;
  if ((before != 0) != (board.line_bits != 0))
    cpu_irq_input_schedule(0, 0, board.line_bits ? PIN_ON : PIN_OFF);
}
void via_irq(int state) {
  if (state && !(board.line_bits & 1))
    board.via_rises.push_back(cycle_now());
  int_line(1, state);
}
void pia_irq(int state) {
  if (state && !(board.line_bits & 2))
    board.pia_rises.push_back(cycle_now());
  int_line(2, state);
}

void via_port_b(uint32_t, int data) {
  note("VIA B", data);
  pia_ca1_set(0, data & 1);
}
void pia_port_a(uint32_t, int data) { note("PIA A", data); }
int pia_port_b_pins() { return 0x3C; }
int ppi_port_a_pins(uint32_t) { return 0xA5; }
void ppi_a(uint32_t, int data) { note("PPI A", data); }
void ppi_b(uint32_t, int data) { note("PPI B", data); }
void ppi_c(uint32_t, int data) { note("PPI C", data); }

const ViaInterface via_intf = [] {
  ViaInterface i{};
  i.out_b_func = via_port_b;
  i.irq_func = via_irq;
  return i;
}();
const PiaInterface pia_intf = [] {
  PiaInterface i{};
  i.in_b_func = pia_port_b_pins;
  i.out_a_func = pia_port_a;
  i.irq_a_func = i.irq_b_func = pia_irq;
  return i;
}();
const PpiInterface ppi_intf = [] {
  PpiInterface i{};
  i.chip_count = 1;
  i.port_read[0][0] = ppi_port_a_pins;
  i.port_write[0][0] = ppi_a;
  i.port_write[0][1] = ppi_b;
  i.port_write[0][2] = ppi_c;
  return i;
}();

// The VIA's port handler notes when the program starts each timer.
void via_port_w(uint32_t offset, int data) {
  if ((offset & 15) == 5)
    board.t1_started = cycle_now();
  if ((offset & 15) == 9)
    board.t2_started = cycle_now();
  via_w<0>(offset, data);
}

// The report port: after the second report of timer 1 the machine saves its
// state, after the sixth it loads it back (once).
void report_w(uint32_t, int data) {
  board.reports.push_back({data, cycle_now()});
  if (data != 0xC0)
    return;
  ++board.timer1_reports;
  if (board.timer1_reports == 2)
    machine_state_request(STATE_REQUEST_SAVE, '1');
  if (board.timer1_reports == 6)
    machine_state_request(STATE_REQUEST_LOAD, '1');
}

void on_save() { board.saved_at = cycle_now(); }
void on_load() { board.loaded_at = cycle_now(); }

constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;
constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;

const ReadMapRow readmem[] = {
    MEMPORT_READ_START(MEM8),
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0x7FFF, HANDLER_RAM},
    MEMPORT_END(),
};
const WriteMapRow writemem[] = {
    MEMPORT_WRITE_START(MEM8),
    {0x0000, 0x3FFF, HANDLER_ROM, nullptr, nullptr},
    {0x4000, 0x7FFF, HANDLER_RAM, nullptr, nullptr},
    MEMPORT_END<WriteMapRow>(),
};
const ReadMapRow readport[] = {
    MEMPORT_READ_START(IO8),
    {0x00, 0x0F, map_fn(via_r<0>)},
    {0x10, 0x13, map_fn(pia_r<0>)},
    {0x20, 0x23, map_fn(ppi_r<0>)},
    MEMPORT_END(),
};
const ReadMapRow writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8),
    {0x00, 0x0F, map_fn(via_port_w)},
    {0x10, 0x13, map_fn(pia_w<0>)},
    {0x20, 0x23, map_fn(ppi_w<0>)},
    {0xF0, 0xF0, map_fn(report_w)},
    MEMPORT_END(),
};

// The driver's init: the program into CPU 0's region, the chips set up, the
// test's own marks of the save and the load.
void machine_init() {
  std::ifstream rom(INTERFACE_CHIPS_ROM, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(rom), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  ASSERT_LE(bytes.size(), 0x4000u);
  std::memcpy(region_base(REGION_CPU0), bytes.data(), bytes.size());
  via_state_clear();
  pia_clear_all();
  ppi_state_reset();
  via_setup(0, &via_intf);
  pia_setup(0, 0, &pia_intf);
  ppi_setup(&ppi_intf);
  state_hook_before_save(on_save);
  state_hook_after_load(on_load);
}

class InterfaceMachine : public testsupport::TestMachine {
 protected:
  InterfaceMachine() : TestMachine("tests/chips/machine", "ifchips", "Interface Chips Test Machine") {}
  void SetUp() override {
    TestMachine::SetUp();
    globals.keep(via_state, pia_state, ppi_state);
    board = Board{};
    z80(CLOCK, readmem, writemem, readport, writeport);
    setup.vblank_duration = 2500;
    setup.slices_per_frame = 1;
    setup.total_colors = 2;
    setup.colortable_length = 2;
    driver.init_cb = machine_init;
    host_options.frames_to_run = 20;
    skip_start_screens();
  }
};

TEST_F(InterfaceMachine, AProgramDrivesTheChipsThroughTheirPortsAndTakesTheirInterrupts) {
  ASSERT_EQ(run(), 0) << out;
  const std::vector<std::string> outputs(board.outputs.begin(), board.outputs.begin() + 12);
  const std::vector<std::string> expected_outputs = {
      // PPI: all outputs (each port sent 0), A = 0x12, C bit 4, all inputs (pins high)
      "PPI A 0", "PPI B 0", "PPI C 0", "PPI A 18", "PPI C 16", "PPI A 255", "PPI B 255", "PPI C 255",
      // PIA: DDR A, then A = 0x55
      "PIA A 0", "PIA A 85",
      // VIA: DDR B, PB0 high (CA1 high)
      "VIA B 0", "VIA B 1"};
  EXPECT_EQ(outputs, expected_outputs);
  ASSERT_GE(board.reports.size(), 10u);
  const int values[] = {
      0xA5, 0x3C,  // the PPI's port A pins, the PIA's port B pins
      0x00, 0x85,  // PB0 low: the PIA's CA1 flag with its interrupt enabled
      0xC0, 0x05,  // timer 1
      0xC0, 0x05,  // timer 1
      0xA0, 0x05,  // timer 2
  };
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(board.reports[i].value, values[i]) << "report " << i;
  ASSERT_FALSE(board.pia_rises.empty());
  EXPECT_EQ(board.pia_rises.size(), 1u) << "one CA1 edge";
  // Timer 1 every 1000 cycles from its start, timer 2 once 2500 cycles after its own.
  ASSERT_GT(board.t1_started, 0);
  ASSERT_GE(board.via_rises.size(), 3u);
  EXPECT_EQ(board.via_rises[0], board.t1_started + 1000);
  EXPECT_EQ(board.via_rises[1], board.t1_started + 2000);
  EXPECT_EQ(board.via_rises[2], board.t2_started + 2500);
}

TEST_F(InterfaceMachine, AStateSavedMidCountResumesAtTheSameCycles) {
  ASSERT_EQ(run(), 0) << out;
  ASSERT_GT(board.saved_at, 0) << "the state was saved";
  ASSERT_GT(board.loaded_at, board.saved_at) << "and loaded later";
  // Until the load, timer 1 fires every 1000 cycles from its start, and timer 2 once.
  std::vector<long> before_load, after_save, after_load;
  for (long t : board.via_rises) {
    if (t < board.loaded_at)
      before_load.push_back(t);
    if (t >= board.saved_at && t < board.loaded_at)
      after_save.push_back(t - board.saved_at);
    if (t >= board.loaded_at)
      after_load.push_back(t - board.loaded_at);
  }
  ASSERT_GE(before_load.size(), 6u);
  ASSERT_GE(after_load.size(), after_save.size());
  after_load.resize(after_save.size());
  EXPECT_EQ(after_load, after_save) << "the interrupts after the load come where they came after the save";
  // Timer 2 was counting at the save: it fires again after the load.
  const long t2_at = board.t2_started + 2500;
  EXPECT_NE(std::find(after_save.begin(), after_save.end(), t2_at - board.saved_at), after_save.end());
  // The program itself resumed too: its reports after the load repeat those after the save.
  std::vector<Report> reports_after_save, reports_after_load;
  for (const Report& r : board.reports) {
    if (r.cycle >= board.saved_at && r.cycle < board.loaded_at)
      reports_after_save.push_back({r.value, r.cycle - board.saved_at});
    if (r.cycle >= board.loaded_at)
      reports_after_load.push_back({r.value, r.cycle - board.loaded_at});
  }
  ASSERT_FALSE(reports_after_save.empty());
  ASSERT_GE(reports_after_load.size(), reports_after_save.size());
  reports_after_load.resize(reports_after_save.size());
  // The values exactly; the cycles within the 4 of one HALT turn, since a
  // load lands the halted CPU at another point of its idle NOPs.
  for (size_t i = 0; i < reports_after_save.size(); ++i) {
    SCOPED_TRACE("report " + std::to_string(i) + " after the save");
    EXPECT_EQ(reports_after_load[i].value, reports_after_save[i].value);
    EXPECT_LT(std::labs(reports_after_load[i].cycle - reports_after_save[i].cycle), 4);
  }
}

}  // namespace
