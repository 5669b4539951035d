// The Z80 execution loop and the six handler tables. The loop and the CB
// step dispatch through their own switches; the tables hold the same opcode
// templates for EI's step and the undefined DD and FD entries.
#include "src/cpu/z80/z80_ops_base.h"

#include "src/cpu/cpuintrf.h"
#include "src/osd.h"

using namespace z80;

namespace {

template <int Op> void base_entry() { op_base<Op>(); }
template <int Op> void cb_entry() { op_cb<Op>(); }
template <int Op> void ed_entry() { op_ed<Op>(); }
template <int Op> void dd_entry() { op_xy<Op, false>(); }
template <int Op> void fd_entry() { op_xy<Op, true>(); }
template <int Op> void index_cb_entry() { op_index_cb<Op>(); }

}  // namespace

const Z80Handler z80_op_base[256] = Z80_TABLE(base_entry);
const Z80Handler z80_op_cb[256] = Z80_TABLE(cb_entry);
const Z80Handler z80_op_ed[256] = Z80_TABLE(ed_entry);
const Z80Handler z80_op_dd[256] = Z80_TABLE(dd_entry);
const Z80Handler z80_op_fd[256] = Z80_TABLE(fd_entry);
const Z80Handler z80_op_index_cb[256] = Z80_TABLE(index_cb_entry);

const Z80Handler* const z80_opcode_tables[6] = {z80_op_base, z80_op_cb,  z80_op_dd,
                                                 z80_op_ed,   z80_op_fd, z80_op_index_cb};

// PC stands past the undefined opcode. The log formats nothing while it is off.
[[gnu::cold]] void z80_ed_undefined() {
  uint32_t pc = z80_live.PC.d;
  log_to_error_file("Z80 #%d ill. opcode $ed $%02x\n", slice_cpu_index(),
                    opcode_base[(pc - 1) & (mem_addr_mask & 0xFFFF)]);
}

[[gnu::cold]] void z80_xy_undefined() {
  uint32_t pc = z80_live.PC.d;
  log_to_error_file("Z80 #%d ill. opcode $%02x $%02x\n", slice_cpu_index(),
                    opcode_base[(pc - 1) & (mem_addr_mask & 0xFFFF)], opcode_base[pc & mem_addr_mask]);
}

int z80_run(int budget) {
  Z80Context& z = z80_live;
  z80_cycles_left = budget - z.pending_cycles;
  z.pending_cycles = 0;
  do {
    z.insn_start_pc = z.PC.w.l;
    if (run_state.debugger_active)
      debugger_hooks.instruction();  // may change registers, PC included
    ++z.R;
    uint8_t op = fetch_opcode();
    z80_cycles_left -= cycles(BASE, op);
    Z80_DISPATCH(op_base, op)
  } while (z80_cycles_left > 0);
  // interrupts taken during the run (EI, RETN)
  z80_cycles_left -= z.pending_cycles;
  z.pending_cycles = 0;
  return budget - z80_cycles_left;
}
