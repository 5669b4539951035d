// The unprefixed instructions, one template per opcode, decoded at compile
// time from the opcode's fields (x = bits 7-6, y = bits 5-3, z = bits 2-0,
// p = bits 5-4, q = bit 3). Each charges only its extra cycles; the caller
// has charged the table cost. Private to src/cpu/z80.
#pragma once

#include "src/cpu/z80/z80_alu.h"
#include "src/cpu/z80/z80_ops_cb.h"
#include "src/cpu/z80/z80_ops_ed.h"
#include "src/cpu/z80/z80_ops_xy.h"
#include "src/cpu/z80/z80_ops_ei.h"
#include "src/cpu/z80/z80_speedups.h"
#include "src/cpu/cpuintrf.h"

namespace z80 {

Z80_INLINE void charge_extra(unsigned op) { z80_state.z80_cycles_left -= cycles(EXTRA, op); }

// A relative jump: the offset counts from the byte after it.
Z80_INLINE void jump_relative(unsigned op) {
  int8_t e = static_cast<int8_t>(fetch_arg());
  pc_step(e);
  charge_extra(op);
  opbase_check();
}

Z80_INLINE void call(uint16_t target) {
  z80_state.effective_address = target;
  push(cpu().PC.w.l);
  cpu().PC.d = target;
  opbase_check();
}

// After the loop fetched CB (cost 0): the second byte, its whole cost.
Z80_INLINE void cb_step() {
  ++cpu().R;
  uint8_t op = fetch_opcode();
  z80_state.z80_cycles_left -= cycles(CB, op);
  Z80_DISPATCH(op_cb, op)
}

Z80_INLINE void halt() {
  Z80Context& z = cpu();
  pc_step(-1);  // back onto the HALT byte: every later fetch finds it again
  z.HALT = 1;
  if (!z80_state.in_ei_delay)
    z80_idle_cycles(z80_state.z80_cycles_left);
}

template <int Op>
Z80_INLINE void op_base() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
  Z80Context& c = cpu();
  if constexpr (x == 0) {
    if constexpr (z == 0) {
      if constexpr (y == 0) {
        // NOP
      } else if constexpr (y == 1) {
        uint32_t t = c.AF.d; c.AF.d = c.AF2.d; c.AF2.d = t;
      } else if constexpr (y == 2) {  // DJNZ
        if (--c.BC.b.h) jump_relative(Op);
        else pc_step(1);
      } else if constexpr (y == 3) {  // JR
        int operand = c.PC.w.l;
        jump_relative(Op);
        jump_loop_check(Op, operand);
      } else {  // JR cc
        if (condition<y - 4>()) jump_relative(Op);
        else pc_step(1);
      }
    } else if constexpr (z == 1) {
      if constexpr (q == 0) set16(pair<p>(), fetch_arg16());
      else add16(c.HL, pair<p>().w.l);
    } else if constexpr (z == 2) {
      if constexpr (p == 0 || p == 1) {  // LD (BC),A / LD (DE),A and back
        if constexpr (q == 0) wm(pair<p>().w.l, A());
        else A() = rm(pair<p>().w.l);
      } else {
        uint16_t nn = fetch_arg16();
        z80_state.effective_address = nn;
        if constexpr (Op == 0x22) wm16(nn, c.HL.w.l);
        else if constexpr (Op == 0x2A) set16(c.HL, rm16(nn));
        else if constexpr (Op == 0x32) wm(nn, A());
        else A() = rm(nn);
      }
    } else if constexpr (z == 3) {
      if constexpr (q == 0) {
        set16(pair<p>(), pair<p>().w.l + 1);
      } else {
        set16(pair<p>(), pair<p>().w.l - 1);
        if constexpr (p < 3) delay_loop_check<p>();  // not after DEC SP
      }
    } else if constexpr (z == 4) {
      write_r<y>(inc8(read_r<y>()));
    } else if constexpr (z == 5) {
      write_r<y>(dec8(read_r<y>()));
    } else if constexpr (z == 6) {
      write_r<y>(fetch_arg());
    } else {
      uint8_t a = A();
      if constexpr (y == 0) {  // RLCA
        A() = static_cast<uint8_t>(a << 1 | a >> 7);
        F() = (F() & (SF | ZF | PF)) | (A() & (YF | XF | CF));
      } else if constexpr (y == 1) {  // RRCA
        A() = static_cast<uint8_t>(a >> 1 | a << 7);
        F() = (F() & (SF | ZF | PF)) | (a & CF) | (A() & (YF | XF));
      } else if constexpr (y == 2) {  // RLA
        A() = static_cast<uint8_t>(a << 1 | (F() & CF));
        F() = (F() & (SF | ZF | PF)) | (a >> 7) | (A() & (YF | XF));
      } else if constexpr (y == 3) {  // RRA
        A() = static_cast<uint8_t>(a >> 1 | (F() & CF) << 7);
        F() = (F() & (SF | ZF | PF)) | (a & CF) | (A() & (YF | XF));
      } else if constexpr (y == 4) {  // DAA
        uint8_t f = F();
        c.AF.d = daa_results[a | (f & CF) << 8 | (f & HF) << 5 | (f & NF) << 9];
      } else if constexpr (y == 5) {  // CPL
        A() = static_cast<uint8_t>(~a);
        F() = (F() & (SF | ZF | PF | CF)) | HF | NF | (A() & (YF | XF));
      } else if constexpr (y == 6) {  // SCF
        F() = (F() & (SF | ZF | PF)) | CF | (a & (YF | XF));
      } else {  // CCF: H takes the old carry
        uint8_t f = F();
        F() = static_cast<uint8_t>(((f & (SF | ZF | PF | CF)) | (f & CF) << 4 | (a & (YF | XF))) ^ CF);
      }
    }
  } else if constexpr (x == 1) {
    if constexpr (Op == 0x76) halt();
    else if constexpr (y == z) {
      // LD r,r: nothing changes
    } else write_r<y>(read_r<z>());
  } else if constexpr (x == 2) {
    alu<y>(read_r<z>());
  } else {
    if constexpr (z == 0) {  // RET cc
      if (condition<y>()) {
        c.PC.d = pop();
        opbase_check();
        charge_extra(Op);
      }
    } else if constexpr (z == 1) {
      if constexpr (q == 0) {
        set16(pair<p, true>(), pop());
      } else if constexpr (p == 0) {  // RET
        c.PC.d = pop();
        opbase_check();
      } else if constexpr (p == 1) {  // EXX
        uint32_t t;
        t = c.BC.d; c.BC.d = c.BC2.d; c.BC2.d = t;
        t = c.DE.d; c.DE.d = c.DE2.d; c.DE2.d = t;
        t = c.HL.d; c.HL.d = c.HL2.d; c.HL2.d = t;
      } else if constexpr (p == 2) {  // JP (HL)
        c.PC.d = c.HL.w.l;
        opbase_check();
      } else {
        c.SP.d = c.HL.w.l;
      }
    } else if constexpr (z == 2) {  // JP cc,nn
      uint16_t nn = fetch_arg16();
      if (condition<y>()) {
        c.PC.d = nn;
        opbase_check();
      }
    } else if constexpr (z == 3) {
      if constexpr (y == 0) {  // JP nn
        int operand = c.PC.w.l;
        c.PC.d = fetch_arg16();
        opbase_check();
        jump_loop_check(Op, operand);
      } else if constexpr (y == 1) {
        cb_step();
      } else if constexpr (y == 2) {  // OUT (n),A
        uint8_t n = fetch_arg();
        port_store_u8_a16(A(), n, A());
      } else if constexpr (y == 3) {  // IN A,(n)
        uint8_t n = fetch_arg();
        A() = static_cast<uint8_t>(port_load_u8_a16(A(), n));
      } else if constexpr (y == 4) {  // EX (SP),HL: both reads before both writes
        uint16_t v = rm16(c.SP.w.l);
        wm16(c.SP.w.l, c.HL.w.l);
        c.HL.d = v;
      } else if constexpr (y == 5) {
        uint32_t t = c.DE.d; c.DE.d = c.HL.d; c.HL.d = t;
      } else if constexpr (y == 6) {
        c.IFF1 = c.IFF2 = 0;
      } else {
        ei_step();
      }
    } else if constexpr (z == 4) {  // CALL cc,nn
      if (condition<y>()) {
        call(fetch_arg16());
        charge_extra(Op);
      } else {
        pc_step(2);
      }
    } else if constexpr (z == 5) {
      if constexpr (q == 0) push(pair<p, true>().w.l);
      else if constexpr (p == 0) call(fetch_arg16());
      else if constexpr (p == 1) xy_step<false>();
      else if constexpr (p == 2) ed_step();
      else xy_step<true>();
    } else if constexpr (z == 6) {
      alu<y>(fetch_arg());
    } else {  // RST
      push(c.PC.w.l);
      c.PC.d = y * 8;
      opbase_check();
    }
  }
}

}  // namespace z80
