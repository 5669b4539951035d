// The CPU interface: every emulated processor core behind one table of rows,
// cpu_intf, indexed by CPU number (0 the Dummy CPU, 1 the Z80), and one
// runtime record (CpuSlot) per CPU of the running machine, at most 8.
//
// Driver and chip requests to change a CPU's interrupt, reset or halt lines
// never act at once: each makes a zero-delay timer, so the core's state
// changes only between slices and the running slice is cut short there.
// Line operations run between slices: each makes the CPU active, works, makes
// it inactive and puts the previous active index back (switching the memory
// system back to it, without copying its context in again).
//
// The indexed_cpu_* queries work on any configured CPU: on the active one
// directly, on another by swapping contexts around the call. The slice_cpu_*
// queries work on the active CPU, or CPU 0 when none is active. The
// intf_row_* queries work on a CPU type (bits 8-15 ignored).
//
// Row 1 is the Z80 core (src/cpu/z80), its disassembler in the listing slot.
// The table, the slots and the active-CPU queries the layers below need are
// in src/machine/cpu_table.h; the rows are installed from above
// (src/run/wiring.h), since each core defines its own row (the Dummy CPU's
// is here).
//
// State save: module "cpu", instance 0 (interrupt enables and vectors, line
// states and vectors, the watchdog count); each core registers its own items
// under the tag cpu + 1 from its power_on.
#pragma once

#include <cstdint>

#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"

// describe() info indices; other values are the core's register indices.
constexpr int CPU_INFO_FLAGS = 128;
constexpr int CPU_INFO_NAME = 129;
constexpr int CPU_INFO_FAMILY = 130;
constexpr int CPU_INFO_VERSION = 131;
constexpr int CPU_INFO_FILE = 132;
constexpr int CPU_INFO_CREDITS = 133;
constexpr int CPU_INFO_REG_LAYOUT = 134;  // register indices; 0xff new line, 0 ends
constexpr int CPU_INFO_WIN_LAYOUT = 135;

constexpr int IRQ_USE_STORED_VECTOR = -1000;

// Interrupt line states.
constexpr int PIN_OFF = 0;
constexpr int PIN_ON = 1;
constexpr int PIN_HELD = 2;   // asserted until the CPU acknowledges it
constexpr int PIN_PULSE = 3;  // asserted and cleared at once

// The interface's state: the running slice, the interrupt lines, the watchdog.
struct CpuIntfState {
  int slice_budget = 0;  // cycles requested for the running slice
  uint8_t irq_enable[MAX_CPU] = {};
  int32_t irq_vector[MAX_CPU] = {};
  uint8_t irqline_state[MAX_CPU * 8] = {};  // cpu * 8 + line
  int32_t irqline_vector[MAX_CPU * 8] = {};
  int32_t watchdog_counter = -1;  // -1: off, else frames left
  int (*irq_ack_hooks[MAX_CPU])(int line) = {};
  int32_t dummy_cycles_left = 0;  // the Dummy CPU's private counter
};
extern CpuIntfState cpu_intf_state;
void cpu_intf_state_reset();  // as at program start: no lines, watchdog off

// The Dummy CPU's row of cpu_intf (row CPU_DUMMY). Its context size is 0, so
// no machine can configure it; it is the CPU type that ends a CPU list.
extern const CpuIntfEntry dummy_cpu_row;
// "???", length 1: the listing slot of a core without a disassembler.
unsigned cpu_listing_stub(char* buffer, unsigned pc);

// The debugger's entry points, the UI's debugger's once filled in from above
// (src/run/wiring.h); until then they do nothing. The core calls them only
// while run_state.debugger_active is set, so a run without the debugger pays
// one flag test per instruction.
struct DebuggerHooks {
  // Before each instruction (the core has set the instruction's address; it
  // reads PC again afterwards).
  void (*instruction)();
  void (*open)();  // the start of the main loop
  void (*shut)();  // its end
};
extern DebuggerHooks debugger_hooks;

// Set-up from Machine->config, once per run: rows checked, contexts made,
// cores powered on, lines cleared, state items registered, scheduler reset.
void cpu_setup_all();

// Activation: active_cpu := cpu, memory switched to it, its context copied in
// when swapped. Deactivation copies the context out when swapped.
void cpu_activate(int cpu);
void cpu_deactivate(int cpu);

// Line changes, each through a zero-delay timer.
void cpu_nmi_input_schedule(int cpu, int state);
void cpu_irq_input_schedule(int cpu, int line, int state);
void cpu_interrupt_code_schedule(int cpu, int code);
void cpu_on_chip_irq_request(int cpu, int parameter);
void cpu_line_drop_schedule(int cpu);
void cpu_reset_input_schedule(int cpu, int state);
void cpu_halt_input_schedule(int cpu, int state);

// The timer callbacks behind them (the parameter packs the request).
void cpu_manualnmicallback(int param);
void cpu_manualirqcallback(int param);

// Immediate operations on CPU cpu (between slices).
void cpu_take_interrupt_code(int cpu, int (*source)(), int code);
void cpu_raise_on_chip_irq(int cpu, int parameter);
void cpu_drop_all_lines(int cpu);
void cpu_reset_one(int cpu);  // hard reset and the acknowledge function installed
void timed_irq_tick(int cpu);

