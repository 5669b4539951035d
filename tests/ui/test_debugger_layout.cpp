// The debugger screen's layout: the Z80's five windows stretched from 80 x 25
// cells to the cell grid of the debugger bitmap.
#include <gtest/gtest.h>

#include <cstdint>

#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/ui/debugger.h"
#include "tests/support/globals_guard.h"

namespace {

struct Placed {
  int window;
  const char* name;
  uint32_t left, top, width, height;  // outer top-left (the title row), text area
  bool right_frame;
};

class DebuggerLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, run_options, debugger_state, text_window_state).at_restore(text_window_state_reset);
    text_window_state = TextWindowState{};
    text_window_state.paint_cell = [](uint8_t, uint8_t, uint32_t, uint32_t) {};
    Machine->debug_bitmap = nullptr;  // the grid then comes from the debug resolution
    debugger_state = DebuggerState{};
    debugger_state.debugger_cpu_count = 1;
  }
  void TearDown() override { text_window_state_reset(); }
  testsupport::GlobalsGuard globals;
};

TEST_F(DebuggerLayout, TheZ80sWindowsStretchToTheCellGrid) {
  struct Case {
    int across, down;
    uint32_t cols, rows;
    Placed windows[5];
  };
  const Case cases[] = {
      {640, 480, 80, 36,
       {{1, "registers", 27, 0, 53, 4, false},
        {2, "disassembly", 0, 0, 26, 33, true},
        {3, "memory 1", 27, 5, 53, 14, false},
        {4, "memory 2", 27, 20, 53, 13, false},
        {0, "command line", 0, 34, 80, 1, false}}},
      // the disassembly widens by 20, the right-hand windows move by 20
      {800, 600, 100, 46,
       {{1, "registers", 47, 0, 53, 4, false},
        {2, "disassembly", 0, 0, 46, 43, true},
        {3, "memory 1", 47, 5, 53, 19, false},
        {4, "memory 2", 47, 25, 53, 18, false},
        {0, "command line", 0, 44, 100, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.across) + " x " + std::to_string(c.down));
    run_options.debugger_pixels_across = c.across;
    run_options.debugger_pixels_down = c.down;
    debugger_layout_windows();
    EXPECT_EQ(text_window_state.cols, c.cols);
    EXPECT_EQ(text_window_state.rows, c.rows);
    for (const Placed& p : c.windows) {
      SCOPED_TRACE(p.name);
      ASSERT_EQ(win_exists(p.window), 1);
      const TextWindow& w = text_window_state.windows[p.window];
      EXPECT_EQ(w.left, p.left);
      EXPECT_EQ(w.top, p.top);
      EXPECT_EQ(w.width, p.width);
      EXPECT_EQ(w.height, p.height);
      EXPECT_EQ((w.flags & TW_BORDER_RIGHT) != 0, p.right_frame);
      EXPECT_EQ(w.flags & (TW_BORDER_TOP | TW_NO_WRAP | TW_NO_SCROLL | TW_BORDER_LEFT | TW_BORDER_BOTTOM),
                TW_BORDER_TOP | TW_NO_WRAP | TW_NO_SCROLL);
      // only the first CPU's command line shows before the first stop
      EXPECT_EQ((w.flags & TW_HIDDEN) != 0, p.window != 0);
      EXPECT_EQ(w.priority, 1);
    }
    EXPECT_STREQ(text_window_state.windows[0].title, "Command (press F1 for help)");
    EXPECT_EQ(text_window_state.windows[0].text_attr, debugger_default_colours[debugger_colour::CMDS]);
    EXPECT_EQ(text_window_state.windows[0].frame_attr, debugger_default_colours[debugger_colour::FRAME]);
  }
}

// A grid smaller than the layouts' 80 x 25 keeps their sizes; the windows are
// cut at the screen's edges.
TEST_F(DebuggerLayout, ASmallGridCutsTheWindowsAtItsEdges) {
  run_options.debugger_pixels_across = 320;
  run_options.debugger_pixels_down = 200;
  debugger_layout_windows();
  EXPECT_EQ(text_window_state.cols, 40u);
  EXPECT_EQ(text_window_state.windows[0].width, 80u);
  EXPECT_EQ(text_window_state.windows[0].top, 23u);
  win_print(0, "%s", "a text that runs past the screen's right edge and stops there");
  win_reveal(1);
}

}  // namespace
