// The throttle busy-waits on the tick counter: one reading is its inner loop.
#include "src/host/platform/backend.h"
#include "src/host/platform/backend_sdl.h"
#include "src/host/platform/clock.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TicksSdl(benchmark::State& state) {
  plat::sdl_backends_register();
  plat::set_backend(plat::Backend::sdl);
  for (auto _ : state) benchmark::DoNotOptimize(plat::clock::ticks());
}
BENCHMARK(BM_TicksSdl);

void BM_Millis32Sdl(benchmark::State& state) {
  plat::sdl_backends_register();
  plat::set_backend(plat::Backend::sdl);
  for (auto _ : state) benchmark::DoNotOptimize(plat::clock::millis32());
}
BENCHMARK(BM_Millis32Sdl);

}  // namespace
