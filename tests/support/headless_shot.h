// A frame shot of a headless run of the real program: the key script (which
// answers the start-up screens itself) written beside the run, the run in
// folder as a first run (no saved settings), and the frame presented at
// count frame + startup_frames decoded. The run's status is checked here.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace testsupport {

inline png_check::Decoded headless_frame_shot(const std::filesystem::path& folder, const std::vector<std::string>& args,
                                              const std::string& script, int frame) {
  write_file(folder / "keys.txt", script);
  forget_saved_settings(folder);
  const std::filesystem::path shot = folder / "shot.png";
  std::filesystem::remove(shot);
  std::vector<std::string> a = {"60", PLEN_EXE};
  for (const std::string& s : args) a.push_back(s);
  for (const char* s : {"-nothrottle", "-frames_to_run"}) a.push_back(s);
  a.push_back(std::to_string(frame));
  RunResult r = run_program(
      "/usr/bin/timeout", a, folder,
      {"PLEN_PLATFORM=headless", "COLUMNS", "PLEN_INPUT_SCRIPT=" + (folder / "keys.txt").string(),
       "PLEN_FRAME_SHOT=" + std::to_string(frame + startup_frames) + ":" + shot.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return png_check::decode(png_check::read_file(shot.string()));
}

}  // namespace testsupport
