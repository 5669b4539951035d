#include "src/ui/debugger_font.h"

#include <cstring>
#include <memory>

#include "src/drawing/drawgfx.h"
#include "src/drawing/element.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/ui/ui.h"
#include "src/ui/uifont.h"

namespace {

constexpr int W = DEBUG_FONT_WIDTH, H = DEBUG_FONT_HEIGHT;

constexpr ElementLayout make_layout() {
  ElementLayout layout{};
  layout.width = W;
  layout.height = H;
  layout.total = DEBUG_FONT_GLYPHS;
  layout.planes = 1;
  for (int x = 0; x < W; ++x)
    layout.column_bit_offsets[x] = static_cast<uint32_t>(x);
  for (int y = 0; y < H; ++y)
    layout.row_bit_offsets[y] = static_cast<uint32_t>(8 * y);
  layout.element_bit_stride = 8 * H;
  return layout;
}
constexpr ElementLayout debug_font_layout = make_layout();
static_assert(debug_font_layout.row_bit_offsets[12] == 96 && debug_font_layout.element_bit_stride == 104);

// The line glyphs 0xB3-0xDA by their arms (up, down, left, right): 0 none,
// 1 single, 2 double. Single lines run through column 3 and row 6, double
// ones through columns 2 and 4 and rows 5 and 7, so that neighbouring cells
// join.
struct Arms {
  uint8_t up, down, left, right;
};
constexpr uint8_t first_line_glyph = 0xB3;
constexpr Arms line_glyphs[] = {
    /* B3 */ {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0},
    /* BA */ {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0},
    /* C0 */ {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},
    /* C7 */ {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2},
    /* CE */ {2, 2, 2, 2}, {1, 0, 2, 2},
    /* D0 */ {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
    /* D7 */ {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};
static_assert(first_line_glyph + sizeof line_glyphs / sizeof line_glyphs[0] == 0xDB);

void set_pixel(uint8_t* glyph, int x, int y) { glyph[y] |= static_cast<uint8_t>(0x80 >> x); }

void vertical_arm(uint8_t* glyph, int weight, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) {
    if (weight == 1)
      set_pixel(glyph, 3, y);
    else if (weight == 2) {
      set_pixel(glyph, 2, y);
      set_pixel(glyph, 4, y);
    }
  }
}

void horizontal_arm(uint8_t* glyph, int weight, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) {
    if (weight == 1)
      set_pixel(glyph, x, 6);
    else if (weight == 2) {
      set_pixel(glyph, x, 5);
      set_pixel(glyph, x, 7);
    }
  }
}

void line_glyph(uint8_t* glyph, const Arms& a) {
  vertical_arm(glyph, a.up, 0, 6);
  vertical_arm(glyph, a.down, 6, H - 1);
  horizontal_arm(glyph, a.left, 0, 3);
  horizontal_arm(glyph, a.right, 3, W - 1);
}

}  // namespace

void debugger_font_glyphs(DebugFontGlyphs* glyphs) {
  uint8_t* table = glyphs->bytes;
  std::memset(table, 0, sizeof glyphs->bytes);
  for (int c = 0; c < DEBUG_FONT_GLYPHS; ++c) {
    uint8_t* glyph = table + H * c;
    // The UI font's 6 x 8 shapes, one column in from the left and stretched
    // over rows 1-11: letters keep their look at the larger cell.
    for (int y = 1; y <= 11; ++y)
      glyph[y] = static_cast<uint8_t>(ui_font_data[8 * c + (y - 1) * 8 / 11] >> 1);
  }
  // Shades, lines and blocks fill the whole cell, so that frames and the
  // background pattern join from cell to cell.
  constexpr uint8_t shades[3][2] = {{0x88, 0x22}, {0xAA, 0x55}, {0xDD, 0x77}};
  for (int s = 0; s < 3; ++s)
    for (int y = 0; y < H; ++y)
      table[H * (0xB0 + s) + y] = shades[s][y & 1];
  for (size_t i = 0; i < sizeof line_glyphs / sizeof line_glyphs[0]; ++i) {
    uint8_t* glyph = table + H * (first_line_glyph + i);
    std::memset(glyph, 0, H);
    line_glyph(glyph, line_glyphs[i]);
  }
  for (int y = 0; y < H; ++y) {
    table[H * 0xDB + y] = 0xFF;                   // full block
    table[H * 0xDC + y] = y >= 7 ? 0xFF : 0x00;   // lower half
    table[H * 0xDD + y] = 0xF0;                   // left half
    table[H * 0xDE + y] = 0x0F;                   // right half
    table[H * 0xDF + y] = y < 7 ? 0xFF : 0x00;    // upper half
  }
}

ElementSet* debugger_font_create() {
  auto glyphs = std::make_unique<DebugFontGlyphs>();
  debugger_font_glyphs(glyphs.get());
  ui_orientation_begin();
  ElementSet* font = element_set_decode(glyphs->bytes, &debug_font_layout);
  if (font) {
    font->colortable = Machine->debug_colortable;
    font->total_colors = 256;
  }
  ui_orientation_end();
  return font;
}

void debugger_draw_cell(uint8_t glyph, uint8_t attribute, uint32_t column, uint32_t row) {
  ui_orientation_begin();
  drawgfx(Machine->debug_bitmap, Machine->debug_font, glyph, attribute, 0, 0, static_cast<int>(column * W),
          static_cast<int>(row * H), nullptr, PXMODE_COPY, 0);
  ui_orientation_end();
}
