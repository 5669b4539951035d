// The debugger in real windows: plen -debug -window on the SDL backend, on a
// private X server (Xvfb), with the free BIOS and the demo cartridge. The
// debugger's window is read back (xwd) cell by cell against the font and its
// 16 colours; the run key lets the demo go on, the break key stops it again.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "src/ui/debugger_font.h"
#include "src/ui/textwin.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"
#include "tests/support/x_server.h"
#include "tests/support/x_startup.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Capture;
using testsupport::Rgb8;
using testsupport::XServer;

// The debugger's 16 colours.
constexpr Rgb8 colours[16] = {{0, 0, 0},     {0, 0, 127},   {0, 127, 0},   {0, 127, 127},
                              {127, 0, 0},   {127, 0, 127}, {127, 127, 0}, {127, 127, 127},
                              {95, 95, 95},  {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                              {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
constexpr uint8_t frame_attr = 11, title_attr = 14, text_attr = 15;

struct Cell {
  uint8_t glyph = ' ', attr = text_attr;
  bool compared = true;  // false: a window's contents, read back in tests/ui/test_debugger_windows.cpp
};

// A window of the layout: its outer top-left (the title row), text area,
// right frame, title (null: a window whose title and text show the machine).
struct Laid {
  uint32_t left, top, width, height;
  bool right_frame;
  const char* title;
};

// The screen the first stop shows: each window in its place with its frame;
// the command line blank under its title. The other four windows' titles
// and texts are what the machine holds, and are left out here.
std::vector<Cell> expected_screen(uint32_t cols, uint32_t rows, const std::vector<Laid>& windows) {
  std::vector<Cell> screen(size_t(cols) * rows, Cell{TW_GLYPH_BACKGROUND, 7});
  auto at = [&](uint32_t c, uint32_t r) -> Cell& { return screen[size_t(r) * cols + c]; };
  for (const Laid& w : windows) {
    const std::string title = w.title ? w.title : "";
    for (uint32_t k = 0; k < w.width; ++k) {
      Cell bar{TW_GLYPH_HORIZONTAL, frame_attr};
      if (k == 1)
        bar.glyph = TW_GLYPH_TITLE_OPEN;
      else if (k == title.size() + 2)
        bar.glyph = TW_GLYPH_TITLE_CLOSE;
      else if (k >= 2 && k < title.size() + 2)
        bar = {static_cast<uint8_t>(title[k - 2]), title_attr};
      const bool compared = w.title != nullptr;
      if (!compared && k >= 1) bar.compared = false;
      at(w.left + k, w.top) = bar;
      for (uint32_t r = 1; r <= w.height; ++r) at(w.left + k, w.top + r) = Cell{' ', text_attr, compared};
    }
    if (w.right_frame) {
      at(w.left + w.width, w.top) = {TW_GLYPH_TOP_RIGHT, frame_attr};
      for (uint32_t r = 1; r <= w.height; ++r) at(w.left + w.width, w.top + r) = {TW_GLYPH_VERTICAL, frame_attr};
    }
  }
  return screen;
}

// The cells of the capture that differ from the expected screen, as
// "column,row" texts (the first few); the caret's cell blinks and is left out.
std::vector<std::string> wrong_cells(const Capture& c, uint32_t cols, uint32_t rows,
                                     const std::vector<Cell>& screen, uint32_t caret_col, uint32_t caret_row) {
  DebugFontGlyphs font;
  debugger_font_glyphs(&font);
  std::vector<std::string> wrong;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t col = 0; col < cols; ++col) {
      if (col == caret_col && r == caret_row) continue;
      const Cell& want = screen[size_t(r) * cols + col];
      if (!want.compared) continue;
      bool same = true;
      for (int y = 0; y < DEBUG_FONT_HEIGHT && same; ++y)
        for (int x = 0; x < DEBUG_FONT_WIDTH && same; ++x) {
          bool lit = (font.bytes[DEBUG_FONT_HEIGHT * want.glyph + y] >> (7 - x)) & 1;
          Rgb8 colour = colours[lit ? want.attr & 15 : want.attr >> 4];
          same = c.at(int(col) * DEBUG_FONT_WIDTH + x, int(r) * DEBUG_FONT_HEIGHT + y) == colour;
        }
      if (!same && wrong.size() < 5) wrong.push_back(std::to_string(col) + "," + std::to_string(r));
    }
  return wrong;
}

class DebuggerE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::real_window_runs_unavailable(x); !why.empty())
      GTEST_SKIP() << why << ", real-window runs skipped";
    fs::copy_file(PLEN_DEMO_DIR "/demo.rom", dir.path / "demo.rom");
  }
  void TearDown() override {
    testsupport::end_if_running(run);
  }

  // The program with the debugger, past its ROM report's prompt and its
  // start-up screens; the main window's X id in window, the debugger's in
  // debugger once it is on screen.
  void start(const std::vector<std::string>& extra) {
    std::vector<std::string> a = {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart", "demo.rom",
                                  "-window", "-nohwstretch", "-debug"};
    a.insert(a.end(), extra.begin(), extra.end());
    testsupport::forget_saved_settings(dir.path);
    run = testsupport::spawn_program(PLEN_EXE, a, dir.path,
                                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                      "PLEN_PLATFORM", "PLEN_INPUT_SCRIPT", "PLEN_FRAME_SHOT", "COLUMNS",
                                      testsupport::x11_leak_check_env()},
                                     testsupport::StdinKind::pipe);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(testsupport::wait_for_output(run, "Press any key", 20000)) << testsupport::read_file(run.out_path);
    ASSERT_EQ(write(run.input, "\n", 1), 1);
    window = testsupport::wait_for_window(x, run);
    ASSERT_NE(window, "") << "no window on screen; " << testsupport::read_file(run.err_path);
    // the legal notice and the system information, then the image
    // information, whose key starts the machine and with it the debugger
    Capture shown = testsupport::next_picture(x, window, Capture{}, true);
    ASSERT_EQ(shown.error, "") << "no legal notice";
    for (const std::vector<std::string>& keys : {std::vector<std::string>{"o", "k"}, {"j"}}) {
      std::vector<std::string> down, up;
      for (const std::string& k : keys) {
        down.insert(down.end(), {"keydown", k});
        up.insert(up.end(), {"keyup", k});
      }
      ASSERT_EQ(x.tool("xdotool", down).status, 0);
      shown = testsupport::next_picture(x, window, shown, true);
      x.tool("xdotool", up);
      ASSERT_EQ(shown.error, "") << "the start-up screens did not move on";
    }
    ASSERT_EQ(x.tool("xdotool", {"keydown", "l"}).status, 0);
    bool up = debugger_shown_within(true);
    x.tool("xdotool", {"keyup", "l"});
    ASSERT_TRUE(up) << "no debugger window; " << testsupport::read_file(run.err_path);
  }

  bool debugger_shown_within(bool shown) {
    for (int i = 0; i < 200; ++i) {
      std::vector<std::string> ids = testsupport::find_windows(x, "^Debug: ");
      bool visible = !ids.empty() && x.tool("xdotool", {"search", "--onlyvisible", "--name", "^Debug: "}).status == 0;
      if (visible == shown) {
        if (!ids.empty()) debugger = ids[0];
        return true;
      }
      usleep(50000);
    }
    return false;
  }

  // Whether the main window's picture changes within a second and a half.
  // A stop is looked at after a settling half second: the window's last
  // repaint of the picture it had may still be on its way.
  bool main_window_moves() {
    Capture first = testsupport::capture_window(x, window);
    for (int i = 0; i < 30; ++i) {
      usleep(50000);
      Capture now = testsupport::capture_window(x, window);
      if (now.error.empty() && first.error.empty() && now.pixels != first.pixels) return true;
    }
    return false;
  }
  bool main_window_still() {
    usleep(500000);
    return !main_window_moves();
  }

  // The debugger window's screen, compared cell by cell; its dump kept when
  // it differs.
  void expect_screen(uint32_t cols, uint32_t rows, const std::vector<Laid>& windows) {
    const std::vector<Cell> screen = expected_screen(cols, rows, windows);
    Capture c;
    std::vector<std::string> wrong = {"never read"};
    for (int i = 0; i < 100 && !wrong.empty(); ++i) {
      c = testsupport::capture_window(x, debugger);
      if (c.error.empty() && c.width >= int(cols) * 8 && c.height >= int(rows) * 13)
        wrong = wrong_cells(c, cols, rows, screen, 0, rows - 1);
      if (!wrong.empty()) usleep(50000);
    }
    if (!wrong.empty()) testsupport::write_file(fs::current_path() / "debugger_e2e.xwd", c.file);
    EXPECT_TRUE(wrong.empty()) << c.error << " " << c.width << " x " << c.height << ", first wrong cell "
                               << (wrong.empty() ? "" : wrong[0]) << " (the dump kept as debugger_e2e.xwd)";
  }

  XServer x;
  testsupport::TempDir dir;
  testsupport::Spawned run;
  std::string window, debugger;
};

