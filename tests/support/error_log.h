// The error log's lines written while a test's code runs. The tests have no
// log file: with the log on, each line goes to standard error behind a
// notice, which is dropped here.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "src/host/entry.h"
#include "tests/support/globals_guard.h"

// Log lines of the code run between construction and stop().
struct LogCapture {
  testsupport::GlobalsGuard globals;
  LogCapture() {
    globals.keep(entry_state);
    entry_state.log_switch = 1;
    testing::internal::CaptureStderr();
  }
  std::string stop() {
    globals.restore();
    std::string text = testing::internal::GetCapturedStderr();
    const std::string notice = "oops no log file yet\n";
    for (size_t at; (at = text.find(notice)) != std::string::npos;) text.erase(at, notice.size());
    return text;
  }
};

template <typename Fn>
std::string error_log_of(Fn fn) {
  LogCapture capture;
  fn();
  return capture.stop();
}
