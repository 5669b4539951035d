// The error log writer, and the program's entry as users meet it: the log
// file's life, and the exit status before and after a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "src/host/entry.h"
#include "src/osd.h"
#include "support/process.h"
#include "tests/support/globals_guard.h"

namespace {

using testsupport::read_file;
using testsupport::run_plen;
using testsupport::TempDir;
using testsupport::write_file;

// The log closed again and its switch as it was, after each test.
struct ErrorLog : testing::Test {
  testsupport::GlobalsGuard globals;
  void SetUp() override { globals.keep(entry_state).at_restore(error_log_close); }
};

TEST_F(ErrorLog, OffWritesNothingAndReturnsZero) {
  entry_state.log_switch = 0;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(log_to_error_file("value %d\n", 42), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ErrorLog, BeforeTheFileOpensEachTextGoesToStderrBehindItsOwnNotice) {
  entry_state.log_switch = 1;
  testing::internal::CaptureStderr();
  int first = log_to_error_file("first %s\n", "text");
  int second = log_to_error_file("second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oops no log file yet\nfirst text\noops no log file yet\nsecond");
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, 6);
}

TEST_F(ErrorLog, OpenFileReceivesTextsExactlyAsFormatted) {
  TempDir dir;
  auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  write_file(dir.path / "error.log", "a previous run's text\n");
  entry_state.log_switch = 1;
  ASSERT_EQ(error_log_open(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_to_error_file("%s=%04x", "pc", 0x1f), 7);
  EXPECT_EQ(log_to_error_file("\n"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  error_log_close();
  std::filesystem::current_path(old_cwd);
  EXPECT_EQ(read_file(dir.path / "error.log"), "pc=001f\n");
}

TEST(Program, NoLogOptionLeavesNoErrorLog) {
  TempDir dir;
  auto r = run_plen({"coleco"}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "error.log"));
}

TEST(Program, EachLoggedRunStartsWithAnEmptyErrorLog) {
  TempDir dir;
  write_file(dir.path / "error.log", "stale text of an earlier run\n");
  auto r = run_plen({"coleco", "-log"}, dir.path);
  EXPECT_EQ(r.status, 1);
  ASSERT_TRUE(std::filesystem::exists(dir.path / "error.log"));
  EXPECT_EQ(read_file(dir.path / "error.log").find("stale"), std::string::npos);
}

TEST(Program, UnwritableErrorLogEndsWithStatusOneBeforeTheRun) {
  TempDir dir;
  // A folder in the file's place cannot be opened for writing, whoever runs
  // the test (permissions do not stop root).
  std::filesystem::create_directory(dir.path / "error.log");
  auto r = run_plen({"coleco", "-log"}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("unable to open log file\n: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Is a directory\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");  // the run sequence never started
}

}  // namespace
