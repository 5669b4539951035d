// Cheats in a whole headless run: the free BIOS and the end-to-end test
// cartridge of tests/roms/coleco, which counts its frame interrupts at 0x6000
// (16 bits) and keeps the keypad byte at 0x6002, with -cheat and a cheat
// file of ours. The menus that switch cheats on are not built yet, so the
// run goes on in a child process whose frame refresh switches them on at
// given frames, as the menus would, and arms a frame shot for given frames;
// the toggle key and the keypad come from the key script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
#include "tests/support/e2e_cartridge.h"
#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;

// Machine frames (frame refreshes, 0 the first) at which cheats are
// switched on, and those shot.
std::map<int, std::vector<int>> switch_on_at;
std::vector<int> shot_at;
fs::path shot_folder;
int machine_frame = 0;

fs::path shot_path(int frame) { return shot_folder / ("frame-" + std::to_string(frame) + ".png"); }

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
  }

  png_check::Decoded shot(int frame) {
    const fs::path path = shot_path(frame);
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

}  // namespace
