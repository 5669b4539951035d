// What the files of the Z80 core share: the live context, the core-wide
// variables, and the small inline steps every opcode is built from (operand
// fetch, memory words, the stack, the opcode-base check). Private to
// src/cpu/z80.
#pragma once

#include <cstdint>

#include "src/cpu/z80/z80.h"
#include "src/cpu/z80/z80_tables.h"
#include "src/memory/memory.h"

#define Z80_INLINE [[gnu::always_inline]] inline

using Z80Handler = void (*)();

// base, CB, DD, ED, FD, DD/FD-CB
extern const Z80Handler* const z80_opcode_tables[6];
// The handler tables; the loop's labelled steps and the CB step's switch
// expand the same templates.
extern const Z80Handler z80_op_base[256];
extern const Z80Handler z80_op_cb[256];
extern const Z80Handler z80_op_ed[256];
extern const Z80Handler z80_op_dd[256];
extern const Z80Handler z80_op_fd[256];
extern const Z80Handler z80_op_index_cb[256];

// One opcode template expanded into 256 switch cases or 256 table entries.
#define Z80_CASE(h, n) \
  case (n): h<(n)>(); break;
#define Z80_CASE4(h, n) Z80_CASE(h, n) Z80_CASE(h, n + 1) Z80_CASE(h, n + 2) Z80_CASE(h, n + 3)
#define Z80_CASE16(h, n) Z80_CASE4(h, n) Z80_CASE4(h, n + 4) Z80_CASE4(h, n + 8) Z80_CASE4(h, n + 12)
#define Z80_CASE64(h, n) Z80_CASE16(h, n) Z80_CASE16(h, n + 16) Z80_CASE16(h, n + 32) Z80_CASE16(h, n + 48)
#define Z80_DISPATCH(h, op)                                                   \
  switch (op) {                                                               \
    Z80_CASE64(h, 0) Z80_CASE64(h, 64) Z80_CASE64(h, 128) Z80_CASE64(h, 192) \
  }
#define Z80_ENTRY(h, n) &h<(n)>,
#define Z80_ENTRY4(h, n) Z80_ENTRY(h, n) Z80_ENTRY(h, n + 1) Z80_ENTRY(h, n + 2) Z80_ENTRY(h, n + 3)
#define Z80_ENTRY16(h, n) Z80_ENTRY4(h, n) Z80_ENTRY4(h, n + 4) Z80_ENTRY4(h, n + 8) Z80_ENTRY4(h, n + 12)
#define Z80_ENTRY64(h, n) Z80_ENTRY16(h, n) Z80_ENTRY16(h, n + 16) Z80_ENTRY16(h, n + 32) Z80_ENTRY16(h, n + 48)
#define Z80_TABLE(h) {Z80_ENTRY64(h, 0) Z80_ENTRY64(h, 64) Z80_ENTRY64(h, 128) Z80_ENTRY64(h, 192)}

// Interrupt steps taken inside instructions.
void z80_accept_interrupt();        // the maskable entry, when IFF1 allows it
void z80_retn_effect();             // after RETN's return
void z80_reti_effect(int device);   // after RETI's return; device = service_irq before it

namespace z80 {

constexpr int BASE = 0, CB = 1, ED = 2, XY = 3, XYCB = 4, EXTRA = 5;

Z80_INLINE Z80Context& cpu() { return z80_state.z80_live; }
Z80_INLINE int cycles(int table, unsigned op) { return z80_state.z80_cycle_tables[table][op]; }

// The fetch base moves only when the PC lands in a block of another kind.
Z80_INLINE void opbase_check() {
  uint32_t pc = cpu().PC.w.l;
  if (active_mem.mem_read_lookup[(pc & active_mem.mem_addr_mask) >> 4] != active_mem.opbase_code)
    mem_fetch_base_a16(pc);
}

// A 16-bit register is written and read as its low half: the store wraps
// the value by itself (the upper half stays 0), and a load no wider than the
// store before it is forwarded by the host's store buffer (a wider one
// would stall).
Z80_INLINE void set16(Z80Pair& r, uint32_t v) { r.w.l = static_cast<uint16_t>(v); }
Z80_INLINE void pc_step(int n) { set16(cpu().PC, cpu().PC.w.l + n); }

Z80_INLINE uint8_t fetch_opcode() {
  uint32_t pc = cpu().PC.w.l;
  uint8_t op = active_mem.opcode_base[pc & active_mem.mem_addr_mask];
  set16(cpu().PC, pc + 1);
  return op;
}

Z80_INLINE uint8_t fetch_arg() {
  uint32_t pc = cpu().PC.w.l;
  uint8_t v = active_mem.argument_base[pc & active_mem.mem_addr_mask];
  set16(cpu().PC, pc + 1);
  return v;
}

Z80_INLINE uint16_t fetch_arg16() {
  uint32_t pc = cpu().PC.w.l;
  uint16_t v = static_cast<uint16_t>(active_mem.argument_base[pc & active_mem.mem_addr_mask] |
                                     active_mem.argument_base[(pc + 1) & (active_mem.mem_addr_mask & 0xFFFF)] << 8);
  set16(cpu().PC, pc + 2);
  return v;
}

Z80_INLINE uint8_t rm(uint32_t address) { return static_cast<uint8_t>(mem_load_u8_a16(address)); }
Z80_INLINE void wm(uint32_t address, uint8_t v) { mem_store_u8_a16(address, v); }

Z80_INLINE uint16_t rm16(uint32_t address) {
  uint8_t low = rm(address);
  return static_cast<uint16_t>(low | rm((address + 1) & 0xFFFF) << 8);
}
Z80_INLINE void wm16(uint32_t address, uint16_t v) {
  wm(address, static_cast<uint8_t>(v));
  wm((address + 1) & 0xFFFF, static_cast<uint8_t>(v >> 8));
}

Z80_INLINE void push(uint16_t v) {
  uint32_t sp = (cpu().SP.w.l - 2) & 0xFFFF;
  cpu().SP.d = sp;
  wm16(sp, v);
}
Z80_INLINE uint16_t pop() {
  uint32_t sp = cpu().SP.w.l;
  uint16_t v = rm16(sp);
  set16(cpu().SP, sp + 2);
  return v;
}

}  // namespace z80
