#include "src/memory.h"

#include "src/standin.h"

// Answer non-zero: the maps could not be built.
int memory_init() { return standin_call("memory_init") != 0 ? 0 : 1; }

void memory_release() { standin_call("memory_release"); }

int memory_current_cpu = 0;

void memory_switch_cpu(int cpu) { memory_current_cpu = cpu; }

int mem_load_u8_a16(uint32_t) { return 0xff; }

void mem_store_u8_a16(uint32_t, int) {}

void mem_fetch_base_a16(uint32_t) {}
