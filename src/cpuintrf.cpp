#include "src/cpuintrf.h"

#include "src/machine.h"
#include "src/standin.h"
#include "src/timer.h"

namespace {

int32_t dummy_cycles_left;  // the Dummy CPU's private counter
int32_t z80_counter_standin;  // stands for the Z80 core's counter until the core exists

}  // namespace

CpuIntfEntry cpu_intf[CPU_INTF_ROWS] = {
    {0, nullptr, &dummy_cycles_left, 1.0},
    {1, nullptr, &z80_counter_standin, 1.0},
};

int active_cpu = -1;

void cpu_setup_all() {
  standin_call("cpu_setup_all");
  sched_reset_all();
}

int slice_cpu_index() { return active_cpu < 0 ? 0 : active_cpu; }

int cpu_configured_count(const MachineSetup* config) {
  if (!config)
    return 0;
  int count = 0;
  while (count < MAX_CPU && (config->cpus[count].type_word & ~0xff00u) != 0)
    ++count;
  return count;
}