// Vectors and gates.
void cpu_irq_input_vector_store(int cpu, int line, int vector);
void cpu_irq_ack_hook_set(int cpu, int (*hook)(int line));
void cpu_irq_gate_set(int cpu, int enable);
void irq_gate_w(uint32_t offset, int data);
void irq_data_bus_w(uint32_t offset, int data);
void irq_data_bus_w_cpu0(uint32_t offset, int data);
void irq_data_bus_w_cpu1(uint32_t offset, int data);
void irq_data_bus_w_cpu2(uint32_t offset, int data);
void irq_data_bus_w_cpu3(uint32_t offset, int data);
void irq_data_bus_w_cpu4(uint32_t offset, int data);
void irq_data_bus_w_cpu5(uint32_t offset, int data);
void irq_data_bus_w_cpu6(uint32_t offset, int data);
void irq_data_bus_w_cpu7(uint32_t offset, int data);

// Interrupt code sources for CpuSetup slots (active CPU, or CPU 0).
int irq_code_source();
int nmi_code_source();
int no_interrupt_source();

// The acknowledge functions of CPUs 0-7, installed into the cores at reset.
int irq_ack_cpu0(int line);
int irq_ack_cpu1(int line);
int irq_ack_cpu2(int line);
int irq_ack_cpu3(int line);
int irq_ack_cpu4(int line);
int irq_ack_cpu5(int line);
int irq_ack_cpu6(int line);
int irq_ack_cpu7(int line);

// Queries of the active CPU (CPU 0 when none); slice_cpu_index, slice_cpu_pc,
// slice_cpu_addr_bits and cpu_count are in src/machine/cpu_table.h.
uint32_t slice_cpu_addr_mask();
int slice_cpu_addr_shift();
int slice_cpu_byte_order();
int slice_cpu_alignment();
int slice_cpu_max_inst_len();
const char* slice_cpu_name();  // texts: empty when none is active
const char* slice_cpu_family();
const char* slice_cpu_version();
const char* slice_cpu_source_file();
const char* slice_cpu_credits();
const char* slice_cpu_register_layout();
const char* slice_cpu_window_layout();
const char* slice_cpu_flags_text();
const char* slice_cpu_info_text(int index);

void slice_cpu_index_set(int index);  // no switching
void slice_cpu_pc_set(unsigned pc);
unsigned slice_cpu_sp();
void slice_cpu_sp_set(unsigned sp);
int slice_cpu_context_out(void* buffer);
void slice_cpu_context_in(const void* buffer);
const uint8_t* slice_cpu_cycle_table(int which);
void slice_cpu_cycle_table_set(int which, const uint8_t* table);
unsigned slice_cpu_register(int index);
void slice_cpu_register_set(int index, unsigned value);
void slice_cpu_fetch_base_set(uint32_t address);
unsigned slice_cpu_disassemble(char* buffer, unsigned pc);  // 0 when none is active
uint32_t slice_cpu_pc_address();  // program_offset + the PC shifted by addr_shift

// Cycles of the active CPU.
int cpu_slice_cycles_run();     // slice_budget - counter
int cpu_cycles_left();          // the counter
int cpu_cycles_since_reset();   // slice_budget + total_cycles - counter

// Queries by configured CPU index (0 / empty text for an index not below cpu_total).
int indexed_cpu_addr_bits(int cpu);
uint32_t indexed_cpu_addr_mask(int cpu);
int indexed_cpu_byte_order(int cpu);
int indexed_cpu_data_bus_width(int cpu);
int indexed_cpu_alignment(int cpu);
int indexed_cpu_max_inst_len(int cpu);
const char* indexed_cpu_name(int cpu);
const char* indexed_cpu_family(int cpu);
const char* indexed_cpu_version(int cpu);
const char* cpu_source_file_of(int cpu);
const char* indexed_cpu_credits(int cpu);
const char* indexed_cpu_register_layout(int cpu);
const char* indexed_cpu_window_layout(int cpu);  // the default layout for an unknown index
unsigned indexed_cpu_register(int cpu, int index);
void indexed_cpu_register_set(int cpu, int index, unsigned value);
unsigned indexed_cpu_disassemble(int cpu, char* buffer, unsigned pc);
const char* indexed_cpu_flags_text(int cpu);
const char* indexed_cpu_info_text(int cpu, int index);
const char* indexed_cpu_state_text(int cpu);
void* cpu_context_buffer(int cpu);
int cpu_needs_context_copy(int cpu);
int cpu_is_running(int cpu);  // 1: cpu <= 7 and not stopped on the halt, reset or sound-off lines
void all_cpu_states_to_stdout();

// Queries by CPU type (bits 8-15 ignored; 0 / empty text above the last row).
int intf_row_addr_bits(uint32_t type);
uint32_t intf_row_addr_mask(uint32_t type);
int intf_row_addr_shift(uint32_t type);
int intf_row_byte_order(uint32_t type);
int intf_row_data_bus_width(uint32_t type);
int intf_row_alignment(uint32_t type);
int intf_row_max_inst_len(uint32_t type);
const char* intf_row_name(uint32_t type);
const char* intf_row_family(uint32_t type);
const char* intf_row_version(uint32_t type);
const char* intf_row_source_file(uint32_t type);
const char* intf_row_credits(uint32_t type);
const char* intf_row_register_layout(uint32_t type);
const char* intf_row_window_layout(uint32_t type);  // the default layout above the last row

// The active CPU's state: its name, registers and the instruction at its PC.
const char* cpu_state_text();

// Watchdog handlers for memory maps: each access arms the watchdog (frame
// rate x 2 frames); the reads answer all ones.
void watchdog_reset_w(uint32_t offset, int data);
int watchdog_reset_r(uint32_t offset);
void watchdog_reset16_w(uint32_t offset, int data, int mem_mask);
int watchdog_reset16_r(uint32_t offset);

// The end of a run: every core powered off, contexts freed, cpu_total 0.
void cpu_shutdown_all();
