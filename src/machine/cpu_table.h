// The records behind the CPU interface (src/cpu/cpuintrf.h) that the layers
// below it read: the table of CPU cores, one slot per configured CPU, the
// active CPU, and the few queries of it that the scheduler and the memory
// system make. They live with the machine records so that those layers need
// nothing above them; the CPU interface fills them in and works on them.
#pragma once

#include <cstdint>

#include "src/machine/machine.h"

struct SchedTimer;

// One CPU core. Slots a core lacks are null (only where said).
struct CpuIntfEntry {
  int cpu_type;  // equals the row's index
  void (*power_on)();                                   // one-time set-up; registers its state items
  void (*hard_reset)(const void* argument);             // the CPU entry's reset_argument
  void (*power_off)();                                  // may be null
  int (*run)(int cycles);                               // -> cycles run
  void (*idle_cycles)(int cycles);                      // burns cycles of the slice; may be null
  int (*copy_context_out)(void* buffer);                // null buffer: only the context size
  void (*copy_context_in)(const void* buffer);
  const uint8_t* (*timing_table)(int which);            // may be null
  void (*timing_table_replace)(int which, const uint8_t* table);  // may be null
  unsigned (*pc_peek)();
  void (*pc_poke)(unsigned pc);
  unsigned (*sp_peek)();
  void (*sp_poke)(unsigned sp);
  unsigned (*register_peek)(int index);
  void (*register_poke)(int index, unsigned value);
  void (*nmi_pin)(int state);
  void (*int_pin)(int line, int state);
  void (*ack_hook_install)(int (*ack)(int line));
  void (*raise_on_chip_irq)(int parameter);             // null in both rows
  const char* (*describe)(const void* context, int index);  // null context: the live one
  unsigned (*listing_slot)(char* buffer, unsigned pc);  // CPU_LISTING_SIZE bytes -> instruction length
  int irq_line_count;
  int initial_vector;       // every line's vector at set-up
  int32_t* cycles_left_ptr; // the core's counter, counted down while it runs
  double clock_scale;       // 1.0
  int no_irq_code;
  int irq_code;             // IRQ_USE_STORED_VECTOR: the CPU's stored vector
  int nmi_code;
  int data_bus_width;       // 8, 16 or 32
  int (*read_byte)(uint32_t address);
  void (*write_byte)(uint32_t address, int data);
  int (*onchip_read)(uint32_t address);              // null in this build
  void (*onchip_write)(uint32_t address, int data);  // null in this build
  int program_offset;
  void (*set_opcode_base)(uint32_t address);
  int addr_shift;           // negative: addresses shift left
  int addr_bits;
  int byte_order;           // 0 little-endian, 1 big-endian
  int alignment;
  int max_inst_len;         // bytes
};

constexpr int CPU_INTF_ROWS = 2;

// A listing slot's buffer: the longest line of any core, its terminator
// included. Callers clear the operand records (ea_info_clear) before a listing.
constexpr unsigned CPU_LISTING_SIZE = 32;

// Empty until the rows are installed from above (src/run/wiring.h; each core
// defines its own row); mutable so that a test can put a fake core behind a
// row.
extern CpuIntfEntry cpu_intf[CPU_INTF_ROWS];

// The row of a CPU type word (flag bits 8-15 ignored); null above the last row.
inline const CpuIntfEntry* cpu_intf_row_of_type(uint32_t type_word) {
  uint32_t type = cpu_number_of(type_word);
  return type < CPU_INTF_ROWS ? &cpu_intf[type] : nullptr;
}

// The runtime record of one configured CPU.
struct CpuSlot {
  const CpuIntfEntry* intf;
  int vblank_irqs_left;
  int total_cycles;            // cycles of completed slices since the machine reset
  int vblank_countdown;
  int vblank_divider;          // -1: no vertical-blank interrupt
  SchedTimer* vblank_irq_marker;
  double vblank_irq_period;
  SchedTimer* timed_irq_timer;
  double timed_irq_period;
  void* context;
  int context_swapped;         // 1: copied in and out around every use
};

struct CpuTableState {
  CpuSlot cpu_slots[MAX_CPU] = {};
  int active_cpu = -1;  // the CPU whose slice runs or whose context is in; -1 = none
  int cpu_total = 0;  // configured CPUs; 0 after the main loop ends
};
extern CpuTableState cpu_table;
void cpu_table_reset();  // no CPUs, none active, as at program start

// The configured CPUs of a machine: its leading entries whose type word,
// flag bits 8-15 cleared, is not 0 (at most 8); 0 for no configuration.
int cpu_configured_count(const MachineSetup* config);

// The row behind CPU cpu's slot (0-7); before set-up every slot reads as the
// Dummy CPU.
inline const CpuIntfEntry& cpu_slot_row(int cpu) {
  const CpuIntfEntry* r = cpu_table.cpu_slots[cpu].intf;
  return r ? *r : cpu_intf[CPU_DUMMY];
}

// Queries of the active CPU (CPU 0 when none); the CPU interface has the rest.
int slice_cpu_index();  // the active CPU, 0 when none
unsigned slice_cpu_pc();
int slice_cpu_addr_bits();
int cpu_count();        // cpu_total
