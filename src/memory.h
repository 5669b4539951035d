// Memory and port maps, as machine preparation and the CPU interface meet
// them. Not built yet: stand-ins that build no map; the accessors read 0xff
// and drop writes, and switching CPUs only records which one is current.
#pragma once

#include <cstdint>

int memory_init();      // 1 ok, 0 failure
void memory_release();

extern int memory_current_cpu;  // the CPU whose memory context is current
void memory_switch_cpu(int cpu);

// The 16-bit-address, 8-bit-bus accessors of the active CPU.
int mem_load_u8_a16(uint32_t address);
void mem_store_u8_a16(uint32_t address, int data);
void mem_fetch_base_a16(uint32_t address);
