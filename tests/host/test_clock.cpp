// The host clock on the headless backend: the first reading chooses the
// reader and measures its rate, and says so in the error log.
#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/entry.h"
#include "host/platform/backend.h"
#include "host/platform/clock.h"
#include "tests/support/globals_guard.h"

namespace {

struct HeadlessClock : testing::Test {
  testsupport::GlobalsGuard globals;
  void SetUp() override {
    globals.keep(log_switch).keep_backend();
    plat::set_backend(plat::Backend::headless);
    plat::clock::headless::reset();
    clock_reset_for_tests();
  }
  void TearDown() override {
    clock_reset_for_tests();
    plat::clock::headless::reset();
  }
};

TEST_F(HeadlessClock, FirstReadingCalibratesOnceAndLaterReadingsGoStraightToTheReader) {
  EXPECT_EQ(ticks_per_second, 0);
  EXPECT_EQ(read_ticks, &ticker_calibrate);

  uint64_t first = read_ticks();

  EXPECT_EQ(read_ticks, &read_tsc_ticks);
  // A quarter second measured in 10-tick readings of a 1 MHz counter, times 4:
  // the millisecond edges fall on reading boundaries, so the result is exact
  // to a few readings and always a multiple of 4.
  EXPECT_NEAR(static_cast<double>(ticks_per_second), 1e6, 1e6 * 0.001);
  EXPECT_EQ(ticks_per_second % 4, 0);
  // The first caller gets a real reading from the new reader, not a leftover
  // of the measurement.
  EXPECT_GE(first, static_cast<uint64_t>(ticks_per_second / 4));
  uint64_t next = read_ticks();
  EXPECT_EQ(next - first, plat::clock::headless::default_step);
  EXPECT_EQ(plat::clock::headless::raise_priority_calls(), 2u);
  EXPECT_FALSE(plat::clock::headless::priority_raised());
}

TEST_F(HeadlessClock, CalibrationIsDeterministic) {
  read_ticks();
  int64_t first_rate = ticks_per_second;
  clock_reset_for_tests();
  plat::clock::headless::reset();
  read_ticks();
  EXPECT_EQ(ticks_per_second, first_rate);
}

TEST_F(HeadlessClock, LogsItsSourceAndRateAsOneLine) {
  log_switch = 1;  // no file yet: the texts reach stderr behind their notices
  testing::internal::CaptureStderr();
  read_ticks();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "oops no log file yet\nusing RDTSC for timing ... oops no log file yet\nticks/second = " +
                     std::to_string(ticks_per_second) + "\n");
}

TEST_F(HeadlessClock, RateAboveTwoToThe31IsKeptWholeWhileTheLogShowsItsLow32Bits) {
  plat::clock::headless::set_rate(6000000000ull);
  plat::clock::headless::set_step(30000);
  log_switch = 1;
  testing::internal::CaptureStderr();
  read_ticks();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NEAR(static_cast<double>(ticks_per_second), 6e9, 6e9 * 0.001);
  int low = static_cast<int>(static_cast<uint32_t>(ticks_per_second));
  EXPECT_NE(err.find("ticks/second = " + std::to_string(low) + "\n"), std::string::npos) << err;
}

TEST_F(HeadlessClock, WithoutAHighResolutionCounterTheMillisecondClockIsMeasured) {
  plat::clock::headless::set_high_resolution(false);
  log_switch = 1;
  testing::internal::CaptureStderr();
  uint64_t first = read_ticks();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_ticks, &read_timegettime_ticks);
  // 250 milliseconds times 4, or a step more when the clock moves on between
  // the end of the wait and the second reading: always a multiple of 4.
  EXPECT_GE(ticks_per_second, 1000);
  EXPECT_LE(ticks_per_second, 1004);
  EXPECT_EQ(ticks_per_second % 4, 0);
  EXPECT_EQ(err.rfind("oops no log file yet\nusing timeGetTime for timing ... ", 0), 0u) << err;
  EXPECT_GE(first, 250u);
}

TEST_F(HeadlessClock, MillisecondReaderWidensTheWrappingClock) {
  plat::clock::headless::set_now((uint64_t{1} << 32) * 1000 + 5000);  // just past a 2^32 ms wrap
  EXPECT_LT(read_timegettime_ticks(), 10u);
}

}  // namespace
