// Cheats in a whole headless run: the free BIOS and the end-to-end test
// cartridge of tests/roms/coleco, which counts its frame interrupts at 0x6000
// (16 bits) and keeps the keypad byte at 0x6002, with -cheat and a cheat
// file of ours. The run goes on in a child process whose frame refresh can
// switch cheats on at given frames (as the menus would), arms a frame shot
// for given frames and notes each new pop-up text; the menus, the toggle key
// and the keypad come from the key script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "src/cpu/mainloop.h"
#include "src/host/config.h"
#include "src/host/entry.h"
#include "src/host/frameshot.h"
#include "src/host/options.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/console.h"
#include "src/host/platform/input.h"
#include "src/run/run_sequence.h"
#include "src/run/wiring.h"
#include "src/ui/cheat.h"
#include "src/ui/ui.h"
#include "tests/support/e2e_cartridge.h"
#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;

// Machine frames (frame refreshes, 0 the first) at which cheats are
// switched on, and those shot; and presented frames shot (the menus present
// frames while the machine stands still).
std::map<int, std::vector<int>> switch_on_at;
std::vector<int> shot_at;
std::vector<int> shot_presented_at;
fs::path shot_folder;
int machine_frame = 0;
std::string last_popup;
int last_popup_frames = 0;

fs::path shot_path(int frame) { return shot_folder / ("frame-" + std::to_string(frame) + ".png"); }
fs::path presented_path(int frame) { return shot_folder / ("presented-" + std::to_string(frame) + ".png"); }

int scripted_refresh() {
  for (int index : switch_on_at[machine_frame]) {
    cheat_set_active(index, 1);
    cheat_state.cheats_enabled = 1;
  }
  for (int frame : shot_at)
    if (frame == machine_frame) {
      const std::string request = std::to_string(plat::frames_presented()) + ":" + shot_path(frame).string();
      setenv("PLEN_FRAME_SHOT", request.c_str(), 1);
      frame_shot_reset();
    }
  // a new pop-up, even of the same text, starts its time afresh
  if (last_popup != ui_state.popup_text || ui_state.popup_frames > last_popup_frames)
    std::ofstream(shot_folder / "popups.txt", std::ios::app) << ui_state.popup_text << "\n";
  last_popup = ui_state.popup_text;
  last_popup_frames = ui_state.popup_frames;
  for (int presented : shot_presented_at)
    if (static_cast<uint32_t>(presented) == plat::frames_presented()) {
      const std::string request = std::to_string(presented) + ":" + presented_path(presented).string();
      setenv("PLEN_FRAME_SHOT", request.c_str(), 1);
      frame_shot_reset();
    }
  ++machine_frame;
  return frame_refresh();
}

// The program's own start, in a child process: its state stays there.
int run_in_child(const fs::path& folder, const std::vector<std::string>& words, const std::string& keys) {
  testsupport::write_file(folder / "keys.txt", keys);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0)
      _exit(20);
    setenv("PLEN_PLATFORM", "headless", 1);
    setenv("PLEN_INPUT_SCRIPT", (folder / "keys.txt").c_str(), 1);
    unsetenv("PLEN_FRAME_SHOT");
    std::vector<std::string> args = {"plen"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // as a fresh process of the program: the backend chosen by the
    // environment, the key script read anew, no frame presented yet
    plat::backend_choose_again();
    plat::input::headless::reset();
    plat::console::headless::reset();
    plat::reset_frames_presented();
    frame_shot_reset();
    // and no pop-up left over from an earlier test of this binary
    ui_state_reset();
    last_popup.clear();
    last_popup_frames = 0;
    wiring_install();
    frame_refresh_hook = scripted_refresh;
    if (process_start() != 0)
      _exit(21);
    const int game = configure_and_select_game(static_cast<int>(args.size()), argv.data());
    cheat_state.cheat_file = host_options.cheat_file;
    const int status = emulate_system(game);
    std::fflush(nullptr);
    _exit(status == 0 ? 0 : 22);
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class CheatE2e : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> rom = png_check::read_file(COLECO_E2E_ROM);
    ASSERT_GT(rom.size(), 2u) << COLECO_E2E_ROM;
    testsupport::write_file(dir.path / "e2e.rom", std::string(rom.begin(), rom.end()));
    shot_folder = dir.path;
    machine_frame = 0;
    last_popup.clear();
    last_popup_frames = 0;
    switch_on_at.clear();
    shot_at.clear();
    shot_presented_at.clear();
  }

  png_check::Decoded shot(int frame) { return shot_file(shot_path(frame)); }
  png_check::Decoded presented_shot(int frame) { return shot_file(presented_path(frame)); }
  png_check::Decoded shot_file(const fs::path& path) {
    EXPECT_TRUE(fs::exists(path)) << path;
    return png_check::decode(png_check::read_file(path.string()));
  }

  testsupport::TempDir dir;
};

