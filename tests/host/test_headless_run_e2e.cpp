// End-to-end runs of the real program headless, where nobody can press a key
// but the input script: a start-up screen that the script (or its absence)
// leaves waiting ends the run with one line and status 1, instead of
// waiting for ever; a frame shot the run never reaches says so at the end;
// a key name the script gets wrong is named with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;

constexpr int run_limit_ms = 60000;  // a run that waits for ever fails here, not in ctest's timeout

std::vector<std::string> demo_args(int frames) {
  return {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", PLEN_DEMO_DIR, "-cart", "demo.rom",
          "-nothrottle", "-frames_to_run", std::to_string(frames)};
}

class HeadlessRunE2e : public ::testing::Test {
 protected:
  testsupport::TempDir dir;

  // A run in dir; script "" runs without PLEN_INPUT_SCRIPT. (A script
  // without a frame-0 press leaves the ROM report's prompt waiting, as a
  // person would: that prompt is not one of these screens.)
  testsupport::RunResult run(const std::string& script, std::vector<std::string> env = {}, int frames = 30) {
    env.insert(env.begin(), {"PLEN_PLATFORM=headless", "COLUMNS", "PLEN_FRAME_SHOT"});
    if (script.empty()) {
      env.push_back("PLEN_INPUT_SCRIPT");
    } else {
      testsupport::write_file(script_path(), script);
      env.push_back("PLEN_INPUT_SCRIPT=" + script_path());
    }
    testsupport::Spawned p =
        testsupport::spawn_program(PLEN_EXE, demo_args(frames), dir.path, env, testsupport::StdinKind::dev_null);
    return testsupport::finish_program(p, run_limit_ms);
  }
  std::string script_path() const { return (dir.path / "keys.txt").string(); }
};

