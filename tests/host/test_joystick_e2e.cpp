// End-to-end runs of the real program with a joystick: plen on the SDL
// backend in a window on a private X server (Xvfb), with -joystick and one
// of SDL's virtual joysticks (PLEN_VIRTUAL_JOYSTICK) whose stick and buttons
// follow a script by presented frame. The pad itself takes the run through
// the start-up screens; the stick moves the demo's ball and the fire buttons
// play their tones.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"
#include "tests/support/wav.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Capture;

// The start-up screens answered by the pad, by presented frame: stick left,
// then right (the legal notice's O and K), then button 3 twice (any key for
// the system and the image information). Once a run before saved the
// settings there is no notice: left and right answer the information screens
// and the two presses of button 3, which the demo does not read, reach the
// machine. Either way the machine runs by frame 30.
constexpr const char* pad_startup =
    "5 axis 0 -32767\n8 axis 0 0\n10 axis 0 32767\n13 axis 0 0\n"
    "16 button 3 down\n18 button 3 up\n22 button 3 down\n24 button 3 up\n";

constexpr int screen_w = 256;

struct PadRun {
  testsupport::RunResult result;
  png_check::Decoded shot;
  testsupport::Wav sound;
};

class JoystickE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::real_window_runs_unavailable(x); !why.empty())
      GTEST_SKIP() << why << ", real-window runs skipped";
    fs::copy_file(PLEN_DEMO_DIR "/demo.rom", dir.path / "demo.rom");
  }
  void TearDown() override {
    testsupport::end_if_running(run);
  }

  // The demo in a window with the pad's script, past the ROM report's
  // prompt (answered on the console), with the frame presented at shot_at
  // written as a PNG and the sound as a WAV; machine_frames ends the run.
  void start(const std::string& pad_script, int shot_at, int machine_frames) {
    testsupport::write_file(dir.path / "pad.txt", pad_script);
    for (const char* f : {"shot.png", "sound.wav"}) fs::remove(dir.path / f);
    const std::vector<std::string> args = {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".",
                                           "-cart", "demo.rom", "-joystick", "-window", "-nohwstretch",
                                           "-frames_to_run", std::to_string(machine_frames)};
    run = testsupport::spawn_program(
        PLEN_EXE, args, dir.path,
        {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "PLEN_PLATFORM",
         "PLEN_INPUT_SCRIPT", "COLUMNS", "PLEN_VIRTUAL_JOYSTICK=" + (dir.path / "pad.txt").string(),
         "PLEN_FRAME_SHOT=" + std::to_string(shot_at) + ":" + (dir.path / "shot.png").string(),
         "PLEN_AUDIO_OUT=" + (dir.path / "sound.wav").string(),
         testsupport::x11_leak_check_env()},
        testsupport::StdinKind::pipe);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(testsupport::wait_for_output(run, "Press any key", 20000)) << testsupport::read_file(run.out_path);
    ASSERT_EQ(write(run.input, "\n", 1), 1);
  }

  PadRun finish() {
    PadRun r;
    r.result = testsupport::finish_program(run, 60000);
    const std::vector<uint8_t> png = png_check::read_file((dir.path / "shot.png").string());
    if (!png.empty()) r.shot = png_check::decode(png);
    const std::vector<uint8_t> wav = png_check::read_file((dir.path / "sound.wav").string());
    if (!wav.empty()) r.sound = testsupport::parse_wav(wav);
    return r;
  }

  testsupport::XServer x;
  testsupport::TempDir dir;
  testsupport::Spawned run;
};

// The ball's leftmost column on its widest line, -1 when it is not there
// in that colour.
int ball_left(const png_check::Decoded& shot, png_check::Rgb colour) {
  for (int x = 0; x < screen_w; ++x)
    if (shot.at(x, 128) == colour) return x;
  return -1;
}

// The crossings of the middle level in the last half second, twice the
// frequency of a tone; 0 for silence.
int crossings_in_last_half_second(const testsupport::Wav& w) {
  if (w.samples.size() < w.rate / 2) return -1;
  std::vector<int> tail(w.samples.end() - w.rate / 2, w.samples.end());
  auto [low, high] = std::minmax_element(tail.begin(), tail.end());
  if (*high - *low < 1000) return 0;
  int middle = (*low + *high) / 2, crossings = 0;
  for (size_t i = 1; i < tail.size(); ++i) crossings += (tail[i - 1] < middle) != (tail[i] < middle);
  return crossings;
}

