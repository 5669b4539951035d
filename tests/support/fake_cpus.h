// CPUs of 64 KB of plain memory behind one interface row, for the code that
// reaches memory only through the CPU table's byte accessors (high scores).
// The accessors serve the memory of the CPU the context names; a test that
// switches CPUs moves the context from its memory-switch hook. No gtest here:
// the fuzz targets use it too.
#pragma once

#include <cstdint>

#include "src/machine/cpu_table.h"

namespace testsupport {

inline uint8_t fake_cpu_memory[2][0x10000];
inline int fake_cpu_context = 0;  // the CPU whose memory the accessors serve

inline int fake_cpu_read(uint32_t address) { return fake_cpu_memory[fake_cpu_context][address & 0xffff]; }
inline void fake_cpu_write(uint32_t address, int data) {
  fake_cpu_memory[fake_cpu_context][address & 0xffff] = static_cast<uint8_t>(data);
}

// The row to put in cpu_table.cpu_slots[n].intf: byte access and a 16-bit address space.
inline const CpuIntfEntry fake_cpu_row = [] {
  CpuIntfEntry row{};
  row.read_byte = fake_cpu_read;
  row.write_byte = fake_cpu_write;
  row.addr_bits = 16;
  return row;
}();

}  // namespace testsupport
