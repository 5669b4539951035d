#include "src/machine/cpu_table.h"

CpuIntfEntry cpu_intf[CPU_INTF_ROWS];
CpuSlot cpu_slots[MAX_CPU];
int active_cpu = -1;
int cpu_total = 0;

namespace {

// The subject of the slice queries: the active CPU, or CPU 0 when none.
const CpuIntfEntry& slice_row() {
  return cpu_slot_row(active_cpu >= 0 && active_cpu < MAX_CPU ? active_cpu : 0);
}

}  // namespace

int cpu_configured_count(const MachineSetup* config) {
  if (!config)
    return 0;
  int count = 0;
  while (count < MAX_CPU && cpu_number_of(config->cpus[count].type_word) != 0)
    ++count;
  return count;
}

int slice_cpu_index() { return active_cpu < 0 ? 0 : active_cpu; }
unsigned slice_cpu_pc() { return slice_row().pc_peek(); }
int slice_cpu_addr_bits() { return slice_row().addr_bits; }
int cpu_count() { return cpu_total; }
