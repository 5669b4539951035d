// A machine with one Z80 for the core's tests, set up through the CPU
// interface and the real memory system: 64 KB of RAM, the top page
// (0xFF00-0xFFFF) behind handlers that record every access, and ports that
// record what was written and answer a per-port byte. Registers are read and
// written through the row's slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "src/cpu/z80/z80.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "tests/support/error_log.h"
#include "src/memory/memory.h"
#include "src/machine/regions.h"
#include "src/machine/standin.h"
#include "src/machine/state.h"
#include "tests/support/globals_guard.h"
#include "tests/support/osd_stub.h"

namespace z80test {

inline uint8_t* ram = nullptr;
inline std::vector<uint32_t> watched_reads;   // addresses of the top page read
inline std::vector<uint32_t> watched_writes;  // and written
inline uint8_t port_answers[256];
inline std::vector<uint32_t> port_reads;      // port addresses as the handler saw them
inline std::vector<std::pair<uint32_t, int>> port_writes;

inline int top_page_r(uint32_t offset) {
  watched_reads.push_back(0xFF00 + offset);
  return ram[0xFF00 + offset];
}
inline void top_page_w(uint32_t offset, int data) {
  watched_writes.push_back(0xFF00 + offset);
  ram[0xFF00 + offset] = static_cast<uint8_t>(data);
}
inline int port_r(uint32_t port) {
  port_reads.push_back(port);
  return port_answers[port & 0xFF];
}
inline void port_w(uint32_t port, int data) { port_writes.push_back({port, data}); }

constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;
constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;

inline const ReadMapRow readmem[] = {
    MEMPORT_READ_START(MEM8),
    {0xFF00, 0xFFFF, map_fn(top_page_r)},
    {0x0000, 0xFEFF, HANDLER_RAM},
    MEMPORT_END(),
};
inline const WriteMapRow writemem[] = {
    MEMPORT_WRITE_START(MEM8),
    {0xFF00, 0xFFFF, map_fn(top_page_w), nullptr, nullptr},
    {0x0000, 0xFEFF, HANDLER_RAM, nullptr, nullptr},
    MEMPORT_END<WriteMapRow>(),
};
inline const ReadMapRow readport[] = {
    MEMPORT_READ_START(IO8),
    {0x0000, 0xFFFF, map_fn(port_r)},
    MEMPORT_END(),
};
inline const ReadMapRow writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8),
    {0x0000, 0xFFFF, map_fn(port_w)},
    MEMPORT_END(),
};

// The four maps of the test CPU; the watched ones unless a test brings its own.
struct Z80Maps {
  const ReadMapRow* readmem;
  const WriteMapRow* writemem;
  const ReadMapRow* readport;
  const ReadMapRow* writeport;
};
inline const Z80Maps watched_maps = {readmem, writemem, readport, writeport};

// "0x12AB", so that a failing comparison shows both values in hex.
inline std::string hex(unsigned v, int digits = 4) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, v);
  return text;
}

class Z80Machine : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, run_state, entry_state, debugger_hooks).keep_standins();
    // what the program's wiring installs: the CPU rows, and a debugger whose
    // instruction hook reports itself as the UI's stand-in does
    cpu_intf[CPU_DUMMY] = dummy_cpu_row;
    cpu_intf[CPU_Z80] = z80_cpu_row;
    debugger_hooks.instruction = [] { standin_call("debugger_hook"); };
    for (RegionSlot& slot : Machine->regions) slot = RegionSlot{};
    start(CPU_Z80, nullptr);
  }
  void TearDown() override { stop(); }

  // A fresh machine: type word (flags), daisy-chain list or null, maps.
  void start(uint32_t type_word, const Z80DaisyEntry* daisy, const Z80Maps& maps = watched_maps) {
    setup = MachineSetup{};
    setup.frame_rate = 60.0f;
    CpuSetup& cpu = setup.cpus[0];
    cpu.type_word = type_word;
    cpu.clock_hz = 3579545;
    cpu.mem_read_map = maps.readmem;
    cpu.mem_write_map = maps.writemem;
    cpu.port_read_map = maps.readport;
    cpu.port_write_map = maps.writeport;
    cpu.reset_argument = daisy;
    driver.name = "z80test";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    state_registry_clear();
    cpu_setup_all();
    ASSERT_EQ(region_alloc(0x81, 0x10000, 0), 0);
    ram = region_base(0x81);
    testing::internal::CaptureStdout();
    int ok = memory_init();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1) << out;
    cpu_reset_one(0);
    cpu_activate(0);
    watched_reads.clear();
    watched_writes.clear();
    port_reads.clear();
    port_writes.clear();
    std::memset(port_answers, 0, sizeof port_answers);
  }
  void stop() {
    cpu_table.active_cpu = -1;
    memory_release();
    cpu_shutdown_all();
    region_release(0x81);
    state_registry_clear();
    ram = nullptr;
  }
  void restart(uint32_t type_word, const Z80DaisyEntry* daisy, const Z80Maps& maps = watched_maps) {
    stop();
    start(type_word, daisy, maps);
  }

  const CpuIntfEntry& row() { return cpu_intf[CPU_Z80]; }

  // Bytes at address; PC there.
  void load(uint16_t address, std::initializer_list<uint8_t> bytes) {
    std::memcpy(ram + address, bytes.begin(), bytes.size());
  }
  void code(uint16_t address, std::initializer_list<uint8_t> bytes) {
    load(address, bytes);
    row().pc_poke(address);
  }

  unsigned reg(int index) { return row().register_peek(index); }
  void set(int index, unsigned value) { row().register_poke(index, value); }
  Z80Context context() {
    Z80Context c;
    row().copy_context_out(&c);
    return c;
  }
  int run(int cycles) { return row().run(cycles); }
  int32_t counter() { return *row().cycles_left_ptr; }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
};

}  // namespace z80test
