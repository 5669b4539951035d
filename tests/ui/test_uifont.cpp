// The UI drawing frame: the font's data and cell choice, the UI area from the
// visible area, the orientation bracket and text drawn with the font.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/drawing/accessors.h"
#include "src/drawing/element.h"
#include "src/machine/machine.h"
#include "src/ui/ui.h"
#include "src/ui/uifont.h"
#include "tests/support/test_copy_support.h"

namespace {

// Checks the font and coordinate side of UI drawing against values worked out independently. The
// fixture points the global Machine at its own driver and setup, create() builds a font for one
// area size, and the tests compare decoded or drawn pixels with bits read straight from
// ui_font_data through font_bit(). Machine, ui_state and ui_font_state are shared by all the
// fixture's tests, so each test sets the orientation, flags and area it needs first. Area size and
// UI orientation have to be in place before create(), because the decoded cell depends on them.
std::string hex_rows(const uint8_t* rows) {
  std::string text;
  // Two hex digits, a space and the NUL fill the buffer exactly: 0x0F becomes "0F ".
  char byte[4];
  for (int r = 0; r < 8; ++r) {
    std::snprintf(byte, sizeof byte, "%02X ", rows[r]);
    text += byte;
  }
  return text;
}

// Eight bytes a glyph, one a row from the top, so 'A' (65) starts at byte 520. The code is not
// range-checked; callers keep it within the table.
const uint8_t* glyph(int code) { return ui_font_data + 8 * code; }

// Bit 7 is the leftmost column: column 0 shifts by 7 and column 5 by 2, leaving the two lowest
// bits unused by the six-column shapes.
bool font_bit(int code, int column, int row) { return (glyph(code)[row] >> (7 - column)) & 1; }

// Owns at most one font at a time; Machine->ui_font merely points at it.
class UiFrame : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    globals.keep(ui_state, ui_font_state);
    // The bracket switches on the step from 0 to 1, so a leftover count would leave the
    // orientation unswitched in every test.
    ui_state.ui_orientation_depth = 0;
    driver.config = &setup;
    Machine->system = &driver;
    Machine->colour_depth = 8;
    Machine->orientation = 0;
    Machine->ui_orientation = 0;
    Machine->ui_font = nullptr;
    // Comes after the depth and orientation are set, since the accessors are chosen from them.
    select_pixel_accessors();
  }
  void TearDown() override { element_set_free(font); }
  // A font for a UI area of the given size.
  ElementSet* create(int width, int height) {
    // Lets a test call this in a loop without leaking. A set returned by an earlier call is dead
    // from here on.
    element_set_free(font);
    Machine->ui_width = width;
    Machine->ui_height = height;
    font = ui_font_create();
    Machine->ui_font = font;
    return font;
  }
  SystemDriver driver{};
  ElementSet* font = nullptr;
};

TEST(UiFontData, PrintableGlyphsAreDistinctShapesInSixColumns) {
  // Mask 0x03 covers columns 6 and 7, which have to stay clear because a cell is only six columns
  // wide and they would be lost.
  for (int code = 0; code < UI_FONT_GLYPHS; ++code)
    for (int r = 0; r < 8; ++r)
      EXPECT_EQ(glyph(code)[r] & 0x03, 0) << "glyph " << code << " row " << r << " uses a column past the sixth";
  const uint8_t blank[8] = {};
  EXPECT_EQ(hex_rows(glyph(' ')), hex_rows(blank)) << "space";
  for (int code = 0x21; code <= 0x7E; ++code) {
    EXPECT_NE(hex_rows(glyph(code)), hex_rows(blank)) << "'" << static_cast<char>(code) << "' is empty";
    // Starting below the current code compares each pair once.
    for (int other = 0x21; other < code; ++other)
      EXPECT_NE(hex_rows(glyph(code)), hex_rows(glyph(other)))
          << "'" << static_cast<char>(code) << "' looks like '" << static_cast<char>(other) << "'";
  }
}