// From frame 40 the stick and a fire button are held: the ball goes to that
// edge (it starts at column 48) in the fire button's colour, and the demo
// plays that button's tone (fire 1 C, 3579545 / (32 x 214) Hz; fire 2 G,
// 3579545 / (32 x 143) Hz). The stick at rest keeps the ball where it is.
TEST_F(JoystickE2e, ThePadsStickAndButtonsMoveTheBallAndPlayTheFireTones) {
  struct Case {
    const char* what;
    const char* held;
    png_check::Rgb colour;
    int ball;
    double crossings;  // over half a second: the tone's frequency
  };
  const Case cases[] = {
      {"stick right, button 0", "40 axis 0 32767\n40 button 0 down\n", {0xFF, 0x79, 0x78}, 240, 522.7},
      {"stick left, button 1", "40 axis 0 -32768\n40 button 1 down\n", {0x42, 0xEB, 0xF5}, 0, 782.2},
      {"nothing", "", {0xE6, 0xCE, 0x80}, 48, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::forget_saved_settings(dir.path);
    ASSERT_NO_FATAL_FAILURE(start(std::string(pad_startup) + c.held, 200, 200));
    const PadRun r = finish();
    ASSERT_EQ(r.result.status, 0) << r.result.out << r.result.err;
    ASSERT_EQ(r.shot.error, "") << r.result.err;
    ASSERT_EQ(r.sound.error, "");
    EXPECT_EQ(ball_left(r.shot, c.colour), c.ball);
    EXPECT_NEAR(crossings_in_last_half_second(r.sound), c.crossings, 3);
  }
}

// A virtual joystick script that cannot be one ends the program before it
// does anything (here: list its systems), with one line that says why; a
// good one (comments, a blank line) lets it go on.
TEST(VirtualJoystickScript, OneThatCannotBeOneEndsTheRunWithItsLine) {
  testsupport::TempDir dir;
  fs::create_directory(dir.path / "folder");
  const std::string expected_line =
      "line 2: expected \"<frame> axis <0-1> <value>\" or \"<frame> button <0-3> down|up\"";
  struct Case {
    const char* what;
    const char* file;  // under dir; "" writes nothing
    std::string text;
    std::string why;   // "" for a good script
  };
  const Case cases[] = {
      {"an axis past the pad's", "pad.txt", "0 axis 0 5\n0 axis 2 5\n", expected_line},
      {"a value past the range", "pad.txt", "# held\n3 axis 1 32768\n", expected_line},
      {"a button past the pad's", "pad.txt", "\n9 button 4 down\n", expected_line},
      {"neither down nor up", "pad.txt", "0 button 0 down\n1 button 0 held\n", expected_line},
      {"a bad frame", "pad.txt", "0 button 0 up\n-1 button 0 down\n", expected_line},
      {"a word more", "pad.txt", "0 button 0 up\n1 button 0 down now\n", expected_line},
      {"not text", "pad.txt", std::string("0 button 0 up\n\x01\x02\n", 17), "line 2 is not text: not a virtual joystick script"},
      {"a folder", "folder", "", "a folder, not a file"},
      {"missing", "missing.txt", "", "No such file or directory"},
      {"good", "pad.txt", "# the stick right\n\n10 axis 0 32767 # held\n20 button 3 down\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir.path / c.file;
    if (!c.text.empty()) testsupport::write_file(path, c.text);
    const testsupport::RunResult r = testsupport::run_program(
        "/usr/bin/timeout", {"20", PLEN_EXE, "-list"}, dir.path,
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "PLEN_PLATFORM", "PLEN_INPUT_SCRIPT", "COLUMNS",
         "PLEN_VIRTUAL_JOYSTICK=" + path.string()});
    if (c.why.empty()) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("coleco"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.err, "virtual joystick script " + path.string() + ": " + c.why + "\n");
      EXPECT_EQ(r.out, "");
    }
    fs::remove(path);
  }
}

}  // namespace
