// The mixer's frame: every channel fed one frame of a stream and the frame
// clipped and handed to the host (the headless ring). Reported as channel
// samples (outputs of one channel) per second, for 1 and 16 channels, with
// streams at the output rate (the plain path), at half of it stepped, and at
// half of it through the resampling filter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "src/host/platform/audio.h"
#include "src/host/platform/backend.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/sound/mixer.h"
#include "src/osd.h"
#include "src/sound/sndintrf.h"
#include "src/machine/timer.h"
#include "src/run/wiring.h"

namespace {

MachineSetup setup;

void mix_frames(benchmark::State& state) {
  const int channels = int(state.range(0));
  const int rate = int(state.range(1));
  run_options.resamplefilter = int(state.range(2));
  plat::set_backend(plat::Backend::headless);
  wiring_install();
  setup = MachineSetup{};
  setup.frame_rate = 60;
  Machine->config = &setup;
  Machine->sample_rate = 44100;
  sched_reset_all();
  audio_chips_start();
  std::vector<int16_t> wave(16384);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = int16_t(3000 * std::sin(i * 0.05));
  for (int c = 0; c < channels; ++c)
    mixdown_take_channel(mixdown_level_spec(100, 0, 0));
  int64_t outputs = 0;
  for (auto _ : state) {
    outputs += int64_t(mixdown_frame_samples()) * channels;
    for (int c = 0; c < channels; ++c)
      mixdown_feed_from_stream(c, wave.data(), 2 * mixdown_samples_due(c, rate), rate);
    mixdown_frame();
  }
  state.SetItemsProcessed(outputs);
  state.SetLabel(rate == 44100 ? "plain" : run_options.resamplefilter ? "filtered" : "stepped");
  audio_chips_stop();
}

BENCHMARK(mix_frames)
    ->ArgNames({"channels", "rate", "filter"})
    ->Args({1, 44100, 0})
    ->Args({16, 44100, 0})
    ->Args({1, 22050, 0})
    ->Args({16, 22050, 0})
    ->Args({1, 22050, 1})
    ->Args({16, 22050, 1});

}  // namespace
