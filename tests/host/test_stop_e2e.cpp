// The real plen stops when asked, whatever it is doing: SIGINT and SIGTERM
// at the start-up prompt and while running, stdin from a pipe, from
// /dev/null and from a terminal, and input scripts that cannot be used. Both
// backends: headless, and SDL with its dummy drivers (the test environment's
// SDL_VIDEODRIVER and SDL_AUDIODRIVER).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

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
  std::string quiet_script() {
    std::string path = (dir.path / "quiet.script").string();
    testsupport::write_file(path, "# no key at the prompt\n");
    return path;
  }
};

TEST_F(StopE2e, ASignalEndsTheRunAtThePromptAndWhileRunning) {
  struct Case {
    const char* name;
    int sig;
    bool at_prompt;  // else once the machine runs
    int status;
    bool average_fps;
  };
  const Case cases[] = {
      // At the prompt the signal abandons the run, as Ctrl+C there does.
      {"SIGINT at the prompt", SIGINT, true, 1, false},
      {"SIGTERM at the prompt", SIGTERM, true, 1, false},
      {"SIGTERM while running", SIGTERM, false, 0, true},
      {"SIGINT while running", SIGINT, false, 0, true},
  };
  for (Backend backend : {Backend::headless, Backend::sdl}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name_of(backend)) + ": " + c.name);
      // An open pipe that never speaks: only the signal can end the prompt.
      StdinKind in = c.at_prompt ? StdinKind::pipe : StdinKind::dev_null;
      std::vector<std::string> env = backend_env(backend, c.at_prompt ? quiet_script() : "");
      // Frame 200 is past the first emulated second, so the speed is measured.
      std::filesystem::path shot = dir.path / "running.png";
      std::filesystem::remove(shot);
      env.push_back("PLEN_FRAME_SHOT=200:" + shot.string());
      testsupport::Spawned p = testsupport::spawn_program(PLEN_EXE, demo_args({}), dir.path, env, in);
      ASSERT_GT(p.pid, 0);
      bool reached = c.at_prompt ? testsupport::wait_for_output(p, "Press any key to continue\n", start_ms)
                                 : testsupport::wait_for_file(p, shot, start_ms);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::Spawned p = testsupport::spawn_program(PLEN_EXE, demo_args({"-frames_to_run", "30"}), dir.path,
                                                        backend_env(Backend::sdl), c.in);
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
    // The answer comes at once, and the frames run unthrottled after it.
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
