/*
 * Keeps the CPU rows and slots and answers the slice queries from the active CPU's slot.
 */
#include "src/machine/cpu_table.h"

CpuIntfEntry cpu_intf[CPU_INTF_ROWS];
CpuTableState cpu_table;

void cpu_table_reset() { cpu_table = CpuTableState{}; }

namespace {

// The subject of the slice queries: the active CPU, or CPU 0 when none.
const CpuIntfEntry& slice_row() {
  // An index past the last slot also reads CPU 0's row.
  return cpu_slot_row(cpu_table.active_cpu >= 0 && cpu_table.active_cpu < MAX_CPU ? cpu_table.active_cpu : 0);
}

}  // namespace

int cpu_configured_count(const MachineSetup* config) {
  if (!config)
    return 0;
  int count = 0;
  // Stops at the first entry of type 0, so types 1, 0, 1 count as 1.
  while (count < MAX_CPU && cpu_number_of(config->cpus[count].type_word) != 0)
    ++count;
  return count;
}

int slice_cpu_index() { return cpu_table.active_cpu < 0 ? 0 : cpu_table.active_cpu; }
// Calls through the row, so the rows must be installed first.
unsigned slice_cpu_pc() { return slice_row().pc_peek(); }
int slice_cpu_addr_bits() { return slice_row().addr_bits; }
int cpu_count() { return cpu_table.cpu_total; }
