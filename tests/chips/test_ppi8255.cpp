// The 8255 through its read and write functions: ports after set-up, the
// port directions of the mode words, port C's bit set/reset, the texts of
// unmapped chips, invalid registers and ports without handlers, and a state
// round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "src/chips/ppi8255.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "tests/chips/interface_chip_support.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"

namespace {

using chiptest::calls;
using chiptest::hex;
using chiptest::note;

// Drives a two-chip 8255 set-up through ppi_write, ppi_read and ppi_port_peek and compares what
// comes back with fixed stub values. The input stubs return a different constant for each port, so
// a read shows which callback served it, and the output stubs append label and value to the shared
// calls list. The fixture wires these stubs before each test. Tests then clear calls just before
// the step they measure, because mode words send to the ports as well as plain writes.
int in_a(uint32_t) { return 0xA1; }
int in_b(uint32_t) { return 0xB2; }
int in_c(uint32_t) { return 0xC3; }
// Values are logged in decimal, so 0x5A sent to port A appears as "A 90".
void out_a(uint32_t, int data) { note("A", data); }
void out_b(uint32_t, int data) { note("B", data); }
void out_c(uint32_t, int data) { note("C", data); }
void out_a1(uint32_t, int data) { note("chip 1 A", data); }

class Ppi : public testing::Test {
 protected:
  // The guard is given the globals before the lines below change them. The handlers must be in
  // intf before ppi_setup receives it, and calls is cleared last so that each test starts from an
  // empty list whatever set-up sent.
  void SetUp() override {
    globals.keep(ppi_state, cpu_intf, *Machine);
    cpu_intf[CPU_DUMMY] = dummy_cpu_row;  // the PC of the texts
    driver.name = "ppitest";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    state_registry_clear();
    // Chip 1 gets a port A write handler and nothing else; its other handlers stay null for the
    // test of missing handlers.
    intf.chip_count = 2;
    intf.port_read[0][0] = in_a;
    intf.port_read[0][1] = in_b;
    intf.port_read[0][2] = in_c;
    intf.port_write[0][0] = out_a;
    intf.port_write[0][1] = out_b;
    intf.port_write[0][2] = out_c;
    intf.port_write[1][0] = out_a1;
    ppi_setup(&intf);
    calls.clear();
  }
  void TearDown() override { state_registry_clear(); }