// The first watch stands at the UI area's top left: its two glyphs.
std::vector<png_check::Rgb> glyph(const png_check::Decoded& shot, int index) {
  std::vector<png_check::Rgb> pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 6; ++x) pixels.push_back(shot.at(index * 6 + x, y));
  return pixels;
}

TEST_F(CheatE2e, CheatsHoldWriteOnceAndWatchTheCountersBytesUntilTheKeySwitchesThemOff) {
  testsupport::write_file(dir.path / "cheats.dat",
                          "; the test cartridge\n"
                          "coleco:00000000:C:0:00006000:40:000:Hold the count\n"
                          "coleco:00000000:C:0:00006001:00:500:Hold the count\n"
                          "coleco:00000000:C:0:00006001:12:001:Jump ahead\n"
                          "coleco:00000000:C:0:00006002:00:998:Keypad byte\n"
                          "other:00000000:C:0:00006000:00:000:Another system's\n");
  // The watch and the jump from frame 5, the hold from frame 20; F6 at
  // frame 40 switches application off; key 3 held from frame 57; Shift+F6
  // at frame 63 hides the watches.
  switch_on_at = {{5, {2, 1}}, {20, {0}}};
  shot_at = {4, 10, 15, 25, 35, 50, 55, 60, 70};
  const std::string keys = testsupport::after_startup(
      "40 F6 down\n42 F6 up\n57 3 down\n62 Left Shift down\n63 F6 down\n65 F6 up\n65 Left Shift up\n");
  const int status = run_in_child(dir.path,
                                  {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart", "e2e.rom",
                                   "-cheat", "-cheat_file", "none.dat;cheats.dat", "-nothrottle", "-frames_to_run",
                                   "72"},
                                  keys);
  ASSERT_EQ(status, 0);

  using testsupport::cart_count_shown;
  const int c10 = cart_count_shown(shot(10)), c15 = cart_count_shown(shot(15));
  EXPECT_GE(c10, 0x1200) << "written once at frame 5";
  EXPECT_LT(c10, 0x1300);
  EXPECT_EQ(c15, c10 + 5) << "and counting on from there";

  // The count goes back to 0x0040 at the end of each frame; the frame
  // interrupt counts it up to 0x0041 before each picture.
  EXPECT_EQ(cart_count_shown(shot(25)), 0x41);
  EXPECT_EQ(cart_count_shown(shot(35)), 0x41);

  const int c50 = cart_count_shown(shot(50)), c55 = cart_count_shown(shot(55));
  EXPECT_GT(c50, 0x41) << "cheats switched off by the key";
  EXPECT_EQ(c55, c50 + 5);

  // The watch shows the keypad byte: 7F while idle, 7C with key 3 held.
  const png_check::Decoded before = shot(4), idle = shot(35), held = shot(60);
  EXPECT_EQ(testsupport::cart_keypad_shown(held), testsupport::cart_keypad_3);
  EXPECT_NE(glyph(idle, 0), glyph(before, 0)) << "no watch before frame 5";
  EXPECT_EQ(glyph(idle, 0), glyph(held, 0)) << "the 7 of both";
  EXPECT_NE(glyph(idle, 1), glyph(held, 1)) << "F against C";
  EXPECT_EQ(glyph(idle, 1), glyph(shot(10), 1)) << "the same byte, the same text";
  const png_check::Decoded hidden = shot(70);
  EXPECT_EQ(glyph(hidden, 0), glyph(before, 0)) << "Shift+F6 hides the watches";
  EXPECT_EQ(glyph(hidden, 1), glyph(before, 1));
}

// A key script built tap by tap in presented frames, after the start-up
// keys: each key held for two frames and a quiet frame or two after it.
struct Keys {
  int frame = testsupport::startup_frames;
  std::string text = testsupport::startup_keys;

