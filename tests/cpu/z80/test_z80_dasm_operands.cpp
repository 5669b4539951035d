// The disassembler's operand reports (address or value, size and kind of the
// destination and the source, from the registers as they are), its reading
// of instructions that run over the top of memory, and the CPU state text
// that lists the instruction at PC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/ea_info.h"
#include "src/cpu/z80/z80_dasm.h"
#include "tests/cpu/z80/z80_machine.h"

namespace z80test {
namespace {

// Checks what listing_slot produces for an instruction: its text, its length and the operands it
// leaves in ea_info. Tables of cases place their bytes through list, which clears the reports,
// makes the listing and hands back text and length; expect_report then compares record 0 with the
// case. Registers have to be set before list runs, because operand addresses are worked out from
// them during that call. Tests that swap the memory bases or fill all of memory build on the same
// fixture. A default Report stands for an operand that is not reported.
struct Report {
  bool reported = false;
  uint32_t value = 0;
  int size = 0;
  int kind = ACCESS_NONE;
};
Report none() { return {}; }
Report report(uint32_t value, int size, int kind) { return {true, value, size, kind}; }

// One register to set before the listing; index is a Z80_ register number as taken by set().
struct RegValue {
  int index;
  unsigned value;
};

class Z80DasmOperands : public Z80Machine {
 protected:
  // The base class is set up first. Relative branches are turned off so that the tables can expect
  // absolute targets such as jr $1000; the test of distances turns them on for itself.
  void SetUp() override {
    Z80Machine::SetUp();
    globals.keep(ea_info);
    ea_info.ea_branches_relative = false;
  }

  // The text and length of the instruction at address; the bytes go in first.
  std::pair<std::string, unsigned> list(uint32_t address, uint16_t at, const std::vector<uint8_t>& bytes) {
    // The index is cut to 16 bits, so three bytes placed at 0xFFFF land at 0xFFFF, 0x0000 and
    // 0x0001, just where a wrapping fetch looks for them.
    for (size_t i = 0; i < bytes.size(); ++i) ram[(at + i) & 0xFFFF] = bytes[i];
    char text[CPU_LISTING_SIZE];
    // The buffer holds no zero beforehand, so the one that ends the text has to come from the
    // listing.
    std::memset(text, '#', sizeof text);
    ea_info_clear();
    // The address is passed on uncut, apart from the place the bytes went to, so that a case can
    // list 0x1FFFE and expect the instruction stored at 0xFFFE.
    unsigned length = row().listing_slot(text, address);
    return {text, length};
  }

