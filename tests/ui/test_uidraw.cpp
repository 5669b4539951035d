// The UI's boxes, bar, text list, wrapped text and message box drawn into
// small bitmaps at every depth and compared with pictures worked out from
// their rules (legend in test_uidraw_support.h); the line splitting; what
// does not fit the fixed room; the orientation bracket around it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_uidraw_support.h"

namespace {

using namespace uidraw_test;

class UiDraw : public UiDrawTest {};

struct PictureCase {
  const char* name;
  int width, height;  // the UI area
  void (*draw)(Bitmap* bitmap);
  int area_reports;  // the UI area reported dirty, by each text list drawn
  Picture picture;
};

// cw 4, ch 6 throughout; positions are UI coordinates.
const PictureCase element_cases[] = {
    // Box A at x -3 starts at 0; box B at y -1 starts at 0, its width of 50
    // becomes W and it runs on past the area to the bitmap's edge.
    {"framed boxes, placed and limited", 12, 8,
     [](Bitmap* b) {
       ui_frame_rect(b, -3, 2, 10, 5);
       ui_frame_rect(b, 7, -1, 50, 3);
     },
     0,
     {
      "              ",
      "        ######",
      "        #.....",
      " #############",
      " #........#   ",
      " #........#   ",
      " #........#   ",
      " ##########   ",
      "              ",
      "              ",
     }},
    // Height 9: rules 1 in from top and bottom, filled (10 * 50) / 100 + 1
    // = 6 across between them, ticks at (10 * 80) / 100 = 8 outside them.
    {"bar at 50 with its default at 80", 14, 10, [](Bitmap* b) { ui_draw_bar(b, 1, 0, 11, 9, 50, 80); }, 0,
     {
      "                ",
      "          #     ",
      "  ###########   ",
      "  ######        ",
      "  ######        ",
      "  ######        ",
      "  ######        ",
      "  ######        ",
      "  ###########   ",
      "          #     ",
      "                ",
      "                ",
     }},
    {"bar full with its default at 0, from x -2", 14, 10, [](Bitmap* b) { ui_draw_bar(b, -2, 0, 11, 9, 100, 0); },
     0,
     {
      "                ",
      " #              ",
      " ###########    ",
      " ###########    ",
      " ###########    ",
      " ###########    ",
      " ###########    ",
      " ###########    ",
      " ###########    ",
      " #              ",
      "                ",
      "                ",
     }},
    // W 24 holds 6 cells. "AB CDE": at the blank x 8 + 4 + 12 = 24 is not
    // past W, all drawn. "I BADE" (colour 1): 8 + 4 + 16 > 24, it ends at the
    // blank. " E\nF": a blank at the entry's start is drawn; the line feed
    // ends the entry.
    {"text list with a break and a line feed", 24, 18,
     [](Bitmap* b) {
       const UiTextItem list[] = {
           {"AB CDE", 0, 0, 0}, {"I BADE", 1, 4, 6}, {" E\nF", 0, 12, 12}, {nullptr, 0, 0, 0}, {"H", 0, 0, 0}};
       ui_draw_text_list(b, list);
     },
     1,
     {
      "                          ",
      " .#..##.......##.##..###. ",
      " #.#.#.#.....#...#.#.#... ",
      " ###.##......#...#.#.##.. ",
      " #.#.#.#.....#...#.#.#... ",
      " #.#.##.......##.##..###. ",
      " ........................ ",
      "     ...#                 ",
      "     #.##                 ",
      "     #.##                 ",
      "     #.##                 ",
      "     ...#                 ",
      "     ####                 ",
      "             ....###.     ",
      "             ....#...     ",
      "             ....##..     ",
      "             ....#...     ",
      "             ....###.     ",
      "             ........     ",
      "                          ",
     }},
    // n 2 in W 24, H 20: box at ((24 - 16) / 2, 20 - 18) = (4, 2), 16 x 12;
    // text at ((24 - 8) / 2, 20 - 15) = (8, 5).
    {"message box", 24, 20, [](Bitmap* b) { ui_message_box(b, "HI"); }, 1,
     {
      "                          ",
      "                          ",
      "                          ",
      "     ################     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #...#.#.###....#     ",
      "     #...#.#..#.....#     ",
      "     #...###..#.....#     ",
      "     #...#.#..#.....#     ",
      "     #...#.#.###....#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     ################     ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
     }},
    // 8 characters are 32 pixels, wider than W 24: the wrapped box, 5
    // columns, 2 lines ("AB CD", the blank after it dropped, "EF"); box
    // 24 x 21 at (0, 1), lines at y 4 and 13, x 2.
    {"message box too wide: the wrapped box", 24, 24, [](Bitmap* b) { ui_message_box(b, "AB CD EF"); }, 1,
     {
      "                          ",
      "                          ",
      " ######################## ",
      " #......................# ",
      " #......................# ",
      " #..#..##.......##.##...# ",
      " #.#.#.#.#.....#...#.#..# ",
      " #.###.##......#...#.#..# ",
      " #.#.#.#.#.....#...#.#..# ",
      " #.#.#.##.......##.##...# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #.###.###..............# ",
      " #.#...#................# ",
      " #.##..##...............# ",
      " #.#...#................# ",
      " #.###.#................# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " ######################## ",
      "                          ",
      "                          ",
      "                          ",
     }},
    // 6 characters are 24 pixels, not wider than W 24: still the message
    // box. Its (6 + 2) * 4 = 32 is limited to W, its x (24 - 32) / 2 = -4 to
    // 0; the text at x 0 covers the frame's sides.
    {"message box exactly as wide as the area", 24, 20, [](Bitmap* b) { ui_message_box(b, "ABCDEF"); }, 1,
     {
      "                          ",
      "                          ",
      "                          ",
      " ######################## ",
      " #......................# ",
      " #......................# ",
      " .#..##...##.##..###.###. ",
      " #.#.#.#.#...#.#.#...#... ",
      " ###.##..#...#.#.##..##.. ",
      " #.#.#.#.#...#.#.#...#... ",
      " #.#.##...##.##..###.#... ",
      " ........................ ",
      " #......................# ",
      " #......................# ",
      " ######################## ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
      "                          ",
     }},
    // A line feed at a line's start makes an empty line: 4 lines; the tab
    // counts in the longest line, "\tBC" of 3: box 16 x 39 at (4, 0). "A" at
    // (6, 12); "BC", the last line with no line feed after it, centred as 2
    // cells at ((24 - 8) / 2, 30).
    {"wrapped box: empty lines, a tab counted in the width", 24, 40,
     [](Bitmap* b) { ui_wrapped_text_box(b, "\nA\n\n\tBC"); }, 1,
     {
      "                          ",
      "     ################     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..#...........#     ",
      "     #.#.#..........#     ",
      "     #.###..........#     ",
      "     #.#.#..........#     ",
      "     #.#.#..........#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #...##...##....#     ",
      "     #...#.#.#......#     ",
      "     #...##..#......#     ",
      "     #...#.#.#......#     ",
      "     #...##...##....#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     ################     ",
      "                          ",
      "                          ",
     }},
    // 5 columns, (80 - 6) / 18 = 4 lines: "ABCDE" cut from "ABCDEFG" (no
    // blank to back up to), "FG", "\tHI" centred as 3 cells at x 6, and the
    // last line "\tE" with no line feed after it centred as 1 cell at x 10.
    // Box 24 x 39 at (0, 0); lines at y 3, 12, 21, 30.
    {"wrapped box: a word longer than the line, tab-centred lines", 24, 40,
     [](Bitmap* b) { ui_wrapped_text_box(b, "ABCDEFG\n\tHI\n\tE"); }, 1,
     {
      "                          ",
      " ######################## ",
      " #......................# ",
      " #......................# ",
      " #..#..##...##.##..###..# ",
      " #.#.#.#.#.#...#.#.#....# ",
      " #.###.##..#...#.#.##...# ",
      " #.#.#.#.#.#...#.#.#....# ",
      " #.#.#.##...##.##..###..# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #.###..##..............# ",
      " #.#...#................# ",
      " #.##..#.#..............# ",
      " #.#...#.#..............# ",
      " #.#....##..............# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #.....#.#.###..........# ",
      " #.....#.#..#...........# ",
      " #.....###..#...........# ",
      " #.....#.#..#...........# ",
      " #.....#.#.###..........# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " #.........###..........# ",
      " #.........#............# ",
      " #.........##...........# ",
      " #.........#............# ",
      " #.........###..........# ",
      " #......................# ",
      " #......................# ",
      " #......................# ",
      " ######################## ",
      "                          ",
      "                          ",
     }},
    // (44 - 6) / 18 = 2 lines. "AB CD" is full with 'E' next: back to the
    // blank, "AB". "CDE F" is full with 'G' next: "CDE". The rest is left
    // out. Longest 3: box 16 x 21 at ((24 - 16) / 2, 0), lines at x 6.
    {"wrapped box: breaks backed up to a blank, lines past the room left out", 24, 22,
     [](Bitmap* b) { ui_wrapped_text_box(b, "AB CDE FG HI"); }, 1,
     {
      "                          ",
      "     ################     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..#..##.......#     ",
      "     #.#.#.#.#......#     ",
      "     #.###.##.......#     ",
      "     #.#.#.#.#......#     ",
      "     #.#.#.##.......#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..##.##..###..#     ",
      "     #.#...#.#.#....#     ",
      "     #.#...#.#.##...#     ",
      "     #.#...#.#.#....#     ",
      "     #..##.##..###..#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     #..............#     ",
      "     ################     ",
      "                          ",
      "                          ",
     }},
    // "AB CD" fills the 5 columns and the text ends there: that breaks the
    // line too, back at the blank. Longest 2: box 12 x 21 at (6, 1).
    {"wrapped box: a text ending at the line's width", 24, 24, [](Bitmap* b) { ui_wrapped_text_box(b, "AB CD"); }, 1,
     {
      "                          ",
      "                          ",
      "       ############       ",
      "       #..........#       ",
      "       #..........#       ",
      "       #..#..##...#       ",
      "       #.#.#.#.#..#       ",
      "       #.###.##...#       ",
      "       #.#.#.#.#..#       ",
      "       #.#.#.##...#       ",
      "       #..........#       ",
      "       #..........#       ",
      "       #..........#       ",
      "       #..........#       ",
      "       #..##.##...#       ",
      "       #.#...#.#..#       ",
      "       #.#...#.#..#       ",
      "       #.#...#.#..#       ",
      "       #..##.##...#       ",
      "       #..........#       ",
      "       #..........#       ",
      "       #..........#       ",
      "       ############       ",
      "                          ",
      "                          ",
      "                          ",
     }},
};

TEST_F(UiDraw, ElementsDrawTheirPicturesAtEveryDepth) {
  for (const DepthPens& pens : depth_pens)
    for (const PictureCase& c : element_cases) {
      SCOPED_TRACE(std::string(c.name) + ", depth " + std::to_string(pens.depth));
      use(pens);
      TestBitmap& b = area(c.width, c.height);
      dirty_reports.clear();
      c.draw(b.ptr());
      EXPECT_EQ(joined(picture(b)), joined(c.picture));
      EXPECT_EQ(dirty_reports, std::vector<DirtyReport>(c.area_reports, DirtyReport{1, 1, c.width, c.height}));
      EXPECT_EQ(ui_state.ui_orientation_depth, 0);
      EXPECT_EQ(Machine->orientation, 0);
    }
}

// Lines of at most K columns: the extent from the longest line and the
// count, the lines as drawn from (0, 0) 1.5 ch apart, and where they stop.
TEST_F(UiDraw, WrappedLinesSplitAtBlanksAndCutLongWords) {
  struct Case {
    const char* name;
    const char* text;
    int length;  // of the text given; -1: all of it
    int columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a word that fills the line to K joins it; the blank after is passed", "AB CD EF", -1, 5, {"AB CD", "EF"}},
      {"a word one longer than the room left starts the next line", "AB CDE", -1, 4, {"AB", "CDE"}},
      {"a word longer than K is cut at K", "ABCDEFG", -1, 3, {"ABC", "DEF", "G"}},
      {"after a word, a long word starts its own line", "A BCDEFG", -1, 3, {"A", "BCD", "EFG"}},
      {"a long word at the line start keeps its blank", " ABCDE", -1, 3, {" AB", "CDE"}},
      {"a line feed ends a line; two make an empty one", "AB\n\nC", -1, 5, {"AB", "", "C"}},
      {"a line feed right after a full line is passed", "ABC\nD", -1, 3, {"ABC", "D"}},
      {"a blank right after a full line is passed", "ABC DEF", -1, 3, {"ABC", "DEF"}},
      {"the text stops at its end pointer", "AB CDEF", 5, 5, {"AB CD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBitmap& b = area(40, 40);
    const char* end = c.text + (c.length < 0 ? std::strlen(c.text) : static_cast<size_t>(c.length));
    int longest = 0;
    for (const std::string& line : c.lines)
      longest = std::max(longest, static_cast<int>(line.size()));
    const int n = static_cast<int>(c.lines.size());
    int width = -1, height = -1;
    ui_wrapped_extent(&width, &height, c.text, end, c.columns);
    EXPECT_EQ(width, (longest + 1) * CW);
    EXPECT_EQ(height, 2 * CH + ((n - 1) * 3 * CH) / 2);

    EXPECT_EQ(ui_draw_wrapped_lines(b.ptr(), c.text, end, c.columns, 0, 0, 0), end);
    std::vector<std::string> drawn;
    for (int i = 0; i < n + 1; ++i)
      drawn.push_back(text_at(b, 0, i * (3 * CH) / 2, 10));
    std::vector<std::string> expected = c.lines;
    expected.push_back("");  // and nothing below
    EXPECT_EQ(drawn, expected);
  }
}

// A wrapped text whose broken copy would need more than its 2048 bytes: 300
// lines of "ABCD EFGH" (each 9 characters and a line feed at 10 columns), of
// which the lines begun while a whole one still fits are shown, 204 of them;
// the rest is left out and nothing past the room is written.
TEST_F(UiDraw, WrappedTextPastItsRoomShowsTheLinesThatFit) {
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += "ABCD EFGH ";
  TestBitmap& b = area(44, 1900);  // 10 columns, room for 210 lines
  ui_wrapped_text_box(b.ptr(), text.c_str());
  const int lines = 204, box_height = ((3 * lines + 1) * CH) / 2, top = (1900 - box_height) / 2;
  const Picture p = picture(b);
  // 10 cells wide at x (44 - 40) / 2 = 2; the last line's text at x 4.
  const std::string rule = "   " + std::string(40, '#') + "   ";
  EXPECT_EQ(p[1 + top], rule) << "top of the box";
  EXPECT_EQ(p[1 + top + box_height - 1], rule) << "bottom of the box";
  EXPECT_EQ(p[1 + top + box_height], std::string(46, ' ')) << "below the box";
  EXPECT_EQ(text_at(b, 4, top + ((3 * (lines - 1) + 1) * CH) / 2, 9), "ABCD EFGH");
}

// Primitives draw upright in the UI orientation whatever the machine's, the
// text lists inside a menu or a message box at bracket depth 2 (so only the
// outer bracket switched), and leave the machine's orientation and
// accessors as they were.
TEST_F(UiDraw, DrawingHappensInsideOneBracketInTheUiOrientation) {
  constexpr int machine = ORIENT_MIRROR_Y, ui = ORIENT_TRANSPOSE | ORIENT_MIRROR_X;
  struct Seen {
    int depth, orientation;
  };
  static std::vector<Seen> seen;
  seen.clear();
  dirty_rect_sink = [](int, int, int, int) { seen.push_back({ui_state.ui_orientation_depth, Machine->orientation}); };
  const char* const items[] = {"A", nullptr};
  const Picture message_upright = [&] {
    TestBitmap& b = area(24, 20);
    ui_message_box(b.ptr(), "HI");
    return picture(b);
  }();

  Machine->ui_orientation = ui;
  use(depth_pens[2]);
  Machine->orientation = machine;
  select_pixel_accessors();
  seen.clear();
  TestBitmap& b = area(24, 20);
  ui_message_box(b.ptr(), "HI");
  EXPECT_EQ(joined(picture(b)), joined(message_upright));
  TestBitmap& m = area(24, 20);
  ui_menu_render(m.ptr(), items, nullptr, nullptr, 0, 0);
  ui_orientation_begin();
  ui_draw_text_list(m.ptr(), std::vector<UiTextItem>{{"A", 0, 0, 0}, {nullptr, 0, 0, 0}}.data());
  ui_orientation_end();
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.depth, 2);
    EXPECT_EQ(s.orientation, ui);
  }
  EXPECT_EQ(ui_state.ui_orientation_depth, 0);
  EXPECT_EQ(Machine->orientation, machine);
  EXPECT_EQ(box_fill, pixel_accessor_tables.box_fill[4][machine]);
  EXPECT_EQ(pen_put, pixel_accessor_tables.pen_put[4][machine]);
}

}  // namespace
