// The debugger's text window manager: which cells reach the cell painter
// when windows open, overlap, move, hide, show and close, and what the screen
// shows afterwards; frames, titles, shadows, the cursor block and output.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/ui/textwin.h"
#include "tests/support/globals_guard.h"

namespace {

constexpr uint32_t COLS = 40, ROWS = 8;

struct Cell {
  uint8_t glyph = 0, attr = 0;
  bool operator==(const Cell&) const = default;
};

// What the painter drew, cell by cell, and how many cells it drew.
struct Screen {
  std::vector<Cell> cells;
  int paints = 0;
  Cell at(uint32_t c, uint32_t r) const { return cells[r * text_window_state.cols + c]; }
};
Screen screen;

void record_cell(uint8_t glyph, uint8_t attribute, uint32_t column, uint32_t row) {
  screen.cells[row * text_window_state.cols + column] = {glyph, attribute};
  ++screen.paints;
}

TextWindow window(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t flags, uint8_t priority,
                  uint8_t text_attr) {
  TextWindow t{};
  t.left = left;
  t.top = top;
  t.width = width;
  t.height = height;
  t.flags = flags;
  t.priority = priority;
  t.text_attr = text_attr;
  t.frame_attr = 0x1B;
  t.title_attr = 0x1E;
  t.blank_char = ' ';
  return t;
}

// Behind: columns 0-7, rows 0-3 (a title row and three text rows).
const TextWindow back = window(0, 0, 8, 3, TW_BORDER_TOP, 1, 0x17);
// In front, over the back window's columns 4-7, rows 2-3: columns 4-9, rows 2-4.
const TextWindow front = window(4, 2, 6, 2, TW_BORDER_TOP, 0, 0x1F);
// A small one with a shadow that falls on the back window's cells (3, 2),
// (4, 2), (5, 2) and (5, 1).
const TextWindow shadowing = window(2, 0, 3, 1, TW_BORDER_TOP | TW_SHADOW, 0, 0x1F);

class TextWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(text_window_state).at_restore(text_window_state_reset);
    text_window_state = TextWindowState{};
    text_window_state.paint_cell = record_cell;
    start();
  }
  void TearDown() override { text_window_state_reset(); }
  static void start() {
    screen.cells.assign(COLS * ROWS, Cell{});
    win_init_engine(COLS, ROWS);
    screen.paints = 0;
  }
  testsupport::GlobalsGuard globals;
};

using Opened = std::vector<std::pair<int, TextWindow>>;

// The screen a fresh engine shows with these windows opened in this order.
std::vector<Cell> drawn_fresh(const Opened& windows) {
  text_window_state_reset();
  text_window_state.paint_cell = record_cell;
  screen.cells.assign(COLS * ROWS, Cell{});
  win_init_engine(COLS, ROWS);
  for (const auto& [n, t] : windows) win_open(n, &t);
  return screen.cells;
}

