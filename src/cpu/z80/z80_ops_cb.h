// The CB table: rotates and shifts, BIT, RES and SET on a register or on the
// byte at (HL) (one read, then one write back except for BIT). Every entry
// is defined. Private to src/cpu/z80.
#pragma once

#include "src/cpu/z80/z80_alu.h"

namespace z80 {

template <int Op>
Z80_INLINE void op_cb() {
  constexpr int group = Op >> 6, y = (Op >> 3) & 7, r = Op & 7;
  if constexpr (group == 0) {
    write_r<r>(shift<y>(read_r<r>()));
  } else if constexpr (group == 1) {
    bit<y>(read_r<r>());
  } else if constexpr (group == 2) {
    write_r<r>(static_cast<uint8_t>(read_r<r>() & ~(1u << y)));
  } else {
    write_r<r>(static_cast<uint8_t>(read_r<r>() | (1u << y)));
  }
}

}  // namespace z80
