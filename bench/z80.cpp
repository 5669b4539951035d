// Z80 execution speed: emulated MHz (T-states per second) on the real memory
// system. Two loads: an instruction mix running from RAM (loads and stores
// through (HL), 8-bit arithmetic, CB shifts and bit tests, an accumulator
// rotate, the stack, a call and return, and the DJNZ and JR loop branches),
// and single groups of the zexdoc instruction exerciser under the tests' CP/M
// harness (its CRC routine and test loop are what a real program of mixed
// instructions looks like; the data folder is a sibling of the repository).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "src/cpu/z80/z80.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "tests/cpu/z80/cpm_harness.h"

namespace {

// 64 rounds of the inner loop per outer loop; 113 T-states per round.
const uint8_t program[] = {
    0x31, 0x00, 0xF0,  // 0000  ld sp, 0xF000
    0x21, 0x00, 0x80,  // 0003  loop: ld hl, 0x8000
    0x06, 0x40,        // 0006  ld b, 64
    0xAF,              // 0008  xor a
    0x86,              // 0009  inner: add a, (hl)
    0x77,              // 000A  ld (hl), a
    0x23,              // 000B  inc hl
    0xCB, 0x27,        // 000C  sla a
    0xCB, 0x46,        // 000E  bit 0, (hl)
    0x1F,              // 0010  rra
    0xC5,              // 0011  push bc
    0xC1,              // 0012  pop bc
    0xCD, 0x1A, 0x00,  // 0013  call sub
    0x10, 0xF1,        // 0016  djnz inner
    0x18, 0xE9,        // 0018  jr loop
    0x4F,              // 001A  sub: ld c, a
    0x0C,              // 001B  inc c
    0xC9,              // 001C  ret
};

MachineSetup setup{};
SystemDriver driver{};

// One machine for both loads: RAM everywhere and the harness's BDOS port.
uint8_t* ram = [] {
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].mem_read_map = cpm::readmem;
  setup.cpus[0].mem_write_map = cpm::writemem;
  setup.cpus[0].port_read_map = cpm::readport;
  setup.cpus[0].port_write_map = cpm::writeport;
  driver.name = "z80bench";
  uint8_t* memory = bench_machine_start(setup, driver);
  cpu_table.active_cpu = 0;
  return memory;
}();

void BM_Z80InstructionMix(benchmark::State& state) {
  const int slice = static_cast<int>(state.range(0));
  std::memset(ram, 0, 0x10000);
  std::memcpy(ram, program, sizeof program);
  z80_cold_start(nullptr);
  int64_t cycles = 0;
  for (auto _ : state) cycles += z80_run(slice);
  // T-states per second: "850M/s" reads as 850 emulated MHz
  state.counters["T_states"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
// a ColecoVision frame is about 59659 cycles; a scheduler slice often much less
BENCHMARK(BM_Z80InstructionMix)->Arg(1000)->Arg(60000);

// zexdoc with group n alone, started again at each warm boot.
void BM_Z80Zexdoc(benchmark::State& state) {
  std::string source = __FILE__;
  const std::string path = cpm::data_dir(source.substr(0, source.rfind("/bench/"))) + "/zexdoc.com";
  std::vector<uint8_t> zexdoc;
  if (!cpm::read_file(path, cpm::PROGRAM_MAX, zexdoc) || zexdoc.empty()) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  const int group = static_cast<int>(state.range(0));
  auto start = [&] {
    cpm::install(ram, zexdoc);
    bool selected = cpm::select_group(ram, cpm::group_table(ram), group);
    z80_cold_start(nullptr);
    z80_pc_poke(cpm::PROGRAM);
    return selected;
  };
  if (!start()) {
    state.SkipWithError("the exerciser has no group table to select from");
    return;
  }
  int64_t cycles = 0;
  for (auto _ : state) {
    cycles += z80_run(60000);
    if (z80_register_peek(Z80_HALT))
      start();
  }
  state.counters["T_states"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
// <adc,sbc> hl,rr; aluop a,nn; aluop a,(<ix,iy>+1); daa,cpl,scf,ccf; ld r,r'
BENCHMARK(BM_Z80Zexdoc)->Arg(1)->Arg(5)->Arg(8)->Arg(13)->Arg(50);

}  // namespace
