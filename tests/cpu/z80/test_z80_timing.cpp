// Cycle counts by opcode group and the execution loop's accounting: one
// instruction at least per run, pending interrupt cycles, HALT's burning of
// the slice, idle cycles, the refresh counter, and replaceable cycle tables.
#include <gtest/gtest.h>

#include <vector>

#include "src/cpu/z80/z80_core.h"
#include "tests/cpu/z80/z80_machine.h"

namespace z80test {
namespace {

constexpr uint16_t CODE = 0x1000;
constexpr int EXTRA_TABLE = 5;

struct TimingCase {
  const char* name;
  std::vector<uint8_t> code;
  uint8_t f;  // flags before
  uint8_t b;  // B before
  int cycles;
  int r_steps;  // opcode bytes fetched
};

class Z80Timing : public Z80Machine {
 protected:
  void prepare(const TimingCase& c) {
    std::memset(ram + CODE, 0, 16);
    std::copy(c.code.begin(), c.code.end(), ram + CODE);
    row().pc_poke(CODE);
    set(Z80_AF, c.f);
    set(Z80_BC, c.b << 8);
    set(Z80_HL, 0x2000);
    set(Z80_SP, 0x8000);
    set(Z80_R, 0);
  }
};

TEST_F(Z80Timing, EachOpcodeGroupCostsItsDocumentedCycles) {
  constexpr uint8_t Z = 0x40, C = 0x01;
  const TimingCase cases[] = {
      {"NOP", {0x00}, 0, 0, 4, 1},
      {"LD r,r", {0x41}, 0, 0, 4, 1},
      {"LD r,(HL)", {0x7E}, 0, 0, 7, 1},
      {"LD (HL),n", {0x36, 0x12}, 0, 0, 10, 1},
      {"INC (HL)", {0x34}, 0, 0, 11, 1},
      {"INC rr", {0x23}, 0, 0, 6, 1},
      {"ADD HL,rr", {0x09}, 0, 0, 11, 1},
      {"LD (nn),HL", {0x22, 0x00, 0x30}, 0, 0, 16, 1},
      {"LD A,(nn)", {0x3A, 0x00, 0x30}, 0, 0, 13, 1},
      {"EX (SP),HL", {0xE3}, 0, 0, 19, 1},
      {"PUSH", {0xC5}, 0, 0, 11, 1},
      {"POP", {0xC1}, 0, 0, 10, 1},
      {"RST", {0xFF}, 0, 0, 11, 1},
      {"CALL nn", {0xCD, 0x00, 0x30}, 0, 0, 17, 1},
      {"RET", {0xC9}, 0, 0, 10, 1},
      {"JP nn", {0xC3, 0x00, 0x30}, 0, 0, 10, 1},
      {"JP (HL)", {0xE9}, 0, 0, 4, 1},
      {"LD SP,HL", {0xF9}, 0, 0, 6, 1},
      {"OUT (n),A", {0xD3, 0x10}, 0, 0, 11, 1},
      {"IN A,(n)", {0xDB, 0x10}, 0, 0, 11, 1},
      {"JR", {0x18, 0x10}, 0, 0, 12, 1},
      {"JR NZ taken", {0x20, 0x10}, 0, 0, 12, 1},
      {"JR NZ not taken", {0x20, 0x10}, Z, 0, 7, 1},
      {"JR C taken", {0x38, 0x10}, C, 0, 12, 1},
      {"DJNZ taken", {0x10, 0x10}, 0, 2, 13, 1},
      {"DJNZ not taken", {0x10, 0x10}, 0, 1, 8, 1},
      {"RET NZ taken", {0xC0}, 0, 0, 11, 1},
      {"RET NZ not taken", {0xC0}, Z, 0, 5, 1},
      {"CALL Z taken", {0xCC, 0x00, 0x30}, Z, 0, 17, 1},
      {"CALL Z not taken", {0xCC, 0x00, 0x30}, 0, 0, 10, 1},
      {"JP NZ taken", {0xC2, 0x00, 0x30}, 0, 0, 10, 1},
      {"JP NZ not taken", {0xC2, 0x00, 0x30}, Z, 0, 10, 1},
      {"CB register", {0xCB, 0x00}, 0, 0, 8, 2},
      {"CB rotate (HL)", {0xCB, 0x06}, 0, 0, 15, 2},
      {"CB RES (HL)", {0xCB, 0x86}, 0, 0, 15, 2},
      {"CB SET (HL)", {0xCB, 0xC6}, 0, 0, 15, 2},
      {"CB BIT (HL)", {0xCB, 0x46}, 0, 0, 12, 2},
      {"ED undefined: an 8-cycle no-operation", {0xED, 0x00}, 0, 0, 8, 2},
      {"DD undefined then NOP: only the prefix's 4", {0xDD, 0x00}, 0, 0, 4, 2},
      {"DD undefined then JR NZ taken: 4 and the extra 5", {0xDD, 0x20, 0x10}, 0, 0, 9, 2},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c);
    EXPECT_EQ(run(0), c.cycles);
    EXPECT_EQ(counter(), -c.cycles);
    EXPECT_EQ(reg(Z80_R), static_cast<unsigned>(c.r_steps));
  }
}

TEST_F(Z80Timing, ARunCarriesOutAtLeastOneInstructionAndMayOvershoot) {
  // RAM is all NOPs
  EXPECT_EQ(run(0), 4);
  EXPECT_EQ(reg(Z80_PC), 1u);
  EXPECT_EQ(run(-50), 4);
  EXPECT_EQ(run(10), 12) << "three NOPs: the counter is tested after each";
  EXPECT_EQ(reg(Z80_PC), 5u);
}

TEST_F(Z80Timing, PendingInterruptCyclesComeOffTheNextRunsBudget) {
  set(Z80_SP, 0x8000);
  row().nmi_pin(1);  // between slices: 11 cycles pending
  EXPECT_EQ(context().pending_cycles, 11);
  // 89 cycles left at the start: 23 NOPs at 0x66 overshoot to -3
  EXPECT_EQ(run(100), 103);
  EXPECT_EQ(reg(Z80_PC), 0x66u + 23);
  EXPECT_EQ(context().pending_cycles, 0);

  row().nmi_pin(0);
  row().nmi_pin(1);
  EXPECT_EQ(run(5), 15) << "a budget below the pending cycles still runs one instruction";
}

TEST_F(Z80Timing, HaltStaysOnItsByteAndBurnsTheRestOfTheSlice) {
  code(CODE, {0x76});
  set(Z80_R, 0);
  // 14 - 4 for the HALT leaves 10: three 4-cycle steps, R + 3, counter -2
  EXPECT_EQ(run(14), 16);
  EXPECT_EQ(counter(), -2);
  EXPECT_EQ(reg(Z80_HALT), 1u);
  EXPECT_EQ(hex(reg(Z80_PC)), hex(CODE));
  EXPECT_EQ(reg(Z80_R), 4u);
  // the next run fetches the HALT again
  EXPECT_EQ(run(8), 8);
  EXPECT_EQ(reg(Z80_R), 6u);
  EXPECT_EQ(hex(reg(Z80_PC)), hex(CODE));
}

TEST_F(Z80Timing, IdleCyclesBurnFourCycleStepsAndCountThemInR) {
  set(Z80_R, 0x7F);
  *row().cycles_left_ptr = 100;
  row().idle_cycles(10);
  EXPECT_EQ(counter(), 88);
  EXPECT_EQ(hex(reg(Z80_R), 2), "0x02") << "R counts in 7 bits; bit 7 stays as written";
  row().idle_cycles(0);
  row().idle_cycles(-8);
  EXPECT_EQ(counter(), 88);
}

TEST_F(Z80Timing, RefreshCounterCountsFetchesAndKeepsTheWrittenBit7) {
  set(Z80_R, 0x85);
  Z80Context c = context();
  EXPECT_EQ(c.R, 0x85);
  EXPECT_EQ(c.R2, 0x80);
  EXPECT_EQ(reg(Z80_R), 0x85u);
  run(123 * 4);  // 123 NOPs
  EXPECT_EQ(context().R, 0x00);
  EXPECT_EQ(hex(reg(Z80_R), 2), "0x80");
}

// Consecutive EIs are consumed in EI's own step, and prefixes run into each
// other inside one instruction: a memory of nothing else must still let the
// slice end.
TEST_F(Z80Timing, AMemoryOfNothingButEiOrPrefixesStillEndsTheRun) {
  struct Case {
    const char* name;
    uint8_t fill;
    int cycles;
    uint16_t pc;
    unsigned r;
  };
  const Case cases[] = {
      // the first EI, 0x10000 consumed, then one more as the delayed instruction
      {"EI", 0xFB, 4 + 0x10000 * 4 + 4, 0x1002, 2},
      // the prefix the loop fetched (cost 0), then 0x10000 undefined ones
      {"DD", 0xDD, 0x10000 * 4, 0x1001, 1},
      {"FD", 0xFD, 0x10000 * 4, 0x1001, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row().hard_reset(nullptr);
    std::memset(ram, c.fill, 0x10000);
    row().pc_poke(CODE);
    EXPECT_EQ(run(0), c.cycles);
    EXPECT_EQ(hex(reg(Z80_PC)), hex(c.pc));
    EXPECT_EQ(reg(Z80_R), c.r);
  }
}

TEST_F(Z80Timing, CycleTablesCanBeReadAndReplaced) {
  globals.keep(z80_state);  // shared by every Z80: put back after the test
  EXPECT_EQ(row().timing_table(5), nullptr) << "the extra table is not answered";
  EXPECT_EQ(row().timing_table(-1), nullptr);
  ASSERT_NE(row().timing_table(0), nullptr);
  EXPECT_EQ(row().timing_table(0)[0x76], 4);
  EXPECT_EQ(row().timing_table(1)[0x46], 12);
  EXPECT_EQ(row().timing_table(2)[0xB0], 16);
  EXPECT_EQ(row().timing_table(3)[0x21], 14);
  EXPECT_EQ(row().timing_table(4)[0x46], 20);

  uint8_t base[256];
  std::memcpy(base, row().timing_table(0), sizeof base);
  base[0x20] = 9;
  uint8_t extra[256] = {};
  extra[0x20] = 1;
  row().timing_table_replace(0, base);
  row().timing_table_replace(5, extra);
  row().timing_table_replace(6, nullptr);  // no such table: nothing happens
  code(CODE, {0x20, 0x00});                // JR NZ, taken
  set(Z80_AF, 0);
  EXPECT_EQ(run(0), 10) << "both replaced tables charge the jump";
  EXPECT_EQ(z80_state.z80_cycle_tables[EXTRA_TABLE], extra);
}

}  // namespace
}  // namespace z80test
