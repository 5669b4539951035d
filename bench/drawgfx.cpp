// Element drawing: a 256 x 192 screen covered by 8 x 8 elements (768 a
// pass) in PXMODE_COPY through drawgfx at 8, 16 and 32 bits, upright and
// mirrored, and in every drawing mode at 8 and 16 bits (the blend modes at
// 16 bits, in direct colour); the same screen of 8 x 8 elements zoomed twice
// (16 x 16, 192 a pass) in PXMODE_KEYED at 16 bits; items per second =
// pixels per second. The
// elements hold pens 0-3, a quarter of each: pen 0 is the transparent one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/drawzoom.h"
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
  std::vector<uint16_t> game_colours = std::vector<uint16_t>(16 * 16);
  std::vector<uint16_t> shade = std::vector<uint16_t>(65536);
  explicit Scene(int depth) {
    Machine->orientation = 0;
    Machine->colour_depth = depth;
    select_pixel_accessors();
    // Colour key and per-pen tables: game colour 0 is pen 0's, pen 1 draws,
    // pen 2 shades, pen 3 is left.
    Machine->pen_colortable = pens.data();
    Machine->colortable = game_colours.data();
    for (size_t i = 0; i < game_colours.size(); ++i)
      game_colours[i] = static_cast<uint16_t>(i % 4);
    for (size_t i = 0; i < shade.size(); ++i)
      shade[i] = static_cast<uint16_t>(i >> 1);
    drawgfx_state.shade_lookup = shade.data();
    for (int p = 0; p < 256; ++p)
      drawgfx_state.pen_draw_kind_table[p] = static_cast<uint8_t>(p % 4);
    blend_tables_build();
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
    drawgfx_state_reset();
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

// The pen argument of each mode: pen 0 hidden (a mask of pen 0 for the key
// set; game colour 0 for the colour key; pen 0 hidden and pen 1 blended for
// the blend pen).
constexpr int mode_pens[] = {0, 0, 0, 0, 0x1, 0x1, 0, 0, 0, 0, 0, 0x0100, 0};

void BM_drawgfx_mode(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Scene s(static_cast<int>(state.range(1)));
  drawgfx_state.direct_color_enabled = mode == PXMODE_BLEND_PEN || mode == PXMODE_BLEND;
  for (auto _ : state) {
    uint32_t code = 0;
    for (int y = 0; y < screen_h; y += 8)
      for (int x = 0; x < screen_w; x += 8, ++code)
        drawgfx(s.screen, s.set, code, code >> 4, 0, 0, x, y, nullptr, mode, mode_pens[mode]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * screen_w * screen_h);
}

void BM_drawgfxzoom_keyed_2x(benchmark::State& state) {
  Scene s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    uint32_t code = 0;
    for (int y = 0; y < screen_h; y += 16)
      for (int x = 0; x < screen_w; x += 16, ++code)
        drawgfxzoom(s.screen, s.set, code, code >> 4, 0, 0, x, y, nullptr, PXMODE_KEYED, 0, 0x20000, 0x20000);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * screen_w * screen_h);
}

void mode_args(benchmark::internal::Benchmark* b) {
  for (int depth : {8, 16})
    for (int mode = 0; mode < pixel_mode_count; ++mode) {
      if (mode == PXMODE_OR_REMAP)
        continue;  // drawn by the bitmap copies only
      if (depth == 8 && (mode == PXMODE_BLEND_PEN || mode == PXMODE_BLEND))
        continue;  // no blending in 8-bit pens
      b->Args({mode, depth});
    }
  b->ArgNames({"mode", "depth"});
}

}  // namespace

BENCHMARK(BM_drawgfx_mode)->Apply(mode_args);
BENCHMARK(BM_drawgfxzoom_keyed_2x)->Arg(16);
BENCHMARK_CAPTURE(BM_drawgfx_copy_8x8, upright, 0)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK_CAPTURE(BM_drawgfx_copy_8x8, mirrored, 1)->Arg(8)->Arg(16)->Arg(32);