  testsupport::GlobalsGuard globals;
  PpiInterface intf{};
  MachineSetup setup{};
  SystemDriver driver{};
};

TEST_F(Ppi, AfterSetUpEveryPortReadsItsInputAndTheControlRegisterReadsFF) {
  const struct {
    int offset;
    int value;
  } cases[] = {{0, 0xA1}, {1, 0xB2}, {2, 0xC3}, {3, 0xFF}};
  for (const auto& c : cases)
    EXPECT_EQ(hex(ppi_read(0, c.offset)), hex(c.value)) << "offset " << c.offset;
  // 0x1B has the four input bits of mode word 0x9B without its top bit, so a chip fresh from
  // set-up is all input although no mode word was written.
  EXPECT_EQ(ppi_state.chips[0].control, 0x1B);
  EXPECT_TRUE(calls.empty());
}

// Each mode word: what its set-up sends (A, B, C), then what the ports read
// and send with 0x5A written to A and B and 0x5A to C.
TEST_F(Ppi, ModeWordsSetEachPortsDirection) {
  struct Case {
    const char* name;
    int word;
    std::vector<std::string> sent_at_set;
    int read_a, read_b, read_c;
    std::vector<std::string> sent_at_write;  // A, B and C written 0x5A
  };
  // A send is the latch with input bits forced to 1, and a mode word zeroes the latches first. For
  // 0x88 that gives C 0x00 | 0xF0 = 240, then 0x5A | 0xF0 = 250. The read mixes both halves: (0xC3
  // & 0xF0) | (0x5A & 0x0F) = 0xCA.
  const Case cases[] = {
      {"0x80 all outputs", 0x80, {"A 0", "B 0", "C 0"}, 0x5A, 0x5A, 0x5A, {"A 90", "B 90", "C 90"}},
      {"0x9B all inputs", 0x9B, {"A 255", "B 255", "C 255"}, 0xA1, 0xB2, 0xC3, {"A 255", "B 255", "C 255"}},
      {"0x90 A in", 0x90, {"A 255", "B 0", "C 0"}, 0xA1, 0x5A, 0x5A, {"A 255", "B 90", "C 90"}},
      {"0x82 B in", 0x82, {"A 0", "B 255", "C 0"}, 0x5A, 0xB2, 0x5A, {"A 90", "B 255", "C 90"}},
      // C: the upper half reads the input, the lower the latch; outputs have 1 on input bits
      {"0x88 C upper in", 0x88, {"A 0", "B 0", "C 240"}, 0x5A, 0x5A, 0xCA, {"A 90", "B 90", "C 250"}},
      {"0x81 C lower in", 0x81, {"A 0", "B 0", "C 15"}, 0x5A, 0x5A, 0x53, {"A 90", "B 90", "C 95"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    ppi_write(0, 3, c.word);
    EXPECT_EQ(calls, c.sent_at_set);
    EXPECT_EQ(ppi_state.chips[0].control, c.word);
    for (int port = 0; port < 3; ++port) ppi_write(0, port, 0x5A);
    // Drops the sends of the mode word, leaving those of the three port writes.
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(c.sent_at_set.size()));
    EXPECT_EQ(calls, c.sent_at_write);
    EXPECT_EQ(hex(ppi_read(0, 0)), hex(c.read_a));
    EXPECT_EQ(hex(ppi_read(0, 1)), hex(c.read_b));
    EXPECT_EQ(hex(ppi_read(0, 2)), hex(c.read_c));
    EXPECT_EQ(ppi_port_peek(0, 0), 0x5A) << "the latch is kept on an input port too";
  }
}

TEST_F(Ppi, UnsupportedModesAreToldAndWorkAsModeZero) {
  const struct {
    int word;
    int mode_a, mode_b;
  } cases[] = {{0xA0, 1, 0}, {0xC0, 2, 0}, {0xE0, 3, 0}, {0x84, 0, 1}, {0x80, 0, 0}};
  // Bits 6-5 hold group A's mode and bit 2 group B's: 0xC0 gives A mode 2, 0x84 gives B mode 1.
  // Bit 4 is clear in every word, so port A is an output and 0x33 reads back from its latch.
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.word));
    const std::string log = error_log_of([&] { ppi_write(0, 3, c.word); });
    const bool told = c.mode_a || c.mode_b;
    EXPECT_EQ(log, told ? "8255 chip 0: Setting an unsupported mode!\n" : "");
    EXPECT_EQ(ppi_state.chips[0].group_a_mode, c.mode_a);
    EXPECT_EQ(ppi_state.chips[0].group_b_mode, c.mode_b);
    calls.clear();
    ppi_write(0, 0, 0x33);
    EXPECT_EQ(ppi_read(0, 0), 0x33) << "port A is an output as in mode 0";
  }
}

TEST_F(Ppi, BitSetResetChangesOneBitOfPortC) {
  ppi_write(0, 3, 0x80);
  ppi_write(0, 2, 0x00);
  int expected = 0;
  for (int bit = 0; bit < 8; ++bit) {
    calls.clear();
    // With bit 7 clear the control byte addresses one bit of port C: bits 3-1 pick it and bit 0 is
    // its new value. Bit 5 is set by 0x0B. The whole port is sent each time, so the list shows C
    // 1, C 3, C 7 and so on.
    ppi_write(0, 3, (bit << 1) | 1);
    expected |= 1 << bit;
    EXPECT_EQ(ppi_port_peek(0, 2), expected) << "set bit " << bit;
    EXPECT_EQ(calls, std::vector<std::string>{"C " + std::to_string(expected)});
  }
  ppi_write(0, 3, 0x08);  // clear bit 4
  EXPECT_EQ(hex(ppi_port_peek(0, 2)), hex(0xEF));
  ppi_write(0, 3, 0x09);
  EXPECT_EQ(hex(ppi_port_peek(0, 2)), hex(0xFF));
  EXPECT_EQ(ppi_port_peek(0, 0), 0) << "another port is not touched";
}

