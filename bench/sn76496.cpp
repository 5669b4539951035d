// The SN76496's render, alone: nanoseconds per output sample at 44100 Hz on
// the ColecoVision's clock, silent (every channel skipped), with three tones,
// and with three tones and white noise.
#include <benchmark/benchmark.h>

#include <vector>

#include "src/chips/sn76496.h"
#include "src/host/platform/backend.h"
#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "src/sound/sndintrf.h"
#include "src/machine/timer.h"
#include "src/run/wiring.h"

namespace {

const SnPsgConfig psg = {1, {3579545, 0, 0, 0}, {100, 0, 0, 0}};
MachineSetup setup;

void render_samples(benchmark::State& state) {
  const int voices = int(state.range(0));  // 0 silent, 3 tones, 4 tones and noise
  plat::set_backend(plat::Backend::headless);
  wiring_install();
  setup = MachineSetup{};
  setup.frame_rate = 60;
  setup.sounds[0] = {SOUND_SN76496, &psg};
  Machine->config = &setup;
  Machine->sample_rate = 44100;
  sched_reset_all();
  state_registry_clear();  // the chip registers its state at every start
  audio_chips_start();
  const int periods[3] = {254, 127, 85};
  for (int ch = 0; ch < 3 && ch < voices; ++ch) {
    sn_psg_write(0, 0x80 | (ch << 5) | (periods[ch] & 0x0f));
    sn_psg_write(0, periods[ch] >> 4);
    sn_psg_write(0, 0x90 | (ch << 5));
  }
  if (voices > 3) {
    sn_psg_write(0, 0xE4);
    sn_psg_write(0, 0xF0);
  }
  std::vector<int16_t> buffer(735);
  for (auto _ : state) {
    sn_psg_render(0, buffer.data(), int(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 735);
  state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * 735,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  audio_chips_stop();
  state_registry_clear();
}

BENCHMARK(render_samples)->ArgName("voices")->Arg(0)->Arg(3)->Arg(4);

}  // namespace
