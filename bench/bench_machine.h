// The benches' one-CPU machine: the driver and its setup made the running
// machine, with a zeroed 64 KB region for CPU 0 and the memory maps built.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "src/run/wiring.h"

// The region's bytes; aborts the bench when the maps cannot be built.
inline uint8_t* bench_machine_start(MachineSetup& setup, SystemDriver& driver) {
  wiring_install();
  Machine->config = &setup;
  Machine->system = &driver;
  auto* ram = static_cast<uint8_t*>(std::calloc(0x10000, 1));
  Machine->regions[0] = RegionSlot{ram, 0x10000, 0x81, 0};
  cpu_table.cpu_total = 1;
  if (!ram || memory_init() != 1)
    std::abort();
  memory_switch_cpu(0);
  return ram;
}
