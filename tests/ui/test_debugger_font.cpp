// The debugger's font and its cells: the glyph table's line and block
// shapes, and a cell painted in its attribute's two colours.
#include <gtest/gtest.h>

#include <cstdint>

#include "src/drawing/accessors.h"
#include "src/drawing/element.h"
#include "src/machine/machine.h"
#include "src/ui/debugger_font.h"
#include "src/ui/ui.h"
#include "tests/support/test_copy_support.h"

namespace {

bool glyph_bit(const DebugFontGlyphs& g, int code, int x, int y) {
  return (g.bytes[DEBUG_FONT_HEIGHT * code + y] >> (7 - x)) & 1;
}

class DebuggerFont : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    globals.keep(ui_state);
    ui_state.ui_orientation_depth = 0;
    Machine->colour_depth = 8;
    Machine->orientation = Machine->ui_orientation = 0;
    // the debugger's pens are 0-15, and an attribute's pair is {background, foreground}
    for (int a = 0; a < 256; ++a) {
      pairs[2 * a] = static_cast<uint32_t>(a >> 4);
      pairs[2 * a + 1] = static_cast<uint32_t>(a & 15);
    }
    Machine->debug_colortable = pairs;
    Machine->debug_bitmap = bitmap.ptr();
    select_pixel_accessors();
    Machine->debug_font = font = debugger_font_create();
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override { element_set_free(font); }
  uint32_t pairs[512] = {};
  TestBitmap bitmap{80, 39, 8};
  ElementSet* font = nullptr;
};

TEST_F(DebuggerFont, LinesJoinAndBlocksFillTheCell) {
  DebugFontGlyphs g;
  debugger_font_glyphs(&g);
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(glyph_bit(g, 0xC4, x, 6)) << "horizontal line, column " << x;
  for (int y = 0; y < 13; ++y) {
    EXPECT_TRUE(glyph_bit(g, 0xB3, 3, y)) << "vertical line, row " << y;
    EXPECT_EQ(g.bytes[13 * 0xDB + y], 0xFF) << "full block";
    EXPECT_EQ(g.bytes[13 * 0x20 + y], 0x00) << "blank";
  }
  // corners reach the cell's edges only on their own sides
  EXPECT_TRUE(glyph_bit(g, 0xDA, 7, 6) && glyph_bit(g, 0xDA, 3, 12) && !glyph_bit(g, 0xDA, 0, 6));
  EXPECT_TRUE(glyph_bit(g, 0xD9, 0, 6) && glyph_bit(g, 0xD9, 3, 0) && !glyph_bit(g, 0xD9, 3, 12));
  // letters keep the UI font's shape: an A has a crossbar and two legs
  int lit = 0;
  for (int y = 0; y < 13; ++y) lit += g.bytes[13 * 'A' + y] != 0;
  EXPECT_GE(lit, 7);
}

TEST_F(DebuggerFont, ACellTakesItsAttributesTwoColours) {
  struct Case {
    const char* name;
    uint8_t glyph, attribute;
    int column, row;
  };
  const Case cases[] = {
      {"yellow on blue", 'A', 0x1E, 1, 0},
      {"white on red", 0xC4, 0x4F, 3, 1},
      {"blank: the background only", 0x20, 0x1E, 0, 2},
      {"full block: the foreground only", 0xDB, 0x1E, 9, 2},
  };
  DebugFontGlyphs g;
  debugger_font_glyphs(&g);
  const TestBitmap before = bitmap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debugger_draw_cell(c.glyph, c.attribute, c.column, c.row);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 8; ++x) {
        uint32_t want = glyph_bit(g, c.glyph, x, y) ? c.attribute & 15 : c.attribute >> 4;
        ASSERT_EQ(bitmap.get(8 * c.column + x, 13 * c.row + y), want) << "pixel " << x << ", " << y;
      }
  }
  // a cell past the bitmap's edge is cut there (column 9 ends at pixel 79)
  debugger_draw_cell(0xDB, 0x1E, 10, 0);
  EXPECT_EQ(bitmap.get(80, 0), before.get(80, 0));
}

}  // namespace