// Each start-up screen that nothing more can answer ends the run at once with
// its line: the machine never runs, nothing is saved for the next run.
TEST_F(HeadlessRunE2e, AStartUpScreenNoKeyCanAnswerEndsTheRun) {
  const std::string no_script = ", and a headless run has no keys without PLEN_INPUT_SCRIPT: the run ends\n";
  const std::string used_up = ", and the input script %s has no more keys: the run ends\n";
  struct Case {
    const char* name;
    bool settings_kept;  // a run before saved the input settings: no legal notice
    std::string script;
    std::string waits;
    const std::string& tail;
  };
  const Case cases[] = {
      {"no script", false, "", "the legal notice waits for O, then K", no_script},
      {"no script, settings kept", true, "", "the system information waits for a key", no_script},
      {"the prompt's key only", false, "0 Space down\n1 Space up\n", "the legal notice waits for O, then K", used_up},
      {"O without K", false, "0 Space down\n1 Space up\n3 O down\n5 O up\n", "the legal notice waits for O, then K",
       used_up},
      {"the notice answered", false, "0 Space down\n1 Space up\n3 O down\n6 K down\n8 O up\n8 K up\n",
       "the system information waits for a key", used_up},
      // The prompt's press reaches the keyboard too, after the prompt, and
      // answers the system information as well.
      {"the prompt's key only, settings kept", true, "0 Space down\n1 Space up\n",
       "the image information waits for a key", used_up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::forget_saved_settings(dir.path);
    if (c.settings_kept) {
      ASSERT_EQ(run(testsupport::startup_keys).status, 0);
      ASSERT_TRUE(fs::exists(dir.path / "cfg" / "coleco.cfg"));
    }
    std::string tail = c.tail;
    if (size_t at = tail.find("%s"); at != std::string::npos) tail.replace(at, 2, script_path());
    testsupport::RunResult r = run(c.script);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.waits + tail);
    EXPECT_EQ(r.out.find("Average FPS"), std::string::npos) << r.out;
    if (!c.settings_kept) {
      EXPECT_FALSE(fs::exists(dir.path / "cfg")) << "a machine that never ran saves nothing";
    }
  }

  // Both ways of answering the screens run the machine to its last frame.
  for (const char* script : {testsupport::startup_keys, testsupport::startup_keys_settings_kept}) {
    SCOPED_TRACE(script);
    testsupport::RunResult r = run(script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Average FPS"), std::string::npos) << r.out;
  }
}

// -frames_to_run ends a run at the state position prompt too, as it ends
// one in the pause: the prompt reads Esc in more than one query a pass, so
// the quit's Esc answers alone may never cancel it.
TEST_F(HeadlessRunE2e, TheFramesToRunEndARunAtTheStatePrompt) {
  const std::string keys = std::string(testsupport::startup_keys) +
                           "80 Left Shift down\n80 F7 down\n82 F7 up\n82 Left Shift up\n" + "1000000 Space up\n";
  testsupport::RunResult r = run(keys, {}, 120);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Average FPS"), std::string::npos) << r.out;
}

// A frame shot at a frame the run does not reach is named at the run's end;
// one it reaches is written and says nothing.
TEST_F(HeadlessRunE2e, AFrameShotPastTheRunsEndSaysSo) {
  const fs::path shot = dir.path / "shot.png";
  struct Case {
    const char* name;
    std::string script;
    int shot_frame;
    int frames_to_run;
    bool written;
  };
  const Case cases[] = {
      {"within the run", testsupport::startup_keys, 20, 30, true},
      {"past the last frame", testsupport::startup_keys, 100000, 30, false},
      {"the run ended at the legal notice", "0 Space down\n1 Space up\n", 50, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::forget_saved_settings(dir.path);
    fs::remove(shot);
    testsupport::RunResult r =
        run(c.script, {"PLEN_FRAME_SHOT=" + std::to_string(c.shot_frame) + ":" + shot.string()}, c.frames_to_run);
    EXPECT_EQ(fs::exists(shot), c.written);
    const std::regex said("PLEN_FRAME_SHOT: the run ended after [0-9]+ frames, before frame " +
                          std::to_string(c.shot_frame) + ": " + shot.string() + " was not written\n");
    std::smatch m;
    const bool line = std::regex_search(r.err, m, said);
    EXPECT_EQ(line, !c.written) << r.err;
    if (line) {
      // The frame count named is below the frame asked for.
      EXPECT_LT(std::stoi(r.err.substr(m.position() + std::string("PLEN_FRAME_SHOT: the run ended after ").size())),
                c.shot_frame);
    }
  }
}

// A key name the script gets wrong (the keypad's "." is the "=" key, not
// "*") is named with its line; the rest of the script still runs the machine.
TEST_F(HeadlessRunE2e, AnUnknownKeyNameIsNamedWithItsLine) {
  std::string script = testsupport::after_startup("30 * down\n31 = down\n32 Equals down\n");
  testsupport::RunResult r = run(script);
  EXPECT_EQ(r.status, 0) << r.err;
  // The start-up keys take ten lines; the three come after them.
  EXPECT_EQ(r.err, script_path() + ":11: unknown key name \"*\"\n" + script_path() +
                       ":13: unknown key name \"Equals\"\n");
  EXPECT_NE(r.out.find("Average FPS"), std::string::npos) << r.out;
}

// The SDL platform reads no input script: a run given one says so, once.
TEST_F(HeadlessRunE2e, TheSdlPlatformSaysItReadsNoInputScript) {
  testsupport::write_file(script_path(), testsupport::startup_keys);
  testsupport::RunResult r = testsupport::run_program(
      PLEN_EXE, {"-listfull"}, dir.path, {"PLEN_PLATFORM", "COLUMNS", "PLEN_INPUT_SCRIPT=" + script_path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "PLEN_INPUT_SCRIPT is read only with PLEN_PLATFORM=headless: " + script_path() +
                       " is not used\n");
  EXPECT_NE(r.out.find("coleco"), std::string::npos) << r.out;
}

}  // namespace
