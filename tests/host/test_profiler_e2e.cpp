// The profiler's table in a headless run of the real program on the demo
// cartridge: switched on with its key, the table is read back from a frame
// shot glyph by glyph with the UI font, and its shares add up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/machine/profiler.h"
#include "src/ui/uitools.h"
#include "src/ui/uifont.h"
#include "tests/support/png_check.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr png_check::Rgb white{0xFF, 0xFF, 0xFF};

// The 6 x 8 cell of the shot at text column col, line row, as the glyph
// whose white pixels it shows; '?' when no glyph has them.
char glyph_at(const png_check::Decoded& shot, int col, int row) {
  for (int code = 0x20; code < 0x7F; ++code) {
    bool same = true;
    for (int y = 0; y < 8 && same; ++y)
      for (int x = 0; x < 6 && same; ++x) {
        const bool ink = ui_font_data[8 * code + y] & (0x80 >> x);
        same = (shot.at(static_cast<uint32_t>(6 * col + x), static_cast<uint32_t>(8 * row + y)) == white) == ink;
      }
    if (same)
      return static_cast<char>(code);
  }
  return '?';
}

std::string line_at(const png_check::Decoded& shot, int row, int columns) {
  std::string text;
  for (int col = 0; col < columns; ++col)
    text += glyph_at(shot, col, row);
  return text;
}

TEST(ProfilerE2e, ShiftF11ShowsTheTableOverTheDemo) {
  testsupport::TempDir dir;
  // The legal notice (O, K), the system and image information (a key each),
  // then the profiler's key at frame 60; the shot 60 frames later.
  testsupport::write_file(dir.path / "keys.txt",
                          "0 Space down\n1 Space up\n3 O down\n4 O up\n5 K down\n6 K up\n10 Space down\n"
                          "11 Space up\n20 Space down\n21 Space up\n60 Left Shift down\n61 F11 down\n63 F11 up\n"
                          "64 Left Shift up\n");
  const fs::path shot_path = dir.path / "shot.png";
  const std::vector<std::string> args = {"60", PLEN_EXE, "coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath",
                                         PLEN_DEMO_DIR, "-cart", "demo.rom", "-frames_to_run", "140",
                                         "-nothrottle"};
  testsupport::RunResult r = testsupport::run_program(
      "/usr/bin/timeout", args, dir.path,
      {"PLEN_PLATFORM=headless", "PLEN_INPUT_SCRIPT=" + (dir.path / "keys.txt").string(),
       "PLEN_FRAME_SHOT=120:" + shot_path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(fs::exists(shot_path)) << r.err;
  const png_check::Decoded shot = png_check::decode(png_check::read_file(shot_path.string()));
  ASSERT_EQ(shot.error, "");

  // One line a category with time, in category order, then the switches.
  int next_category = 0, grand = 0, emulation = 0, line = 0;
  for (;; ++line) {
    ASSERT_LT(line, PROFILER_TABLE_LINES) << "no switch line";
    const std::string text = line_at(shot, line, 16);
    if (text.rfind("CPU switches", 0) == 0) {
      EXPECT_GE(std::atoi(text.c_str() + 12), 1) << text;
      break;
    }
    int category = next_category;
    while (category < PROFILER_CATEGORIES && text.compare(0, 7, profiler_category_names[category]) != 0)
      ++category;
    ASSERT_LT(category, PROFILER_CATEGORIES) << "line " << line << ": \"" << text << "\"";
    next_category = category + 1;
    ASSERT_EQ(text[10], '%') << text;
    grand += std::atoi(text.substr(7, 3).c_str());
    if (category < PROFILER_EMULATION) {
      ASSERT_EQ(text[14], '%') << text;
      emulation += std::atoi(text.substr(11, 3).c_str());
    }
  }
  EXPECT_GE(line, 3) << "the CPU, the video and the blit at least";
  // Each share is rounded to the nearest percent: the sums are 100 give or
  // take half a percent a line.
  EXPECT_NEAR(grand, 100, line / 2 + 1);
  EXPECT_NEAR(emulation, 100, line / 2 + 1);
}

}  // namespace
