// A machine for the memory tests: CPU entries with their maps, CPU regions,
// memory_init with its standard output caught, and the error log caught while
// a test reads it. The CPU rows are the fixture's own (the fields the memory
// reads, as the Z80's are), and so are the maps: the ColecoVision's layout,
// its ports leading to fake handlers that record which of them ran and with
// what offset.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "src/host/entry.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "tests/support/error_log.h"
#include "src/memory/memory.h"
#include "src/memory/memory_tables.h"
#include "src/romsets/roms.h"
#include "src/machine/state.h"
#include "tests/support/globals_guard.h"

namespace memtest {

// What the last fake handler saw.
struct Call {
  std::string name;
  uint32_t offset = 0;
  int data = -1;
};
inline Call last_call;

inline int fake_read(const char* name, uint32_t offset, int answer) {
  last_call = {name, offset, -1};
  return answer;
}
inline void fake_write(const char* name, uint32_t offset, int data) { last_call = {name, offset, data}; }

inline int vdp_data_r(uint32_t o) { return fake_read("vdp data", o, 0x11); }
inline int vdp_status_r(uint32_t o) { return fake_read("vdp status", o, 0x22); }
inline int controller_r(uint32_t o) { return fake_read("controller", o, 0x7F); }
inline void vdp_data_w(uint32_t o, int d) { fake_write("vdp data", o, d); }
inline void vdp_control_w(uint32_t o, int d) { fake_write("vdp control", o, d); }
inline void keypad_mode_w(uint32_t o, int d) { fake_write("keypad mode", o, d); }
inline void joystick_mode_w(uint32_t o, int d) { fake_write("joystick mode", o, d); }
inline void psg_w(uint32_t o, int d) { fake_write("psg", o, d); }

constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;
constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;

inline WriteMapRow wrow(uint32_t start, uint32_t end, uintptr_t handler, uint8_t** base = nullptr,
                        int* size = nullptr) {
  return {start, end, handler, base, size};
}

constexpr uintptr_t RAM = HANDLER_RAM, ROM = HANDLER_ROM;

// The ColecoVision's layout: 8 KB of BIOS ROM, 1 KB of RAM mirrored eight
// times, 32 KB of cartridge ROM; the ports lead to recording handlers.
inline const ReadMapRow recording_readmem[] = {
    MEMPORT_READ_START(MEM8),
    {0x0000, 0x1FFF, ROM},
    {0x6000, 0x63FF, RAM}, {0x6400, 0x67FF, RAM}, {0x6800, 0x6BFF, RAM}, {0x6C00, 0x6FFF, RAM},
    {0x7000, 0x73FF, RAM}, {0x7400, 0x77FF, RAM}, {0x7800, 0x7BFF, RAM}, {0x7C00, 0x7FFF, RAM},
    {0x8000, 0xFFFF, ROM},
    MEMPORT_END(),
};
inline const WriteMapRow recording_writemem[] = {
    MEMPORT_WRITE_START(MEM8),
    wrow(0x0000, 0x1FFF, ROM),
    wrow(0x6000, 0x63FF, RAM), wrow(0x6400, 0x67FF, RAM), wrow(0x6800, 0x6BFF, RAM), wrow(0x6C00, 0x6FFF, RAM),
    wrow(0x7000, 0x73FF, RAM), wrow(0x7400, 0x77FF, RAM), wrow(0x7800, 0x7BFF, RAM), wrow(0x7C00, 0x7FFF, RAM),
    wrow(0x8000, 0xFFFF, ROM),
    MEMPORT_END<WriteMapRow>(),
};
inline const ReadMapRow recording_readport[] = {
    MEMPORT_READ_START(IO8),
    {0xA0, 0xA0, map_fn(vdp_data_r)},   {0xA1, 0xA1, map_fn(vdp_status_r)},
    {0xBE, 0xBE, map_fn(vdp_data_r)},   {0xBF, 0xBF, map_fn(vdp_status_r)},
    {0xE0, 0xFF, map_fn(controller_r)},
    MEMPORT_END(),
};
inline const ReadMapRow recording_writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8),
    {0x80, 0x80, map_fn(keypad_mode_w)},   {0x9F, 0x9F, map_fn(keypad_mode_w)},
    {0xA0, 0xA0, map_fn(vdp_data_w)},      {0xA1, 0xA1, map_fn(vdp_control_w)},
    {0xBE, 0xBE, map_fn(vdp_data_w)},      {0xBF, 0xBF, map_fn(vdp_control_w)},
    {0xC0, 0xC0, map_fn(joystick_mode_w)}, {0xDF, 0xDF, map_fn(joystick_mode_w)},
    {0xE0, 0xFF, map_fn(psg_w)},
    MEMPORT_END(),
};

inline const RomModule some_roms[] = {rom_end()};  // external blocks need a ROM list

// What the memory reads of a CPU's row: an 8-bit data bus and 16 address
// bits, with the accessors that go with them (as the Z80 and the Dummy CPU),
// and a PC for the log lines, at 0 as a CPU's after its reset.
inline CpuIntfEntry bus_row(uint32_t type) {
  CpuIntfEntry row{};
  row.cpu_type = static_cast<int>(type);
  row.data_bus_width = 8;
  row.read_byte = mem_load_u8_a16;
  row.write_byte = mem_store_u8_a16;
  row.set_opcode_base = mem_fetch_base_a16;
  row.pc_peek = []() -> unsigned { return 0; };
  row.addr_bits = 16;
  row.alignment = 1;
  return row;
}

// Machine set-up around memory_init; everything is put back afterwards.
class MemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, cpu_intf, cpu_table, entry_state);
    cpu_intf[CPU_DUMMY] = bus_row(CPU_DUMMY);
    cpu_intf[CPU_Z80] = bus_row(CPU_Z80);
    for (int c = 0; c < MAX_CPU; ++c)
      cpu_table.cpu_slots[c].intf = nullptr;  // the static handlers read the Dummy row's address bits
    cpu_table.active_cpu = -1;
    for (RegionSlot& slot : Machine->regions) slot = RegionSlot{};
    driver.name = "memtest";
    driver.rom_list = some_roms;
    Machine->config = &setup;
    Machine->system = &driver;
    state_registry_clear();
    last_call = {};
  }
  void TearDown() override {
    memory_release();
    state_registry_clear();
    for (RegionSlot& slot : Machine->regions) std::free(slot.base);
  }

  // CPU c's region, zeroed; answers its memory.
  uint8_t* region(int cpu, uint32_t length) {
    for (RegionSlot& slot : Machine->regions) {
      if (!slot.base) {
        slot = RegionSlot{static_cast<uint8_t*>(std::calloc(length, 1)), length, 0x81u + cpu, 0};
        return slot.base;
      }
    }
    return nullptr;
  }

  // CPU c of type row; answers its entry for maps.
  CpuSetup& cpu(int c, uint32_t type = CPU_Z80) {
    setup.cpus[c].type_word = type;
    if (cpu_table.cpu_total < c + 1)
      cpu_table.cpu_total = c + 1;
    return setup.cpus[c];
  }

  void coleco() {
    CpuSetup& z80 = cpu(0);
    z80.mem_read_map = recording_readmem;
    z80.mem_write_map = recording_writemem;
    z80.port_read_map = recording_readport;
    z80.port_write_map = recording_writeport;
  }

  // memory_init with its standard output in out.
  int init() {
    testing::internal::CaptureStdout();
    int result = memory_init();
    out = testing::internal::GetCapturedStdout();
    return result;
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
  std::string out;
};

}  // namespace memtest