TEST_F(TextWindows, EachChangeRepaintsOnlyTheCellsItChanges) {
  TextWindow moved = front;
  moved.left = 12;
  moved.top = 4;
  TextWindow nudged = front;
  nudged.left = 5;
  struct Case {
    const char* name;
    Opened before;
    std::function<void()> change;
    Opened after;  // the same screen, opened fresh
    int paints;
  };
  const Case cases[] = {
      // every cell of the front window, none of the back one's
      {"open in front", {{1, back}}, [] { win_open(2, &front); }, {{1, back}, {2, front}}, 18},
      // the background on the 10 cells the back window leaves, the back
      // window on the 8 it covers
      {"hide the front one", {{1, back}, {2, front}}, [] { win_conceal(2); }, {{1, back}}, 18},
      {"show it again", {{1, back}, {2, front}}, [] { win_conceal(2); screen.paints = 0; win_reveal(2); },
       {{1, back}, {2, front}}, 18},
      {"close the front one", {{1, back}, {2, front}}, [] { win_close(2); }, {{1, back}}, 18},
      // taken off (18), then drawn at its new place (18)
      {"move it clear", {{1, back}, {2, front}}, [] { win_relocate(2, 12, 4); }, {{1, back}, {2, moved}}, 36},
      {"move it a column", {{1, back}, {2, front}}, [] { win_relocate(2, 5, 2); }, {{1, back}, {2, nudged}}, 36},
      // its 6 cells, and the 4 cells of the back window its shadow dims
      {"open with a shadow", {{1, back}}, [] { win_open(2, &shadowing); }, {{1, back}, {2, shadowing}}, 10},
      // the 6 cells under it and the 4 in its shadow, back as they were
      {"close a shadowing window", {{1, back}, {2, shadowing}}, [] { win_close(2); }, {{1, back}}, 10},
      // hidden windows paint nothing
      {"reveal an unchanged window", {{1, back}}, [] { win_reveal(1); }, {{1, back}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawn_fresh(c.before);
    screen.paints = 0;
    c.change();
    const int paints = screen.paints;
    const std::vector<Cell> incremental = screen.cells;
    EXPECT_EQ(paints, c.paints);
    EXPECT_TRUE(incremental == drawn_fresh(c.after));
  }
}

TEST_F(TextWindows, OutputBehindAFrontWindowWaitsUntilItCloses) {
  win_open(1, &back);
  win_open(2, &front);
  screen.paints = 0;
  win_place_cursor(1, 5, 1);  // screen cell (5, 2), under the front window's title
  win_print(1, "X");
  EXPECT_EQ(screen.paints, 0);
  EXPECT_EQ(text_window_state.windows[1].chars[1 * COLS + 5], 'X');
  win_close(2);
  EXPECT_EQ(screen.at(5, 2), (Cell{'X', 0x17}));
  EXPECT_EQ(screen.at(8, 2), (Cell{TW_GLYPH_BACKGROUND, 7}));  // no window left there
}

TEST_F(TextWindows, FramesTitlesAndShadows) {
  struct Case {
    const char* name;
    uint32_t width;
    const char* title;
    std::string bar;  // the title bar's glyphs, '-' the line, '<' and '>' the marks
  };
  const Case cases[] = {
      {"empty title", 6, "", "-<>---"},
      {"title", 8, "Regs", "-<Regs>-"},
      {"cut at the width", 5, "Registers", "-<Reg"},
      {"tab", 30, "Registers\tDASM!", "-<Registers>-----------<DASM!>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    TextWindow t = window(0, 0, c.width, 1, TW_BORDER_TOP | TW_BORDER_LEFT | TW_BORDER_RIGHT, 1, 0x17);
    win_open(3, &t);
    win_print_title(3, "%s", c.title);
    std::string bar;
    for (uint32_t k = 0; k < c.width; ++k) {
      Cell cell = screen.at(1 + k, 0);
      char shown = cell.glyph == TW_GLYPH_HORIZONTAL    ? '-'
                   : cell.glyph == TW_GLYPH_TITLE_OPEN  ? '<'
                   : cell.glyph == TW_GLYPH_TITLE_CLOSE ? '>'
                                                        : static_cast<char>(cell.glyph);
      bar += shown;
      bool letter = shown != '-' && shown != '<' && shown != '>';
      EXPECT_EQ(cell.attr, letter ? 0x1E : 0x1B) << "column " << k;
    }
    EXPECT_EQ(bar, c.bar);
    EXPECT_EQ(screen.at(0, 0).glyph, TW_GLYPH_TOP_LEFT);
    EXPECT_EQ(screen.at(c.width + 1, 0).glyph, TW_GLYPH_TOP_RIGHT);
    EXPECT_EQ(screen.at(0, 1).glyph, TW_GLYPH_VERTICAL);
    screen.paints = 0;
    win_print_title(3, "%s", c.title);
    EXPECT_EQ(screen.paints, 0) << "an unchanged title paints nothing";
  }

  // a shadow dims bright attributes to their dark colour, dark ones to grey
  start();
  TextWindow under = window(0, 0, 10, 5, 0, 1, 0x1F);
  win_open(1, &under);
  win_place_cursor(1, 4, 2);
  win_print(1, "%c", 'a');
  TextWindow box = window(1, 0, 2, 1, TW_SHADOW, 0, 0x17);
  win_open(2, &box);
  EXPECT_EQ(screen.at(3, 0).attr, 0x1F) << "not in the shadow";
  EXPECT_EQ(screen.at(2, 1).attr, 7) << "0x1F in shadow";
  win_recolor_text(1, 0x17);
  win_place_cursor(1, 3, 1);
  win_print(1, "b");
  EXPECT_EQ(screen.at(3, 1), (Cell{'b', 8})) << "0x17 in shadow";

  // no shadow onto the screen's last row or last column
  start();
  TextWindow low = window(0, ROWS - 3, 3, 1, TW_BORDER_TOP | TW_SHADOW, 0, 0x17);
  win_open(1, &low);  // bottom row ROWS - 2
  TextWindow all = window(0, 0, COLS, ROWS, 0, 1, 0x1F);
  win_open(2, &all);
  EXPECT_EQ(screen.at(1, ROWS - 1).attr, 0x1F);
  EXPECT_EQ(screen.at(3, ROWS - 2).attr, 7) << "the right-hand shadow still falls";
}

TEST_F(TextWindows, OutputMovesTheCursorAsTheCharactersSay) {
  TextWindow wide = window(0, 0, 16, 2, 0, 1, 0x17);
  win_open(1, &wide);
  win_place_cursor(1, 5, 0);
  EXPECT_EQ(win_emit(1, '\t'), 3);
  EXPECT_EQ(win_cursor_col(1), 8u);
  EXPECT_EQ(win_emit(1, '\t'), 8);
  EXPECT_EQ(win_cursor_row(1), 1u) << "the second tab wrapped";
  win_print(1, "abc");
  EXPECT_EQ(win_emit(1, '\b'), -1);
  EXPECT_EQ(win_emit(1, '\r'), -2);
  EXPECT_EQ(win_emit(1, '\b'), 0);

  // a line feed on the last row scrolls, unless the window does not scroll
  win_place_cursor(1, 0, 0);
  win_print(1, "top\nend");
  win_print(1, "\n");
  EXPECT_EQ(screen.at(0, 0).glyph, 'e');
  EXPECT_EQ(screen.at(0, 1).glyph, ' ');
  EXPECT_EQ(win_cursor_row(1), 1u);
  TextWindow still = window(0, 4, 16, 2, TW_NO_SCROLL, 1, 0x17);
  win_open(2, &still);
  win_print(2, "a\nb\n");
  EXPECT_EQ(screen.at(0, 4).glyph, 'a');
  EXPECT_EQ(win_cursor_row(2), 1u);
  EXPECT_EQ(win_cursor_col(2), 0u);

  // without wrap the text runs on, stored but not shown past the width
  TextWindow narrow = window(10, 4, 3, 1, TW_NO_WRAP, 0, 0x17);
  win_open(3, &narrow);
  win_print(3, "abcde");
  EXPECT_EQ(win_cursor_col(3), 5u);
  EXPECT_EQ(text_window_state.windows[3].chars[4], 'e');
  EXPECT_EQ(screen.at(13, 4).glyph, ' ') << "the other window's cell";

  // a place outside the text area is taken only without wrap
  TextWindow thirty = window(0, 0, 30, 1, 0, 2, 0x17);
  start();
  win_open(4, &thirty);
  win_place_cursor(4, 40, 0);
  EXPECT_EQ(win_cursor_col(4), 0u);
  text_window_state.windows[4].flags |= TW_NO_WRAP;
  win_place_cursor(4, 40, 0);
  EXPECT_EQ(win_cursor_col(4), 40u);
  // a cursor below the buffers' rows stores nothing
  win_place_cursor(4, 0, 7);
  EXPECT_EQ(win_print(4, "zz"), 2);
}

TEST_F(TextWindows, TheCursorBlockKeepsTheCellUnderIt) {
  TextWindow t = window(2, 1, 6, 2, TW_CURSOR, 1, 0x17);
  win_open(1, &t);
  EXPECT_EQ(screen.at(2, 1), (Cell{TW_GLYPH_CURSOR, 15}));
  win_print(1, "ab");
  EXPECT_EQ(screen.at(2, 1), (Cell{'a', 0x17}));
  EXPECT_EQ(screen.at(4, 1), (Cell{TW_GLYPH_CURSOR, 15}));
  win_place_cursor(1, 0, 1);
  EXPECT_EQ(screen.at(4, 1), (Cell{' ', 0x17})) << "the blank the window was opened with";
  win_cursor_visible(1, 0);
  EXPECT_EQ(screen.at(2, 2), (Cell{' ', 0x17}));
}

TEST_F(TextWindows, InvalidatedCellsAllReachThePainterAgain) {
  win_open(1, &back);
  screen.paints = 0;
  win_reveal(1);
  EXPECT_EQ(screen.paints, 0);
  debugger_screen_invalidate();
  win_reveal(1);
  EXPECT_EQ(screen.paints, 8 * 4);
  // the manager ends: every cell a blank on the plain background
  win_exit_engine();
  EXPECT_EQ(screen.at(0, 0), (Cell{' ', 7}));
  EXPECT_EQ(win_exists(1), 0);
  // numbers outside the table, and windows not open, do nothing
  EXPECT_EQ(win_print(1, "x"), 0);
  EXPECT_EQ(win_open(32, &back), 0);
}

TEST_F(TextWindows, ACloseTheWindowRefusesLeavesItOpen) {
  TextWindow t = back;
  t.on_close = [](int, TextWindow*) { return 0; };
  win_open(1, &t);
  EXPECT_EQ(win_open(1, &front), 0) << "already open";
  win_close(1);
  EXPECT_EQ(win_exists(1), 1);
}

}  // namespace
