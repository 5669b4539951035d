// Element drawing: a 256 x 192 screen covered by 8 x 8 elements (768 a
// pass) in PXMODE_COPY through drawgfx at 8, 16 and 32 bits, upright and
// mirrored; items per second = pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/element.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"

namespace {

constexpr int screen_w = 256, screen_h = 192;

struct Scene {
  Bitmap* screen;
  ElementSet* set;
  std::vector<uint8_t> bank = std::vector<uint8_t>(256 * 16);
  std::vector<uint32_t> pens = std::vector<uint32_t>(16 * 16);
  explicit Scene(int depth) {
    Machine->orientation = 0;
    Machine->colour_depth = depth;
    select_pixel_accessors();
    screen = osd_alloc_bitmap(screen_w, screen_h, depth);
    // 256 elements of 2 planes, 8 bytes a plane.
    ElementLayout layout{};
    layout.width = layout.height = 8;
    layout.total = 256;
    layout.planes = 2;
    layout.plane_bit_offsets[1] = 64;
    for (int i = 0; i < 8; ++i) {
      layout.column_bit_offsets[i] = i;
      layout.row_bit_offsets[i] = 8 * i;
    }
    layout.element_bit_stride = 128;
    for (size_t i = 0; i < bank.size(); ++i)
      bank[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t i = 0; i < pens.size(); ++i)
      pens[i] = static_cast<uint32_t>(i * 2654435761u);
    set = element_set_decode(bank.data(), &layout);
    set->colortable = pens.data();
    set->total_colors = 16;
  }
  ~Scene() {
    element_set_free(set);
    osd_release_bitmap(screen);
  }
};

void BM_drawgfx_copy_8x8(benchmark::State& state, int flip) {
  Scene s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    uint32_t code = 0;
    for (int y = 0; y < screen_h; y += 8)
      for (int x = 0; x < screen_w; x += 8, ++code)
        drawgfx(s.screen, s.set, code, code >> 4, flip, flip, x, y, nullptr, PXMODE_COPY, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * screen_w * screen_h);
}

}  // namespace

BENCHMARK_CAPTURE(BM_drawgfx_copy_8x8, upright, 0)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK_CAPTURE(BM_drawgfx_copy_8x8, mirrored, 1)->Arg(8)->Arg(16)->Arg(32);
