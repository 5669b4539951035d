/*
 * Exercises the platform clock on its fake and SDL backends. Most tests set the fake's rate, step
 * and count through its control functions, read or sleep through the public clock calls, then
 * compare exact tick numbers. Those controls and the chosen backend are shared global state, so
 * the fixture selects the fake and resets it before each test. The SDL test can check only order
 * and sign, since real time passes while it runs.
 */
#include "src/host/platform/clock.h"

#include "src/host/platform/backend.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

namespace hc = plat::clock::headless;

class HeadlessClock : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    hc::reset();
  }
};

TEST_F(HeadlessClock, EveryReadingReturnsTheCountThenAdvancesByTheStep) {
  hc::set_now(100);
  hc::set_step(7);
  EXPECT_EQ(plat::clock::ticks(), 100u);
  EXPECT_EQ(plat::clock::ticks(), 107u);
  // Two readings have moved the count from 100 to 114. The millisecond reading returns 114 and
  // steps to 121, and the next tick reading leaves it at 128.
  hc::set_rate(1000);  // one tick per millisecond: millis32 shows the count itself
  EXPECT_EQ(plat::clock::millis32(), 114u);  // millisecond readings advance it too
  EXPECT_EQ(plat::clock::ticks(), 121u);
  hc::advance(1000);
  // Looking at the count through now() does not step it: 128 + 1000 is still there for the next
  // reading.
  EXPECT_EQ(hc::now(), 1128u);
  hc::set_step(0);
  EXPECT_EQ(plat::clock::ticks(), 1128u);
  EXPECT_EQ(plat::clock::ticks(), 1128u);
}

TEST_F(HeadlessClock, DefaultsAndReset) {
  EXPECT_EQ(plat::clock::ticks_per_second(), hc::default_rate);
  EXPECT_TRUE(plat::clock::has_high_resolution_counter());
  hc::set_rate(0);  // ignored: the rate is a divisor
  EXPECT_EQ(plat::clock::ticks_per_second(), hc::default_rate);
  hc::set_rate(5);
  hc::set_step(99);
  hc::set_now(12345);
  // Gives the reset a raised flag and a call count to clear, next to the changed rate, step and
  // count.
  plat::clock::raise_priority(true);
  hc::reset();
  EXPECT_EQ(plat::clock::ticks_per_second(), hc::default_rate);
  EXPECT_EQ(hc::raise_priority_calls(), 0u);
  EXPECT_FALSE(hc::priority_raised());
  EXPECT_EQ(plat::clock::ticks(), 0u);
  EXPECT_EQ(plat::clock::ticks(), hc::default_step);
}

TEST_F(HeadlessClock, MillisecondsDeriveFromTheCountAndWrapAt32Bits) {
  constexpr uint64_t wrap = uint64_t(1) << 32;
  struct Row {
    const char* name;
    uint64_t rate, now;
    uint32_t millis;
  };
  // The last row gives UINT64_MAX / 1000000 = 18446744073709 ms, which is 4154504685 modulo 2^32.
  // Multiplying the count by 1000 before dividing would overflow 64 bits.
  const Row rows[] = {
      {"zero", 1000000, 0, 0},
      {"rounds down", 1000000, 1999, 1},
      {"last before the wrap", 1000000, (wrap - 1) * 1000, 0xFFFFFFFFu},
      {"wraps to zero", 1000000, wrap * 1000, 0},
      {"goes on after the wrap", 1000000, (wrap + 5) * 1000 + 999, 5},
      {"rate of one per ms", 1000, 12345, 12345},
      {"count near 2^64 does not overflow", 1000000000, UINT64_MAX, 4154504685u},
  };
  for (const Row& r : rows) {
    hc::set_rate(r.rate);
    hc::set_now(r.now);
    EXPECT_EQ(plat::clock::millis32(), r.millis) << r.name << " (rate " << r.rate << ", now " << r.now << ")";
  }
}

TEST_F(HeadlessClock, SleepAdvancesTheClockByThatManyMilliseconds) {
  struct Row {
    const char* name;
    uint64_t rate;
    uint32_t ms;
    uint64_t ticks;
  };
  // Ticks are ms * rate / 1000, so 1 ms at rate 3000 is 3 ticks. The longest sleep needs a 64-bit
  // product.
  const Row rows[] = {
      {"default rate", 1000000, 250, 250000},
      {"zero", 1000000, 0, 0},
      {"coarse rate", 3000, 1, 3},
      {"longest sleep at 1 GHz", 1000000000, 0xFFFFFFFFu, 4294967295000000ull},
  };
  for (const Row& r : rows) {
    hc::set_rate(r.rate);
    hc::set_now(1000);
    plat::clock::sleep_ms(r.ms);
    EXPECT_EQ(hc::now() - 1000, r.ticks) << r.name << " (rate " << r.rate << ", ms " << r.ms << ")";
  }
}

