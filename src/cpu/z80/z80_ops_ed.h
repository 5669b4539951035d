// The ED table: input and output through (C), 16-bit arithmetic with carry
// and loads from and to (nn), NEG, the interrupt returns, IM, the I and R
// transfers, RRD and RLD, and the block transfer, compare, input and output
// instructions. A repeating block instruction moves one byte per execution
// and steps PC back onto itself, so a long LDIR keeps the slice timing. The
// other 178 entries are undefined: one error-log line, an 8-cycle
// no-operation. Private to src/cpu/z80.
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

// 16-bit SBC and ADC on HL: H and C are the borrows (carries) out of bits
// 11 and 15, bits 5 and 3 of F come from bits 13 and 11 of the result.
Z80_INLINE void sbc16(uint16_t v) {
  unsigned hl = cpu().HL.w.l, r = hl - v - (F() & CF);
  F() = static_cast<uint8_t>(((r >> 8) & (SF | YF | XF)) | ((r & 0xFFFF) ? 0 : ZF) | (((hl ^ v ^ r) >> 8) & HF) |
                             (((hl ^ v) & (hl ^ r) & 0x8000) >> 13) | NF | ((r >> 16) & CF));
  set16(cpu().HL, r);
}
Z80_INLINE void adc16(uint16_t v) {
  unsigned hl = cpu().HL.w.l, r = hl + v + (F() & CF);
  F() = static_cast<uint8_t>(((r >> 8) & (SF | YF | XF)) | ((r & 0xFFFF) ? 0 : ZF) | (((hl ^ v ^ r) >> 8) & HF) |
                             ((~(hl ^ v) & (hl ^ r) & 0x8000) >> 13) | ((r >> 16) & CF));
  set16(cpu().HL, r);
}

// LD A,I and LD A,R: P/V shows IFF2.
Z80_INLINE void load_a_special(uint8_t v) {
  A() = v;
  F() = static_cast<uint8_t>((F() & CF) | flag_sz[v] | cpu().IFF2 << 2);
}

// A repeating block instruction runs again from its first byte.
Z80_INLINE void block_repeat(unsigned op) {
  pc_step(-2);
  z80_state.z80_cycles_left -= cycles(EXTRA, op);
}

// LDI, LDD, LDIR, LDDR: bits 5 and 3 of F from bits 1 and 3 of A + the byte.
template <int Op, int Step, bool Repeat>
Z80_INLINE void block_load() {
  Z80Context& z = cpu();
  uint8_t v = rm(z.HL.w.l);
  wm(z.DE.w.l, v);
  unsigned n = A() + v;
  uint8_t f = static_cast<uint8_t>((F() & (SF | ZF | CF)) | ((n << 4) & YF) | (n & XF));
  set16(z.HL, z.HL.w.l + Step);
  set16(z.DE, z.DE.w.l + Step);
  set16(z.BC, z.BC.w.l - 1);
  if (z.BC.w.l) {
    f |= VF;
    if constexpr (Repeat) block_repeat(Op);
  }
  F() = f;
}

// CPI, CPD, CPIR, CPDR: bits 5 and 3 from A - byte - H; the repeat stops on a match.
template <int Op, int Step, bool Repeat>
Z80_INLINE void block_compare() {
  Z80Context& z = cpu();
  unsigned a = A(), v = rm(z.HL.w.l), r = (a - v) & 0xFF;
  set16(z.HL, z.HL.w.l + Step);
  uint8_t f = static_cast<uint8_t>((F() & CF) | (flag_sz[r] & ~(YF | XF)) | ((a ^ v ^ r) & HF) | NF);
  unsigned n = (f & HF) ? r - 1 : r;
  f |= static_cast<uint8_t>(((n << 4) & YF) | (n & XF));
  set16(z.BC, z.BC.w.l - 1);
  if (z.BC.w.l) {
    f |= VF;
    if constexpr (Repeat)
      if (!(f & ZF)) block_repeat(Op);
  }
  F() = f;
}

// The flags of the block input and output instructions after a byte d has
// moved and B has been decremented; C is the port's low byte.
template <int Step>
Z80_INLINE void block_io_flags(unsigned d) {
  Z80Context& z = cpu();
  unsigned b = z.BC.b.h, c = z.BC.b.l;
  const NibbleTable& t = Step > 0 ? block_io_inc_flags : block_io_dec_flags;
  unsigned k = ((c + Step) & 0xFF) + d;
  unsigned p = t[(c & 3) << 2 | (d & 3)] ^ block_io_b_flags[b] ^ (c >> 2) ^ (d >> 2);
  F() = static_cast<uint8_t>(flag_sz[b] | ((d >> 6) & NF) | (k > 0xFF ? HF | CF : 0) | ((p & 1) << 2));
}