// The cell starts at 6 x 8 and doubles both ways once both sides of the area reach 420. Tall
// pixels double one direction instead, whatever the area's size: across normally (12 x 8), down on
// a transposed screen (6 x 16). Tall and wide together cancel out, so the size rule applies again.
TEST_F(UiFrame, CellFollowsPixelShapeAndAreaSize) {
  struct Case {
    const char* name;
    uint32_t video_flags;
    uint32_t driver_flags;
    int area_width, area_height;
    int cell_width, cell_height;
  };
  const Case cases[] = {
      {"256 x 192", 0, 0, 256, 192, 6, 8},
      {"420 x 420", 0, 0, 420, 420, 12, 16},
      {"larger than 420", 0, 0, 640, 480, 12, 16},
      {"419 across", 0, 0, 419, 420, 6, 8},
      {"419 down", 0, 0, 420, 419, 6, 8},
      {"tall pixels", VIDEO_PIXEL_TALL, 0, 256, 192, 12, 8},
      {"tall pixels on a turned screen", VIDEO_PIXEL_TALL, ORIENT_TRANSPOSE | ORIENT_MIRROR_X, 256, 192, 6, 16},
      {"tall pixels in a large area", VIDEO_PIXEL_TALL, 0, 640, 480, 12, 8},
      {"tall and wide pixels", VIDEO_PIXEL_TALL | VIDEO_PIXEL_WIDE, 0, 640, 480, 12, 16},
      {"wide pixels", VIDEO_PIXEL_WIDE, 0, 256, 192, 6, 8},
      {"turned screen, square pixels", 0, ORIENT_TRANSPOSE, 256, 192, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup.video_flags = c.video_flags;
    driver.flags = c.driver_flags;
    for (auto& pen : ui_font_state.ui_font_colortable)
      pen = 0x5a5a5a5a;  // left over from an earlier run
    ElementSet* set = create(c.area_width, c.area_height);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Machine->ui_char_width, c.cell_width);
    EXPECT_EQ(Machine->ui_char_height, c.cell_height);
    EXPECT_EQ(set->width, c.cell_width);
    EXPECT_EQ(set->height, c.cell_height);
    EXPECT_EQ(set->element_count, 256);
    EXPECT_EQ(set->colortable, ui_font_state.ui_font_colortable);
    EXPECT_EQ(set->total_colors, 2u);
    // The entries held 0x5a5a5a5a before the call, so zeros here show that creating the font
    // cleared them.
    for (uint32_t pen : ui_font_state.ui_font_colortable)
      EXPECT_EQ(pen, 0u);
    // Every glyph pixel, the doubled columns and rows included.
    const int xs = c.cell_width / 6, ys = c.cell_height / 8;
    // Counted rather than expected one by one: a 12 x 16 cell gives 49152 pixels, and a failure
    // would flood the log.
    int wrong = 0;
    for (int code = 0; code < 256; ++code)
      for (int y = 0; y < c.cell_height; ++y)
        for (int x = 0; x < c.cell_width; ++x)
          if (set->pixel_data[code * set->element_stride + y * set->row_stride + x] != font_bit(code, x / xs, y / ys))
            ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(UiFrame, FontIsDecodedForTheUiOrientationAndTheMachineKeepsItsOwn) {
  Machine->orientation = ORIENT_MIRROR_Y;
  Machine->ui_orientation = ORIENT_TRANSPOSE | ORIENT_MIRROR_X;
  ElementSet* set = create(256, 192);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->width, 8);  // stored with the axes exchanged
  EXPECT_EQ(set->height, 6);
  // With the axes exchanged, the stored row is the glyph's column (3) and the offset in it the
  // glyph's row (4).
  EXPECT_TRUE(set->pixel_data['A' * set->element_stride + 3 * set->row_stride + 4] == font_bit('A', 3, 4));
  EXPECT_EQ(Machine->orientation, ORIENT_MIRROR_Y);
  EXPECT_EQ(ui_state.ui_orientation_depth, 0);
  // SetUp chose the accessors for orientation 0 and this test never reselected them, so finding
  // the mirrored ones shows that creating the font did so after restoring the orientation.
  EXPECT_EQ(pen_put, pixel_accessor_tables.pen_put[0][ORIENT_MIRROR_Y]);
}

// Limits are inclusive and mirrors come before the exchange. For x 8-100 and y 16-50 on 256 x 192,
// mirroring gives x 155-247 and y 141-175; exchanging gives origin 141,155 and size 35 x 93. A
// vector display skips the mirrors and yields 16,8 with the same size.
TEST_F(UiFrame, AreaIsTheVisibleAreaInUiCoordinates) {
  constexpr int T = ORIENT_TRANSPOSE, MX = ORIENT_MIRROR_X, MY = ORIENT_MIRROR_Y;
  struct Case {
    const char* name;
    bool vector;
    int machine, ui;
    int min_x, min_y, max_x, max_y;
    int x, y, w, h;
  };
  // Screen 256 x 192.
  const Case cases[] = {
      {"whole screen", false, 0, 0, 0, 0, 255, 191, 0, 0, 256, 192},
      {"inner area", false, 0, 0, 8, 16, 247, 175, 8, 16, 240, 160},
      {"mirror x", false, 0, MX, 8, 16, 200, 175, 55, 16, 193, 160},
      {"mirror y", false, 0, MY, 8, 16, 247, 100, 8, 91, 240, 85},
      {"transpose", false, 0, T, 8, 16, 247, 175, 16, 8, 160, 240},
      {"mirrors before the exchange", false, 0, T | MX | MY, 8, 16, 100, 50, 141, 155, 35, 93},
      {"turned machine: mirror in the turned width", false, T, MX, 0, 20, 150, 235, 41, 20, 151, 216},
      {"turned machine: mirror in the turned height", false, T | MX, MY, 0, 20, 150, 235, 0, 20, 151, 216},
      {"1 x 1 before the real area", false, 0, MX | MY, 0, 0, 0, 0, 255, 191, 1, 1},
      {"vector, transpose", true, 0, T, 8, 16, 247, 175, 16, 8, 160, 240},
      {"vector ignores mirrors", true, 0, T | MX | MY, 8, 16, 100, 50, 16, 8, 35, 93},
      {"vector, no transpose", true, T, MX, 8, 16, 247, 175, 8, 16, 240, 160},
  };
  // Given unturned: when the machine's orientation transposes, mirroring uses 192 across and 256
  // down, so a right edge of 150 becomes 191 - 150 = 41.
  setup.screen_width = 256;
  setup.screen_height = 192;
  for (const Case& c : cases) {
    setup.video_flags = c.vector ? VIDEO_VECTOR_DISPLAY : 0;
    Machine->orientation = c.machine;
    Machine->ui_orientation = c.ui;
    ui_area_from_screen(c.min_x, c.min_y, c.max_x, c.max_y);
    // Joined into one text so that a failure shows all four numbers together.
    const std::string got = std::to_string(Machine->ui_x) + "," + std::to_string(Machine->ui_y) + " " +
                            std::to_string(Machine->ui_width) + "x" + std::to_string(Machine->ui_height);
    const std::string want = std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                             std::to_string(c.h);
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST_F(UiFrame, OnlyTheOutermostBracketSwitches) {
  const int machine = ORIENT_MIRROR_X, ui = ORIENT_TRANSPOSE | ORIENT_MIRROR_Y;
  Machine->orientation = machine;
  Machine->ui_orientation = ui;
  select_pixel_accessors();
  // Depth, orientation and accessors are checked together, as drawing goes wrong if the last two
  // disagree.
  auto expect = [&](int depth, int orientation, const char* step) {
    EXPECT_EQ(ui_state.ui_orientation_depth, depth) << step;
    EXPECT_EQ(Machine->orientation, orientation) << step;
    EXPECT_EQ(pen_put, pixel_accessor_tables.pen_put[0][orientation]) << step << ": accessors";
  };
  ui_orientation_begin();
  expect(1, ui, "outer begin");
  Machine->ui_orientation = 0;  // read by the outermost begin only
  ui_orientation_begin();
  expect(2, ui, "inner begin");
  ui_orientation_end();
  expect(1, ui, "inner end");
  ui_orientation_end();
  expect(0, machine, "outer end");
  // Had the inner begin saved as well, this would hold the UI orientation and the outer end could
  // not have restored the machine's.
  EXPECT_EQ(ui_state.ui_saved_orientation, machine);

  // An end too many: the depth goes below 0 and nothing switches until the
  // session is reset.
  Machine->ui_orientation = ui;
  ui_orientation_end();
  expect(-1, machine, "unbalanced end");
  // The count goes from -1 to 0 and never reaches 1, the step that switches.
  ui_orientation_begin();
  expect(0, machine, "begin after it");
  ui_session_init();
  EXPECT_EQ(ui_state.ui_orientation_depth, 0);
  ui_orientation_begin();
  expect(1, ui, "begin after the session reset");
  ui_orientation_end();
}

// The expected picture is built pixel by pixel from the font bits, each UI position mapped to its
// place in the bitmap by to_stored(), so it does not depend on the drawing code under test.
TEST_F(UiFrame, StringIsDrawnUprightInTheUiArea) {
  constexpr uint32_t background = 10, foreground = 20;
  struct Case {
    const char* name;
    int machine, ui;
  };
  const Case cases[] = {
      {"upright", 0, 0},
      {"mirrored x", 0, ORIENT_MIRROR_X},
      {"turned", ORIENT_TRANSPOSE | ORIENT_MIRROR_X, ORIENT_TRANSPOSE | ORIENT_MIRROR_Y},
      {"all three", 0, ORIENT_TRANSPOSE | ORIENT_MIRROR_X | ORIENT_MIRROR_Y},
  };
  // The last code is above 0x7F and negative where char is signed, hence the cast to uint8_t
  // before it indexes the font.
  const char text[] = "Hi\xDB";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine->orientation = c.machine;
    Machine->ui_orientation = c.ui;
    select_pixel_accessors();
    ASSERT_NE(create(256, 192), nullptr);
    // Set after create(), which zeroes the table.
    ui_font_state.ui_font_colortable[0] = background;
    ui_font_state.ui_font_colortable[1] = foreground;
    ui_font_state.ui_font_colortable[2] = 99;  // colour 1: must not be used
    ui_font_state.ui_font_colortable[3] = 98;
    Machine->ui_x = 3;
    Machine->ui_y = 2;

    TestBitmap bitmap(40, 40, 8, 9);
    // A copy of the untouched bitmap, so a pixel drawn outside the three cells counts as a
    // difference too.
    TestBitmap expected = bitmap;
    const int x = 4, y = 5;
    for (int i = 0; i < 3; ++i)
      for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 6; ++col) {
          // UI origin plus text position plus cell: for the second character, column 2, row 3 that
          // is 3 + 4 + 6 + 2 = 15 across and 2 + 5 + 3 = 10 down.
          const Stored at = to_stored(c.ui, 40, 40, 3 + x + i * 6 + col, 2 + y + r);
          const bool on = font_bit(static_cast<uint8_t>(text[i]), col, r);
          expected.set(at.col, at.row, on ? foreground : background);
        }
    ui_put_string(bitmap.ptr(), text, x, y);
    EXPECT_EQ(bitmap.diff(expected), "");
    EXPECT_EQ(Machine->orientation, c.machine);
    EXPECT_EQ(ui_state.ui_orientation_depth, 0);
    EXPECT_TRUE(dirty_reports.empty());
    EXPECT_TRUE(standin_calls().empty());  // no pop-up, nothing recorded
  }
}

}  // namespace
