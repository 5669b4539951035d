// The ED table. Built so far: the interrupt returns RETN and RETI; every
// other entry is undefined (one error-log line, an 8-cycle no-operation).
// The rest of the ED set goes into op_ed below. Private to src/cpu/z80.
#pragma once

#include "src/cpu/z80/z80_alu.h"

void z80_ed_undefined();  // the log line of an undefined ED opcode

namespace z80 {

Z80_INLINE void retn() {
  cpu().PC.d = pop();
  opbase_check();
  z80_retn_effect();
}

// The device under service is the one before the return.
Z80_INLINE void reti() {
  int device = cpu().service_irq;
  cpu().PC.d = pop();
  opbase_check();
  z80_reti_effect(device);
}

template <int Op>
Z80_INLINE void op_ed() {
  if constexpr ((Op & 0xC7) == 0x45) {  // 45, 4D, 55, 5D, 65, 6D, 75, 7D
    if constexpr (Op & 0x08) reti();
    else retn();
  } else {
    z80_ed_undefined();
  }
}

// After the loop fetched ED (cost 0): the second byte, its whole cost.
Z80_INLINE void ed_step() {
  ++cpu().R;
  uint8_t op = fetch_opcode();
  z80_cycles_left -= cycles(ED, op);
  z80_op_ed[op]();
}

}  // namespace z80
