// The DD and FD tables (IX and IY in place of HL) and the DD/FD-CB table.
// Built so far: none of their defined opcodes; every DD and FD entry is
// undefined (one error-log line, then the unprefixed opcode as it stands,
// for the 4 cycles of the prefix plus the extras that opcode charges
// itself). The index forms go into op_xy, and the (IX+d) bit operations into
// op_index_cb, which the DD CB and FD CB entries will lead to. Private to
// src/cpu/z80.
#pragma once

#include "src/cpu/z80/z80_alu.h"

void z80_xy_undefined();  // the log line of an undefined DD or FD opcode

namespace z80 {

template <int Op, bool IY>
Z80_INLINE void op_xy() {
  z80_xy_undefined();
  z80_op_base[Op]();
}

template <int Op>
Z80_INLINE void op_index_cb() {}

// After the loop fetched DD or FD (cost 0): the opcode byte, its whole cost.
// A prefix after a prefix is undefined and starts its own step at once; the
// run is followed here in a loop rather than by nesting. A memory of nothing
// but prefixes would never end the instruction: after a whole address space
// of them the step ends, so the slice can end.
template <bool IY>
Z80_INLINE void xy_step() {
  bool iy = IY;
  for (uint32_t prefixes = 0; prefixes < 0x10000; ++prefixes) {
    ++cpu().R;
    uint8_t op = fetch_opcode();
    z80_cycles_left -= cycles(XY, op);
    if (op != 0xDD && op != 0xFD) {
      (iy ? z80_op_fd : z80_op_dd)[op]();
      return;
    }
    z80_xy_undefined();
    iy = op == 0xFD;
  }
}

}  // namespace z80
