// The real plen stops when asked, whatever it is doing: SIGINT and SIGTERM
// at the start-up prompt, at the start-up screens and while running, stdin
// from a pipe, from /dev/null and from a terminal, and input scripts that
// cannot be used. Both backends: headless, and SDL with its dummy drivers
// (the test environment's SDL_VIDEODRIVER and SDL_AUDIODRIVER) or, where
// the start-up screens must be answered, in a window on a private X server
// (Xvfb) typed into with xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/process.h"
#include "tests/support/startup_keys.h"
#include "tests/support/x_server.h"
#include "tests/support/x_startup.h"

namespace {

using testsupport::StdinKind;

// The free BIOS is not the original: its wrong checksum makes the ROM report
// ask "Press any key to continue" on every run.
std::vector<std::string> demo_args(std::vector<std::string> extra) {
  std::vector<std::string> args = {"coleco",           "-biospath", PLEN_DEMO_DIR, "-softwarepath",
                                   PLEN_DEMO_DIR,      "-cart",     "demo.rom",    "-nothrottle"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

enum class Backend { headless, sdl };

std::vector<std::string> backend_env(Backend backend, const std::string& script = "") {
  std::vector<std::string> env = {"COLUMNS"};
  if (backend == Backend::headless) {
    env.push_back("PLEN_PLATFORM=headless");
    // An unscripted headless run answers its prompt by itself; a script
    // without frame-0 presses leaves the prompt waiting, as a person would.
    if (!script.empty())
      env.push_back("PLEN_INPUT_SCRIPT=" + script);
  } else {
    env.push_back("PLEN_PLATFORM");
    env.push_back("PLEN_INPUT_SCRIPT");
  }
  return env;
}

const char* name_of(Backend b) { return b == Backend::headless ? "headless" : "sdl"; }

constexpr int start_ms = 20000;   // generous: CI machines may be loaded
constexpr double stop_limit = 1.0;  // seconds from the signal to the end
// Seconds from the prompt's answer to the end of a short unthrottled run:
// room for a sanitizer build painting every frame on a loaded machine, while
// a prompt that waits for more input still fails.
constexpr double answered_run_limit = 4.0;

class StopE2e : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string quiet_script() { return script_of("# no key at the prompt\n"); }
  std::string script_of(const std::string& lines) {
    std::string path = (dir.path / "keys.script").string();
    testsupport::write_file(path, lines);
    return path;
  }
};

// The legal notice answered in the window (O and K held until the picture
// moves on to a still one): the system information waits.
bool answer_notice(const testsupport::XServer& x, const std::string& window) {
  testsupport::Capture notice = testsupport::next_picture(x, window, {}, true);
  if (!notice.error.empty() || x.tool("xdotool", {"keydown", "o", "keydown", "k"}).status != 0) return false;
  bool moved = testsupport::next_picture(x, window, notice, true).error.empty();
  x.tool("xdotool", {"keyup", "o", "keyup", "k"});
  return moved;
}

// The demo moves its white star (screen lines 76-91) one column a frame
// from 0 at its first frame: past column 64 more than a second has run. The
// window shows the screen at a whole multiple (at most 3), centred.
bool wait_past_first_second(const testsupport::XServer& x, const std::string& window) {
  for (int i = 0; i < 400; ++i) {
    usleep(25000);
    testsupport::Capture c = testsupport::capture_window(x, window);
    const int m = std::clamp(c.width / 256, 1, 3), left = (c.width - 256 * m) / 2, top = (c.height - 192 * m) / 2;
    if (!c.error.empty() || left < 0 || top < 0) continue;
    int leftmost = 256;
    for (int y = 76; y < 92; ++y)
      for (int sx = 0; sx < leftmost; ++sx)
        if (c.at(left + sx * m, top + y * m) == testsupport::Rgb8{255, 255, 255}) leftmost = sx;
    if (leftmost >= 64 && leftmost < 256) return true;
  }
  return false;
}

TEST_F(StopE2e, ASignalEndsTheRunAtThePromptAndWhileRunning) {
  enum class Where { prompt, notice, info, running, state_prompt, paused };
  struct Case {
    const char* name;
    int sig;
    Where where;
    int status;
    bool average_fps;
  };
  const Case cases[] = {
      // At the prompt the signal abandons the run, as Ctrl+C there does.
      {"SIGINT at the prompt", SIGINT, Where::prompt, 1, false},
      {"SIGTERM at the prompt", SIGTERM, Where::prompt, 1, false},
      // At a start-up screen it ends the run as Esc there does: the machine
      // never runs.
      {"SIGINT at the legal notice", SIGINT, Where::notice, 0, false},
      {"SIGTERM at the system information", SIGTERM, Where::info, 0, false},
      {"SIGTERM while running", SIGTERM, Where::running, 0, true},
      {"SIGINT while running", SIGINT, Where::running, 0, true},
      // The modal screens of a running machine end as the machine does.
      {"SIGTERM at the state position prompt", SIGTERM, Where::state_prompt, 0, false},
      {"SIGINT while paused", SIGINT, Where::paused, 0, false},
  };
  testsupport::XServer x;  // where keys can be typed into the SDL backend's window
  for (Backend backend : {Backend::headless, Backend::sdl}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name_of(backend)) + ": " + c.name);
      const bool sdl = backend == Backend::sdl;
      // The SDL backend's dummy driver has no keyboard: past a screen it
      // runs in a window on the X server, typed into.
      const bool typed = sdl && (c.where == Where::info || c.where == Where::running);
      const bool modal = c.where == Where::state_prompt || c.where == Where::paused;
      if (sdl && modal) continue;  // the same loops as headless, where the script opens them
      if (typed && (!x.running() || testsupport::find_on_path("xdotool").empty())) {
        std::cout << "[ SKIPPED  ] " << c.name << " on SDL: no X server with xdotool\n";
        continue;
      }
      // An open pipe that never speaks: only the signal can end the prompt.
      StdinKind in = c.where == Where::prompt ? StdinKind::pipe : StdinKind::dev_null;
      // Headless, the script answers up to where the signal comes; a key
      // still to come keeps a start-up screen waiting for it (one that no
      // key can answer any more ends the run by itself).
      const std::string still_to_come = "1000000 Space up\n";
      std::string script;
      switch (c.where) {
        case Where::prompt: script = quiet_script(); break;
        case Where::notice: script = script_of("0 Space down\n1 Space up\n" + still_to_come); break;
        case Where::info:
          script = script_of("0 Space down\n1 Space up\n3 O down\n6 K down\n8 O up\n8 K up\n" + still_to_come);
          break;
        case Where::running: script = script_of(testsupport::startup_keys); break;
        case Where::state_prompt:
          script = script_of(std::string(testsupport::startup_keys) +
                             "40 Left Shift down\n40 F7 down\n42 F7 up\n42 Left Shift up\n" + still_to_come);
          break;
        case Where::paused: script = script_of(std::string(testsupport::startup_keys) + "40 P down\n42 P up\n" + still_to_come); break;
      }
      std::vector<std::string> env = backend_env(backend, script);
      // Headless, frame 3 shows the notice and frame 11 the system
      // information; frame 200 of the machine is past its first emulated
      // second, so the speed is measured.
      std::filesystem::path shot = dir.path / "shot.png";
      std::filesystem::remove(shot);
      const int shot_frame = c.where == Where::notice  ? 3
                             : c.where == Where::info ? 11
                             : modal                  ? 60
                                                      : 200 + testsupport::startup_frames;
      if (!typed) env.push_back("PLEN_FRAME_SHOT=" + std::to_string(shot_frame) + ":" + shot.string());
      std::vector<std::string> extra;
      if (typed) {
        env.insert(env.end(), {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11",
                               testsupport::x11_leak_check_env()});
        extra = {"-window", "-nohwstretch"};
      }
      testsupport::forget_saved_settings(dir.path);
      testsupport::Spawned p = testsupport::spawn_program(PLEN_EXE, demo_args(extra), dir.path, env, in);
      ASSERT_GT(p.pid, 0);
      bool reached = false;
      if (c.where == Where::prompt) {
        reached = testsupport::wait_for_output(p, "Press any key to continue\n", start_ms);
      } else if (!typed) {
        reached = testsupport::wait_for_file(p, shot, start_ms);
      } else {
        const std::string window = testsupport::wait_for_window(x, p);
        reached = !window.empty() && (c.where == Where::info ? answer_notice(x, window)
                                                             : testsupport::answer_startup_screens(x, window) == "" &&
                                                                   wait_past_first_second(x, window));
      }
      EXPECT_TRUE(reached);
      kill(p.pid, c.sig);
      double seconds = 0;
      testsupport::RunResult r = testsupport::finish_program(p, 10000, &seconds);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_LT(seconds, stop_limit);
      EXPECT_EQ(r.out.find("Average FPS") != std::string::npos, c.average_fps) << r.out;
    }
  }
}