  // Compares one operand of record 0, the only instruction listed since the clear in list; which
  // is 0 for the destination and 1 for the source.
  void expect_report(int which, const Report& want) {
    const EaOperand& got = ea_info.ea_records[0].operand[which];
    const char* role = which == 0 ? "destination" : "source";
    EXPECT_EQ(got.reported, want.reported) << role;
    // Value, size and kind count only for a reported operand. A mismatch in reported itself has
    // already failed above, and going on would only add misleading failures.
    if (!want.reported || !got.reported)
      return;
    EXPECT_EQ(hex(got.value), hex(want.value)) << role;
    EXPECT_EQ(got.size, want.size) << role;
    EXPECT_EQ(int(got.kind), want.kind) << role;
  }
};

// Sets the registers of a row, lists its bytes at its address and compares text, length and both
// operands. Rows that expect nothing reported also show that no report is left from the row
// before.
TEST_F(Z80DasmOperands, EachOperandIsReportedWithItsKind) {
  struct Case {
    const char* name;
    uint16_t pc;
    std::vector<uint8_t> bytes;
    std::vector<RegValue> regs;
    const char* text;
    unsigned length;
    Report destination;
    Report source;
  };
  // A memory operand sits in the destination place even when it is read, as in ld a,($C000); the
  // source place holds immediates. For a relative branch the size is the signed distance from the
  // first byte of the instruction: 0x80 is -128, plus 2 for the length gives -126, so djnz at
  // 0x1000 goes to 0x0F82, and 0x7F gives 127 + 2 = 129, so 0x1081. Indexed addresses wrap: 0xFFFF
  // + 2 is 0x0001.
  const Case cases[] = {
      {"immediate word", 0x1000, {0x01, 0x34, 0x12}, {}, "ld   bc,$1234", 3, none(), report(0x1234, 4, ACCESS_VALUE)},
      {"immediate byte", 0x1000, {0x26, 0x80}, {}, "ld   h,$80", 2, none(), report(0x80, 2, ACCESS_VALUE)},
      {"memory read by address", 0x1000, {0x3A, 0x00, 0xC0}, {}, "ld   a,($C000)", 3,
       report(0xC000, 4, ACCESS_MEM_READ), none()},
      {"memory write by address (ED form)", 0x1000, {0xED, 0x43, 0x34, 0x12}, {}, "ld   ($1234),bc", 4,
       report(0x1234, 4, ACCESS_MEM_WRITE), none()},
      {"read through HL", 0x1000, {0x7E}, {{Z80_HL, 0x8123}}, "ld   a,(hl)", 1, report(0x8123, 2, ACCESS_MEM_READ),
       none()},
      {"write through BC", 0x1000, {0x02}, {{Z80_BC, 0x4567}}, "ld   (bc),a", 1, report(0x4567, 2, ACCESS_MEM_WRITE),
       none()},
      {"read through DE", 0x1000, {0x1A}, {{Z80_DE, 0x89AB}}, "ld   a,(de)", 1, report(0x89AB, 2, ACCESS_MEM_READ),
       none()},
      {"write through HL with an immediate", 0x1000, {0x36, 0x5A}, {{Z80_HL, 0x7000}}, "ld   (hl),$5A", 2,
       report(0x7000, 2, ACCESS_MEM_WRITE), report(0x5A, 2, ACCESS_VALUE)},
      {"modify through HL (CB)", 0x1000, {0xCB, 0x06}, {{Z80_HL, 0x7001}}, "rlc  (hl)", 2,
       report(0x7001, 2, ACCESS_MEM_MODIFY), none()},
      {"rrd modifies (hl)", 0x1000, {0xED, 0x67}, {{Z80_HL, 0x7002}}, "rrd  (hl)", 2,
       report(0x7002, 2, ACCESS_MEM_MODIFY), none()},
      {"the stack word", 0x1000, {0xE3}, {{Z80_SP, 0x7FF0}}, "ex   (sp),hl", 1, report(0x7FF0, 4, ACCESS_MEM_MODIFY),
       none()},
      {"the stack word with IX", 0x1000, {0xDD, 0xE3}, {{Z80_SP, 0x7FF0}}, "ex   (sp),ix", 2,
       report(0x7FF0, 4, ACCESS_MEM_MODIFY), none()},
      {"port by number: A is the high byte", 0x1000, {0xDB, 0xFE}, {{Z80_AF, 0x1200}}, "in   a,($FE)", 2,
       report(0x12FE, 4, ACCESS_PORT_READ), none()},
      {"port write by number", 0x1000, {0xD3, 0x34}, {{Z80_AF, 0xAB00}}, "out  ($34),a", 2,
       report(0xAB34, 4, ACCESS_PORT_WRITE), none()},
      {"port through BC", 0x1000, {0xED, 0x78}, {{Z80_BC, 0x12FE}}, "in   a,(c)", 2, report(0x12FE, 4, ACCESS_PORT_READ),
       none()},
      {"port write of 0 through BC", 0x1000, {0xED, 0x71}, {{Z80_BC, 0x00BE}}, "out  (c),0", 2,
       report(0x00BE, 4, ACCESS_PORT_WRITE), none()},
      {"restart", 0x1000, {0xFF}, {}, "rst  $38", 1, report(0x38, 2, ACCESS_JUMP), none()},
      {"jump", 0x1000, {0xC3, 0x34, 0x12}, {}, "jp   $1234", 3, report(0x1234, 4, ACCESS_JUMP), none()},
      {"conditional call", 0x1000, {0xDC, 0x00, 0x80}, {}, "call c,$8000", 3, report(0x8000, 4, ACCESS_JUMP), none()},
      {"jump through HL", 0x1000, {0xE9}, {{Z80_HL, 0xBEEF}}, "jp   (hl)", 1, report(0xBEEF, 0, ACCESS_JUMP), none()},
      {"jump through IX", 0x1000, {0xDD, 0xE9}, {{Z80_IX, 0x1234}}, "jp   (ix)", 2, report(0x1234, 0, ACCESS_JUMP),
       none()},
      {"jump through IY", 0x1000, {0xFD, 0xE9}, {{Z80_IY, 0x5678}}, "jp   (iy)", 2, report(0x5678, 0, ACCESS_JUMP),
       none()},
      {"branch to itself", 0x1000, {0x18, 0xFE}, {}, "jr   $1000", 2, report(0x1000, 0, ACCESS_BRANCH), none()},
      {"branch back as far as it goes", 0x1000, {0x10, 0x80}, {}, "djnz $0F82", 2, report(0x0F82, -126, ACCESS_BRANCH),
       none()},
      {"branch forward", 0x1000, {0x38, 0x7F}, {}, "jr   c,$1081", 2, report(0x1081, 129, ACCESS_BRANCH), none()},
      {"indexed write with an immediate", 0x1000, {0xDD, 0x36, 0xFE, 0x12}, {{Z80_IX, 0x2000}}, "ld   (ix-$02),$12",
       4, report(0x1FFE, 2, ACCESS_MEM_WRITE), report(0x12, 2, ACCESS_VALUE)},
      {"indexed read", 0x1000, {0xFD, 0x7E, 0x05}, {{Z80_IY, 0x2000}}, "ld   a,(iy+$05)", 3,
       report(0x2005, 2, ACCESS_MEM_READ), none()},
      {"indexed address wraps", 0x1000, {0xDD, 0x86, 0x02}, {{Z80_IX, 0xFFFF}}, "add  a,(ix+$02)", 3,
       report(0x0001, 2, ACCESS_MEM_READ), none()},
      {"DD CB bit", 0x1000, {0xDD, 0xCB, 0x03, 0x46}, {{Z80_IX, 0x4000}}, "bit  0,(ix+$03)", 4,
       report(0x4003, 2, ACCESS_MEM_READ), none()},
      {"FD CB bit", 0x1000, {0xFD, 0xCB, 0x03, 0x46}, {{Z80_IY, 0x4000}}, "bit  0,(iy+$03)", 4,
       report(0x4003, 2, ACCESS_MEM_READ), none()},
      {"DD CB rotate into B", 0x1000, {0xDD, 0xCB, 0x03, 0x00}, {{Z80_IX, 0x4000}}, "rlc  b=(ix+$03)", 4,
       report(0x4003, 2, ACCESS_MEM_MODIFY), none()},
      {"DD CB set into A, displacement -128", 0x1000, {0xDD, 0xCB, 0x80, 0xFF}, {{Z80_IX, 0x0010}},
       "set  a=7,(ix-$80)", 4, report(0xFF90, 2, ACCESS_MEM_WRITE), none()},
      {"index half", 0x1000, {0xDD, 0x26, 0xFF}, {}, "ld   ixh,$FF", 3, none(), report(0xFF, 2, ACCESS_VALUE)},
      {"index halves both sides", 0x1000, {0xFD, 0x6D}, {}, "ld   iyl,iyl", 2, none(), none()},
      {"block instructions report nothing", 0x1000, {0xED, 0xB0}, {}, "ldir", 2, none(), none()},
      {"undefined ED", 0x1000, {0xED, 0x00}, {}, "db   $ed,$00", 2, none(), none()},
      {"undefined DD", 0x1000, {0xDD, 0x00}, {}, "db   $dd,$00", 2, none(), none()},
      {"DD before DD", 0x1000, {0xDD, 0xDD}, {}, "db   $dd,$dd", 2, none(), none()},
      {"FD before ED", 0x1000, {0xFD, 0xED}, {}, "db   $fd,$ed", 2, none(), none()},
      {"a mirror of neg", 0x1000, {0xED, 0x4C}, {}, "neg  *", 2, none(), none()},
      {"neg", 0x1000, {0xED, 0x44}, {}, "neg", 2, none(), none()},
      {"sll", 0x1000, {0xCB, 0x37}, {}, "sll  a", 2, none(), none()},
      {"halt", 0x1000, {0x76}, {}, "halt", 1, none(), none()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before list. A row whose expected address depends on a register sets that
    // register, so the order of the rows does not matter.
    for (const RegValue& r : c.regs) set(r.index, r.value);
    auto [text, length] = list(c.pc, c.pc, c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(length, c.length);
    expect_report(0, c.destination);
    expect_report(1, c.source);
  }
}

// Distances count from the start of the instruction, not from its end: 0x10 is 16 + 2 = +18, 0x80
// is -128 + 2 = -126, and 0xFE is -2 + 2 = 0, which prints as a bare $.
TEST_F(Z80DasmOperands, BranchesListAsDistancesWhenTheDebuggerAsks) {
  ea_info.ea_branches_relative = true;
  EXPECT_EQ(list(0x1000, 0x1000, {0x18, 0xFE}).first, "jr   $");
  EXPECT_EQ(list(0x1000, 0x1000, {0x20, 0x10}).first, "jr   nz,$+18");
  EXPECT_EQ(list(0x1000, 0x1000, {0x10, 0x80}).first, "djnz $-126");
}

// The top page of the test machine is behind handlers that record every
// access: listing reads the bases directly, so none is called.
TEST_F(Z80DasmOperands, InstructionsOverTheTopWrapToAddressZero) {
  struct Case {
    const char* name;
    uint32_t pc;
    uint16_t at;  // where the bytes go
    std::vector<uint8_t> bytes;
    const char* text;
    unsigned length;
  };
  // At 0xFFFE the word operand has its low byte at 0xFFFF and its high byte at 0x0000. In the DD
  // CB row the two prefix bytes fill the top, so the displacement is at 0x0000 and the operation
  // at 0x0001.
  const Case cases[] = {
      {"word operand split over the top", 0xFFFE, 0xFFFE, {0x01, 0x34, 0x12}, "ld   bc,$1234", 3},
      {"word operand wholly past the top", 0xFFFF, 0xFFFF, {0x2A, 0x78, 0x56}, "ld   hl,($5678)", 3},
      {"opcode after the prefix at 0x0000", 0xFFFF, 0xFFFF, {0xFD, 0x7E, 0x05}, "ld   a,(iy+$05)", 3},
      {"DD CB: displacement and opcode past the top", 0xFFFE, 0xFFFE, {0xDD, 0xCB, 0x80, 0xFF},
       "set  a=7,(ix-$80)", 4},
      {"ED and its opcode split", 0xFFFF, 0xFFFF, {0xED, 0xB0}, "ldir", 2},
      {"an address past 16 bits is its low 16 bits", 0x1FFFE, 0xFFFE, {0x01, 0x34, 0x12}, "ld   bc,$1234", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ends of memory are cleared so that bytes of the row before cannot stand in for an
    // operand fetched from the wrong place.
    std::memset(ram + 0xFFF0, 0, 0x10);
    std::memset(ram, 0, 0x10);
    watched_reads.clear();
    auto [text, length] = list(c.pc, c.at, c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(length, c.length);
    EXPECT_TRUE(watched_reads.empty()) << watched_reads.size() << " reads through a handler";
  }

  // the target of a branch over the top wraps as the PC does
  EXPECT_EQ(list(0xFFF0, 0xFFF0, {0x18, 0x7F}).first, "jr   $0071");
}

// Whatever the bytes, every address lists in 1 to 4 bytes and a bounded text
// (the sanitizer build also sees that no read leaves memory).
TEST_F(Z80DasmOperands, AnyBytesAtAnyAddressListWithinBounds) {
  // A fixed seed gives the same bytes on every run, so a failing address can be listed again.
  uint32_t seed = 12345;
  for (uint32_t a = 0; a < 0x10000; ++a) {
    seed = seed * 1103515245u + 12345u;
    // The byte comes from bits 16 to 23, because the low bits of this kind of generator repeat
    // after short periods. The product wraps modulo 2^32, which is defined for unsigned values.
    ram[a] = static_cast<uint8_t>(seed >> 16);
  }
  set(Z80_IX, 0xFFF0);
  for (uint32_t pc = 0; pc < 0x10000; ++pc) {
    // The eight spare bytes let a text that is slightly too long still end inside the array, so
    // that it fails the length check below instead of running off the buffer.
    char text[CPU_LISTING_SIZE + 8];
    std::memset(text, '#', sizeof text);
    unsigned length = row().listing_slot(text, pc);
    // A length of 0 would keep a caller that steps from one instruction to the next in the same
    // place for good.
    ASSERT_GE(length, 1u) << hex(pc);
    ASSERT_LE(length, 4u) << hex(pc);
    // Strictly less, since the closing zero needs a place in CPU_LISTING_SIZE as well.
    ASSERT_LT(std::strlen(text), CPU_LISTING_SIZE) << hex(pc);
  }
  EXPECT_TRUE(watched_reads.empty());
}

// With a separate opcode copy (decrypted opcodes), the opcode and prefix
// bytes come from it and the displacements and operands from memory.
TEST_F(Z80DasmOperands, OpcodesComeFromTheOpcodeCopyAndOperandsFromMemory) {
  // The copy is filled with 0xFF, a value found in no expected text below, so an operand wrongly
  // taken from it would show.
  std::vector<uint8_t> opcodes(0x10000, 0xFF);
  // Comes before the change below, which points opcode_base at a vector that lives only as long as
  // this test.
  globals.keep(active_mem);
  active_mem.opcode_base = opcodes.data();
  set(Z80_IX, 0x4000);
  struct Case {
    const char* name;
    std::vector<uint8_t> opcode_bytes;
    // Holds 0x00 where the opcode copy must be used instead; an opcode taken from memory would
    // list as nop. Behind DD CB the operation byte 0x46 is here, not in the copy.
    std::vector<uint8_t> memory_bytes;
    const char* text;
    unsigned length;
  };
  const Case cases[] = {
      {"operand word", {0x3A}, {0x00, 0x00, 0xC0}, "ld   a,($C000)", 3},
      {"prefix and opcode", {0xED, 0x4B}, {0x00, 0x00, 0x34, 0x12}, "ld   bc,($1234)", 4},
      {"DD CB: displacement and operation from memory", {0xDD, 0xCB}, {0x00, 0x00, 0x05, 0x46},
       "bit  0,(ix+$05)", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(c.opcode_bytes.begin(), c.opcode_bytes.end(), opcodes.begin() + 0x1000);
    auto [text, length] = list(0x1000, 0x1000, c.memory_bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(length, c.length);
  }
}

// With both bases null the listing must not read through them. It takes 0x00 for the opcode, which
// is nop with a length of 1.
TEST_F(Z80DasmOperands, WithoutMemoryTheBytesReadAsZero) {
  globals.keep(active_mem);
  active_mem.opcode_base = active_mem.argument_base = nullptr;
  char text[CPU_LISTING_SIZE];
  EXPECT_EQ(row().listing_slot(text, 0x1234), 1u);
  EXPECT_STREQ(text, "nop");
}

TEST_F(Z80DasmOperands, TheStateTextListsTheInstructionAtPc) {
  code(0x1000, {0x3A, 0x00, 0xC0});
  const std::string state = cpu_state_text();
  // The newlines on both sides make this match a whole line: PC as four hex digits, a colon and
  // the text.
  EXPECT_NE(state.find("\n1000: ld   a,($C000)\n"), std::string::npos) << state;
}

}  // namespace
}  // namespace z80test
