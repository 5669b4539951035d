// The blitters on a 256 x 192 screen, through run_blitter (no scan lines,
// full update): an 8-bit bitmap to a 32- and a 24-bit display at x and y
// multipliers 1, 2 and 3, and a 32-bit direct-colour bitmap to a 32- and a
// 16-bit (5-6-5) display at 1 and 2. items_per_second counts source pixels;
// display_px counts the display pixels written, per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/host/blit/blit.h"

namespace {

constexpr int screen_w = 256, screen_h = 192;

void blit_from(int src_depth, int dst_depth, benchmark::State& state) {
  const int mult = static_cast<int>(state.range(0));
  const int src_bytes = src_depth / 8;
  // a bitmap with margins, as the host allocates them
  const int src_pitch = (screen_w + 32) * src_bytes;
  std::vector<uint8_t> bitmap(src_pitch * (screen_h + 32));
  for (size_t i = 0; i < bitmap.size(); ++i)
    bitmap[i] = static_cast<uint8_t>(i * 7 + i / src_pitch);
  std::vector<uint32_t> lookup(256);
  for (uint32_t v = 0; v < lookup.size(); ++v)
    lookup[v] = v * 0x010101u;
  const int dst_pitch = screen_w * mult * (dst_depth / 8);
  std::vector<uint8_t> display(static_cast<size_t>(dst_pitch) * screen_h * mult);

  // a 5-6-5 display, as compute_color_shifts would leave it
  const int32_t reduce565[3] = {3, 2, 3}, pos565[3] = {11, 5, 0};
  for (int c = 0; c < 3; ++c) {
    blit_state.reduce_shift[c] = reduce565[c];
    blit_state.pos16_shift[c] = pos565[c];
  }

  BlitJob job{};
  job.dst_base = display.data();
  job.dst_pitch = dst_pitch;
  job.dst_depth = dst_depth;
  job.x_mult = job.y_mult = mult;
  job.src_base = bitmap.data();
  job.src_pitch = src_pitch;
  job.src_depth = src_depth;
  job.lookup = src_depth == 32 ? nullptr : lookup.data();
  job.src_x = job.src_y = 16;
  job.width = screen_w;
  job.height = screen_h;
  job.dirty_pitch = blit_dirty_map_columns;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_blitter(&job, 0));
    benchmark::ClobberMemory();
  }
  const int64_t source_px = int64_t{screen_w} * screen_h;
  state.SetItemsProcessed(state.iterations() * source_px);
  state.counters["display_px"] = benchmark::Counter(static_cast<double>(source_px * mult * mult),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_blit_8_to_32_source_px(benchmark::State& state) { blit_from(8, 32, state); }
void BM_blit_8_to_24_source_px(benchmark::State& state) { blit_from(8, 24, state); }
void BM_blit_32_to_32_source_px(benchmark::State& state) { blit_from(32, 32, state); }
void BM_blit_32_to_16_source_px(benchmark::State& state) { blit_from(32, 16, state); }

BENCHMARK(BM_blit_8_to_32_source_px)->ArgName("x")->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_blit_8_to_24_source_px)->ArgName("x")->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_blit_32_to_32_source_px)->ArgName("x")->Arg(1)->Arg(2);
BENCHMARK(BM_blit_32_to_16_source_px)->ArgName("x")->Arg(1)->Arg(2);

}  // namespace
