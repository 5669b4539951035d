// The host clock on the headless backend: the first reading chooses the
// reader and takes its known rate, and says so in the error log.
#include <gtest/gtest.h>

#include "src/host/clock.h"
#include "src/host/entry.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/clock.h"
#include "tests/support/globals_guard.h"

namespace {

struct HeadlessClock : testing::Test {
  testsupport::GlobalsGuard globals;
  void SetUp() override {
    globals.keep(entry_state).keep_backend();
    plat::set_backend(plat::Backend::headless);
    plat::clock::headless::reset();
    clock_reset_for_tests();
  }
  void TearDown() override {
    clock_reset_for_tests();
    plat::clock::headless::reset();
  }
};

TEST_F(HeadlessClock, FirstReadingChoosesTheReaderOnceAndLaterReadingsGoStraightToIt) {
  EXPECT_EQ(clock_state.ticks_per_second, 0);
  EXPECT_EQ(clock_state.read_ticks, &ticker_calibrate);

  uint64_t first = clock_state.read_ticks();

  EXPECT_EQ(clock_state.read_ticks, &read_tsc_ticks);
  EXPECT_EQ(clock_state.ticks_per_second, static_cast<int64_t>(plat::clock::headless::default_rate));
  // The first caller gets the new reader's first reading: nothing read the
  // clock before it, so start-up waited for nothing.
  EXPECT_EQ(first, 0u);
  uint64_t next = clock_state.read_ticks();
  EXPECT_EQ(next - first, plat::clock::headless::default_step);
}

TEST_F(HeadlessClock, LogsItsSourceAndRateAsOneLine) {
  entry_state.log_switch = 1;  // no file yet: the texts reach stderr behind their notices
  testing::internal::CaptureStderr();
  clock_state.read_ticks();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "oops no log file yet\nusing RDTSC for timing ... oops no log file yet\nticks/second = " +
                     std::to_string(clock_state.ticks_per_second) + "\n");
}

TEST_F(HeadlessClock, RateAboveTwoToThe31IsKeptWholeWhileTheLogShowsItsLow32Bits) {
  plat::clock::headless::set_rate(6000000000ull);
  plat::clock::headless::set_step(30000);
  entry_state.log_switch = 1;
  testing::internal::CaptureStderr();
  clock_state.read_ticks();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(clock_state.ticks_per_second, 6000000000ll);
  int low = static_cast<int>(static_cast<uint32_t>(clock_state.ticks_per_second));
  EXPECT_NE(err.find("ticks/second = " + std::to_string(low) + "\n"), std::string::npos) << err;
}

TEST_F(HeadlessClock, WithoutAHighResolutionCounterTheMillisecondClockIsUsed) {
  plat::clock::headless::set_high_resolution(false);
  entry_state.log_switch = 1;
  testing::internal::CaptureStderr();
  uint64_t first = clock_state.read_ticks();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(clock_state.read_ticks, &read_timegettime_ticks);
  EXPECT_EQ(clock_state.ticks_per_second, 1000);
  EXPECT_EQ(err, "oops no log file yet\nusing timeGetTime for timing ... oops no log file yet\nticks/second = 1000\n");
  EXPECT_EQ(first, 0u);  // nothing waited before the first reading
}

TEST_F(HeadlessClock, MillisecondReaderWidensTheWrappingClock) {
  plat::clock::headless::set_now((uint64_t{1} << 32) * 1000 + 5000);  // just past a 2^32 ms wrap
  EXPECT_LT(read_timegettime_ticks(), 10u);
}

}  // namespace
