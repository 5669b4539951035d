// Bitmap copies and fills of a 256 x 192 screen per second at 8, 16 and 32
// bits (items per second = copies per second), and the cost of one pen_put
// call in the upright and the rotated orientation (seconds_per_call).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/drawing/copy.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"

namespace {

// Each benchmark prepares its bitmaps and the global Machine fields outside the timed loop. The
// copy and fill runs get them from a Screens object, whose destructor releases both bitmaps, while
// the pen_put run does its own set-up and release. Machine outlives every run, so its pointers to
// local data are cleared before that data dies.
constexpr int screen_w = 256, screen_h = 192;

struct Screens {
  Bitmap* dest;
  Bitmap* src;
  std::vector<uint32_t> pens = std::vector<uint32_t>(1 << 16);
  explicit Screens(int depth) {
    dest = osd_alloc_bitmap(screen_w, screen_h, depth);
    src = osd_alloc_bitmap(screen_w, screen_h, depth);
    // Pixel values below 16 index the pen table in every mode.
    for (int y = 0; y < screen_h; ++y)
      for (int x = 0; x < screen_w; ++x) {
        // At x = 5, y = 2 this is 41 % 16 = 9. As 7 is odd, 16 neighbouring pixels in a row hold
        // each value once.
        const unsigned v = (x * 7 + y * 3) % 16;
        if (depth == 8)
          static_cast<uint8_t*>(src->line[y])[x] = static_cast<uint8_t>(v);
        else if (depth == 32)
          static_cast<uint32_t*>(src->line[y])[x] = v;
        else
          static_cast<uint16_t*>(src->line[y])[x] = static_cast<uint16_t>(v);
      }
    // The odd multiplier, kept to 32 bits, gives each index a different pen.
    for (size_t i = 0; i < pens.size(); ++i)
      pens[i] = static_cast<uint32_t>(i * 2654435761u);
    Machine->pen_table = pens.data();
    Machine->orientation = 0;
  }
  ~Screens() {
    osd_release_bitmap(dest);
    osd_release_bitmap(src);
    // The pens vector is destroyed after this body, so the pointer must go now.
    Machine->pen_table = nullptr;
  }
};

void BM_copybitmap(benchmark::State& state, int mode, int flipx) {
  Screens s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The key of 3 matches one source pixel in sixteen.
    copybitmap_with_mode(s.dest, s.src, flipx, 0, 0, 0, nullptr, mode, mode == PXMODE_KEYED_RAW ? 3 : 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_fill(benchmark::State& state) {
  Screens s(static_cast<int>(state.range(0)));
  uint32_t pen = 0x1234567;
  for (auto _ : state) {
    bitmap_clear_to_pen(s.dest, pen, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_pen_put(benchmark::State& state) {
  const int orientation = static_cast<int>(state.range(0));
  Bitmap* bitmap = osd_alloc_bitmap(screen_w, screen_h, 8);
  MachineSetup setup{};
  Machine->config = &setup;
  Machine->colour_depth = 8;
  Machine->orientation = orientation;
  // Comes after the depth and orientation are set, since the accessors are picked for them.
  select_pixel_accessors();
  // Game sides: exchanged when the machine swaps its axes.
  const int gw = orientation & ORIENT_TRANSPOSE ? screen_h : screen_w;
  // Transposed, the loops run 192 by 256, still 49152 calls a pass.
  const int gh = orientation & ORIENT_TRANSPOSE ? screen_w : screen_h;
  uint32_t pen = 0;
  for (auto _ : state) {
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x)
        pen_put(bitmap, x, y, pen++);
    benchmark::ClobberMemory();
  }
  const double calls = static_cast<double>(state.iterations()) * gw * gh;
  // Rate inverted is time over calls: 4915200 calls in 0.0098304 s give 2e-9.
  state.counters["seconds_per_call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  osd_release_bitmap(bitmap);
  Machine->orientation = 0;
  Machine->config = nullptr;
  // Puts pen_put back to the upright accessors for whatever runs next.
  select_pixel_accessors();
}

}  // namespace

BENCHMARK_CAPTURE(BM_copybitmap, raw, PXMODE_COPY_RAW, 0)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK_CAPTURE(BM_copybitmap, raw_flipx, PXMODE_COPY_RAW, 1)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK_CAPTURE(BM_copybitmap, remap, PXMODE_COPY, 0)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK_CAPTURE(BM_copybitmap, keyed, PXMODE_KEYED_RAW, 0)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK_CAPTURE(BM_copybitmap, or_shift, PXMODE_OR_RAW, 0)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_fill)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_pen_put)->Arg(0)->Arg(5);