// Whatever stdin is, the prompt gets its answer and the run goes on to the
// end of its frames; an arrow key in a terminal is one key, not Ctrl+C.
TEST_F(StopE2e, ThePromptIsAnsweredFromAnyStdin) {
  struct Case {
    const char* name;
    StdinKind in;
    const char* typed;  // written once the prompt shows; the pipe is closed after
  };
  const Case cases[] = {
      {"stdin /dev/null", StdinKind::dev_null, nullptr},
      {"stdin a pipe with a line", StdinKind::pipe, "\n"},
      {"stdin a pipe closed at once", StdinKind::pipe, ""},
      {"an arrow key in a terminal", StdinKind::terminal, "\x1b[A"},
  };
  testsupport::XServer x;
  if (!x.running()) GTEST_SKIP() << "no X server, the SDL runs past the start-up screens skipped: " << x.problem();
  if (testsupport::find_on_path("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed, the SDL runs skipped";
  std::vector<std::string> env = backend_env(Backend::sdl);
  env.insert(env.end(), {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11",
                         testsupport::x11_leak_check_env()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::forget_saved_settings(dir.path);
    testsupport::Spawned p = testsupport::spawn_program(
        PLEN_EXE, demo_args({"-window", "-nohwstretch", "-frames_to_run", "30"}), dir.path, env, c.in);
    ASSERT_GT(p.pid, 0);
    EXPECT_TRUE(testsupport::wait_for_output(p, "Press any key to continue\n", start_ms));
    if (c.typed) {
      std::string typed = c.typed;
      EXPECT_EQ(write(p.input, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      if (c.in == StdinKind::pipe) {
        close(p.input);
        p.input = -1;
      }
    }
    // The answer comes at once (the window opens on the legal notice), and
    // the frames run unthrottled after the start-up screens.
    const std::string window = testsupport::wait_for_window(x, p);
    EXPECT_NE(window, "") << "no window on screen; " << testsupport::read_file(p.err_path);
    if (!window.empty()) {
      EXPECT_EQ(testsupport::answer_startup_screens(x, window), "");
    }
    double seconds = 0;
    testsupport::RunResult r = testsupport::finish_program(p, start_ms, &seconds);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Average FPS"), std::string::npos) << r.out;
    EXPECT_LT(seconds, answered_run_limit);
  }
}

// An input script that cannot be one stops the run before it starts, with
// one line naming it, instead of leaving it waiting at the prompt.
TEST_F(StopE2e, AnInputScriptThatCannotBeUsedIsRefused) {
  std::string binary = (dir.path / "binary.script").string();
  testsupport::write_file(binary, std::string("0 A down\n\x01\x02\x03", 12));
  struct Case {
    const char* name;
    std::string script;
    std::string line;
  };
  const Case cases[] = {
      {"missing", (dir.path / "none.script").string(), "No such file or directory"},
      {"a folder", dir.path.string(), "a folder, not a file"},
      {"binary", binary, "line 2 is not text: not an input script"},
      {"endless", "/dev/zero", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::forget_saved_settings(dir.path);
    testsupport::Spawned p = testsupport::spawn_program(PLEN_EXE, demo_args({}), dir.path,
                                                        backend_env(Backend::headless, c.script), StdinKind::pipe);
    ASSERT_GT(p.pid, 0);
    double seconds = 0;
    testsupport::RunResult r = testsupport::finish_program(p, 10000, &seconds);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "input script " + c.script + ": " + c.line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_LT(seconds, stop_limit);
  }
}

}  // namespace
