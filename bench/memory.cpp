// Memory accessors on the ColecoVision's maps: nanoseconds per read and write
// of RAM and ROM (direct), of a port handler range, of the unmapped path
// (logging off), and of the Z80's opcode-base check and fetch-base call.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_machine.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "src/romsets/roms.h"
#include "src/systems/coleco.h"

namespace {

int vdp_r(uint32_t) { return 0x1F; }
void vdp_w(uint32_t, int) {}

constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;

const ReadMapRow readport[] = {
    MEMPORT_READ_START(IO8), {0xA0, 0xA0, map_fn(vdp_r)}, {0xA1, 0xA1, map_fn(vdp_r)},
    {0xBE, 0xBE, map_fn(vdp_r)}, {0xBF, 0xBF, map_fn(vdp_r)}, {0xE0, 0xFF, map_fn(vdp_r)}, MEMPORT_END(),
};
const ReadMapRow writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8), {0xA0, 0xA0, map_fn(vdp_w)}, {0xA1, 0xA1, map_fn(vdp_w)},
    {0xBE, 0xBE, map_fn(vdp_w)}, {0xBF, 0xBF, map_fn(vdp_w)}, {0xE0, 0xFF, map_fn(vdp_w)}, MEMPORT_END(),
};
const RomModule roms[] = {rom_end()};

MachineSetup setup{};
SystemDriver driver{};

// Once: the ColecoVision's CPU 0 with its 64 KB region, maps built, active.
bool machine_ready = [] {
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].mem_read_map = coleco_readmem;
  setup.cpus[0].mem_write_map = coleco_writemem;
  setup.cpus[0].port_read_map = readport;
  setup.cpus[0].port_write_map = writeport;
  driver.name = "coleco";
  driver.rom_list = roms;
  bench_machine_start(setup, driver);
  return true;
}();

template <uint32_t Base, uint32_t Span>
void read_range(benchmark::State& state) {
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mem_load_u8_a16(Base + (i++ & (Span - 1))));
  }
  state.SetItemsProcessed(state.iterations());
}

template <uint32_t Base, uint32_t Span>
void write_range(benchmark::State& state) {
  uint32_t i = 0;
  for (auto _ : state) {
    mem_store_u8_a16(Base + (i & (Span - 1)), static_cast<int>(i));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadRam(benchmark::State& s) { read_range<0x6000, 0x2000>(s); }
void BM_ReadRom(benchmark::State& s) { read_range<0x8000, 0x8000>(s); }
void BM_ReadUnmapped(benchmark::State& s) { read_range<0x2000, 0x2000>(s); }
void BM_WriteRam(benchmark::State& s) { write_range<0x6000, 0x2000>(s); }
void BM_WriteRom(benchmark::State& s) { write_range<0x8000, 0x8000>(s); }
void BM_WriteUnmapped(benchmark::State& s) { write_range<0x2000, 0x2000>(s); }

void BM_PortReadHandler(benchmark::State& state) {
  uint32_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(port_load_u8_a16(0xE0 + (i++ & 0x1F)));
  state.SetItemsProcessed(state.iterations());
}

void BM_PortWriteHandler(benchmark::State& state) {
  uint32_t i = 0;
  for (auto _ : state) port_store_u8_a16(0xBE + (i++ & 1), 0x55);
  state.SetItemsProcessed(state.iterations());
}

// The Z80's check after a jump: one level-1 entry against opbase_code; jumps
// inside ROM stay in blocks of the code the base was set for.
void BM_OpcodeBaseCheck(benchmark::State& state) {
  mem_fetch_base_a16(0x8000);
  uint32_t pc = 0x8000;
  for (auto _ : state) {
    pc = 0x8000 | ((pc * 13 + 7) & 0x7FFF);
    if (active_mem.mem_read_lookup[(pc & active_mem.mem_addr_mask) >> 4] != active_mem.opbase_code)
      mem_fetch_base_a16(pc);
    benchmark::DoNotOptimize(active_mem.opcode_base);
  }
  state.SetItemsProcessed(state.iterations());
}

// The fetch-base call itself, as after a jump into a block of another code.
void BM_FetchBase(benchmark::State& state) {
  uint32_t i = 0;
  for (auto _ : state) {
    mem_fetch_base_a16((i++ & 1) ? 0x0100 : 0x7000);
    benchmark::DoNotOptimize(active_mem.opcode_base);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ReadRam);
BENCHMARK(BM_ReadRom);
BENCHMARK(BM_ReadUnmapped);
BENCHMARK(BM_WriteRam);
BENCHMARK(BM_WriteRom);
BENCHMARK(BM_WriteUnmapped);
BENCHMARK(BM_PortReadHandler);
BENCHMARK(BM_PortWriteHandler);
BENCHMARK(BM_OpcodeBaseCheck);
BENCHMARK(BM_FetchBase);
