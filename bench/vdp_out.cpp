// One OUT to the TMS9928A's data port, from the Z80's instruction through
// the ColecoVision's port map to the byte stored in VRAM: nanoseconds per
// OUT (items). The program is a block of OUT (0xBE),A and INC A pairs, so
// that every byte stored differs from the one there, as when a screen is
// rewritten. Under callgrind, z80_run's inclusive cost over the OUTs counted
// is the host instructions per OUT (its INC A included); the baseline case's
// figure taken from it leaves the OUT's own cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_machine.h"
#include "src/chips/tms9928a.h"
#include "src/cpu/z80/z80.h"
#include "src/machine/state.h"
#include "src/osd.h"
#include "src/systems/coleco.h"

namespace {

constexpr int outs_per_round = 64;

MachineSetup setup{};
SystemDriver driver{};

// Started on first use: the driver's maps are filled during static
// initialisation, in an order across files that nothing fixes.
uint8_t* machine_start() {
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].mem_read_map = coleco_readmem;
  setup.cpus[0].mem_write_map = coleco_writemem;
  setup.cpus[0].port_read_map = coleco_readport;
  setup.cpus[0].port_write_map = coleco_writeport;
  driver.name = "coleco";
  uint8_t* memory = bench_machine_start(setup, driver);
  cpu_table.active_cpu = 0;
  Machine->screen_bitmap = osd_alloc_bitmap(256, 192, 8);  // the chip's own screen takes its depth
  state_registry_clear();
  tms_vdp_power_up(1, 0x4000);
  // graphic 2 with the name table at 0x1800, where the data port writes
  const int regs[8] = {0x02, 0x42, 0x06, 0xFF, 0x03, 0x36, 0x07, 0x04};
  for (int r = 0; r < 8; ++r) tms_vdp_write_register(r, regs[r]);
  return memory;
}

// The cartridge ROM at 0x8000 holds the program: 64 x (first; INC A), JP 0x8000,
// where first is OUT (0xBE),A, or NOP for the baseline. The two cases'
// difference per item is what an OUT costs beyond the fetch and dispatch
// every instruction shares: from the OUT's operand to the byte in VRAM.
void run_pairs(benchmark::State& state, bool with_out) {
  static uint8_t* const ram = machine_start();
  std::vector<uint8_t> program;
  for (int i = 0; i < outs_per_round; ++i) {
    if (with_out)
      program.insert(program.end(), {0xD3, 0xBE, 0x3C});
    else
      program.insert(program.end(), {0x00, 0x3C});
  }
  program.insert(program.end(), {0xC3, 0x00, 0x80});
  std::memcpy(ram + 0x8000, program.data(), program.size());
  z80_cold_start(nullptr);
  z80_pc_poke(0x8000);
  tms_vdp_control_w(0, 0x00);
  tms_vdp_control_w(0, 0x40 | 0x18);
  const int round_cycles = outs_per_round * ((with_out ? 11 : 4) + 4) + 10;
  int64_t outs = 0;
  for (auto _ : state) {
    z80_run(round_cycles * 16);
    outs += 16 * outs_per_round;
  }
  state.SetItemsProcessed(outs);
}

void BM_VdpDataOut(benchmark::State& state) { run_pairs(state, true); }
BENCHMARK(BM_VdpDataOut);

void BM_VdpDataOutBaseline(benchmark::State& state) { run_pairs(state, false); }
BENCHMARK(BM_VdpDataOutBaseline);

}  // namespace
