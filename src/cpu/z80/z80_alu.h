// The register file by opcode field and the arithmetic, logic, rotate and
// shift operations that the opcode tables share. Private to src/cpu/z80.
#pragma once

#include "src/cpu/z80/z80_core.h"

namespace z80 {

Z80_INLINE uint8_t& A() { return cpu().AF.b.h; }
Z80_INLINE uint8_t& F() { return cpu().AF.b.l; }

// Registers by their 3-bit code: B, C, D, E, H, L, (HL), A.
template <int R>
Z80_INLINE uint8_t& reg8() {
  static_assert(R >= 0 && R < 8 && R != 6, "(HL) is memory");
  Z80Context& z = cpu();
  if constexpr (R == 0) return z.BC.b.h;
  else if constexpr (R == 1) return z.BC.b.l;
  else if constexpr (R == 2) return z.DE.b.h;
  else if constexpr (R == 3) return z.DE.b.l;
  else if constexpr (R == 4) return z.HL.b.h;
  else if constexpr (R == 5) return z.HL.b.l;
  else return z.AF.b.h;
}
template <int R>
Z80_INLINE uint8_t read_r() {
  if constexpr (R == 6) return rm(cpu().HL.w.l);
  else return reg8<R>();
}
template <int R>
Z80_INLINE void write_r(uint8_t v) {
  if constexpr (R == 6) wm(cpu().HL.w.l, v);
  else reg8<R>() = v;
}

// Pairs by their 2-bit code: BC, DE, HL, then SP (loads and arithmetic) or
// AF (PUSH and POP).
template <int P, bool WithAF = false>
Z80_INLINE Z80Pair& pair() {
  Z80Context& z = cpu();
  if constexpr (P == 0) return z.BC;
  else if constexpr (P == 1) return z.DE;
  else if constexpr (P == 2) return z.HL;
  else if constexpr (WithAF) return z.AF;
  else return z.SP;
}

// Conditions by their 3-bit code: NZ, Z, NC, C, PO, PE, P, M.
template <int C>
Z80_INLINE bool condition() {
  constexpr uint8_t masks[4] = {ZF, CF, PF, SF};
  bool set = (F() & masks[C >> 1]) != 0;
  return (C & 1) ? set : !set;
}

// 8-bit arithmetic. H is the carry (borrow) out of bit 3, found in bit 4 of
// a ^ v ^ r; the carry is bit 8 of the unsigned result.
Z80_INLINE void add8(unsigned v, unsigned carry) {
  unsigned a = A(), r = a + v + carry;
  F() = static_cast<uint8_t>(flag_sz[r & 0xFF] | ((a ^ v ^ r) & HF) | (((a ^ r) & (v ^ r) & 0x80) >> 5) |
                             ((r >> 8) & CF));
  A() = static_cast<uint8_t>(r);
}
Z80_INLINE uint8_t sub_flags(unsigned v, unsigned carry, unsigned& result) {
  unsigned a = A(), r = a - v - carry;
  result = r & 0xFF;
  return static_cast<uint8_t>(flag_sz[r & 0xFF] | ((a ^ v ^ r) & HF) | (((a ^ v) & (a ^ r) & 0x80) >> 5) |
                              NF | ((r >> 8) & CF));
}
Z80_INLINE void sub8(unsigned v, unsigned carry) {
  unsigned r;
  F() = sub_flags(v, carry, r);
  A() = static_cast<uint8_t>(r);
}
// CP takes flag bits 5 and 3 from the operand.
Z80_INLINE void cp8(unsigned v) {
  unsigned r;
  F() = static_cast<uint8_t>((sub_flags(v, 0, r) & ~(YF | XF)) | (v & (YF | XF)));
}

// The eight accumulator operations by their 3-bit code: ADD, ADC, SUB, SBC,
// AND, XOR, OR, CP.
template <int Op>
Z80_INLINE void alu(uint8_t v) {
  if constexpr (Op == 0) add8(v, 0);
  else if constexpr (Op == 1) add8(v, F() & CF);
  else if constexpr (Op == 2) sub8(v, 0);
  else if constexpr (Op == 3) sub8(v, F() & CF);
  else if constexpr (Op == 4) { A() &= v; F() = flag_szp[A()] | HF; }
  else if constexpr (Op == 5) { A() ^= v; F() = flag_szp[A()]; }
  else if constexpr (Op == 6) { A() |= v; F() = flag_szp[A()]; }
  else cp8(v);
}

Z80_INLINE uint8_t inc8(uint8_t v) {
  uint8_t r = static_cast<uint8_t>(v + 1);
  F() = (F() & CF) | flag_inc[r];
  return r;
}
Z80_INLINE uint8_t dec8(uint8_t v) {
  uint8_t r = static_cast<uint8_t>(v - 1);
  F() = (F() & CF) | flag_dec[r];
  return r;
}

Z80_INLINE void add16(Z80Pair& dst, uint16_t v) {
  unsigned d = dst.w.l, r = d + v;
  F() = static_cast<uint8_t>((F() & (SF | ZF | PF)) | (((d & 0x0FFF) + (v & 0x0FFF)) > 0x0FFF ? HF : 0) |
                             (r >> 16) | ((r >> 8) & (YF | XF)));
  set16(dst, r);
}

// Rotates and shifts by their 3-bit code: RLC, RRC, RL, RR, SLA, SRA, SLL,
// SRL. F from the result, the bit shifted out as carry; H and N clear.
template <int Op>
Z80_INLINE uint8_t shift(uint8_t v) {
  unsigned r, c;
  if constexpr (Op == 0) { r = (v << 1 | v >> 7) & 0xFF; c = v >> 7; }
  else if constexpr (Op == 1) { r = (v >> 1 | v << 7) & 0xFF; c = v & 1; }
  else if constexpr (Op == 2) { r = (v << 1 | (F() & CF)) & 0xFF; c = v >> 7; }
  else if constexpr (Op == 3) { r = v >> 1 | (F() & CF) << 7; c = v & 1; }
  else if constexpr (Op == 4) { r = (v << 1) & 0xFF; c = v >> 7; }
  else if constexpr (Op == 5) { r = v >> 1 | (v & 0x80); c = v & 1; }
  else if constexpr (Op == 6) { r = (v << 1 | 1) & 0xFF; c = v >> 7; }
  else { r = v >> 1; c = v & 1; }
  F() = static_cast<uint8_t>(flag_szp[r] | c);
  return static_cast<uint8_t>(r);
}

// BIT b: Z and P/V when the bit is clear, S only for a set bit 7, bits 5 and
// 3 only for a set bit 5 or 3; H set, N clear, C kept.
template <int B>
Z80_INLINE void bit(uint8_t v) {
  F() = static_cast<uint8_t>((F() & CF) | HF | flag_sz_bit[v & (1u << B)]);
}

}  // namespace z80
