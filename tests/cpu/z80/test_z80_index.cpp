// The DD and FD sets (IX and IY, their halves, (IX+d)), the DD/FD-CB set on
// (IX+d), their cycles and R counts, and the undefined forms that run the
// unprefixed opcode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/cpu/z80/z80_core.h"
#include "tests/cpu/z80/z80_steps.h"

namespace z80test {
namespace {

using Z80Index = Z80Steps;

// Runs the DD and FD instructions from tables of StepCase rows, where check sets up a row, runs it
// and compares registers, memory, cycles and R. Where the order or number of memory accesses
// matters, a test works by hand instead: it places code, sets registers, empties watched_reads and
// watched_writes, calls run(0) for one instruction and looks at the lists. Those cases use
// addresses in the top page, since accesses there are recorded. The undefined forms also have
// their error log compared.
TEST_F(Z80Index, IndexedAddressesWrapAt16Bits) {
  // Each address here passes the end of memory or just reaches it. PUSH with SP 0001 ends at SP
  // FFFF: the high byte goes to 0000 and the low byte to FFFF, so the word lies across the wrap.
  const StepCase cases[] = {
      {"LD A,(IX+1) with IX FFFF reads 0000", {0xDD, 0x7E, 0x01}, {{Z80_IX, 0xFFFF}}, {{0x0000, 0x5A}},
       {{Z80_AF, 0x5A40}, {Z80_IX, 0xFFFF}}, {}, 19, 3},
      {"LD (nn),IX at FFFF: IXl there, IXh at 0000", {0xDD, 0x22, 0xFF, 0xFF}, {{Z80_IX, 0x1234}}, {}, {},
       {{0xFFFF, 0x34}, {0x0000, 0x12}}, 20, 3},
      {"LD IY,(nn)", {0xFD, 0x2A, 0x00, 0x30}, {}, {{0x3000, 0xCD}, {0x3001, 0xAB}}, {{Z80_IY, 0xABCD}}, {}, 20, 3},
      {"PUSH IX with SP 0001", {0xDD, 0xE5}, {{Z80_IX, 0xA1B2}, {Z80_SP, 0x0001}}, {}, {{Z80_SP, 0xFFFF}},
       {{0xFFFF, 0xB2}, {0x0000, 0xA1}}, 15, 3},
      {"POP IY", {0xFD, 0xE1}, {{Z80_SP, 0x3000}}, {{0x3000, 0x78}, {0x3001, 0x56}}, {{Z80_IY, 0x5678}, {Z80_SP, 0x3002}},
       {}, 14, 3},
      {"INC IX wraps, no flags", {0xDD, 0x23}, {{Z80_IX, 0xFFFF}, {Z80_AF, 0}}, {}, {{Z80_IX, 0}, {Z80_AF, 0}}, {}, 10,
       3},
      {"DEC IY wraps", {0xFD, 0x2B}, {{Z80_IY, 0}}, {}, {{Z80_IY, 0xFFFF}}, {}, 10, 3},
  };
  for (const StepCase& c : cases) check(c);

  // d = 0x80 is -128; the address is noted before the access
  code(CODE, {0xDD, 0x46, 0x80});
  set(Z80_IX, 0x0010);
  // 0010 - 80 is FF90, in the watched page, so the access shows in watched_reads.
  ram[0xFF90] = 0x33;
  // Emptied after the setup, so that the list holds only what the instruction itself reads.
  watched_reads.clear();
  run(0);
  // B is the high byte of BC.
  EXPECT_EQ(hex(reg(Z80_BC) >> 8, 2), "0x33");
  EXPECT_EQ(watched_reads, std::vector<uint32_t>{0xFF90});
  EXPECT_EQ(hex(z80_state.effective_address), "0xFF90");
}

TEST_F(Z80Index, LoadsAndArithmeticOnTheIndexRegistersAndTheirHalves) {
  // Behind a prefix, H and L mean the index halves only when the instruction has no (IX+d)
  // operand: LD IXh,B leaves HL alone, but LD H,(IX+2) loads the H of HL. ADD keeps S, Z and P/V:
  // 8800 + 8800 = 1000 with carries out of bits 11 and 15, so C4 becomes D5. CP takes bits 5 and 3
  // from the operand 28, not from the result 00, which makes Z + N + 28 = 6A.
  const StepCase cases[] = {
      {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, {}, {}, {{Z80_IX, 0x1234}}, {}, 14, 3},
      {"ADD IX,IX 8800: H, C; S, Z, P/V kept", {0xDD, 0x29}, {{Z80_IX, 0x8800}, {Z80_AF, 0x00C4}}, {},
       {{Z80_IX, 0x1000}, {Z80_AF, 0x00D5}}, {}, 15, 3},
      {"ADD IY,SP half carry", {0xFD, 0x39}, {{Z80_IY, 0x0FFF}, {Z80_SP, 1}, {Z80_AF, 0}}, {},
       {{Z80_IY, 0x1000}, {Z80_AF, 0x0010}}},
      {"ADD IX,DE: bits 5 and 3 from the result's high byte", {0xDD, 0x19},
       {{Z80_IX, 0x2000}, {Z80_DE, 0x0800}, {Z80_AF, 0}}, {}, {{Z80_IX, 0x2800}, {Z80_AF, 0x0028}}},
      {"LD IXh,n costs 9", {0xDD, 0x26, 0x55}, {{Z80_IX, 0x1234}}, {}, {{Z80_IX, 0x5534}}, {}, 9, 3},
      {"LD IXl,IXh", {0xDD, 0x6C}, {{Z80_IX, 0x1234}}, {}, {{Z80_IX, 0x1212}}, {}, 9, 3},
      {"LD IYh,IYl", {0xFD, 0x65}, {{Z80_IY, 0x1234}}, {}, {{Z80_IY, 0x3434}}},
      {"LD E,IYh", {0xFD, 0x5C}, {{Z80_IY, 0xAB00}, {Z80_DE, 0}}, {}, {{Z80_DE, 0x00AB}}},
      {"LD IXh,B changes IX's high byte only", {0xDD, 0x60}, {{Z80_BC, 0x7700}, {Z80_IX, 0x1234}, {Z80_HL, 0x1111}}, {},
       {{Z80_IX, 0x7734}, {Z80_HL, 0x1111}}},
      {"LD H,(IX+2) changes H of HL", {0xDD, 0x66, 0x02}, {{Z80_IX, 0x2000}, {Z80_HL, 0x1111}}, {{0x2002, 0x99}},
       {{Z80_HL, 0x9911}, {Z80_IX, 0x2000}}, {}, 19, 3},
      {"LD (IX+1),H writes H of HL", {0xDD, 0x74, 0x01}, {{Z80_IX, 0x2000}, {Z80_HL, 0xAB00}}, {}, {},
       {{0x2001, 0xAB}}, 19, 3},
      {"LD (IX+5),n: the displacement before n", {0xDD, 0x36, 0x05, 0xAA}, {{Z80_IX, 0x2000}}, {}, {{Z80_PC, 0x1004}},
       {{0x2005, 0xAA}}, 19, 3},
      {"INC IXh 7F: S, H, V, C kept", {0xDD, 0x24}, {{Z80_IX, 0x7F00}, {Z80_AF, 0x0001}}, {},
       {{Z80_IX, 0x8000}, {Z80_AF, 0x0095}}, {}, 9, 3},
      {"DEC IYl 00", {0xFD, 0x2D}, {{Z80_IY, 0x1200}, {Z80_AF, 0}}, {}, {{Z80_IY, 0x12FF}, {Z80_AF, 0x00BA}}},
      {"INC (IX+3) FF: Z, H", {0xDD, 0x34, 0x03}, {{Z80_IX, 0x2000}, {Z80_AF, 0}}, {{0x2003, 0xFF}},
       {{Z80_AF, 0x0050}}, {{0x2003, 0x00}}, 23, 3},
      {"DEC (IY-1)", {0xFD, 0x35, 0xFF}, {{Z80_IY, 0x2001}, {Z80_AF, 0}}, {{0x2000, 0x01}}, {{Z80_AF, 0x0042}},
       {{0x2000, 0x00}}, 23, 3},
      {"ADD A,IXh", {0xDD, 0x84}, {{Z80_AF, 0x7F00}, {Z80_IX, 0x0100}}, {}, {{Z80_AF, 0x8094}}, {}, 9, 3},
      {"XOR IXl", {0xDD, 0xAD}, {{Z80_AF, 0xFF00}, {Z80_IX, 0x000F}}, {}, {{Z80_AF, 0xF0A4}}},
      {"CP (IY+2) equal: bits 5 and 3 from the operand", {0xFD, 0xBE, 0x02}, {{Z80_AF, 0x2800}, {Z80_IY, 0x2000}},
       {{0x2002, 0x28}}, {{Z80_AF, 0x286A}}, {}, 19, 3},
      {"SBC A,(IX-2) with carry", {0xDD, 0x9E, 0xFE}, {{Z80_AF, 0x1001}, {Z80_IX, 0x2002}}, {{0x2000, 0x0F}},
       {{Z80_AF, 0x0052}}, {}, 19, 3},
      {"JP (IX)", {0xDD, 0xE9}, {{Z80_IX, 0x4000}}, {}, {{Z80_PC, 0x4000}}, {}, 8, 3},
      {"LD SP,IY", {0xFD, 0xF9}, {{Z80_IY, 0x9000}}, {}, {{Z80_SP, 0x9000}}, {}, 10, 3},
      {"DD 64 changes nothing, R + 2", {0xDD, 0x64}, {{Z80_IX, 0x1234}}, {}, {{Z80_IX, 0x1234}}, {}, 9, 2},
      {"DD 6D, R + 2", {0xDD, 0x6D}, {{Z80_IX, 0x1234}}, {}, {{Z80_IX, 0x1234}}, {}, 9, 2},
      {"FD 64, R + 3", {0xFD, 0x64}, {{Z80_IY, 0x1234}}, {}, {{Z80_IY, 0x1234}}, {}, 9, 3},
      {"FD 6D, R + 3", {0xFD, 0x6D}, {{Z80_IY, 0x1234}}, {}, {{Z80_IY, 0x1234}}, {}, 9, 3},
  };
  for (const StepCase& c : cases) check(c);
}

// Swaps IY with the word at SP, here FFFE, so that both bytes lie in the watched page. IY takes
// 5678 and memory BEEF, and SP's own address is accessed before the next one in both lists.
TEST_F(Z80Index, ExchangeWithTheStackReadsBothBytesBeforeWritingEither) {
  code(CODE, {0xFD, 0xE3});
  set(Z80_SP, 0xFFFE);
  ram[0xFFFE] = 0x78;
  ram[0xFFFF] = 0x56;
  set(Z80_IY, 0xBEEF);
  watched_reads.clear();
  watched_writes.clear();
  EXPECT_EQ(run(0), 23);
  EXPECT_EQ(hex(reg(Z80_IY)), "0x5678");
  // The shift binds tighter than the or, so this is the stored word with its low byte at the lower
  // address.
  EXPECT_EQ(hex(ram[0xFFFE] | ram[0xFFFF] << 8), "0xBEEF");
  EXPECT_EQ(watched_reads, (std::vector<uint32_t>{0xFFFE, 0xFFFF}));
  EXPECT_EQ(watched_writes, (std::vector<uint32_t>{0xFFFE, 0xFFFF}));
}

TEST_F(Z80Index, IndexedBitOperationsCopyTheirResultAndTakeBitFlagsFromTheAddress) {
  // The low three bits of the last byte name the register that receives a copy of the result, and
  // 6 means none: RLC turns 81 into 03, which op 00 also puts in B and op 06 only in memory. H and
  // L are those of HL here. BIT takes bits 5 and 3 from the high byte of the address: at 28FF with
  // bit 3 clear the flags are Z 40 + 28 + H 10 + P/V 04 + the old C 01 = 7D.
  const StepCase cases[] = {
      {"RLC (IX+5) copied to B", {0xDD, 0xCB, 0x05, 0x00}, {{Z80_IX, 0x2000}, {Z80_BC, 0}, {Z80_AF, 0}},
       {{0x2005, 0x81}}, {{Z80_BC, 0x0300}, {Z80_AF, 0x0005}}, {{0x2005, 0x03}}, 23, 3},
      {"RLC (IX+5) without a copy", {0xDD, 0xCB, 0x05, 0x06}, {{Z80_IX, 0x2000}, {Z80_BC, 0}}, {{0x2005, 0x81}},
       {{Z80_BC, 0}}, {{0x2005, 0x03}}, 23, 3},
      {"FD CB: the same with IY", {0xFD, 0xCB, 0x05, 0x00}, {{Z80_IY, 0x2000}, {Z80_BC, 0}, {Z80_AF, 0}},
       {{0x2005, 0x81}}, {{Z80_BC, 0x0300}, {Z80_AF, 0x0005}}, {{0x2005, 0x03}}, 23, 3},
      {"SLL (IX+0) 80", {0xDD, 0xCB, 0x00, 0x36}, {{Z80_IX, 0x2000}, {Z80_AF, 0}}, {{0x2000, 0x80}},
       {{Z80_AF, 0x0001}}, {{0x2000, 0x01}}},
      {"SRA (IX+0) 81 copied to A", {0xDD, 0xCB, 0x00, 0x2F}, {{Z80_IX, 0x2000}, {Z80_AF, 0}}, {{0x2000, 0x81}},
       {{Z80_AF, 0xC085}}, {{0x2000, 0xC0}}},
      {"RR (IX+0) with carry in on 00", {0xDD, 0xCB, 0x00, 0x1E}, {{Z80_IX, 0x2000}, {Z80_AF, 0x0001}},
       {{0x2000, 0x00}}, {{Z80_AF, 0x0080}}, {{0x2000, 0x80}}},
      {"RES 0,(IX+0),B on FF: F untouched", {0xDD, 0xCB, 0x00, 0x80}, {{Z80_IX, 0x2000}, {Z80_AF, 0x0042}, {Z80_BC, 0}},
       {{0x2000, 0xFF}}, {{Z80_BC, 0xFE00}, {Z80_AF, 0x0042}}, {{0x2000, 0xFE}}, 23, 3},
      {"SET 0,(IY+1),H: H of HL, not IYh", {0xFD, 0xCB, 0x01, 0xC4}, {{Z80_IY, 0x2000}, {Z80_HL, 0x0055}},
       {{0x2001, 0x10}}, {{Z80_HL, 0x1155}, {Z80_IY, 0x2000}}, {{0x2001, 0x11}}},
      {"SET 7,(IX+0),L", {0xDD, 0xCB, 0x00, 0xFD}, {{Z80_IX, 0x2000}, {Z80_HL, 0x0000}}, {{0x2000, 0x01}},
       {{Z80_HL, 0x0081}, {Z80_IX, 0x2000}}, {{0x2000, 0x81}}},
      {"BIT 3 clear at 28FF: Z, P/V, H, bits 5 and 3 from 28", {0xDD, 0xCB, 0x00, 0x5E},
       {{Z80_IX, 0x28FF}, {Z80_AF, 0x0001}}, {{0x28FF, 0xF7}}, {{Z80_AF, 0x007D}}, {{0x28FF, 0xF7}}, 20, 3},
      {"BIT 3 set at 00FF: no bits 5 and 3 whatever the byte", {0xDD, 0xCB, 0x00, 0x5E},
       {{Z80_IX, 0x00FF}, {Z80_AF, 0}}, {{0x00FF, 0xFF}}, {{Z80_AF, 0x0010}}},
      {"BIT 7 set: S", {0xDD, 0xCB, 0x00, 0x7E}, {{Z80_IX, 0x2000}, {Z80_AF, 0}}, {{0x2000, 0x80}},
       {{Z80_AF, 0x00B0}}, {}, 20, 3},
      {"BIT 3 set (the 5B form): neither S nor Z", {0xDD, 0xCB, 0x00, 0x5B}, {{Z80_IX, 0x2000}, {Z80_AF, 0}},
       {{0x2000, 0x08}}, {{Z80_AF, 0x0030}}},
      {"the displacement is signed", {0xFD, 0xCB, 0xFF, 0xC6}, {{Z80_IY, 0x2001}}, {{0x2000, 0x00}}, {},
       {{0x2000, 0x01}}},
  };
  for (const StepCase& c : cases) check(c);

  // BIT only reads; the others read once, then write once
  for (uint8_t op : {0x46, 0x06, 0x86, 0xC7}) {
    SCOPED_TRACE(hex(op, 2));
    // One of each kind: 46 is BIT, 06 a rotate, 86 RES without a copy and C7 SET with a copy in A.
    code(CODE, {0xDD, 0xCB, 0x00, op});
    set(Z80_IX, 0xFF80);
    watched_reads.clear();
    watched_writes.clear();
    run(0);
    EXPECT_EQ(watched_reads, std::vector<uint32_t>{0xFF80});
    // Parentheses are needed: they build a vector of a count and a value, empty for BIT and one
    // FF80 for the others, where braces would make a list of two numbers.
    EXPECT_EQ(watched_writes, std::vector<uint32_t>(op == 0x46 ? 0 : 1, 0xFF80));
  }
}

TEST_F(Z80Index, UndefinedFormsLogAndRunTheUnprefixedOpcode) {
  struct Case {
    StepCase step;
    const char* line;
  };
  // The log line names the byte after the prefix and the one behind it, so DD DD 21 logs $dd $21.
  // Where that byte is an unprefixed opcode, the row counts the prefix's 4 cycles and not the
  // opcode's own: LD A,n behind FD takes 4, and a taken JR adds just its extra 5. A further prefix
  // or ED counts in full: 4 + 14 = 18 for LD IX,nn and 4 + 8 = 12 for NEG.
  const Case cases[] = {
      {{"DD 76 halts on the 76 byte", {0xDD, 0x76}, {}, {}, {{Z80_HALT, 1}, {Z80_PC, 0x1001}}, {}, 4, 2},
       "Z80 #0 ill. opcode $76 $00\n"},
      {{"DD DD 21: one line, then LD IX,nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, {{Z80_IX, 0}}, {},
        {{Z80_IX, 0x1234}, {Z80_PC, 0x1005}}, {}, 18, 4},
       "Z80 #0 ill. opcode $dd $21\n"},
      {{"FD ED 44: NEG behind the prefix", {0xFD, 0xED, 0x44}, {{Z80_AF, 0x0100}}, {}, {{Z80_AF, 0xFFBB}}, {}, 12, 3},
       "Z80 #0 ill. opcode $ed $44\n"},
      {{"FD 3E: LD A,n as it stands", {0xFD, 0x3E, 0x12}, {{Z80_IY, 0}}, {}, {{Z80_AF, 0x1240}, {Z80_IY, 0}},
        {}, 4, 2},
       "Z80 #0 ill. opcode $3e $12\n"},
      {{"DD 33: INC SP as it stands", {0xDD, 0x33}, {{Z80_SP, 0x1000}}, {}, {{Z80_SP, 0x1001}}, {}, 4, 2},
       "Z80 #0 ill. opcode $33 $00\n"},
      {{"DD 20 e, Z clear: the taken jump's extra on the prefix's 4", {0xDD, 0x20, 0x05}, {{Z80_AF, 0}}, {},
        {{Z80_PC, 0x1008}}, {}, 4 + 5, 2},
       "Z80 #0 ill. opcode $20 $05\n"},
  };
  for (const Case& c : cases) {
    // The first row ends halted, a state that must not reach the next one.
    row().hard_reset(nullptr);
    // The check runs inside the capture, and the full log has to match, which proves that DD DD
    // logs one line and not two.
    EXPECT_EQ(error_log_of([&] { check(c.step); }), c.line) << c.step.name;
  }
}

TEST_F(Z80Index, APrefixAtTheTopOfMemoryTakesItsOpcodeFromAddressZero) {
  // These bytes alone are LD HL,1234. Only the DD at FFFF turns them into LD IX,1234, so the
  // result also shows that the prefix still holds across the wrap.
  load(0x0000, {0x21, 0x34, 0x12});
  ram[0xFFFF] = 0xDD;
  row().pc_poke(0xFFFF);
  // The same 14 cycles as LD IX,nn in the middle of memory: the wrap costs nothing.
  EXPECT_EQ(run(0), 14);
  EXPECT_EQ(hex(reg(Z80_IX)), "0x1234");
  // Four bytes from FFFF would end at 10003, which PC holds as 0003.
  EXPECT_EQ(hex(reg(Z80_PC)), "0x0003");
}

}  // namespace
}  // namespace z80test
