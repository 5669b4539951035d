// The setup menu in the real program, headless, driven by scripted keys as a
// player would press them: keys reassigned in "Input (this machine)" are what
// the next run answers (and the old keys no longer), and a cartridge chosen
// in the file manager's file selector restarts the machine with it.
//
// Key recording ends 666 ms of the host's clock after the last key, so the
// runs that record go at the machine's own speed (60 frames a second): the
// script then waits frames, and a frame is never shorter than its time.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/e2e_cartridge.h"
#include "tests/support/key_script.h"
#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;
using testsupport::KeyScript;

constexpr int recording_over = 90;  // frames after a recorded key: 1.5 s, past the recording window

struct MenuRun {
  testsupport::RunResult result;
  png_check::Decoded shot;
  bool shot_written = false;
  std::string log;  // error.log
};

class SetupMenuE2e : public testing::Test {
 protected:
  void SetUp() override { add(PLEN_DEMO_DIR "/demo.rom", "demo.rom"); }

  void add(const fs::path& from, const std::string& name) {
    const std::vector<uint8_t> rom = png_check::read_file(from.string());
    ASSERT_GT(rom.size(), 2u) << from;
    testsupport::write_file(dir.path / name, std::string(rom.begin(), rom.end()));
  }

  // One run of the demo cartridge in folder with the script (absolute
  // presented frames), the shot at a presented frame; machine_frames is the
  // run's length in the machine's own frames (the menu's frames do not count).
  MenuRun run(const fs::path& folder, const std::string& script, int shot_at, bool throttled,
              int machine_frames = 60, const std::vector<std::string>& extra = {}) {
    testsupport::write_file(folder / "keys.txt", script);
    const fs::path shot = dir.path / "shot.png";  // outside the folder the file selector lists
    fs::remove(shot);
    std::vector<std::string> args = {"60", PLEN_EXE, "coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".",
                                     "-cart", "demo.rom", "-frames_to_run", std::to_string(machine_frames)};
    if (!throttled)
      args.push_back("-nothrottle");
    args.insert(args.end(), extra.begin(), extra.end());
    MenuRun r;
    r.result = testsupport::run_program(
        "/usr/bin/timeout", args, folder,
        {"PLEN_PLATFORM=headless", "COLUMNS", "PLEN_INPUT_SCRIPT=" + (folder / "keys.txt").string(),
         "PLEN_FRAME_SHOT=" + std::to_string(shot_at) + ":" + shot.string()});
    r.shot_written = fs::exists(shot);
    if (r.shot_written)
      r.shot = png_check::decode(png_check::read_file(shot.string()));
    r.log = testsupport::read_file(folder / "error.log");
    return r;
  }

  testsupport::TempDir dir;
};

// What a run with the settings of a run before shows: keys held from frame
// 30 (nothing for none), the shot at frame 60.
std::string held_from_30(std::initializer_list<const char*> keys) {
  std::string script = testsupport::startup_keys_settings_kept;
  for (const char* k : keys)
    script += std::string("30 ") + k + " down\n";
  return script;
}

// Where the differing pixels of two shots of one size are: "" when none.
std::string difference(const png_check::Decoded& a, const png_check::Decoded& b) {
  if (a.width != b.width || a.height != b.height)
    return "sizes differ";
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i] && wrong++ == 0)
      first = i;
  if (wrong == 0)
    return "";
  return std::to_string(wrong) + " pixels differ, the first at x " + std::to_string(first % a.width) + ", y " +
         std::to_string(first / a.width);
}

// Tab, "Input (this machine)", keypad 5 of pad 1 (row 5) recorded as G and
// P1 Up (row 13, after the pad's 12 keys and fire 2) as I; Esc back to the
// main menu and Esc to the machine. The next runs: G and I do what 5 and Up
// did (the 5 on the big sign, the ball higher), and 5 and Up do nothing.
TEST_F(SetupMenuE2e, KeysReassignedInTheMenuAreWhatTheNextRunAnswers) {
  const fs::path changed = dir.path / "changed", plain = dir.path / "plain";
  for (const fs::path& folder : {changed, plain}) {
    fs::create_directories(folder);
    fs::copy_file(dir.path / "demo.rom", folder / "demo.rom");
  }

  KeyScript menu(40);
  menu.tap("Tab").tap("Down").tap("Return");
  menu.tap("Down", 5).tap("Return").wait(4).tap("G").wait(recording_over);
  menu.tap("Down", 8).tap("Return").wait(4).tap("I").wait(recording_over);
  menu.tap("Escape").tap("Escape");
  const MenuRun first = run(changed, testsupport::startup_keys + menu.text(), menu.frame() + 30, true);
  ASSERT_EQ(first.result.status, 0) << first.result.out << first.result.err;
  ASSERT_TRUE(fs::exists(changed / "cfg" / "coleco.cfg"));
  // the same first run without the menu: its settings hold the built-in keys
  const MenuRun plain_first = run(plain, testsupport::startup_keys, 40, false);
  ASSERT_EQ(plain_first.result.status, 0) << plain_first.result.out << plain_first.result.err;

  const MenuRun new_keys = run(changed, held_from_30({"G", "I"}), 60, false);
  const MenuRun old_keys = run(changed, held_from_30({"5", "Up"}), 60, false);
  const MenuRun built_in = run(plain, held_from_30({"5", "Up"}), 60, false);
  const MenuRun idle = run(plain, held_from_30({}), 60, false);
  for (const MenuRun* r : {&new_keys, &old_keys, &built_in, &idle}) {
    ASSERT_EQ(r->result.status, 0) << r->result.out << r->result.err;
    ASSERT_TRUE(r->shot_written) << r->result.err;
    ASSERT_EQ(r->shot.error, "");
  }
  ASSERT_NE(difference(built_in.shot, idle.shot), "") << "5 and Up change nothing on the demo's screen";
  EXPECT_EQ(difference(new_keys.shot, built_in.shot), "") << "G and I after the menu";
  EXPECT_EQ(difference(old_keys.shot, idle.shot), "") << "5 and Up after the menu";
}