// The machine stops before the BIOS's first instruction, so the main window
// shows nothing of the demo, while the debugger's window shows its five
// windows; F12 lets the demo run, the break key (the tilde key) stops it.
TEST_F(DebuggerE2e, TheFirstStopShowsTheZ80LayoutAndTheRunAndBreakKeysWork) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    uint32_t cols, rows;
    std::vector<Laid> windows;
  };
  const char* command = "Command (press F1 for help)";
  const Case cases[] = {
      {"640 x 480", {}, 80, 36,
       {{27, 0, 53, 4, false, nullptr}, {0, 0, 26, 33, true, nullptr}, {27, 5, 53, 14, false, nullptr},
        {27, 20, 53, 13, false, nullptr}, {0, 34, 80, 1, false, command}}},
      {"800 x 600", {"-debug_resolution", "800x600"}, 100, 46,
       {{47, 0, 53, 4, false, nullptr}, {0, 0, 46, 43, true, nullptr}, {47, 5, 53, 19, false, nullptr},
        {47, 25, 53, 18, false, nullptr}, {0, 44, 100, 1, false, command}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (run.pid > 0) {
      kill(run.pid, SIGINT);
      testsupport::finish_program(run, 20000);
    }
    ASSERT_NO_FATAL_FAILURE(start(c.extra));
    EXPECT_TRUE(main_window_still()) << "the machine ran before the first stop";
    expect_screen(c.cols, c.rows, c.windows);
  }

  ASSERT_EQ(x.tool("xdotool", {"key", "--delay", "200", "F12"}).status, 0);
  EXPECT_TRUE(debugger_shown_within(false)) << "the debugger's window stayed";
  EXPECT_TRUE(main_window_moves()) << "the demo did not go on";

  ASSERT_EQ(x.tool("xdotool", {"keydown", "grave"}).status, 0);
  bool stopped = debugger_shown_within(true);
  x.tool("xdotool", {"keyup", "grave"});
  ASSERT_TRUE(stopped) << "the break key did not stop the machine";
  EXPECT_TRUE(main_window_still()) << "the machine runs on behind the debugger";

  // The close button takes the debugger's window away; the debugger itself
  // stays stopped, its keys still work, and the main window goes on again
  // once the run key is pressed.
  if (!std::string(PLEN_X11_CLOSE).empty()) {
    testsupport::RunResult closed =
        testsupport::run_program(PLEN_X11_CLOSE, {debugger}, dir.path, {"DISPLAY=" + x.display()});
    ASSERT_EQ(closed.status, 0) << closed.err;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = testsupport::find_windows(x, "^Debug: ").empty();
      if (!gone) usleep(50000);
    }
    EXPECT_TRUE(gone) << "the debugger's window stayed";
    EXPECT_FALSE(testsupport::has_ended(run)) << "the run ended with the debugger's window";
    EXPECT_TRUE(main_window_still());
    ASSERT_EQ(x.tool("xdotool", {"windowfocus", "--sync", window}).status, 0);
    ASSERT_EQ(x.tool("xdotool", {"key", "--delay", "200", "F12"}).status, 0);
    EXPECT_TRUE(main_window_moves()) << "the demo did not go on";
  }

  // a quit request reaches the debugger as Esc, which lets the run end
  kill(run.pid, SIGINT);
  testsupport::RunResult r = testsupport::finish_program(run, 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