TEST_F(HeadlessClock, PreciseSleepAdvancesTheClockByThatManyMicroseconds) {
  struct Row {
    const char* name;
    uint64_t rate;
    uint64_t us;
    uint64_t ticks;
  };
  // Part ticks are dropped: 300 us at rate 3000 is 0.9 of a tick, so the clock stays put.
  const Row rows[] = {
      {"default rate", 1000000, 16467, 16467},
      {"zero", 1000000, 0, 0},
      {"below one tick", 3000, 300, 0},
      {"at 1 GHz", 1000000000, 16467, 16467000},
      {"an hour at 1 GHz", 1000000000, 3600000000ull, 3600000000000ull},
  };
  for (const Row& r : rows) {
    hc::set_rate(r.rate);
    hc::set_now(1000);
    // The slept total runs on from row to row, so each row compares the difference.
    uint64_t slept = hc::slept_ticks();
    plat::clock::sleep_us(r.us);
    EXPECT_EQ(hc::now() - 1000, r.ticks) << r.name << " (rate " << r.rate << ", us " << r.us << ")";
    EXPECT_EQ(hc::slept_ticks() - slept, r.ticks) << r.name;
  }
}

// The shape of the host's quarter-second rate measurement: it must end on the
// fake clock, and measure the fake rate.
TEST_F(HeadlessClock, QuarterSecondMeasurementEndsAndFindsTheRate) {
  plat::clock::raise_priority(true);
  uint32_t start = plat::clock::millis32();
  uint32_t mark = start;
  uint64_t reads = 0;
  // Waits for the millisecond to change, so that the 250 ms start on an edge. The cap on reads
  // ends the loop if the clock stands still.
  while ((mark = plat::clock::millis32()) == start && ++reads < 10000000) {
  }
  uint64_t a = plat::clock::ticks();
  while (plat::clock::millis32() - mark < 250 && ++reads < 10000000) {
  }
  uint64_t b = plat::clock::ticks();
  plat::clock::raise_priority(false);

  ASSERT_LT(reads, 10000000u) << "the wait never ended";
  uint64_t measured = (b - a) * 4;
  // The readings themselves add ticks, hence a tolerance of 0.1 % instead of equality.
  EXPECT_NEAR(double(measured), double(plat::clock::ticks_per_second()), 0.001 * plat::clock::ticks_per_second());
  EXPECT_EQ(hc::raise_priority_calls(), 2u);
  EXPECT_FALSE(hc::priority_raised());
}

TEST_F(HeadlessClock, RaisePriorityIsRecorded) {
  plat::clock::raise_priority(true);
  EXPECT_TRUE(hc::priority_raised());
  plat::clock::raise_priority(false);
  EXPECT_FALSE(hc::priority_raised());
  EXPECT_EQ(hc::raise_priority_calls(), 2u);
}

// The SDL backend must not touch the fake, and the fake must not answer for it.
TEST_F(HeadlessClock, EachCallDispatchesOnTheBackend) {
  // Values the real clock is not expected to report, so a call sent to the wrong backend shows up.
  hc::set_rate(12345);
  hc::set_now(777);
  plat::set_backend(plat::Backend::sdl);
  plat::clock::ticks();
  plat::clock::millis32();
  plat::clock::sleep_ms(0);
  plat::clock::raise_priority(false);
  EXPECT_NE(plat::clock::ticks_per_second(), 12345u);
  EXPECT_EQ(hc::now(), 777u);
  EXPECT_EQ(hc::raise_priority_calls(), 0u);

  plat::set_backend(plat::Backend::headless);
  // Switching backends does not reset the fake: its rate and count are as they were left.
  EXPECT_EQ(plat::clock::ticks_per_second(), 12345u);
  EXPECT_EQ(plat::clock::ticks(), 777u);
}

TEST(SdlClock, CounterIsMonotonicWithAPositiveRate) {
  plat::set_backend(plat::Backend::sdl);
  EXPECT_GT(plat::clock::ticks_per_second(), 0u);
  EXPECT_TRUE(plat::clock::has_high_resolution_counter());
  uint64_t last = plat::clock::ticks();
  uint32_t last_ms = plat::clock::millis32();
  // Neighbouring readings may be equal, so the checks allow no change but no step back.
  for (int i = 0; i < 10000; ++i) {
    uint64_t now = plat::clock::ticks();
    uint32_t ms = plat::clock::millis32();
    ASSERT_GE(now, last) << "reading " << i;
    ASSERT_GE(ms, last_ms) << "reading " << i;  // SDL's clock starts near 0: no wrap here
    last = now;
    last_ms = ms;
  }
}

}  // namespace
