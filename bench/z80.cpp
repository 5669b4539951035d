// Z80 execution speed: emulated MHz (T-states per second) of an instruction
// mix running from RAM on the real memory system: loads and stores through
// (HL), 8-bit arithmetic, CB shifts and bit tests, an accumulator rotate,
// the stack, a call and return, and the DJNZ and JR loop branches.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/bench_machine.h"
#include "src/cpu/z80/z80.h"
#include "src/cpuintrf.h"
#include "src/machine.h"
#include "src/memory.h"

namespace {

constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;

const ReadMapRow readmem[] = {MEMPORT_READ_START(MEM8), {0x0000, 0xFFFF, HANDLER_RAM}, MEMPORT_END()};
const WriteMapRow writemem[] = {
    MEMPORT_WRITE_START(MEM8), {0x0000, 0xFFFF, HANDLER_RAM, nullptr, nullptr}, MEMPORT_END<WriteMapRow>()};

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

bool machine_ready = [] {
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].mem_read_map = readmem;
  setup.cpus[0].mem_write_map = writemem;
  driver.name = "z80bench";
  std::memcpy(bench_machine_start(setup, driver), program, sizeof program);
  active_cpu = 0;
  z80_cold_start(nullptr);
  return true;
}();

void BM_Z80InstructionMix(benchmark::State& state) {
  const int slice = static_cast<int>(state.range(0));
  int64_t cycles = 0;
  for (auto _ : state) cycles += z80_run(slice);
  // T-states per second: "850M/s" reads as 850 emulated MHz
  state.counters["T_states"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
// a ColecoVision frame is about 59659 cycles; a scheduler slice often much less
BENCHMARK(BM_Z80InstructionMix)->Arg(1000)->Arg(60000);

}  // namespace
