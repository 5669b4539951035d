// The start-up screens' texts as the user reads them, built from the driver
// and its machine; the history screen without a history, and the scrolling
// box's position as the text allows it.
#include <gtest/gtest.h>

#include <string>

#include "src/machine/machine.h"
#include "src/ui/datafile.h"
#include "src/ui/notices.h"
#include "src/version.h"
#include "src/systems/coleco.h"
#include "tests/support/test_uidraw_support.h"

namespace {

using namespace uidraw_test;

class Notices : public UiDrawTest {
 protected:
  void SetUp() override {
    UiDrawTest::SetUp();
    globals.keep(datafile_state);
    Machine->system = &coleco;
    Machine->config = coleco.config;
    Machine->visible_rect = coleco.config->default_visible_rect;
  }
  static std::string warnings_for(const SystemDriver& driver) {
    Machine->system = &driver;
    char text[UI_INFO_SIZE];
    ui_warnings_text(text, sizeof text);
    return text;
  }
};

TEST_F(Notices, TheWarningsListTheProblemsInTheirOrderAndTheWorkingRelatives) {
  auto with = [](uint32_t flags, const SystemDriver* parent = coleco.parent) {
    SystemDriver d = coleco;
    d.name = "colbroke";
    d.flags = flags;
    d.parent = parent;
    return d;
  };
  struct Case {
    const char* name;
    SystemDriver driver;
    std::string text;
  };
  const Case cases[] = {
      {"no problem flags: no screen", with(0), ""},
      {"a computer without problems: no screen", with(SYSFLAG_COMPUTER), ""},
      {"sound and colours, in the table's order", with(SYSFLAG_ROUGH_SOUND | SYSFLAG_ROUGH_COLOURS),
       "There are known problems with this system\n\n"
       "The colors aren't 100% accurate.\nThe sound emulation isn't 100% accurate.\n\n\nType OK to continue"},
      {"a computer's own heading", with(SYSFLAG_COMPUTER | SYSFLAG_SILENT),
       "The emulated system is a computer: \n\nThe keyboard emulation may not be 100% accurate.\n"
       "The game lacks sound.\n\n\nType OK to continue"},
      // its parent is the placeholder: the family is the driver alone, which is not in the list
      {"not working replaces the lines before it", with(SYSFLAG_NOT_WORKING | SYSFLAG_BAD_COLOURS),
       "THIS SYSTEM DOESN'T WORK PROPERLY\n\n\nType OK to continue"},
      {"a broken clone lists its working parent", with(SYSFLAG_NOT_WORKING | SYSFLAG_PROTECTION, &coleco),
       "THIS SYSTEM DOESN'T WORK PROPERLY\nThe game has protection which isn't fully emulated.\n"
       "\n\nThere are working clones of this game. They are:\n\ncoleco\n\n\nType OK to continue"},
      {"protection alone keeps the lines before it", with(SYSFLAG_PROTECTION | SYSFLAG_NO_COCKTAIL_FLIP),
       "There are known problems with this system\n\n"
       "Screen flipping in cocktail mode is not supported.\n"
       "The game has protection which isn't fully emulated.\n\n\nType OK to continue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(warnings_for(c.driver), c.text);
  }
}

TEST_F(Notices, TheLegalNoticeAndTheSystemInformationOfTheColecoVision) {
  char text[UI_INFO_SIZE];
  ui_legal_notice_text(text, sizeof text);
  EXPECT_EQ(std::string(text),
            "Usage of emulators in conjunction with ROMs you don't own is forbidden by copyright law.\n\n"
            "IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"Colecovision\" ON THIS EMULATOR, PRESS ESC.\n\n"
            "Otherwise, type OK to continue");
  ui_system_info_text(text, sizeof text);
  EXPECT_EQ(std::string(text), std::string("Colecovision\n1982 Coleco\n\nCPU:\nZ80 3.579545 MHz\n\n"
                                           "Sound:\n1xSN76496 3.579545 MHz\n\n"
                                           "Screen Resolution:\n256 x 192 (H) 60.000000 Hz\n\n\tPLEN ") +
                                   build_version + "\n\tPress Any Key");
}

// With no history file the screen shows the text for a missing history and
// the way back, as a wrapped box.
TEST_F(Notices, TheHistoryScreenWithoutAHistoryShowsThatItIsMissing) {
  datafile_state.history_filename = "/nonexistent/history.dat";
  datafile_state.tobuinfo_filename = "/nonexistent/tobuinfo.dat";
  datafile_indexes_free();
  TestBitmap& expected = area(200, 60);
  ui_wrapped_text_box(expected.ptr(), "\tSystem Info not available\n\n\t\x1A Return to Main Menu \x1B");
  TestBitmap& shown = area(200, 60);
  EXPECT_EQ(ui_history_screen(shown.ptr(), 5), 5) << "no key: the state stays";
  EXPECT_EQ(joined(picture(shown)), joined(picture(expected)));
}

// The position is written back as the text allows: a text that fits shows
// from the top, a longer one stops where its last lines fill the rows left
// under the arrow. Scrolled to 2, the first text row is the third line: the
// two above it change nothing shown, the third does.
TEST_F(Notices, TheScrollingBoxKeepsThePositionInsideTheText) {
  struct Case {
    const char* name;
    int lines, rows, scroll, corrected;
  };
  const Case cases[] = {
      {"the top stays", 9, 4, 0, 0},
      {"a text that fits goes back to the top", 4, 4, 2, 0},
      {"inside a longer text", 9, 4, 2, 2},
      {"past the end: the last lines under the arrow", 9, 4, 8, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int i = 0; i < c.lines; ++i)
      text += std::string(1, static_cast<char>('A' + i)) + "\n";
    TestBitmap& b = area(60, 60);
    int scroll = c.scroll;
    ui_scroll_text_box(b.ptr(), &scroll, 4, c.rows, text.c_str());
    EXPECT_EQ(scroll, c.corrected);
  }
  auto shown = [&](const char* text) {
    TestBitmap& b = area(60, 60);
    int scroll = 2;
    ui_scroll_text_box(b.ptr(), &scroll, 4, 4, text);
    return joined(picture(b));
  };
  const std::string scrolled = shown("A\nB\nC\nD\nE\nF\nG\nH\nI\n");
  EXPECT_EQ(shown("H\nI\nC\nD\nE\nF\nG\nH\nI\n"), scrolled);
  EXPECT_NE(shown("A\nB\nE\nD\nE\nF\nG\nH\nI\n"), scrolled);
  EXPECT_NE(shown("A\nB\nC\nE\nE\nF\nG\nH\nI\n"), scrolled);
}

}  // namespace
