// Results and flags of the unprefixed and CB instruction groups, one
// instruction (or a short sequence) per row, on the real memory system.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/z80/z80_machine.h"

namespace z80test {
namespace {

// Runs short pieces of code from set registers and compares AF, BC, HL and memory with values
// worked out by hand. In the table tests an OpCase row holds both the start and the wanted state,
// and check pokes the first, runs the row's steps and compares the second. The remaining tests
// drive the machine directly, because they look at memory accesses, wrapping addresses, exchanges
// or ports. F is the low byte of AF, with S, Z, 5, H, 3, P/V, N and C from bit 7 down to bit 0.
constexpr uint16_t CODE = 0x1000;
constexpr uint16_t DATA = 0x2000;  // HL in every row, unless a row moves it

struct OpCase {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t af, bc;
  uint8_t mem;  // the byte at DATA
  uint16_t want_af, want_bc;
  uint8_t want_mem;
  // Rows are filled by position, so one that moves HL has to spell out this 1 first.
  int steps = 1;  // instructions to run
  uint16_t hl = DATA, want_hl = DATA;
};

class Z80Ops : public Z80Machine {
 protected:
  // Sets everything it later compares, so the rows do not depend on their order.
  void check(const OpCase& c) {
    SCOPED_TRACE(c.name);
    // Zero is NOP, so nothing of a longer row before this one is left behind the new code.
    std::memset(ram + CODE, 0, 16);
    std::copy(c.code.begin(), c.code.end(), ram + CODE);
    row().pc_poke(CODE);
    set(Z80_AF, c.af);
    set(Z80_BC, c.bc);
    set(Z80_HL, c.hl);
    set(Z80_SP, 0x8000);
    ram[DATA] = c.mem;
    // run(0) executes one instruction at a time here, a CB prefix and its opcode counting as one.
    for (int i = 0; i < c.steps; ++i) run(0);
    EXPECT_EQ(hex(reg(Z80_AF)), hex(c.want_af)) << "AF";
    EXPECT_EQ(hex(reg(Z80_BC)), hex(c.want_bc)) << "BC";
    EXPECT_EQ(hex(reg(Z80_HL)), hex(c.want_hl)) << "HL";
    // This is the byte at DATA even in the rows that move HL elsewhere.
    EXPECT_EQ(hex(ram[DATA], 2), hex(c.want_mem, 2)) << "memory at HL";
  }
};

TEST_F(Z80Ops, ArithmeticAndLogicSetTheirFlags) {
  // F is worked out bit by bit. 7F + 01 = 80 gives S 80, H 10 and V 04, together 94. 00 - 01 = FF
  // gives S, 5 and 3 (A8) from the result plus H, N and C (13), together BB. CP 28 against 00 has
  // the result D8, whose bits 5 and 3 would make F 9B; taking them from the operand 28 makes it
  // BB. ADD HL,BC with F = C4 keeps those S, Z and P bits and adds H for 0FFF + 1, so D4.
  const OpCase cases[] = {
      {"ADD A,B 7F+01: S, H, V", {0x80}, 0x7F00, 0x0100, 0, 0x8094, 0x0100, 0},
      {"ADD A,n carry out, zero", {0xC6, 0x01}, 0xFF00, 0, 0, 0x0051, 0, 0},
      {"ADC A,B with carry in", {0x88}, 0xFF01, 0x0000, 0, 0x0051, 0, 0},
      {"SUB n 00-01: S, 5, H, 3, N, C", {0xD6, 0x01}, 0x0000, 0, 0, 0xFFBB, 0, 0},
      {"SBC A,B 80-00-1: overflow", {0x98}, 0x8001, 0x0000, 0, 0x7F3E, 0, 0},
      {"SUB A is zero with N", {0x97}, 0x5500, 0, 0, 0x0042, 0, 0},
      {"CP n: A kept, bits 5 and 3 from the operand", {0xFE, 0x28}, 0x0000, 0, 0, 0x00BB, 0, 0},
      {"CP (HL) equal: Z, bits 5 and 3 from the operand", {0xBE}, 0xA500, 0, 0xA5, 0xA562, 0, 0xA5},
      {"AND n: H set, parity", {0xE6, 0x0F}, 0xF0FF, 0, 0, 0x0054, 0, 0},
      {"XOR A clears C, H, N", {0xAF}, 0x5AFF, 0, 0, 0x0044, 0, 0},
      {"OR (HL): S and parity", {0xB6}, 0x0100, 0, 0x80, 0x8184, 0, 0x80},
      {"INC A 7F: S, H, V, C kept", {0x3C}, 0x7F01, 0, 0, 0x8095, 0, 0},
      {"DEC A 80: H, V, N, 5, 3", {0x3D}, 0x8000, 0, 0, 0x7F3E, 0, 0},
      {"DEC B to zero", {0x05}, 0x0000, 0x0100, 0, 0x0042, 0x0000, 0},
      {"INC (HL) FF wraps: Z, H", {0x34}, 0x0000, 0, 0xFF, 0x0050, 0, 0x00},
      {"DEC (HL) 00 wraps", {0x35}, 0x0001, 0, 0x00, 0x00BB, 0, 0xFF},
      {"ADD HL,BC half carry, S Z P kept", {0x09}, 0x00C4, 0x0001, 0, 0x00D4, 0x0001, 0, 1, 0x0FFF, 0x1000},
      {"ADD HL,BC carry out to 0", {0x09}, 0x0000, 0x0001, 0, 0x0011, 0x0001, 0, 1, 0xFFFF, 0x0000},
      {"ADD HL,HL bits 5 and 3 of the high byte", {0x29}, 0x0000, 0, 0, 0x0028, 0, 0, 1, 0x1400, 0x2800},
  };
  for (const OpCase& c : cases) check(c);
}

TEST_F(Z80Ops, AccumulatorRotatesDaaAndTheFlagOperations) {
  // DAA needs the flags of the operation before it, so those rows run two steps. 09 + 09 = 12 with
  // H set, so 6 is added: 18. 10 - 01 = 0F with H and N set, so 6 is taken away: 09. 9A without
  // flags needs both corrections, and 9A + 66 wraps to 00 with carry. For CCF, D2 becomes C1: S
  // and Z stay, H and N go, and C is set.
  const OpCase cases[] = {
      {"RLCA 81: C, S Z P kept", {0x07}, 0x81C4, 0, 0, 0x03C5, 0, 0},
      {"RRCA 01", {0x0F}, 0x0100, 0, 0, 0x8001, 0, 0},
      {"RLA 80, carry clear", {0x17}, 0x8000, 0, 0, 0x0001, 0, 0},
      {"RRA 01, carry set", {0x1F}, 0x0101, 0, 0, 0x8001, 0, 0},
      {"RLCA bits 5 and 3 from the result", {0x07}, 0x1400, 0, 0, 0x2828, 0, 0},
      {"DAA after ADD 09+09: 18, H clear", {0xC6, 0x09, 0x27}, 0x0900, 0, 0, 0x180C, 0, 0, 2},
      {"DAA 9A, no flags: 00 with Z, H, C", {0x27}, 0x9A00, 0, 0, 0x0055, 0, 0},
      {"DAA after SUB 10-01: 09", {0xD6, 0x01, 0x27}, 0x1000, 0, 0, 0x090E, 0, 0, 2},
      {"CPL: H and N, bits 5 and 3", {0x2F}, 0x5500, 0, 0, 0xAA3A, 0, 0},
      {"SCF with A 28: bits 5 and 3", {0x37}, 0x2800, 0, 0, 0x2829, 0, 0},
      {"CCF: H takes the old carry", {0x3F}, 0x0001, 0, 0, 0x0010, 0, 0},
      {"CCF with carry clear sets it", {0x3F}, 0x00D2, 0, 0, 0x00C1, 0, 0},
  };
  for (const OpCase& c : cases) check(c);
}

TEST_F(Z80Ops, CbRotatesShiftsAndBitOperations) {
  // The shifts set S, Z and parity from the result: SRA turns 81 into C0, so S 80, even parity 04
  // and the carry 01 make 85. BIT sets bits 5 and 3 of F just when that very bit is tested and
  // set. With B = 20, BIT 5 gives 30, while BIT 4 gives 54 without bit 5, although B has it. A
  // clear tested bit sets Z and P together.
  const OpCase cases[] = {
      {"RLC B 80", {0xCB, 0x00}, 0x0000, 0x8000, 0, 0x0001, 0x0100, 0},
      {"RRC C 01", {0xCB, 0x09}, 0x0000, 0x0001, 0, 0x0081, 0x0080, 0},
      {"RL B with carry in", {0xCB, 0x10}, 0x0001, 0x8000, 0, 0x0001, 0x0100, 0},
      {"RR C 01, carry clear: zero, carry out", {0xCB, 0x19}, 0x0000, 0x0001, 0, 0x0045, 0x0000, 0},
      {"SLA A 81", {0xCB, 0x27}, 0x8100, 0, 0, 0x0201, 0, 0},
      {"SRA B 81: sign kept", {0xCB, 0x28}, 0x0000, 0x8100, 0, 0x0085, 0xC000, 0},
      {"SLL A 80: bit 0 set, carry", {0xCB, 0x37}, 0x8000, 0, 0, 0x0101, 0, 0},
      {"SLL A 00", {0xCB, 0x37}, 0x0000, 0, 0, 0x0100, 0, 0},
      {"SRL (HL) 01: zero, carry", {0xCB, 0x3E}, 0x0000, 0, 0x01, 0x0045, 0, 0x00},
      {"BIT 7,A set: S, H", {0xCB, 0x7F}, 0x8000, 0, 0, 0x8090, 0, 0},
      {"BIT 0,A clear: Z, P, H", {0xCB, 0x47}, 0x8000, 0, 0, 0x8054, 0, 0},
      {"BIT keeps the carry", {0xCB, 0x7F}, 0x8001, 0, 0, 0x8091, 0, 0},
      {"BIT 5,B set: bit 5 of F", {0xCB, 0x68}, 0x0000, 0x2000, 0, 0x0030, 0x2000, 0},
      {"BIT 4,B clear: no bit 5", {0xCB, 0x60}, 0x0000, 0x2000, 0, 0x0054, 0x2000, 0},
      {"BIT 3,(HL) from the byte", {0xCB, 0x5E}, 0x0000, 0, 0x08, 0x0018, 0, 0x08},
      {"RES 0,(HL)", {0xCB, 0x86}, 0x00FF, 0, 0xFF, 0x00FF, 0, 0xFE},
      {"SET 7,(HL), F untouched", {0xCB, 0xFE}, 0x0042, 0, 0x00, 0x0042, 0, 0x80},
      {"SET 3,C", {0xCB, 0xD9}, 0x0000, 0x0000, 0, 0x0000, 0x0008, 0},
      {"RES 7,A", {0xCB, 0xBF}, 0xFF00, 0, 0, 0x7F00, 0, 0},
  };
  for (const OpCase& c : cases) check(c);
}

// The (HL) forms on the watched page: how often each touches the byte.
TEST_F(Z80Ops, HlFormsReadOnceAndWriteBackOnlyWhenTheyChangeTheByte) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    size_t reads, writes;
  };
  // BIT and ADD leave the byte unwritten, and LD (HL),n stores without reading first.
  const Case cases[] = {
      {"INC (HL)", {0x34}, 1, 1},       {"LD (HL),n", {0x36, 0x12}, 0, 1},
      {"ADD A,(HL)", {0x86}, 1, 0},     {"RLC (HL)", {0xCB, 0x06}, 1, 1},
      {"BIT 0,(HL)", {0xCB, 0x46}, 1, 0}, {"RES 0,(HL)", {0xCB, 0x86}, 1, 1},
      {"SET 7,(HL)", {0xCB, 0xFE}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(c.code.begin(), c.code.end(), ram + CODE);
    row().pc_poke(CODE);
    set(Z80_HL, 0xFF80);
    // Emptied right before the run, so that the logs hold this instruction's accesses alone;
    // fetches from CODE lie outside the watched page.
    watched_reads.clear();
    watched_writes.clear();
    run(0);
    // A vector of that many copies of the address, so a count of 0 expects an empty log.
    EXPECT_EQ(watched_reads, std::vector<uint32_t>(c.reads, 0xFF80));
    EXPECT_EQ(watched_writes, std::vector<uint32_t>(c.writes, 0xFF80));
  }
}

// Loads, exchanges and the stack, where the result is a register or memory.
TEST_F(Z80Ops, LoadsExchangesAndTheStackWrapAt16Bits) {
  code(CODE, {0xC5});  // PUSH BC with SP 0x0001: C at 0xFFFF, B at 0x0000
  set(Z80_SP, 0x0001);
  set(Z80_BC, 0x1234);
  // Cleared so that the 0x12 found later must come from the push.
  ram[0] = 0;
  run(0);
  EXPECT_EQ(hex(reg(Z80_SP)), "0xFFFF");
  EXPECT_EQ(hex(ram[0xFFFF], 2), "0x34");
  EXPECT_EQ(hex(ram[0x0000], 2), "0x12");

  code(CODE, {0xE3});  // EX (SP),HL: both reads before both writes
  set(Z80_SP, 0xFFFE);
  ram[0xFFFE] = 0x78;
  ram[0xFFFF] = 0x56;
  set(Z80_HL, 0xBEEF);
  // The PUSH above wrote to 0xFFFF, which is watched too, so its entry has to go.
  watched_reads.clear();
  watched_writes.clear();
  run(0);
  EXPECT_EQ(hex(reg(Z80_HL)), "0x5678");
  EXPECT_EQ(hex(ram[0xFFFE] | ram[0xFFFF] << 8), "0xBEEF");
  EXPECT_EQ(watched_reads, (std::vector<uint32_t>{0xFFFE, 0xFFFF}));
  EXPECT_EQ(watched_writes, (std::vector<uint32_t>{0xFFFE, 0xFFFF}));

  code(CODE, {0x22, 0xFF, 0xFF});  // LD (FFFF),HL: L at FFFF, H wraps to 0000
  set(Z80_HL, 0xA1B2);
  run(0);
  EXPECT_EQ(hex(ram[0xFFFF], 2), "0xB2");
  EXPECT_EQ(hex(ram[0x0000], 2), "0xA1");

  code(CODE, {0xF1});  // POP AF: F from SP, A from SP + 1
  set(Z80_SP, 0x3000);
  ram[0x3000] = 0xD7;
  ram[0x3001] = 0x11;
  run(0);
  EXPECT_EQ(hex(reg(Z80_AF)), "0x11D7");
  EXPECT_EQ(hex(reg(Z80_SP)), "0x3002");

  // EX DE,HL comes last and works on the pair that EXX has just brought in: DE gets 0x8888 from
  // HL' and HL gets 0x6666 from DE'.
  code(CODE, {0x08, 0xD9, 0xEB});  // EX AF,AF'; EXX; EX DE,HL
  set(Z80_AF, 0x1111);
  set(Z80_AF2, 0x2222);
  set(Z80_BC, 0x3333);
  set(Z80_BC2, 0x4444);
  set(Z80_DE, 0x5555);
  set(Z80_DE2, 0x6666);
  set(Z80_HL, 0x7777);
  set(Z80_HL2, 0x8888);
  run(0), run(0), run(0);
  EXPECT_EQ(hex(reg(Z80_AF)), "0x2222");
  EXPECT_EQ(hex(reg(Z80_AF2)), "0x1111");
  EXPECT_EQ(hex(reg(Z80_BC)), "0x4444");
  EXPECT_EQ(hex(reg(Z80_BC2)), "0x3333");
  EXPECT_EQ(hex(reg(Z80_DE)), "0x8888");
  EXPECT_EQ(hex(reg(Z80_HL)), "0x6666");
  EXPECT_EQ(hex(reg(Z80_DE2)), "0x5555");
  EXPECT_EQ(hex(reg(Z80_HL2)), "0x7777");
}

TEST_F(Z80Ops, PortsTakeTheAccumulatorAsTheHighAddressByte) {
  // the port space keeps the low 8 bits unless the CPU has wide ports
  for (uint32_t type : {CPU_Z80, CPU_Z80 | CPU_FLAG_WIDE_IO}) {
    SCOPED_TRACE(type == CPU_Z80 ? "8-bit ports" : "16-bit ports");
    restart(type, nullptr);
    // A = 0x12 and the operand 0x34 form the port 0x1234, of which an 8-bit port space keeps 0x34.
    uint32_t want = type == CPU_Z80 ? 0x34 : 0x1234;
    port_answers[0x34] = 0x5A;
    // IN overwrites A with the port's answer, so A is loaded with 0x12 again before OUT uses it as
    // the high address byte and as the data.
    code(CODE, {0xDB, 0x34, 0x3E, 0x12, 0xD3, 0x34});  // IN A,(34); LD A,12; OUT (34),A
    set(Z80_AF, 0x12FF);
    run(0);
    EXPECT_EQ(hex(reg(Z80_AF)), "0x5AFF") << "IN A,(n) changes no flag";
    ASSERT_EQ(port_reads.size(), 1u);
    EXPECT_EQ(hex(port_reads[0]), hex(want));
    run(0), run(0);
    ASSERT_EQ(port_writes.size(), 1u);
    EXPECT_EQ(hex(port_writes[0].first), hex(want));
    EXPECT_EQ(port_writes[0].second, 0x12);
  }
}

}  // namespace
}  // namespace z80test
