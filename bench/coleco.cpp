// The whole ColecoVision, as users run it: the real plen on the free BIOS and
// the demo cartridge, headless and unthrottled, for a fixed number of frames.
// Reported: frames per second of wall-clock time, and that as a multiple of
// the machine's 60 frames per second (the start-up and shutdown included, so
// the figure is a little low). The program's own "Average FPS" line is given
// too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/process.h"

namespace {

constexpr int frames = 3000;

// The number after "Average FPS: " in the program's output, 0 when absent.
double average_fps(const std::string& out) {
  const std::string key = "Average FPS: ";
  size_t at = out.find(key);
  return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + key.size());
}

void BM_ColecoWholeMachine(benchmark::State& state) {
  testsupport::TempDir dir;
  const std::string demo = PLEN_DEMO_DIR;
  const std::vector<std::string> args = {"coleco", "-biospath", demo, "-softwarepath", demo, "-cart", "demo.rom",
                                         "-nothrottle", "-frames_to_run", std::to_string(frames)};
  double reported = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    testsupport::RunResult r = testsupport::run_program(PLEN_EXE, args, dir.path, {"PLEN_PLATFORM=headless"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.status != 0) {
      state.SkipWithError(("plen failed: " + r.out + r.err).c_str());
      return;
    }
    reported = average_fps(r.out);
    state.SetIterationTime(seconds);
  }
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["x_real_time"] =
      benchmark::Counter(frames / 60.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["average_fps_reported"] = reported;
}
BENCHMARK(BM_ColecoWholeMachine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
