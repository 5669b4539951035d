// The DD and FD tables (IX and IY in place of HL, their halves in place of H
// and L, (IX+d) in place of (HL)) and the DD/FD-CB table. The two prefix
// tables are one template: the same 86 defined opcodes, each advancing R
// once more (except DD 64 and DD 6D); every other entry is undefined and runs
// the unprefixed opcode as it stands (one error-log line, the prefix's 4
// cycles plus the extras that opcode charges itself). The DD/FD-CB handlers
// see only effective_address, never the index register. Private to
// src/cpu/z80.
#pragma once

#include "src/cpu/z80/z80_alu.h"

void z80_xy_undefined();  // the log line of an undefined DD or FD opcode

namespace z80 {

// Where the unprefixed opcode names HL, H, L or (HL); EX DE,HL, HALT and the
// jumps other than JP (HL) keep their meaning.
constexpr bool xy_defined(unsigned op) {
  unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
  switch (x) {
    case 0:
      return (z == 1 && (y & 1)) || (op >= 0x21 && op <= 0x26) || (op >= 0x29 && op <= 0x2E) ||
             (op >= 0x34 && op <= 0x36);
    case 1: return op != 0x76 && ((y >= 4 && y <= 6) || (z >= 4 && z <= 6));
    case 2: return z >= 4 && z <= 6;
    default: return op == 0xCB || op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
  }
}
constexpr bool xy_set_matches_its_cycles() {
  unsigned defined = 0;
  for (unsigned op = 0; op < 256; ++op) {
    if (xy_defined(op) != (cycles_xy[op] != 4))
      return false;
    defined += xy_defined(op);
  }
  return defined == 86;
}
static_assert(xy_set_matches_its_cycles(), "an undefined DD/FD opcode costs 4, a defined one its own");

template <bool IY>
Z80_INLINE Z80Pair& index_reg() {
  if constexpr (IY) return cpu().IY;
  else return cpu().IX;
}

// Registers by their 3-bit code with H and L read as the index halves.
template <int R, bool IY>
Z80_INLINE uint8_t& xreg8() {
  if constexpr (R == 4) return index_reg<IY>().b.h;
  else if constexpr (R == 5) return index_reg<IY>().b.l;
  else return reg8<R>();
}

// (IX+d): the displacement is the next operand byte, signed.
template <bool IY>
Z80_INLINE uint32_t indexed_address() {
  int8_t d = static_cast<int8_t>(fetch_arg());
  z80_state.effective_address = (index_reg<IY>().w.l + d) & 0xFFFF;
  return z80_state.effective_address;
}

template <int Group, int Y>
Z80_INLINE uint8_t index_cb_result(uint8_t v) {
  if constexpr (Group == 0) return shift<Y>(v);
  else if constexpr (Group == 2) return static_cast<uint8_t>(v & ~(1u << Y));
  else return static_cast<uint8_t>(v | (1u << Y));
}

template <int Op>
Z80_INLINE void op_index_cb() {
  constexpr int group = Op >> 6, y = (Op >> 3) & 7, r = Op & 7;
  uint32_t address = z80_state.effective_address;
  uint8_t v = rm(address);
  if constexpr (group == 1) {  // BIT: bits 5 and 3 from the address's high byte
    F() = static_cast<uint8_t>((F() & CF) | (flag_sz_bit[v & (1u << y)] & ~(YF | XF)) | HF |
                               ((address >> 8) & (YF | XF)));
  } else {
    uint8_t result = index_cb_result<group, y>(v);
    if constexpr (r != 6) reg8<r>() = result;  // H and L of HL, never the index halves
    wm(address, result);
  }
}

// DD CB d op: the final opcode is an operand byte; the whole instruction is
// charged from the DD/FD-CB table.
template <bool IY>
Z80_INLINE void index_cb_step() {
  ++cpu().R;
  indexed_address<IY>();
  uint8_t op = fetch_arg();
  z80_state.z80_cycles_left -= cycles(XYCB, op);
  Z80_DISPATCH(op_index_cb, op)
}

template <int Op, bool IY>
Z80_INLINE void op_xy() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1;
  if constexpr (!xy_defined(Op)) {
    z80_xy_undefined();
    z80_op_base[Op]();
    return;
  } else {
    Z80Context& c = cpu();
    Z80Pair& ix = index_reg<IY>();
    if constexpr (Op != 0xCB && !(!IY && (Op == 0x64 || Op == 0x6D)))
      ++c.R;
    if constexpr (x == 0) {
      if constexpr (z == 1 && (y & 1)) {  // ADD IX,rr
        if constexpr (p == 2) add16(ix, ix.w.l);
        else add16(ix, pair<p>().w.l);
      } else if constexpr (Op == 0x21) {
        set16(ix, fetch_arg16());
      } else if constexpr (Op == 0x22 || Op == 0x2A) {
        uint16_t nn = fetch_arg16();
        z80_state.effective_address = nn;
        if constexpr (Op == 0x22) wm16(nn, ix.w.l);
        else set16(ix, rm16(nn));
      } else if constexpr (Op == 0x23) {
        set16(ix, ix.w.l + 1);
      } else if constexpr (Op == 0x2B) {
        set16(ix, ix.w.l - 1);
      } else if constexpr (y == 6) {  // INC, DEC, LD (IX+d): the displacement before n
        uint32_t address = indexed_address<IY>();
        if constexpr (z == 4) wm(address, inc8(rm(address)));
        else if constexpr (z == 5) wm(address, dec8(rm(address)));
        else wm(address, fetch_arg());
      } else {  // IXh, IXl
        uint8_t& r = xreg8<y, IY>();
        if constexpr (z == 4) r = inc8(r);
        else if constexpr (z == 5) r = dec8(r);
        else r = fetch_arg();
      }
    } else if constexpr (x == 1) {
      if constexpr (z == 6) reg8<y>() = rm(indexed_address<IY>());
      else if constexpr (y == 6) wm(indexed_address<IY>(), reg8<z>());
      else if constexpr (y != z) xreg8<y, IY>() = xreg8<z, IY>();
    } else if constexpr (x == 2) {
      if constexpr (z == 6) alu<y>(rm(indexed_address<IY>()));
      else alu<y>(xreg8<z, IY>());
    } else if constexpr (Op == 0xCB) {
      index_cb_step<IY>();
    } else if constexpr (Op == 0xE1) {
      set16(ix, pop());
    } else if constexpr (Op == 0xE3) {  // both reads before both writes
      uint16_t v = rm16(c.SP.w.l);
      wm16(c.SP.w.l, ix.w.l);
      ix.d = v;
    } else if constexpr (Op == 0xE5) {
      push(ix.w.l);
    } else if constexpr (Op == 0xE9) {
      c.PC.d = ix.w.l;
      opbase_check();
    } else {  // F9
      c.SP.d = ix.w.l;
    }
  }
}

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
    z80_state.z80_cycles_left -= cycles(XY, op);
    if (op != 0xDD && op != 0xFD) {
      (iy ? z80_op_fd : z80_op_dd)[op]();
      return;
    }
    z80_xy_undefined();
    iy = op == 0xFD;
  }
}

}  // namespace z80