// A row given its own key shows it in the inverse colour, and a digit there
// stays readable: the light cell has a light edge on every side, so no
// stroke of the glyph runs into the dark around it. Row 0 (keypad 0 of pad
// 1) is recorded as 5; the shot is taken while the menu still shows it.
TEST_F(SetupMenuE2e, AKeyOfARowsOwnIsShownReadableInTheInverseColour) {
  KeyScript menu(40);
  menu.tap("Tab").tap("Down").tap("Return");
  menu.tap("Return").wait(4).tap("5").wait(recording_over);
  const int shot_at = menu.frame();
  menu.tap("Escape").tap("Escape");
  const MenuRun r = run(dir.path, testsupport::startup_keys + menu.text(), shot_at, true);
  ASSERT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  ASSERT_TRUE(r.shot_written) << r.result.err;
  ASSERT_EQ(r.shot.error, "");

  // The 5 with its light edge ('.'), in the dark of the menu ('#').
  const char* const five[] = {
      "#########", "#.......#", "#.#####.#", "#.#.....#", "#.####..#", "#.....#.#",
      "#.....#.#", "#.#...#.#", "#..###..#", "#.......#", "#########",
  };
  const int w = 9, h = 11;
  auto matches_at = [&](uint32_t x0, uint32_t y0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const png_check::Rgb& p = r.shot.pixels[(y0 + y) * r.shot.width + x0 + x];
        const bool light = p.r > 128 && p.g > 128 && p.b > 128;
        if (light != (five[y][x] == '.'))
          return false;
      }
    return true;
  };
  int found = 0;
  for (uint32_t y = 0; y + h <= r.shot.height; ++y)
    for (uint32_t x = 0; x + w <= r.shot.width; ++x)
      found += matches_at(x, y) ? 1 : 0;
  EXPECT_EQ(found, 1) << "the recorded 5 of row 0, inverse with its light edge";
}

// Tab, "File Manager" (the fifth entry: no analog controls, calibration or
// tape here), Select on the cartridge row opens the file selector on the run's
// folder; its rows: "Quit Fileselector", a rule, the folder, a rule, the
// file pattern, a rule, the drive "/", "." and "..", then the files by
// name: demo.rom, e2e.rom, error.log (-log), keys.txt. Ten rows down is
// e2e.rom; Select attaches it and asks for a restart, which comes once two
// Esc have closed the menu: then the e2e cartridge counts its frames.
TEST_F(SetupMenuE2e, ACartridgeChosenInTheFileManagerRestartsTheMachineWithIt) {
  add(COLECO_E2E_ROM, "e2e.rom");
  KeyScript keys(40);
  keys.tap("Tab").tap("Down", 4).tap("Return").tap("Return").tap("Down", 10).tap("Return");
  keys.tap("Escape").tap("Escape");
  const int closed = keys.frame();
  const MenuRun r = run(dir.path, testsupport::startup_keys + keys.text(), closed + 60, false, 120, {"-log"});
  ASSERT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  ASSERT_TRUE(r.shot_written) << r.result.err;
  ASSERT_EQ(r.shot.error, "");
  EXPECT_EQ(testsupport::cart_keypad_shown(r.shot), testsupport::cart_keypad_idle) << "the e2e cartridge's keypad row";
  const int count = testsupport::cart_count_shown(r.shot);
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 60) << "counted from the restart, not from the run's start";
  EXPECT_NE(r.log.find("image_fopen: found image " + (dir.path / "e2e.rom").string()), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("Machine reset"), r.log.rfind("Machine reset")) << "a reset at the start and one after";
}

}  // namespace
