// The main loop's own cost per emulated frame: an idle machine whose fake Z80
// runs its whole budget at once, so what is measured is the turns themselves
// (the due slice, activation, the run call, time advance), the frame's timers
// and the frame refresh through the stand-ins. Reported as frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/cpu/mainloop.h"
#include "src/memory/memory.h"
#include "src/machine/standin.h"
#include "src/machine/state.h"
#include "src/run/wiring.h"

namespace {

int32_t counter;
uint32_t pc;
int frames_left;

int idle_run(int cycles) {
  counter = cycles;
  pc += 4;
  counter = 0;  // the whole budget at once
  return cycles;
}

int context_out(void* buffer) {
  if (buffer)
    std::memcpy(buffer, &pc, sizeof pc);
  return sizeof pc;
}

void context_in(const void* buffer) { std::memcpy(&pc, buffer, sizeof pc); }
void power_on() {}
void hard_reset(const void*) { pc = 0; }
unsigned pc_peek() { return pc; }
void opcode_base(uint32_t) {}
void ack_hook_install(int (*)(int)) {}
const char* describe(const void*, int index) { return index == CPU_INFO_FILE ? "bench/idle" : ""; }

// The frame count is kept by the eof callback; the last frame's handler ends the run.
void count_frame() {
  if (--frames_left == 1)
    standin_answer("ui_frame_handler", 1);
}

MachineSetup setup;
SystemDriver driver;

void machine(int cpus) {
  wiring_install();  // the frame refresh
  CpuIntfEntry& row = cpu_intf[CPU_Z80];
  row = CpuIntfEntry{};
  row.cpu_type = CPU_Z80;
  row.power_on = power_on;
  row.hard_reset = hard_reset;
  row.run = idle_run;
  row.copy_context_out = context_out;
  row.copy_context_in = context_in;
  row.pc_peek = pc_peek;
  row.ack_hook_install = ack_hook_install;
  row.describe = describe;
  row.irq_line_count = 1;
  row.initial_vector = 0xff;
  row.cycles_left_ptr = &counter;
  row.clock_scale = 1.0;
  row.no_irq_code = -1;
  row.irq_code = IRQ_USE_STORED_VECTOR;
  row.nmi_code = -2;
  row.set_opcode_base = opcode_base;
  row.addr_bits = 16;

  setup = MachineSetup{};
  for (int c = 0; c < cpus; ++c) {
    setup.cpus[c].type_word = CPU_Z80;
    setup.cpus[c].clock_hz = 3579545;
    setup.cpus[c].vblank_irqs_per_frame = 1;
  }
  setup.frame_rate = 60;
  setup.vblank_duration = 2500;
  setup.slices_per_frame = 1;
  setup.screen_width = 256;
  setup.screen_height = 192;
  setup.default_visible_rect = {0, 255, 0, 191};
  setup.video_eof_cb = count_frame;
  driver.name = "bench";
  driver.config = &setup;
  Machine->system = &driver;
  Machine->config = &setup;
  Machine->visible_rect = setup.default_visible_rect;
}

constexpr int FRAMES = 600;  // ten emulated seconds per iteration

// One run of the loop for FRAMES frames, set-up included.
void BM_IdleFrames(benchmark::State& state) {
  machine(static_cast<int>(state.range(0)));
  int64_t frames = 0;
  for (auto _ : state) {
    standin_reset();
    frames_left = FRAMES;
    state_registry_clear();
    cpu_setup_all();
    cpu_main_loop();
    frames += FRAMES;
  }
  state_registry_clear();
  standin_reset();
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleFrames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
