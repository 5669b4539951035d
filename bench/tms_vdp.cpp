// The TMS9928A's screen update alone: microseconds per frame (counter
// us_per_frame) in graphic 2 with 32 16 x 16 sprites and everything changed
// each frame, on an 8-bit upright screen (rows written straight), a 16-bit
// one, and an 8-bit screen turned a quarter (every pixel through pen_put).
// Also the unchanged frame: one copy and the sprite pass.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

#include "src/chips/tms9928a.h"
#include "src/drawing/accessors.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/state.h"

namespace {

MachineSetup setup;
std::array<uint32_t, 16> pens;

void poke(int address, int value) {
  tms_vdp_control_w(0, address & 0xFF);
  tms_vdp_control_w(0, 0x40 | ((address >> 8) & 0x3F));
  tms_vdp_data_port_w(0, value);
}

Bitmap* start(int depth, int orientation) {
  setup = MachineSetup{};
  setup.total_colors = 16;
  setup.colortable_length = 16;
  for (int c = 0; c < 16; ++c)
    pens[c] = static_cast<uint32_t>(c + 2);
  Machine->config = &setup;
  Machine->pen_table = pens.data();
  Machine->colour_depth = depth;
  Machine->orientation = orientation;
  Machine->visible_rect = {0, 255, 0, 191};
  select_pixel_accessors();
  Bitmap* screen = (orientation & ORIENT_TRANSPOSE) ? osd_alloc_bitmap(192, 256, depth)
                                                    : osd_alloc_bitmap(256, 192, depth);
  Machine->screen_bitmap = screen;
  state_registry_clear();
  tms_vdp_power_up(1, 0x4000);
  // the ColecoVision's graphic 2 layout, tables filled with noise
  const int regs[8] = {0x02, 0x42, 0x06, 0xFF, 0x03, 0x36, 0x07, 0x04};
  for (int r = 0; r < 8; ++r) tms_vdp_write_register(r, regs[r]);
  std::mt19937 noise(5);
  for (int a = 0; a < 0x4000; ++a) poke(a, static_cast<int>(noise() & 0xFF));
  for (int n = 0; n < 32; ++n) {
    poke(0x1B00 + 4 * n, (n * 23) % 200);
    poke(0x1B01 + 4 * n, (n * 37) % 240);
    poke(0x1B02 + 4 * n, n * 4);
    poke(0x1B03 + 4 * n, 2 + n % 14);
  }
  return screen;
}

void stop(Bitmap* screen) {
  tms_vdp_power_down();
  osd_release_bitmap(screen);
  state_registry_clear();
  Machine->screen_bitmap = nullptr;
}

void us_per_frame(benchmark::State& state) {
  state.counters["us_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_render_all_changed(benchmark::State& state, int depth, int orientation) {
  Bitmap* screen = start(depth, orientation);
  for (auto _ : state) {
    tms_vdp_mark_dirty(1);
    tms_vdp_write_register(7, 0x04);  // changed
    tms_vdp_render(screen, 1);
    benchmark::ClobberMemory();
  }
  us_per_frame(state);
  stop(screen);
}

void BM_render_unchanged(benchmark::State& state) {
  Bitmap* screen = start(8, 0);
  tms_vdp_render(screen, 1);
  for (auto _ : state) {
    tms_vdp_render(screen, 1);
    benchmark::ClobberMemory();
  }
  us_per_frame(state);
  stop(screen);
}

BENCHMARK_CAPTURE(BM_render_all_changed, graphic2_32_sprites_8bit, 8, 0);
BENCHMARK_CAPTURE(BM_render_all_changed, graphic2_32_sprites_16bit, 16, 0);
BENCHMARK_CAPTURE(BM_render_all_changed, graphic2_32_sprites_8bit_rotated, 8, ORIENT_TRANSPOSE | ORIENT_MIRROR_X);
BENCHMARK(BM_render_unchanged);

}  // namespace
