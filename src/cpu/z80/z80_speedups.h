// Busy-loop speed-ups: a counted delay loop (DEC rr; LD A,hi; OR lo; JR NZ or
// JP NZ back) and a jump to itself or back over a NOP, EI or LD SP,nn take
// the cycles of their remaining passes from the slice at once and count
// their fetches in R, instead of running pass by pass. What the program
// computes does not change. Private to src/cpu/z80.
#pragma once

#include "src/cpu/z80/z80_alu.h"

void z80_delay_loop_skip(Z80Pair& counter, int pair);      // pair 0 BC, 1 DE, 2 HL, after its DEC
void z80_jump_loop_skip(unsigned op, int target, int back);  // back: 1, 2 or 4 bytes before the operand

namespace z80 {

// After DEC BC, DEC DE or DEC HL: a counter at 0 or 1 ends the loop anyway.
template <int P>
Z80_INLINE void delay_loop_check() {
  Z80Pair& counter = pair<P>();
  if (counter.w.l > 1)
    z80_delay_loop_skip(counter, P);
}

// After JR e or JP nn has jumped. The addresses compare as numbers: a jump
// whose operand is at 0x0000 is never a loop.
Z80_INLINE void jump_loop_check(unsigned op, int operand_address) {
  int target = cpu().PC.w.l;
  int back = operand_address - target;
  if (back == 1 || back == 2 || back == 4)
    z80_jump_loop_skip(op, target, back);
}

}  // namespace z80
