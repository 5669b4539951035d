// EI and the one instruction it lets run before a waiting interrupt is taken.
// Private to src/cpu/z80.
#pragma once

#include "src/cpu/cpuintrf.h"
#include "src/cpu/z80/z80_core.h"
#include "src/machine/machine.h"

namespace z80 {

// The instruction after EI runs here, inside EI's own step: a run of EIs is
// consumed first (each counted in R, in cycles and by the debugger), then
// the next instruction runs and a waiting interrupt is taken after it. A
// memory that holds nothing but EI would never end the run: after a whole
// address space of them the next EI is the instruction that runs (it finds
// interrupts on and ends at once), so the slice can end.
Z80_INLINE void ei_step() {
  Z80Context& z = cpu();
  if (z.IFF1) {
    z.IFF2 = 1;
    return;
  }
  z.IFF1 = z.IFF2 = 1;
  uint8_t op;
  for (uint32_t consumed = 0;; ++consumed) {
    z.insn_start_pc = z.PC.w.l;
    if (run_state.debugger_active)
      debugger_hooks.instruction();
    ++z.R;
    op = active_mem.opcode_base[z.PC.w.l & active_mem.mem_addr_mask];
    if (op != 0xFB || consumed == 0x10000)
      break;
    z80_state.z80_cycles_left -= cycles(BASE, 0xFB);
    pc_step(1);
  }
  pc_step(1);
  z80_state.z80_cycles_left -= cycles(BASE, op);
  if (z.irq_state || z.request_irq >= 0) {
    z80_state.in_ei_delay = 1;
    z80_op_base[op]();
    z80_state.in_ei_delay = 0;
    z80_accept_interrupt();
  } else {
    z80_op_base[op]();
  }
}

}  // namespace z80
