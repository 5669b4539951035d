// Table rows for the prefixed instruction sets: code at 0x1000, the
// registers and memory bytes a row sets, the instructions it runs (one run
// of budget 0 each, so the busy-loop speed-ups stay out of the way), and
// what it expects of registers, memory, cycles and R afterwards. Registers
// the row does not name are not compared.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/cpu/z80/z80_machine.h"

namespace z80test {

struct RegValue {
  int index;  // a Z80Register
  unsigned value;
};
struct ByteValue {
  uint16_t address;
  uint8_t value;
};

struct StepCase {
  const char* name;
  std::vector<uint8_t> code;
  std::vector<RegValue> before = {};
  std::vector<ByteValue> memory = {};
  std::vector<RegValue> after = {};
  std::vector<ByteValue> want_memory = {};
  int cycles = -1;  // of all runs together; -1 not compared
  int r_steps = -1;
  int runs = 1;
};

inline const char* reg_name(int index) {
  static const char* const names[] = {"?",   "PC",  "SP",  "AF",   "BC",   "DE",   "HL",   "IX",  "IY",
                                      "AF'", "BC'", "DE'", "HL'",  "R",    "I",    "IM",   "IFF1", "IFF2",
                                      "HALT"};
  return index >= 0 && index <= Z80_HALT ? names[index] : "?";
}

class Z80Steps : public Z80Machine {
 protected:
  static constexpr uint16_t CODE = 0x1000;

  void check(const StepCase& c) {
    SCOPED_TRACE(c.name);
    std::memset(ram + CODE, 0, 32);
    std::copy(c.code.begin(), c.code.end(), ram + CODE);
    row().pc_poke(CODE);
    set(Z80_SP, 0x8000);
    for (const RegValue& r : c.before) set(r.index, r.value);
    for (const ByteValue& b : c.memory) ram[b.address] = b.value;
    const unsigned r_before = context().R;
    int total = 0;
    for (int i = 0; i < c.runs; ++i) total += run(0);
    for (const RegValue& r : c.after) EXPECT_EQ(hex(reg(r.index)), hex(r.value)) << reg_name(r.index);
    for (const ByteValue& b : c.want_memory)
      EXPECT_EQ(hex(ram[b.address], 2), hex(b.value, 2)) << "memory at " << hex(b.address);
    if (c.cycles >= 0) {
      EXPECT_EQ(total, c.cycles) << "cycles";
    }
    if (c.r_steps >= 0) {
      EXPECT_EQ((context().R - r_before) & 0xFF, static_cast<unsigned>(c.r_steps)) << "R steps";
    }
  }
};

}  // namespace z80test
