// The busy-loop speed-ups: counted delay loops in both forms and with both
// jumps, jumps to themselves and back over NOP, EI or LD SP,nn, where each
// one stops, the instruction after EI, cycle tables that make a pass free,
// and a program whose results do not depend on whether the loops were
// skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "src/cpu/z80/z80_speedups.h"
#include "tests/cpu/z80/z80_steps.h"

namespace z80test {
namespace {

constexpr uint16_t CODE = 0x1000;

struct LoopCase {
  const char* name;
  uint16_t at;  // where the code goes and PC starts, unless start says otherwise
  std::vector<uint8_t> code;
  int pair;         // Z80_BC, Z80_DE or Z80_HL: the counter, 0 none
  unsigned count;   // its value before
  int budget;       // of the one run
  int want_counter; // z80_cycles_left after the run
  unsigned want_r;  // R steps
  unsigned want_count;
  uint16_t want_pc;
  int start = -1;
};

class Z80Speedups : public Z80Machine {
 protected:
  void check(const LoopCase& c) {
    SCOPED_TRACE(c.name);
    std::copy(c.code.begin(), c.code.end(), ram + c.at);
    row().pc_poke(c.start >= 0 ? static_cast<unsigned>(c.start) : c.at);
    set(Z80_IFF1, 1);
    set(Z80_IFF2, 1);
    if (c.pair) set(c.pair, c.count);
    const unsigned r = context().R;
    run(c.budget);
    EXPECT_EQ(counter(), c.want_counter) << "cycles left";
    EXPECT_EQ((context().R - r) & 0xFF, c.want_r & 0xFF) << "R steps";
    if (c.pair) {
      EXPECT_EQ(reg(c.pair), c.want_count) << "the counter";
    }
    EXPECT_EQ(hex(reg(Z80_PC)), hex(c.want_pc)) << "PC";
  }
};

TEST_F(Z80Speedups, DelayLoopsSkipWholePassesWhileTheSliceAndTheCounterLast) {
  const LoopCase cases[] = {
      // DEC leaves 9994: 499 passes of 20 leave 14, then LD, OR and the taken JR run
      {"BC 1000, JR form: 20 a pass, R + 4", CODE, {0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z80_BC, 1000, 10000, -6,
       1 + 499 * 4 + 3, 500, CODE},
      // 200 left after the DEC: a pass needs more than its 20 left over, so 9 passes, not 10
      {"a pass only while more than its cost is left", CODE, {0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z80_BC, 100, 206, 0,
       1 + 9 * 4 + 3, 90, CODE},
      {"BC 2: 1 after the DEC, no skip", CODE, {0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z80_BC, 2, 26, 0, 4, 1, CODE},
      {"the counter runs out first", CODE, {0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z80_BC, 10, 201, 0, 1 + 9 * 4 + 3, 0,
       CODE + 5},
      // 994 after the DEC: 55 passes of 18 leave 4 for the LD
      {"DE second form, JP back to the DEC: 18 a pass", CODE, {0x1B, 0x7B, 0xB2, 0xC2, 0x00, 0x10}, Z80_DE, 100, 1000, 0,
       1 + 55 * 4 + 1, 44, CODE + 2},
      {"JP NZ elsewhere is no loop", CODE, {0x1B, 0x7B, 0xB2, 0xC2, 0x10, 0x10}, Z80_DE, 100, 30, -2, 6, 99,
       CODE + 0x12},
      {"HL second form at FFFA: the last place that counts", 0xFFFA, {0x2B, 0x7D, 0xB4, 0x20, 0xFB}, Z80_HL, 100, 1000,
       -6, 1 + 49 * 4 + 3, 50, 0xFFFA},
      {"DEC HL at FFFB: no skip", 0xFFFB, {0x2B, 0x7C, 0xB5, 0x20, 0xFB}, Z80_HL, 100, 30, -2, 5, 98, 0xFFFC},
      {"DEC SP is no counter", CODE, {0x3B, 0x7C, 0xB5, 0x20, 0xFB}, Z80_SP, 100, 10, 0, 2, 99, CODE + 2},
  };
  for (const LoopCase& c : cases) {
    row().hard_reset(nullptr);
    std::fill(ram, ram + 0x10000, 0);
    check(c);
  }
}

TEST_F(Z80Speedups, JumpsToThemselvesOrBackOverOneInstructionSkipWholePasses) {
  const LoopCase cases[] = {
      {"JR $ with 100 left: 8 passes, 4 left, one more JR", CODE, {0x18, 0xFE}, 0, 0, 112, -8, 1 + 8 + 1, 0, CODE},
      {"JP $ with 50 left: 5 passes, none left", CODE, {0xC3, 0x00, 0x10}, 0, 0, 60, 0, 1 + 5, 0, CODE},
      {"NOP; JR back with 100 left: 6 passes of 16", CODE, {0x00, 0x18, 0xFD}, 0, 0, 112, 0, 1 + 12 + 1, 0, CODE + 1,
       CODE + 1},
      {"EI; JP back: the EI costs as a NOP", CODE, {0xFB, 0xC3, 0x00, 0x10}, 0, 0, 110, -2, 1 + 12 + 3, 0, CODE + 1,
       CODE + 1},
      {"LD SP,nn; JR back: 4 passes of 22", CODE, {0x31, 0x00, 0x80, 0x18, 0xFB}, 0, 0, 112, -10, 1 + 8 + 2, 0, CODE,
       CODE + 3},
      {"a jump back over another instruction is no loop", CODE, {0x3C, 0x18, 0xFD}, 0, 0, 20, -8, 3, 0, CODE, CODE + 1},
      {"a JR whose operand is at 0000 is no loop", 0xFFFF, {0x18}, 0, 0, 30, -6, 3, 0, 0xFFFF},
  };
  for (const LoopCase& c : cases) {
    row().hard_reset(nullptr);
    std::fill(ram, ram + 0x10000, 0);
    if (c.at == 0xFFFF) ram[0x0000] = 0xFE;  // the JR's operand
    check(c);
  }
}

int ack_fixed(int) { return 0xFF; }

// The instruction after EI runs alone so that the waiting interrupt is
// taken right after it: its loop must not eat the slice.
TEST_F(Z80Speedups, NoJumpLoopIsSkippedAsTheInstructionAfterEi) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t pushed;  // the return address of the interrupt
  };
  const Case cases[] = {
      {"EI; JR $", {0xFB, 0x18, 0xFE}, CODE + 1},
      {"EI; JR back to the EI", {0xFB, 0x18, 0xFD}, CODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row().hard_reset(nullptr);
    row().ack_hook_install(ack_fixed);
    std::fill(ram, ram + 0x10000, 0);
    std::copy(c.code.begin(), c.code.end(), ram + CODE);
    row().pc_poke(CODE);
    set(Z80_SP, 0x8000);
    set(Z80_IM, 1);
    row().int_pin(0, 1);  // waits: interrupts are off
    // EI 4 and JR 12 leave 84: 21 NOPs at 0038 after the entry
    run(100);
    EXPECT_EQ(hex(ram[0x7FFE] | ram[0x7FFF] << 8), hex(c.pushed));
    EXPECT_EQ(hex(reg(Z80_PC)), hex(0x38 + 21));
  }
}

// With a pass that costs nothing a jump loop would never end anyway; the
// speed-ups themselves must neither divide by the cost nor charge anything.
TEST_F(Z80Speedups, APassThatCostsNothingIsNeverDividedBy) {
  globals.keep(z80_state);  // shared by every Z80: put back after the test
  uint8_t base[256], extra[256];
  std::copy(z80_state.z80_cycle_tables[0], z80_state.z80_cycle_tables[0] + 256, base);
  std::copy(z80_state.z80_cycle_tables[5], z80_state.z80_cycle_tables[5] + 256, extra);
  base[0x00] = base[0x18] = base[0xC3] = 0;
  base[0x78] = base[0xB1] = base[0x20] = 0;
  extra[0x20] = 0;
  row().timing_table_replace(0, base);
  row().timing_table_replace(5, extra);

  struct Case {
    const char* name;
    unsigned op;
    int back;
  };
  const Case cases[] = {{"JR $", 0x18, 1}, {"JP $", 0xC3, 1}, {"NOP; JR back", 0x18, 2}, {"NOP; JP back", 0xC3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ram[CODE] = 0x00;
    row().pc_poke(CODE);
    set(Z80_R, 0);
    *row().cycles_left_ptr = 100;
    z80_jump_loop_skip(c.op, CODE, c.back);
    EXPECT_EQ(counter(), 100);
    EXPECT_EQ(reg(Z80_R), 0u);
  }

  // a free delay-loop pass counts down without charging or counting R
  load(CODE, {0x0B, 0x78, 0xB1, 0x20, 0xFB});
  row().pc_poke(CODE + 1);
  set(Z80_BC, 50);
  set(Z80_R, 0);
  *row().cycles_left_ptr = 100;
  z80_delay_loop_skip(z80_state.z80_live.BC, 0);
  EXPECT_EQ(reg(Z80_BC), 0u);
  EXPECT_EQ(counter(), 100);
  EXPECT_EQ(reg(Z80_R), 0u);
}

// Three delay loops (JR and JP forms, BC, DE and HL), memory writes between
// them, R saved at the end; run once in slices of 1000 (speed-ups on) and
// once one instruction per run (every pass runs, since a run of budget 1
// leaves no cycles to skip). Everything but the cycle count and the R that
// HALT burns afterwards must agree.
TEST_F(Z80Speedups, ADelayLoopProgramComputesTheSameWithAndWithoutThem) {
  const std::vector<uint8_t> program = {
      0x01, 0xE8, 0x03,        // 1000  ld bc, 1000
      0x0B,                    // 1003  l1: dec bc
      0x78, 0xB1,              // 1004  ld a, b; or c
      0x20, 0xFB,              // 1006  jr nz, l1
      0x11, 0xF4, 0x01,        // 1008  ld de, 500
      0x1B,                    // 100B  l2: dec de
      0x7B, 0xB2,              // 100C  ld a, e; or d
      0xC2, 0x0B, 0x10,        // 100E  jp nz, l2
      0xDD, 0x21, 0x00, 0x30,  // 1011  ld ix, 0x3000
      0x06, 0x04,              // 1015  ld b, 4
      0x21, 0x2C, 0x01,        // 1017  outer: ld hl, 300
      0x2B,                    // 101A  l3: dec hl
      0x7D, 0xB4,              // 101B  ld a, l; or h
      0x20, 0xFB,              // 101D  jr nz, l3
      0xDD, 0x70, 0x00,        // 101F  ld (ix+0), b
      0xDD, 0x23,              // 1022  inc ix
      0x10, 0xF1,              // 1024  djnz outer
      0xED, 0x5F,              // 1026  ld a, r
      0x32, 0x10, 0x30,        // 1028  ld (0x3010), a
      0x76,                    // 102B  halt
  };
  struct Result {
    Z80Context context;
    std::vector<uint8_t> memory;
    int64_t cycles;
  };
  auto run_program = [&](int budget) {
    row().hard_reset(nullptr);
    std::fill(ram, ram + 0x10000, 0);
    std::copy(program.begin(), program.end(), ram + CODE);
    row().pc_poke(CODE);
    set(Z80_SP, 0x8000);
    Result result{};
    for (int i = 0; i < 200000 && !reg(Z80_HALT); ++i) result.cycles += run(budget);
    result.context = context();
    result.memory.assign(ram, ram + 0x10000);
    return result;
  };
  const Result skipped = run_program(1000);
  const Result stepped = run_program(1);
  ASSERT_EQ(stepped.context.HALT, 1);
  ASSERT_EQ(skipped.context.HALT, 1);

  const int pairs[] = {Z80_PC, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY, Z80_AF2, Z80_BC2, Z80_DE2,
                       Z80_HL2};
  auto value = [](const Z80Context& c, int index) {
    const Z80Pair* p[] = {&c.PC, &c.SP, &c.AF, &c.BC, &c.DE, &c.HL, &c.IX, &c.IY, &c.AF2, &c.BC2, &c.DE2, &c.HL2};
    return p[index - Z80_PC]->w.l;
  };
  for (int index : pairs)
    EXPECT_EQ(hex(value(skipped.context, index)), hex(value(stepped.context, index))) << reg_name(index);
  EXPECT_EQ(skipped.context.I, stepped.context.I);
  EXPECT_EQ(skipped.context.IFF1, stepped.context.IFF1);
  EXPECT_EQ(skipped.memory == stepped.memory, true) << "memory differs";
  EXPECT_EQ(hex(skipped.memory[0x3000] << 8 | skipped.memory[0x3003], 4), "0x0401") << "the outer loop's marks";
  EXPECT_LT(skipped.cycles, stepped.cycles) << "the skipped passes are charged less";
}

}  // namespace
}  // namespace z80test