// INI, IND, INIR, INDR: the port is read with B before its decrement.
template <int Op, int Step, bool Repeat>
Z80_INLINE void block_in() {
  Z80Context& z = cpu();
  uint8_t d = static_cast<uint8_t>(port_load_u8_a16(z.BC.w.l));
  --z.BC.b.h;
  wm(z.HL.w.l, d);
  set16(z.HL, z.HL.w.l + Step);
  block_io_flags<Step>(d);
  if constexpr (Repeat)
    if (z.BC.b.h) block_repeat(Op);
}

// OUTI, OUTD, OTIR, OTDR: the port is written with B after its decrement.
template <int Op, int Step, bool Repeat>
Z80_INLINE void block_out() {
  Z80Context& z = cpu();
  uint8_t d = rm(z.HL.w.l);
  --z.BC.b.h;
  port_store_u8_a16(z.BC.w.l, d);
  set16(z.HL, z.HL.w.l + Step);
  block_io_flags<Step>(d);
  if constexpr (Repeat)
    if (z.BC.b.h) block_repeat(Op);
}

template <int Op>
Z80_INLINE void op_ed() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
  Z80Context& c = cpu();
  if constexpr (x == 1 && z == 0) {  // IN r,(C); 70 sets the flags only
    uint8_t v = static_cast<uint8_t>(port_load_u8_a16(c.BC.w.l));
    if constexpr (y != 6) reg8<y>() = v;
    F() = (F() & CF) | flag_szp[v];
  } else if constexpr (x == 1 && z == 1) {  // OUT (C),r; 71 writes 0
    if constexpr (y == 6) port_store_u8_a16(c.BC.w.l, 0);
    else port_store_u8_a16(c.BC.w.l, reg8<y>());
  } else if constexpr (x == 1 && z == 2) {
    if constexpr (q == 0) sbc16(pair<p>().w.l);
    else adc16(pair<p>().w.l);
  } else if constexpr (x == 1 && z == 3) {  // LD (nn),rr and LD rr,(nn)
    uint16_t nn = fetch_arg16();
    z80_state.effective_address = nn;
    if constexpr (q == 0) wm16(nn, pair<p>().w.l);
    else set16(pair<p>(), rm16(nn));
  } else if constexpr (x == 1 && z == 4) {  // NEG: 0 - A
    uint8_t v = A();
    A() = 0;
    sub8(v, 0);
  } else if constexpr (x == 1 && z == 5) {
    if constexpr (q) reti();
    else retn();
  } else if constexpr (x == 1 && z == 6) {  // IM 0, 0, 1, 2 by bits 4-3
    constexpr uint8_t modes[4] = {0, 0, 1, 2};
    c.IM = modes[y & 3];
  } else if constexpr (Op == 0x47) {
    c.I = A();
  } else if constexpr (Op == 0x4F) {
    c.R = A();
    c.R2 = A() & 0x80;
  } else if constexpr (Op == 0x57) {
    load_a_special(c.I);
  } else if constexpr (Op == 0x5F) {
    load_a_special(static_cast<uint8_t>((c.R & 0x7F) | c.R2));
  } else if constexpr (Op == 0x67) {  // RRD
    uint8_t v = rm(c.HL.w.l), a = A();
    wm(c.HL.w.l, static_cast<uint8_t>(a << 4 | v >> 4));
    A() = static_cast<uint8_t>((a & 0xF0) | (v & 0x0F));
    F() = (F() & CF) | flag_szp[A()];
  } else if constexpr (Op == 0x6F) {  // RLD
    uint8_t v = rm(c.HL.w.l), a = A();
    wm(c.HL.w.l, static_cast<uint8_t>(v << 4 | (a & 0x0F)));
    A() = static_cast<uint8_t>((a & 0xF0) | v >> 4);
    F() = (F() & CF) | flag_szp[A()];
  } else if constexpr (x == 2 && y >= 4 && z <= 3) {  // A0-A3, A8-AB, B0-B3, B8-BB
    constexpr int step = q ? -1 : 1;
    constexpr bool repeat = y >= 6;
    if constexpr (z == 0) block_load<Op, step, repeat>();
    else if constexpr (z == 1) block_compare<Op, step, repeat>();
    else if constexpr (z == 2) block_in<Op, step, repeat>();
    else block_out<Op, step, repeat>();
  } else {
    z80_ed_undefined();
  }
}

// After the loop fetched ED (cost 0): the second byte, its whole cost.
Z80_INLINE void ed_step() {
  ++cpu().R;
  uint8_t op = fetch_opcode();
  z80_state.z80_cycles_left -= cycles(ED, op);
  z80_op_ed[op]();
}

}  // namespace z80
