// The Z80 execution loop and the six handler tables. The loop jumps to its
// own labelled steps and the CB step dispatches through its own switch; the
// tables hold the same opcode templates for EI's step, the undefined DD and
// FD entries and the loop under the debugger.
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
  uint32_t pc = z80_state.z80_live.PC.w.l;
  log_to_error_file("Z80 #%d ill. opcode $ed $%02x\n", slice_cpu_index(),
                    active_mem.opcode_base[(pc - 1) & (active_mem.mem_addr_mask & 0xFFFF)]);
}

[[gnu::cold]] void z80_xy_undefined() {
  uint32_t pc = z80_state.z80_live.PC.w.l;
  log_to_error_file("Z80 #%d ill. opcode $%02x $%02x\n", slice_cpu_index(),
                    active_mem.opcode_base[(pc - 1) & (active_mem.mem_addr_mask & 0xFFFF)],
                    active_mem.opcode_base[pc & active_mem.mem_addr_mask]);
}

// The loop's dispatch jumps through a table of its 256 labels (op_00 ...
// op_FF): one host instruction, where a switch's table of relative offsets
// costs three. Each step counts its opcode fetch in R itself, so that the
// count of a prefix's second byte joins it in one addition. The grid names
// each opcode by its two hex digits.
#define Z80_HEX_ROW(m, h, hi) \
  m(h, hi, 0) m(h, hi, 1) m(h, hi, 2) m(h, hi, 3) m(h, hi, 4) m(h, hi, 5) m(h, hi, 6) m(h, hi, 7) \
  m(h, hi, 8) m(h, hi, 9) m(h, hi, A) m(h, hi, B) m(h, hi, C) m(h, hi, D) m(h, hi, E) m(h, hi, F)
#define Z80_HEX_GRID(m, h)                                                                            \
  Z80_HEX_ROW(m, h, 0) Z80_HEX_ROW(m, h, 1) Z80_HEX_ROW(m, h, 2) Z80_HEX_ROW(m, h, 3)                  \
  Z80_HEX_ROW(m, h, 4) Z80_HEX_ROW(m, h, 5) Z80_HEX_ROW(m, h, 6) Z80_HEX_ROW(m, h, 7)                  \
  Z80_HEX_ROW(m, h, 8) Z80_HEX_ROW(m, h, 9) Z80_HEX_ROW(m, h, A) Z80_HEX_ROW(m, h, B)                  \
  Z80_HEX_ROW(m, h, C) Z80_HEX_ROW(m, h, D) Z80_HEX_ROW(m, h, E) Z80_HEX_ROW(m, h, F)
#define Z80_LABEL_ADDRESS(h, hi, lo) &&op_##hi##lo,
#define Z80_LABELLED_STEP(h, hi, lo) \
  op_##hi##lo : ++z.R;              \
  h<0x##hi##lo>();                  \
  goto next;

namespace {

// Under the debugger: its hook before every instruction, which may change
// registers (PC included) or switch the debugger off; the opcodes run
// through the base table, the same templates as the loop's steps. At least
// one instruction runs.
void run_debugged() {
  Z80Context& z = z80_state.z80_live;
  do {
    z.insn_start_pc = z.PC.w.l;
    debugger_hooks.instruction();
    ++z.R;
    uint8_t op = fetch_opcode();
    z80_state.z80_cycles_left -= cycles(BASE, op);
    z80_op_base[op]();
  } while (z80_state.z80_cycles_left > 0 && run_state.debugger_active);
}

}  // namespace

// The debugger is switched on only between runs, so the loop without it
// never tests for it. Either loop runs one instruction at least.
int z80_run(int budget) {
  Z80Context& z = z80_state.z80_live;
  z80_state.z80_cycles_left = budget - z.pending_cycles;
  z.pending_cycles = 0;
  bool ran_debugged = false;
  if (run_state.debugger_active) {
    run_debugged();
    ran_debugged = true;
  }
  if (!ran_debugged || z80_state.z80_cycles_left > 0) {
    static const void* const steps[256] = {Z80_HEX_GRID(Z80_LABEL_ADDRESS, op_base)};
    // A CPU's address mask is fixed once its tables are built, and a handler
    // that switches to another CPU's memory switches back: held for the run,
    // it is not reloaded after every store.
    const uint32_t mask = active_mem.mem_addr_mask;
    do {
      uint32_t pc = z.PC.w.l;
      z.insn_start_pc = static_cast<int32_t>(pc);
      uint8_t op = active_mem.opcode_base[pc & mask];
      const void* step = steps[op];
      set16(z.PC, pc + 1);
      z80_state.z80_cycles_left -= cycles(BASE, op);
      goto *step;
      Z80_HEX_GRID(Z80_LABELLED_STEP, op_base)
    next:;
    } while (z80_state.z80_cycles_left > 0);
  }
  // interrupts taken during the run (EI, RETN)
  z80_state.z80_cycles_left -= z.pending_cycles;
  z.pending_cycles = 0;
  return budget - z80_state.z80_cycles_left;
}
