// The per-frame palette refresh in the ColecoVision's mode (16 colours on an
// 8-bit display, colours modifiable, 254 dynamic pens): a frame in which 16
// colours changed (each recolours its pen in place) and one with no change.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/state.h"
#include "src/video/palette.h"

namespace {

MachineSetup setup;
SystemDriver driver;

// The palette as the video open leaves it, after its first refresh.
void open_coleco_palette() {
  setup = MachineSetup{};
  setup.total_colors = 16;
  setup.colortable_length = 16;
  setup.video_flags = VIDEO_MODIFIES_PALETTE;
  driver = SystemDriver{};
  driver.name = "coleco";
  driver.config = &setup;
  Machine->system = &driver;
  Machine->config = &setup;
  Machine->colour_depth = 8;
  state_registry_clear();
  osd_open_display(256, 192, 8, 60, VIDEO_MODIFIES_PALETTE, 0);
  palette_open();
  palette_build();
  palette_update();
}

void close_palette() {
  palette_close();
  osd_end_display();
  state_registry_clear();
}

void BM_PaletteUpdateNoChange(benchmark::State& state) {
  open_coleco_palette();
  for (auto _ : state)
    benchmark::DoNotOptimize(palette_update());
  close_palette();
}
BENCHMARK(BM_PaletteUpdateNoChange);

void BM_PaletteUpdate16Changed(benchmark::State& state) {
  open_coleco_palette();
  int frame = 0;
  for (auto _ : state) {
    // Two alternating colour sets, so every colour really changes each frame.
    int shift = (++frame & 1) * 8;
    for (uint32_t c = 0; c < 16; ++c)
      palette_change_color(c, static_cast<int>(c * 16 + shift), 0x40 + shift, 0x80);
    benchmark::DoNotOptimize(palette_update());
  }
  close_palette();
}
BENCHMARK(BM_PaletteUpdate16Changed);

}  // namespace
