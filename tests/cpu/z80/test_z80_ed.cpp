// The ED set: 16-bit arithmetic with carry, loads through (nn), NEG, IM, the
// I and R transfers, RRD and RLD, the block transfers and compares with
// their repeats, and input and output through (C) including the block forms
// and their flags; the undefined ED opcodes as no-operations (the other
// prefixes' log lines are in test_z80_registers.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "src/cpu/z80/z80_core.h"
#include "tests/cpu/z80/z80_steps.h"

namespace z80test {
namespace {

using Z80Ed = Z80Steps;

// Runs ED instructions from tables in which a row is a whole experiment. It gives the code bytes,
// the registers and memory beforehand, the registers and memory expected afterwards, then the
// cycles, the rise of R and the number of instructions to run, and check carries it out and
// compares. Tests that need more than a row can say wrap check: they capture the error log around
// it, or set the port answers and empty the recorded port accesses first and look at them
// afterwards.
TEST_F(Z80Ed, SixteenBitArithmeticNegAndTheSpecialRegisters) {
  // The low byte of AF holds the flags: S 80, Z 40, bit 5 20, H 10, bit 3 08, P/V 04, N 02, C 01.
  // So 0000 - 0001 = FFFF gives 80 + 20 + 10 + 08 + 02 + 01 = BB. Bits 5 and 3 follow the high
  // byte of a 16-bit result: 0F00 + 1900 = 2800 gives 28, and the carry out of bit 11 adds H for
  // 38. Z stays clear there although the low byte is 0.
  const StepCase cases[] = {
      {"SBC HL,DE 0000-0001: S, 5, H, 3, N, C", {0xED, 0x52}, {{Z80_AF, 0}, {Z80_HL, 0}, {Z80_DE, 1}}, {},
       {{Z80_HL, 0xFFFF}, {Z80_AF, 0x00BB}}, {}, 15, 2},
      {"SBC HL,BC with borrow in: zero over all 16 bits", {0xED, 0x42}, {{Z80_AF, 0x0001}, {Z80_HL, 0x1000}, {Z80_BC, 0x0FFF}},
       {}, {{Z80_HL, 0x0000}, {Z80_AF, 0x0052}}},
      {"SBC HL,SP signed overflow", {0xED, 0x72}, {{Z80_AF, 0}, {Z80_HL, 0x8000}, {Z80_SP, 1}}, {},
       {{Z80_HL, 0x7FFF}, {Z80_AF, 0x003E}}},
      {"ADC HL,BC 7FFF+0+1: S, H, V", {0xED, 0x4A}, {{Z80_AF, 0x0001}, {Z80_HL, 0x7FFF}, {Z80_BC, 0}}, {},
       {{Z80_HL, 0x8000}, {Z80_AF, 0x0094}}, {}, 15, 2},
      {"ADC HL,HL 8000: Z over 16 bits, C, V", {0xED, 0x6A}, {{Z80_AF, 0}, {Z80_HL, 0x8000}}, {},
       {{Z80_HL, 0x0000}, {Z80_AF, 0x0045}}},
      {"ADC HL,DE: Z clear when only the low byte is 0", {0xED, 0x5A}, {{Z80_AF, 0}, {Z80_HL, 0x0F00}, {Z80_DE, 0x1900}},
       {}, {{Z80_HL, 0x2800}, {Z80_AF, 0x0038}}},
      {"NEG 80: 80, V, C", {0xED, 0x44}, {{Z80_AF, 0x8000}}, {}, {{Z80_AF, 0x8087}}, {}, 8, 2},
      {"NEG 00: Z, no carry", {0xED, 0x44}, {{Z80_AF, 0x00FF}}, {}, {{Z80_AF, 0x0042}}},
      {"NEG 01 (the ED 7C copy)", {0xED, 0x7C}, {{Z80_AF, 0x0100}}, {}, {{Z80_AF, 0xFFBB}}},
      {"LD A,I: P/V from IFF2 set", {0xED, 0x57}, {{Z80_AF, 0x0001}, {Z80_I, 0x80}, {Z80_IFF2, 1}}, {},
       {{Z80_AF, 0x8085}}, {}, 9, 2},
      {"LD A,I: P/V from IFF2 clear, bits 5 and 3", {0xED, 0x57}, {{Z80_AF, 0x00FF}, {Z80_I, 0x28}, {Z80_IFF2, 0}}, {},
       {{Z80_AF, 0x2829}}},
      {"LD I,A", {0xED, 0x47}, {{Z80_AF, 0x5A00}}, {}, {{Z80_I, 0x5A}, {Z80_AF, 0x5A00}}, {}, 9, 2},
      // R = FF with bit 7 written; LD A,R two fetches later: bits 0-6 counted, bit 7 as written
      {"LD R,A then LD A,R", {0xED, 0x4F, 0xED, 0x5F}, {{Z80_AF, 0xFF00}}, {}, {{Z80_AF, 0x8180}, {Z80_R, 0x81}},
       {}, 18, -1, 2},
      {"IM 1", {0xED, 0x56}, {}, {}, {{Z80_IM, 1}}, {}, 8, 2},
      {"IM 2 (ED 7E)", {0xED, 0x7E}, {}, {}, {{Z80_IM, 2}}},
      {"IM 0 (ED 6E)", {0xED, 0x6E}, {{Z80_IM, 2}}, {}, {{Z80_IM, 0}}},
      {"RRD", {0xED, 0x67}, {{Z80_AF, 0x1201}, {Z80_HL, 0x2000}}, {{0x2000, 0x34}}, {{Z80_AF, 0x1405}},
       {{0x2000, 0x23}}, 18, 2},
      {"RLD", {0xED, 0x6F}, {{Z80_AF, 0x1200}, {Z80_HL, 0x2000}}, {{0x2000, 0x34}}, {{Z80_AF, 0x1300}},
       {{0x2000, 0x42}}, 18, 2},
  };
  // The two digit rotations pass through A's low digit: with A 12 and memory 34, RRD leaves A 14
  // and memory 23, while RLD leaves A 13 and memory 42. A's high digit stays.
  for (const StepCase& c : cases) check(c);
}

TEST_F(Z80Ed, SixteenBitLoadsThroughMemoryWrapAndSetTheOperandAddress) {
  // The low byte goes to the given address and the high byte to the next one, taken modulo 65536:
  // DE A1B2 stored at FFFF puts B2 there and A1 at 0000.
  const StepCase cases[] = {
      {"LD (nn),BC", {0xED, 0x43, 0x00, 0x30}, {{Z80_BC, 0x1234}}, {}, {}, {{0x3000, 0x34}, {0x3001, 0x12}}, 20, 2},
      {"LD (FFFF),DE wraps", {0xED, 0x53, 0xFF, 0xFF}, {{Z80_DE, 0xA1B2}}, {}, {}, {{0xFFFF, 0xB2}, {0x0000, 0xA1}}},
      {"LD HL,(nn) the ED form", {0xED, 0x6B, 0x00, 0x30}, {}, {{0x3000, 0xCD}, {0x3001, 0xAB}}, {{Z80_HL, 0xABCD}}, {},
       20, 2},
      {"LD SP,(nn)", {0xED, 0x7B, 0x00, 0x30}, {}, {{0x3000, 0x00}, {0x3001, 0x90}}, {{Z80_SP, 0x9000}}},
  };
  for (const StepCase& c : cases) check(c);
  // Run outside the table so that the operand address can be looked at right after it. The
  // expected bytes 00 and 80 need SP at 8000 although the last row left it at 9000, so a check
  // relies on a starting SP and not on what ran before.
  check({"LD (nn),SP", {0xED, 0x73, 0x10, 0x30}, {}, {}, {}, {{0x3010, 0x00}, {0x3011, 0x80}}});
  // The address noted is that of the low byte, 3010, not the 3011 written last.
  EXPECT_EQ(hex(z80_state.effective_address), "0x3010");
}

TEST_F(Z80Ed, BlockTransfersAndComparesStepRepeatAndSetTheirFlags) {
  // LDI forms A + byte: 00 + 0A has bits 1 and 3 set, which become bits 5 and 3 (28); S, Z and C
  // stay (C1), and BC left at 1 sets P/V (04), in all ED. CPI uses A - byte - H: 10 - 01 = 0F with
  // a half borrow, so n = 0E, again 28, plus H, N and the old C for 3B. A repeating step puts PC
  // back on the ED byte and costs 21 cycles, the last one 16, so BC 3 takes 21 + 21 + 16.
  const StepCase cases[] = {
      {"LDI A 00 byte 0A: bits 5 and 3 from bits 1 and 3 of A + byte",
       {0xED, 0xA0}, {{Z80_AF, 0x00C1}, {Z80_HL, 0x2000}, {Z80_DE, 0x3000}, {Z80_BC, 2}}, {{0x2000, 0x0A}},
       {{Z80_AF, 0x00ED}, {Z80_HL, 0x2001}, {Z80_DE, 0x3001}, {Z80_BC, 1}, {Z80_PC, 0x1002}}, {{0x3000, 0x0A}}, 16, 2},
      {"LDD, BC to 0: P/V clear, H and N cleared", {0xED, 0xA8},
       {{Z80_AF, 0x0016}, {Z80_HL, 0x2000}, {Z80_DE, 0x3000}, {Z80_BC, 1}}, {{0x2000, 0x11}},
       {{Z80_AF, 0x0000}, {Z80_HL, 0x1FFF}, {Z80_DE, 0x2FFF}, {Z80_BC, 0}}, {{0x3000, 0x11}}},
      {"LDIR BC 1: one transfer, no repeat, bit 5 from bit 1 of 77", {0xED, 0xB0},
       {{Z80_AF, 0}, {Z80_HL, 0x2000}, {Z80_DE, 0x3000}, {Z80_BC, 1}}, {{0x2000, 0x77}},
       {{Z80_BC, 0}, {Z80_AF, 0x0020}, {Z80_PC, 0x1002}}, {{0x3000, 0x77}}, 16, 2},
      {"LDIR BC 3: three executions", {0xED, 0xB0},
       {{Z80_AF, 0}, {Z80_HL, 0x2000}, {Z80_DE, 0x3000}, {Z80_BC, 3}}, {{0x2000, 1}, {0x2001, 2}, {0x2002, 3}},
       {{Z80_BC, 0}, {Z80_HL, 0x2003}, {Z80_DE, 0x3003}, {Z80_PC, 0x1002}}, {{0x3000, 1}, {0x3001, 2}, {0x3002, 3}},
       21 + 21 + 16, 6, 3},
      {"LDIR repeats onto itself", {0xED, 0xB0}, {{Z80_HL, 0x2000}, {Z80_DE, 0x3000}, {Z80_BC, 3}}, {},
       {{Z80_PC, 0x1000}, {Z80_BC, 2}}, {}, 21, 2},
      {"LDDR downwards", {0xED, 0xB8}, {{Z80_HL, 0x2001}, {Z80_DE, 0x3001}, {Z80_BC, 2}}, {{0x2000, 5}, {0x2001, 6}},
       {{Z80_BC, 0}, {Z80_HL, 0x1FFF}, {Z80_DE, 0x2FFF}}, {{0x3000, 5}, {0x3001, 6}}, 21 + 16, 4, 2},
      {"CPI A 10 byte 01: H, n = 0E gives bits 5 and 3", {0xED, 0xA1},
       {{Z80_AF, 0x1001}, {Z80_HL, 0x2000}, {Z80_BC, 1}}, {{0x2000, 0x01}},
       {{Z80_AF, 0x103B}, {Z80_HL, 0x2001}, {Z80_BC, 0}}, {}, 16, 2},
      {"CPD equal: Z, BC left: P/V", {0xED, 0xA9}, {{Z80_AF, 0x4200}, {Z80_HL, 0x2000}, {Z80_BC, 5}},
       {{0x2000, 0x42}}, {{Z80_AF, 0x4246}, {Z80_HL, 0x1FFF}, {Z80_BC, 4}}},
      {"CPIR stops on the match with P/V set", {0xED, 0xB1}, {{Z80_AF, 0x0200}, {Z80_HL, 0x2000}, {Z80_BC, 5}},
       {{0x2000, 1}, {0x2001, 2}, {0x2002, 3}}, {{Z80_AF, 0x0246}, {Z80_HL, 0x2002}, {Z80_BC, 3}, {Z80_PC, 0x1002}},
       {}, 21 + 16, 4, 2},
      {"CPDR runs out without a match", {0xED, 0xB9}, {{Z80_AF, 0x0900}, {Z80_HL, 0x2001}, {Z80_BC, 2}},
       {{0x2000, 1}, {0x2001, 2}}, {{Z80_AF, 0x090A}, {Z80_HL, 0x1FFF}, {Z80_BC, 0}, {Z80_PC, 0x1002}}, {}, 21 + 16, 4,
       2},
  };
  // A repeated compare ends on a match or when BC reaches 0, and the flags tell which. CPIR finds
  // 02 at its second byte with BC at 3, so Z and P/V are set; CPDR uses up BC without a match, so
  // both are clear.
  for (const StepCase& c : cases) check(c);
}

// One from each undefined range: no register, memory or port changes, 8
// cycles, R + 2, and the line names the byte after ED.
TEST_F(Z80Ed, UndefinedOpcodesAreEightCycleNoOperations) {
  // Chosen so that an opcode acting as a block instruction would show: HL points at a byte 11, DE
  // at a 00, and B and C are not 0. The same list serves as the state before and after.
  const RegValue before[] = {{Z80_AF, 0x5AD7}, {Z80_BC, 0x0203}, {Z80_DE, 0x3000}, {Z80_HL, 0x2000}};
  for (uint8_t op : {0x00, 0x3F, 0x77, 0x7F, 0x80, 0x9F, 0xA4, 0xAF, 0xB7, 0xBC, 0xC0, 0xFF}) {
    StepCase c{"", {0xED, op}, {std::begin(before), std::end(before)}, {{0x2000, 0x11}},
               {std::begin(before), std::end(before)}, {{0x2000, 0x11}, {0x3000, 0x00}}, 8, 2};
    // Added to the state after only, because PC must move past both bytes while the listed
    // registers stay.
    c.after.push_back({Z80_PC, CODE + 2});
    port_reads.clear();
    port_writes.clear();
    char line[40];
    std::snprintf(line, sizeof line, "Z80 #0 ill. opcode $ed $%02x\n", op);
    SCOPED_TRACE(hex(op, 2));
    // The whole log is compared, so a second line for the same opcode fails as well as a missing
    // one.
    EXPECT_EQ(error_log_of([&] { check(c); }), line);
    EXPECT_TRUE(port_reads.empty() && port_writes.empty());
  }
}

// 16-bit ports, so the port address shows B before or after its decrement.
TEST_F(Z80Ed, InputAndOutputThroughCAndTheBlockFormsFlags) {
  restart(CPU_Z80 | CPU_FLAG_WIDE_IO, nullptr);
  struct Case {
    StepCase step;
    uint8_t answer;       // what every port answers
    uint32_t port;        // the port the instruction reads or writes
    int written;          // the byte written, -1 for a read
  };
  // Input puts BC on the port before B is decremented, output after it: OUTI with BC 0110 writes
  // to 0010. S, Z and bits 5 and 3 come from the new B, so A8 gives A8, and N is bit 7 of the
  // byte. H and C are set when the byte plus C moved one step overflows 8 bits: for INI with C FE,
  // FF + FF = 1FE does, while with C FF the sum is 00 + 01. IND steps C down instead: 00 + FF does
  // not overflow.
  const Case cases[] = {
      {{"IN D,(C): flags from the byte, C kept", {0xED, 0x50}, {{Z80_AF, 0x0001}, {Z80_BC, 0x1234}}, {},
        {{Z80_DE, 0x8000}, {Z80_AF, 0x0081}}, {}, 12, 2}, 0x80, 0x1234, -1},
      {{"IN (C) (ED 70): flags only", {0xED, 0x70}, {{Z80_AF, 0x0000}, {Z80_BC, 0x0010}, {Z80_HL, 0x5555}}, {},
        {{Z80_AF, 0x0044}, {Z80_HL, 0x5555}, {Z80_BC, 0x0010}}}, 0x00, 0x0010, -1},
      {{"OUT (C),A", {0xED, 0x79}, {{Z80_AF, 0x9900}, {Z80_BC, 0x1234}}, {}, {}, {}, 12, 2}, 0, 0x1234, 0x99},
      {{"OUT (C),0 (ED 71)", {0xED, 0x71}, {{Z80_AF, 0x9900}, {Z80_BC, 0x1234}}, {}, {}, {}}, 0, 0x1234, 0},
      {{"INI C FF byte 01: k = 00 + 01, no H or C", {0xED, 0xA2}, {{Z80_AF, 0}, {Z80_BC, 0x02FF}, {Z80_HL, 0x2000}}, {},
        {{Z80_AF, 0x0000}, {Z80_BC, 0x01FF}, {Z80_HL, 0x2001}}, {{0x2000, 0x01}}, 16, 2}, 0x01, 0x02FF, -1},
      {{"INI C FE byte FF: H, C, N, P/V", {0xED, 0xA2}, {{Z80_AF, 0}, {Z80_BC, 0x02FE}, {Z80_HL, 0x2000}}, {},
        {{Z80_AF, 0x0017}, {Z80_BC, 0x01FE}}, {{0x2000, 0xFF}}}, 0xFF, 0x02FE, -1},
      {{"IND: the carry term takes C - 1, N from bit 7", {0xED, 0xAA}, {{Z80_AF, 0}, {Z80_BC, 0x0101}, {Z80_HL, 0x2000}}, {},
        {{Z80_AF, 0x0042}, {Z80_BC, 0x0001}, {Z80_HL, 0x1FFF}}, {{0x2000, 0xFF}}}, 0xFF, 0x0101, -1},
      {{"OUTI BC 0110: out to 0010 after the decrement, Z", {0xED, 0xA3}, {{Z80_AF, 0}, {Z80_BC, 0x0110}, {Z80_HL, 0x2000}},
        {{0x2000, 0x42}}, {{Z80_AF, 0x0044}, {Z80_BC, 0x0010}, {Z80_HL, 0x2001}}, {}, 16, 2}, 0, 0x0010, 0x42},
      {{"OUTD: S and bits 5 and 3 from B", {0xED, 0xAB}, {{Z80_AF, 0}, {Z80_BC, 0xA901}, {Z80_HL, 0x2000}}, {{0x2000, 0x80}},
        {{Z80_AF, 0x00AA}, {Z80_BC, 0xA801}, {Z80_HL, 0x1FFF}}}, 0, 0xA801, 0x80},
      {{"INIR repeats while B is not 0", {0xED, 0xB2}, {{Z80_AF, 0}, {Z80_BC, 0x0210}, {Z80_HL, 0x2000}}, {},
        {{Z80_BC, 0x0110}, {Z80_PC, 0x1000}}, {{0x2000, 0x05}}, 21, 2}, 0x05, 0x0210, -1},
      {{"OTDR last byte: no repeat", {0xED, 0xBB}, {{Z80_AF, 0}, {Z80_BC, 0x0110}, {Z80_HL, 0x2000}}, {{0x2000, 0x07}},
        {{Z80_BC, 0x0010}, {Z80_PC, 0x1002}}, {}, 16, 2}, 0, 0x0010, 0x07},
  };
  for (const Case& c : cases) {
    // Every port gives the same byte, so a wrong port address shows in the recorded list below and
    // not as a wrong value.
    std::fill(std::begin(port_answers), std::end(port_answers), c.answer);
    port_reads.clear();
    port_writes.clear();
    check(c.step);
    SCOPED_TRACE(c.step.name);
    if (c.written < 0) {
      // Asserted, not just expected, because the next line reads element 0. Exactly one access
      // also rules out a second read by a repeating form.
      ASSERT_EQ(port_reads.size(), 1u);
      EXPECT_EQ(hex(port_reads[0]), hex(c.port));
      EXPECT_TRUE(port_writes.empty());
    } else {
      ASSERT_EQ(port_writes.size(), 1u);
      EXPECT_EQ(hex(port_writes[0].first), hex(c.port));
      EXPECT_EQ(hex(port_writes[0].second, 2), hex(c.written, 2));
      EXPECT_TRUE(port_reads.empty());
    }
  }
}

}  // namespace
}  // namespace z80test
