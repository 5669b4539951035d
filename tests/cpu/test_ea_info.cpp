// The operand reports of the disassemblers: the text of each kind and size,
// the CPU's address width, branches as targets or as distances, the record
// kept per CPU, and the rotating texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/ea_info.h"
#include "tests/support/globals_guard.h"

namespace {

class EaInfo : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(cpu_table, ea_info);
    // The slots hold pointers into this fixture, so they are good only while the test object
    // lives.
    for (int cpu = 0; cpu < 2; ++cpu) cpu_table.cpu_slots[cpu].intf = &rows[cpu];
    use_cpu(0, 16);
    ea_info.ea_branches_relative = false;
  }
  // cpu becomes the active CPU, with that many address lines.
  void use_cpu(int cpu, int addr_bits) {
    // The slot already points at this row, so the new width takes effect without installing the
    // row again.
    rows[cpu].addr_bits = addr_bits;
    cpu_table.active_cpu = cpu;
  }

  testsupport::GlobalsGuard globals;
  CpuIntfEntry rows[2]{};
};

TEST_F(EaInfo, EachKindAndSizeHasItsText) {
  struct Case {
    const char* name;
    int which;
    uint32_t value;
    // Doubles as the signed distance when kind is ACCESS_BRANCH. For values, odd sizes 1, 3, 5 are
    // signed and even sizes 2, 4, 6 unsigned, at byte, word and long width.
    int size;
    // A plain int, so that a row can pass a number with no named kind, such as 5.
    int kind;
    int addr_bits;
    bool relative;
    const char* text;
  };
  // Signed values print as a minus sign and a magnitude: byte 0xFE is -2, hence "-$02". Absolute
  // branches add the distance and then wrap to the bus: 0xFFF0 + 0x81 = 0x10071, which 16 address
  // lines cut to "$0071".
  const Case cases[] = {
      {"unsigned byte", 1, 0x12, 2, ACCESS_VALUE, 16, false, "$12"},
      {"unsigned byte keeps its low byte", 1, 0x1FF, 2, ACCESS_VALUE, 16, false, "$FF"},
      {"signed byte, positive", 1, 0x7F, 1, ACCESS_VALUE, 16, false, "$7F"},
      {"signed byte, negative", 1, 0xFE, 1, ACCESS_VALUE, 16, false, "-$02"},
      {"signed byte, most negative", 1, 0x80, 1, ACCESS_VALUE, 16, false, "-$80"},
      {"unsigned word", 1, 0x1234, 4, ACCESS_VALUE, 16, false, "$1234"},
      {"signed word, negative", 1, 0xFFFF, 3, ACCESS_VALUE, 16, false, "-$0001"},
      {"signed word, most negative", 1, 0x8000, 3, ACCESS_VALUE, 16, false, "-$8000"},
      {"unsigned long", 1, 0x0012ABCD, 6, ACCESS_VALUE, 16, false, "$0012ABCD"},
      {"signed long, negative", 1, 0xFFFFFFFF, 5, ACCESS_VALUE, 16, false, "-$00000001"},
      {"signed long, most negative", 1, 0x80000000, 5, ACCESS_VALUE, 16, false, "-$80000000"},
      {"a value of no size", 1, 5, 7, ACCESS_VALUE, 16, false, "set_ea_info: invalid <size>!"},
      {"jump, byte size", 0, 0x38, 2, ACCESS_JUMP, 16, false, "$38"},
      {"jump, word size", 0, 0x1234, 4, ACCESS_JUMP, 16, false, "$1234"},
      {"jump, long size", 0, 0x1234, 6, ACCESS_JUMP, 32, false, "$00001234"},
      {"jump, no size: the bus's digits", 0, 0xBEEF, 0, ACCESS_JUMP, 16, false, "$BEEF"},
      {"jump, no size, 24 address bits", 0, 0x12345, 0, ACCESS_JUMP, 24, false, "$012345"},
      {"jump masked by the bus", 0, 0x1FFFF, 4, ACCESS_JUMP, 16, false, "$FFFF"},
      {"branch back to itself", 0, 0x1000, 0, ACCESS_BRANCH, 16, false, "$1000"},
      {"branch back", 0, 0x1000, -126, ACCESS_BRANCH, 16, false, "$0F82"},
      {"branch over the top", 0, 0xFFF0, 0x81, ACCESS_BRANCH, 16, false, "$0071"},
      {"branch forward as a distance", 0, 0x1000, 54, ACCESS_BRANCH, 16, true, "$+54"},
      {"branch back as a distance", 0, 0x1000, -126, ACCESS_BRANCH, 16, true, "$-126"},
      {"branch to itself as a distance", 0, 0x1000, 0, ACCESS_BRANCH, 16, true, "$"},
      {"memory read", 0, 0xC000, 4, ACCESS_MEM_READ, 16, false, "$C000"},
      {"memory write, masked", 0, 0x12345, 2, ACCESS_MEM_WRITE, 16, false, "$2345"},
      {"memory modify, 20 address bits", 0, 0xFFFFF, 2, ACCESS_MEM_MODIFY, 20, false, "$FFFFF"},
      {"port read", 0, 0x12FE, 4, ACCESS_PORT_READ, 16, false, "$12FE"},
      {"port write", 0, 0xAB34, 4, ACCESS_PORT_WRITE, 16, false, "$AB34"},
      {"no access: an address", 0, 0x55, 2, ACCESS_NONE, 16, false, "$0055"},
      {"kinds 4-6: the low byte", 0, 0x1234, 4, 5, 16, false, "$34"},
      {"neither destination nor source", 2, 0x1234, 4, ACCESS_VALUE, 16, false, "set_ea_info: invalid <what>!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each row, because the width changes both the mask and the number of digits.
    use_cpu(0, c.addr_bits);
    ea_info.ea_branches_relative = c.relative;
    EXPECT_STREQ(set_ea_info(c.which, c.value, c.size, c.kind), c.text);
  }
}

TEST_F(EaInfo, TheActiveCpusRecordKeepsEachRole) {
  ea_info_clear();
  set_ea_info(1, 0x12, 2, ACCESS_VALUE);
  set_ea_info(0, 0x1000, -126, ACCESS_BRANCH);
  // A reference, so the checks further down see what later calls write to CPU 0's record.
  const EaRecord& r = ea_info.ea_records[0];
  EXPECT_TRUE(r.operand[1].reported);
  EXPECT_EQ(r.operand[1].value, 0x12u);
  EXPECT_EQ(r.operand[1].size, 2);
  EXPECT_EQ(r.operand[1].kind, ACCESS_VALUE);
  // a branch keeps its target and its distance
  EXPECT_TRUE(r.operand[0].reported);
  // 0x1000 - 126 = 0x0F82: value holds the computed target, not the base address passed in.
  EXPECT_EQ(r.operand[0].value, 0x0F82u);
  EXPECT_EQ(r.operand[0].size, -126);
  EXPECT_EQ(r.operand[0].kind, ACCESS_BRANCH);

  // a later report replaces one role only; a wrong role records nothing
  set_ea_info(0, 0xC000, 4, ACCESS_MEM_WRITE);
  set_ea_info(5, 0xDEAD, 4, ACCESS_MEM_READ);
  EXPECT_EQ(r.operand[0].value, 0xC000u);
  EXPECT_EQ(r.operand[0].kind, ACCESS_MEM_WRITE);
  EXPECT_EQ(r.operand[1].value, 0x12u);

  // each CPU has its record; clearing touches the active one's only
  use_cpu(1, 16);
  ea_info_clear();
  set_ea_info(0, 0x4000, 4, ACCESS_MEM_READ);
  EXPECT_EQ(ea_info.ea_records[1].operand[0].value, 0x4000u);
  // CPU 0's last report must survive both the clear and the report made while CPU 1 was active.
  EXPECT_EQ(ea_info.ea_records[0].operand[0].value, 0xC000u);
  use_cpu(0, 16);
  ea_info_clear();
  EXPECT_FALSE(ea_info.ea_records[0].operand[0].reported);
  EXPECT_FALSE(ea_info.ea_records[0].operand[1].reported);
  EXPECT_TRUE(ea_info.ea_records[1].operand[0].reported);
}

TEST_F(EaInfo, EightTextsStayValidAtOnce) {
  std::vector<const char*> texts;
  // Only the pointers are kept; the texts are read after all eight calls, so a buffer reused too
  // early would show up as a wrong digit.
  for (uint32_t v = 0; v < 8; ++v) texts.push_back(set_ea_info(1, 0x10 + v, 2, ACCESS_VALUE));
  for (uint32_t v = 0; v < 8; ++v) EXPECT_EQ(std::string(texts[v]), "$1" + std::to_string(v)) << v;
  // Compares addresses, not characters: both arguments are char pointers. From here on texts[0] no
  // longer reads "$10".
  EXPECT_EQ(set_ea_info(1, 0x99, 2, ACCESS_VALUE), texts[0]);  // the ninth takes the first's place
}

// Calls that answer a fixed text (an error, a branch to itself as a
// distance) take their turn in the ring as well.
TEST_F(EaInfo, EveryCallTakesItsTurnInTheRing) {
  const char* first = set_ea_info(1, 0x10, 2, ACCESS_VALUE);
  set_ea_info(2, 0x11, 2, ACCESS_VALUE);
  // Size 9 matches no value size, so this call takes the error path for sizes, as the one before
  // takes the one for roles.
  set_ea_info(1, 0x12, 9, ACCESS_VALUE);
  ea_info.ea_branches_relative = true;
  set_ea_info(0, 0x1000, 0, ACCESS_BRANCH);
  // Three calls since the first plus these four make seven, the most that an eight-text ring can
  // take before it returns to the first text.
  for (int i = 0; i < 4; ++i) set_ea_info(1, 0x20, 2, ACCESS_VALUE);
  EXPECT_STREQ(first, "$10") << "seven calls later";
  // Had one of the fixed-text calls not advanced the ring, this call would land on a slot before
  // the first one and the addresses would differ.
  EXPECT_EQ(set_ea_info(1, 0x99, 2, ACCESS_VALUE), first) << "the eighth call takes its text";
}

}  // namespace
