// The CPU interface: the table of CPU cores (cpu_intf, indexed by CPU number:
// 0 the Dummy CPU, 1 the Z80) and the active CPU. Built so far: the fields of
// a row that the scheduler reads, and the active-CPU index; the rest of the
// row, the runtime CPU records and the line operations come with the cores.
// CPU set-up is a stand-in: it sets up no core, only resets the scheduler.
#pragma once

#include <cstdint>

// One CPU core. Fields keep the order of the full row; slots a core lacks are null.
struct CpuIntfEntry {
  int cpu_type;                     // equals the row's index
  void (*idle_cycles)(int cycles);  // removes cycles from the core's own counter, or null
  int32_t* cycles_left_ptr;         // the core's cycle counter, counted down while it runs
  double clock_scale;               // 1.0
};

constexpr int CPU_INTF_ROWS = 2;

// Mutable so that a test can put a fake core behind a row (its own counter and
// idle_cycles); the program never changes it.
extern CpuIntfEntry cpu_intf[CPU_INTF_ROWS];

extern int active_cpu;  // the CPU whose slice runs or whose context is in; -1 = none

struct MachineSetup;

void cpu_setup_all();   // the configured CPUs and their timers
// The configured CPUs of a machine: its leading entries whose type word,
// flag bits 8-15 cleared, is not 0 (at most 8); 0 for no configuration.
int cpu_configured_count(const MachineSetup* config);
int slice_cpu_index();  // the active CPU, 0 when none
