// The passes the busy-loop speed-ups skip: each costs what its instructions
// cost in the current cycle tables, and a table replaced so that a pass
// costs nothing skips nothing rather than dividing by zero.
#include "src/cpu/z80/z80_speedups.h"

using namespace z80;

namespace {

// LD A,hi; OR lo and LD A,lo; OR hi for BC, DE and HL.
constexpr uint8_t delay_forms[3][2][2] = {
    {{0x78, 0xB1}, {0x79, 0xB0}},
    {{0x7A, 0xB3}, {0x7B, 0xB2}},
    {{0x7C, 0xB5}, {0x7D, 0xB4}},
};

uint8_t code_at(uint32_t address) { return active_mem.opcode_base[address & active_mem.mem_addr_mask]; }

void count_fetches(unsigned fetches) { z80_state.z80_live.R = static_cast<uint8_t>(z80_state.z80_live.R + fetches); }

}  // namespace

// A skipped pass stands for LD, OR, the jump and the DEC (R + 4) but is
// charged only the first three: the DEC that runs next charges its own.
void z80_delay_loop_skip(Z80Pair& counter, int pair) {
  uint32_t p = z80_state.z80_live.PC.w.l;
  if (p > 0xFFFB)
    return;
  const uint8_t* form = delay_forms[pair][0];
  uint8_t b0 = code_at(p), b1 = code_at(p + 1), b2 = code_at(p + 2);
  if (!(b0 == form[0] && b1 == form[1]) && !(b0 == delay_forms[pair][1][0] && b1 == delay_forms[pair][1][1]))
    return;
  unsigned jump;
  if (b2 == 0x20 && code_at(p + 3) == 0xFB) {
    jump = 0x20;
  } else if (b2 == 0xC2 &&
             (active_mem.argument_base[(p + 3) & active_mem.mem_addr_mask] |
              active_mem.argument_base[(p + 4) & active_mem.mem_addr_mask] << 8) == static_cast<int>(p - 1)) {
    jump = 0xC2;
  } else {
    return;
  }
  int cost = cycles(BASE, form[0]) + cycles(BASE, form[1]) + cycles(BASE, jump) + cycles(EXTRA, jump);
  int left = z80_state.z80_cycles_left;
  if (left <= cost)
    return;
  // one pass while more than a pass's cost is left, as long as the counter lasts
  unsigned passes = counter.w.l;
  if (cost > 0) {
    unsigned affordable = static_cast<unsigned>((left - 1) / cost);
    if (affordable < passes)
      passes = affordable;
    count_fetches(4 * passes);
    z80_state.z80_cycles_left -= static_cast<int>(passes) * cost;
  }
  set16(counter, counter.w.l - passes);
}

// A jump to itself skips whole passes of the jump (R + 1 each) and leaves
// the remainder; a jump back over a one-byte NOP or EI or a three-byte
// LD SP,nn skips passes of both (R + 2 each), keeping the first
// instruction's cost in hand. Never while the instruction after EI runs:
// the waiting interrupt must be taken after it.
void z80_jump_loop_skip(unsigned op, int target, int back) {
  if (z80_state.in_ei_delay)
    return;
  int jump = cycles(BASE, op);
  if (back == 1) {
    if (z80_state.z80_cycles_left > 0 && jump > 0) {
      int passes = z80_state.z80_cycles_left / jump;
      count_fetches(static_cast<unsigned>(passes));
      z80_state.z80_cycles_left -= passes * jump;
    }
    return;
  }
  uint8_t before = code_at(static_cast<uint32_t>(target));
  int first;
  if (back == 2 && (before == 0x00 || before == 0xFB))
    first = cycles(BASE, 0x00);  // an EI there costs as a NOP: its loop has run it once
  else if (back == 4 && before == 0x31)
    first = cycles(BASE, 0x31);
  else
    return;
  int pass = first + jump, left = z80_state.z80_cycles_left - first;
  if (left > 0 && pass > 0) {
    int passes = left / pass;
    count_fetches(2u * static_cast<unsigned>(passes));
    z80_state.z80_cycles_left -= passes * pass;
  }
}