TEST_F(Ppi, UnmappedChipsInvalidRegistersAndMissingHandlersAreTold) {
  struct Case {
    const char* name;
    std::function<int()> op;
    int result;
    const char* log;
  };
  // Chip 1 is still all input here, which is why writing 0x42 to B is logged as FF. A missing read
  // handler gives 0 with a message on port A, but 0xFF and silence on port C.
  const Case cases[] = {
      {"read chip 2 of 2", [] { return ppi_read(2, 0); }, 0, "Attempting to read an unmapped 8255 chip\n"},
      {"read register 4", [] { return ppi_read(0, 4); }, 0, "Attempting to read an invalid 8255 register\n"},
      {"write chip 5", [] { ppi_write(5, 0, 1); return 0; }, 0, "Attempting to write an unmapped 8255 chip\n"},
      {"write register 7", [] { ppi_write(0, 7, 1); return 0; }, 0, "Attempting to write an invalid 8255 register\n"},
      {"peek chip 3", [] { return ppi_port_peek(3, 0); }, 0xFF, "Attempting to write an unmapped 8255 chip (3)\n"},
      {"peek port 3", [] { return ppi_port_peek(0, 3); }, 0xFF, "Attempting to peek an invalid 8255 port (3)\n"},
      {"chip 1 reads A without a handler", [] { return ppi_read(1, 0); }, 0,
       "8255 chip 1: Port A is being read but has no handler.  PC: 0000\n"},
      {"chip 1 writes B without a handler", [] { ppi_write(1, 1, 0x42); return 0; }, 0,
       "8255 chip 1: Port B is being written to but has no handler.  PC: 00000000 - FF\n"},
      {"chip 1 C without a handler reads FF", [] { return ppi_read(1, 2); }, 0xFF, ""},
  };
  // Moves chip 0 away from its set-up values, so a stray reset or write would show against the
  // copy taken below.
  ppi_write(0, 3, 0x80);
  ppi_write(0, 0, 0x11);
  const PpiChip chip0 = ppi_state.chips[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -1 is none of the expected results, so it cannot pass for one.
    int result = -1;
    EXPECT_EQ(error_log_of([&] { result = c.op(); }), c.log);
    EXPECT_EQ(hex(result), hex(c.result));
    const PpiChip& now = ppi_state.chips[0];
    EXPECT_TRUE(std::equal(now.latch, now.latch + 3, chip0.latch) && now.control == chip0.control &&
                std::equal(now.in_mask, now.in_mask + 3, chip0.in_mask))
        << "chip 0 is left alone";
  }
  EXPECT_EQ(ppi_state.chips[2].control, 0) << "no chip past the count is touched";
  calls.clear();
  // a mode set tells nothing of a missing C handler
  EXPECT_EQ(error_log_of([] { ppi_write(1, 3, 0x80); }), "");
  // Port B of chip 1 has no write handler either, and the mode word is silent about that too,
  // unlike the direct write to B above.
  EXPECT_EQ(calls, std::vector<std::string>{"chip 1 A 0"});
}

TEST_F(Ppi, TheCallbackSettersReplaceOnePortEach) {
  ppi_port_b_read_set(0, in_a);
  ppi_port_c_write_set(0, out_a);
  EXPECT_EQ(ppi_read(0, 1), 0xA1);
  ppi_write(0, 2, 0x12);
  // The label names the callback, not the port: out_a now serves port C, and 0x12 goes out as 255
  // because input bits are sent as 1.
  EXPECT_EQ(calls, std::vector<std::string>{"A 255"});  // C is still all input
  EXPECT_EQ(ppi_read(0, 0), 0xA1);
}

TEST_F(Ppi, AStateRoundTripRestoresEveryChip) {
  chiptest::StateFile file("plen_ppi_");
  ppi_write(0, 3, 0x88);
  ppi_write(0, 0, 0x12);
  ppi_write(0, 2, 0x34);
  ppi_write(1, 3, 0x9B);
  const PpiState before = ppi_state;
  file.save();
  // Changes mode, latches and control on both chips, so that matching values after the load must
  // come from the file.
  ppi_write(0, 3, 0x9B);
  ppi_write(1, 3, 0x80);
  ppi_write(1, 1, 0x77);
  file.load();
  for (int chip = 0; chip < 2; ++chip) {
    SCOPED_TRACE(chip);
    const PpiChip& a = ppi_state.chips[chip];
    const PpiChip& b = before.chips[chip];
    EXPECT_EQ(a.group_a_mode, b.group_a_mode);
    EXPECT_EQ(a.group_b_mode, b.group_b_mode);
    for (int port = 0; port < 3; ++port) {
      EXPECT_EQ(a.in_mask[port], b.in_mask[port]) << port;
      EXPECT_EQ(a.latch[port], b.latch[port]) << port;
    }
    EXPECT_EQ(a.control, b.control);
  }
  // Needs both the restored mask and the restored latch: the upper half comes from the input 0xC3,
  // the lower from the latch 0x34, giving 0xC4.
  EXPECT_EQ(hex(ppi_read(0, 2)), hex(0xC4));
}

}  // namespace
