// The assembled walk through the unprefixed and CB instructions, run on the
// real memory system to its HALT: registers, memory, R and the total cycle
// count worked out by hand in tests/roms/z80/core_walk.asm.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/cpu/z80/z80_machine.h"

namespace z80test {
namespace {

std::vector<uint8_t> read_program(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

class Z80Program : public Z80Machine {
 protected:
  void SetUp() override {
    Z80Machine::SetUp();
    std::vector<uint8_t> program = read_program(Z80_CORE_WALK);
    ASSERT_EQ(program.size(), 0x108u) << Z80_CORE_WALK;
    std::copy(program.begin(), program.end(), ram);
    row().pc_poke(0);
  }
};

TEST_F(Z80Program, TheWalkHaltsWithItsRegistersMemoryAndExactCycleCount) {
  // one instruction per run: the answers add up to the program's T-states
  int total = 0;
  for (int i = 0; i < 1000 && !reg(Z80_HALT); ++i) total += run(1);
  ASSERT_EQ(reg(Z80_HALT), 1u);
  EXPECT_EQ(total, 500);

  struct Expect {
    const char* name;
    int index;
    unsigned value;
  };
  const Expect registers[] = {
      {"PC on the HALT", Z80_PC, 0x004C}, {"AF", Z80_AF, 0x7762},  {"BC", Z80_BC, 0x0081},
      {"DE", Z80_DE, 0x4A09},           {"HL", Z80_HL, 0x0106},  {"SP", Z80_SP, 0x8000},
      {"AF'", Z80_AF2, 0x0043},         {"BC'", Z80_BC2, 0xBEEF}, {"DE'", Z80_DE2, 0},
      {"HL'", Z80_HL2, 0},              {"R", Z80_R, 0x3F},      {"IX untouched", Z80_IX, 0xFFFF},
  };
  for (const Expect& e : registers) EXPECT_EQ(hex(reg(e.index)), hex(e.value)) << e.name;
  EXPECT_EQ(hex(ram[0x104], 2), "0xA5") << "the sum";
  EXPECT_EQ(hex(ram[0x105], 2), "0x4A") << "the doubled sum";
  EXPECT_EQ(hex(ram[0x106], 2), "0x48") << "set, shift and increment through (HL)";
  EXPECT_EQ(hex(ram[0x107], 2), "0x77") << "the conditional call's mark";
}

TEST_F(Z80Program, OneLongRunEndsInTheHaltThatBurnsTheRestOfTheSlice) {
  // 500 cycles reach the HALT; the HALT burns the 300 left in 4-cycle steps
  EXPECT_EQ(run(800), 800);
  EXPECT_EQ(reg(Z80_HALT), 1u);
  EXPECT_EQ(reg(Z80_PC), 0x004Cu);
  EXPECT_EQ(hex(reg(Z80_R), 2), hex((0x3F + 300 / 4) & 0x7F, 2)) << "bit 7 stays as written";
}

}  // namespace
}  // namespace z80test