  Keys& tap(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      text += std::to_string(frame) + " " + key + " down\n" + std::to_string(frame + 2) + " " + key + " up\n";
      frame += 4;
    }
    return *this;
  }
  Keys& wait(int frames) {
    frame += frames;
    return *this;
  }
  // A tap for each character of digits (a hexadecimal digit typed in).
  Keys& hex(const std::string& digits) {
    for (char c : digits) tap(std::string(1, c));
    return *this;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(CheatE2e, ASearchInTheMenusFindsTheCounterWhichBecomesAnEditedSavedCheatAndAWatchShowsTheKeypad) {
  const int before_menus = testsupport::startup_frames + 7;
  Keys keys;
  keys.wait(10)
      // Setup menu, up over Return to Cheat; the top menu's third row starts
      // an Energy search (every byte saved), and at once an Equal step keeps
      // them all, the machine standing still. Tab inside the search comes
      // back to the top menu, a second Tab closes the menus.
      .tap("Tab").tap("Up", 2).tap("Return")
      .tap("Down", 2).tap("Return").tap("Down", 3).tap("Return")
      .tap("Tab").tap("Down").tap("Return").tap("Down", 3).tap("Return")
      .tap("Tab").tap("Tab").wait(8)
      // Greater or equal, after the machine ran: nothing drops out. The
      // continue menu opens on its CPU row.
      .tap("Tab").tap("Return").tap("Down", 3).tap("Right", 4).tap("Return")
      .tap("Tab").tap("Tab").wait(8)
      // By value: the timers' delta set to the eleven frames the machine ran
      // between the two steps (the wait and the two Tabs' frames).
      .tap("Tab").tap("Return").tap("Down", 2).tap("Right", 11).tap("Return")
      .tap("Tab");
  // The found cheat in the editor: a canned name, the address stepped away
  // and typed back, the value two up, the code one up and back; saved from
  // the add/edit list, switched on in the list; watch 0 set on the keypad
  // byte in the watch editor.
  keys.tap("Up", 2).tap("Return").tap("Return")
      .tap("Right")
      .tap("Down", 3).tap("Right").tap("Return").hex("6000").tap("Return")
      .tap("Down").tap("Right", 2)
      .tap("Down").tap("Right").tap("Left")
      .tap("Escape").tap("S").tap("Escape")
      .tap("Up").tap("Return").tap("Right").tap("Escape")
      .tap("Down", 6).tap("Return").tap("Return")
      .tap("Down").tap("Return").hex("6002").tap("Return").tap("Down").tap("Right")
      .tap("Escape").tap("Escape").tap("Tab");
  const int closed = keys.frame;
  keys.text += std::to_string(closed + 20) + " 3 down\n";
  shot_presented_at = {before_menus, closed + 10, closed + 15, closed + 30};
  const std::vector<std::string> words = {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart",
                                          "e2e.rom", "-cheat", "-cheat_file", "found.dat", "-nothrottle",
                                          "-frames_to_run", std::to_string(closed + 40)};
  ASSERT_EQ(run_in_child(dir.path, words, keys.text), 0);

  EXPECT_EQ(lines_of(testsupport::read_file(dir.path / "popups.txt")),
            (std::vector<std::string>{"Matches found: 8192", "Matches found: 8192", "One match found - added to list"}))
      << "each step's report, seen as the machine runs on";
  const std::vector<std::string> saved = lines_of(testsupport::read_file(dir.path / "found.dat"));
  ASSERT_EQ(saved.size(), 1u);
  const std::string head = "coleco:00000000:D:0:00006000:", tail = ":000:Infinite Lives PL1";
  ASSERT_EQ(saved[0].size(), head.size() + 2 + tail.size()) << saved[0];
  EXPECT_EQ(saved[0].substr(0, head.size()), head);
  EXPECT_EQ(saved[0].substr(head.size() + 2), tail);
  const int value = std::stoi(saved[0].substr(head.size(), 2), nullptr, 16);

  // On, the cheat holds the count's low byte; the frame interrupt counts it
  // up once before each picture.
  const png_check::Decoded before = presented_shot(before_menus), idle = presented_shot(closed + 10),
                           idle_later = presented_shot(closed + 15), held = presented_shot(closed + 30);
  EXPECT_EQ(testsupport::cart_count_shown(idle), value + 1);
  EXPECT_EQ(testsupport::cart_count_shown(held), value + 1);
  EXPECT_LT(testsupport::cart_count_shown(before), value) << "found at its value when the search started, 2 up";
  // The watch shows the keypad byte: 7F while idle, 7C with key 3 held.
  EXPECT_EQ(testsupport::cart_keypad_shown(held), testsupport::cart_keypad_3);
  EXPECT_NE(glyph(idle, 0), glyph(before, 0)) << "no watch before the menus";
  EXPECT_EQ(glyph(idle, 0), glyph(held, 0)) << "the 7 of both";
  EXPECT_NE(glyph(idle, 1), glyph(held, 1)) << "F against C";
  EXPECT_EQ(glyph(idle, 1), glyph(idle_later, 1));

  // A second run reads the saved cheat back; switched on, it holds the count.
  testsupport::forget_saved_settings(dir.path);
  machine_frame = 0;
  switch_on_at = {{10, {0}}};
  shot_presented_at.clear();
  shot_at = {30, 40};
  const std::vector<std::string> again = {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart",
                                          "e2e.rom", "-cheat", "-cheat_file", "found.dat", "-nothrottle",
                                          "-frames_to_run", "50"};
  ASSERT_EQ(run_in_child(dir.path, again, testsupport::after_startup("")), 0);
  EXPECT_EQ(testsupport::cart_count_shown(shot(30)), value + 1);
  EXPECT_EQ(testsupport::cart_count_shown(shot(40)), value + 1);
}

}  // namespace
