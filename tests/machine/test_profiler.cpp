// The profiler's marks: their accounting on a clock the test sets (nesting,
// resuming, the wrap of the 32-bit ticks, CPU switches, misused marks, off
// marks). The UI's table of them is tested with the UI.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/machine/profiler.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"
#include "tests/support/profiler_clock.h"

namespace {

using testsupport::fake_now;
using testsupport::fake_ticks;

class Profiler : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(profiler);
    testsupport::profiler_clock_start();
  }
  static void clear_ring() { testsupport::profiler_ring_clear(); }

  testsupport::GlobalsGuard globals;
};

// A mark at a tick; category -1 ends.
struct Step {
  uint32_t at;
  int category;
};

TEST_F(Profiler, MarksChargeTheInnermostCategoryOnly) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<int, uint64_t>> sums;  // every other category stays 0
    int switches;
  };
  const Case cases[] = {
      {"read, write inside it, both ended: the read resumes",
       {{100, PROFILER_MEMREAD}, {130, PROFILER_MEMWRITE}, {150, PROFILER_END}, {190, PROFILER_END}},
       {{PROFILER_MEMREAD, 30 + 40}, {PROFILER_MEMWRITE, 20}},
       0},
      {"time outside every mark goes nowhere",
       {{10, PROFILER_VIDEO}, {15, PROFILER_END}, {500, PROFILER_SOUND}, {501, PROFILER_END}},
       {{PROFILER_VIDEO, 5}, {PROFILER_SOUND, 1}},
       0},
      {"ticks wrap at 2^32",
       {{0xFFFFFFF0u, PROFILER_CPU1}, {0x10u, PROFILER_END}},
       {{PROFILER_CPU1, 0x20}},
       1},
      {"each CPU mark is a switch, its end is none",
       {{0, PROFILER_EXTRA}, {1, PROFILER_CPU1}, {11, PROFILER_END}, {12, PROFILER_CPU1 + 7}, {20, PROFILER_END},
        {22, PROFILER_END}},
       {{PROFILER_EXTRA, 1 + 1 + 2}, {PROFILER_CPU1, 10}, {PROFILER_CPU1 + 7, 8}},
       2},
      {"three deep, each resumed in turn",
       {{0, PROFILER_CALLBACK}, {4, PROFILER_VIDEO}, {6, PROFILER_DRAWGFX}, {9, PROFILER_END}, {10, PROFILER_END},
        {20, PROFILER_END}},
       {{PROFILER_CALLBACK, 4 + 10}, {PROFILER_VIDEO, 2 + 1}, {PROFILER_DRAWGFX, 3}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_ring();
    for (const Step& s : c.steps) {
      fake_now = s.at;
      profiler_category_switch(s.category);
    }
    EXPECT_EQ(profiler.profiler_depth, 0);
    uint64_t expected[PROFILER_CATEGORIES] = {};
    for (auto [category, sum] : c.sums)
      expected[category] = sum;
    for (int k = 0; k < PROFILER_CATEGORIES; ++k)
      EXPECT_EQ(profiler.profiler_ring[0][k], expected[k]) << profiler_category_names[k];
    EXPECT_EQ(profiler.profiler_switches[0], c.switches);
  }
}

TEST_F(Profiler, MisusedMarksAreLoggedAndChangeNothingElse) {
  // Eleven deep: the eleventh is dropped, so its end closes the tenth.
  std::string log = error_log_of([] {
    for (int k = 0; k < PROFILER_STACK_SIZE + 1; ++k) {
      fake_now = 10u * static_cast<uint32_t>(k);
      profiler_category_switch(PROFILER_USER1 + k % 4);
    }
  });
  EXPECT_EQ(log, "Profiler error: FILO buffer overflow\n");
  EXPECT_EQ(profiler.profiler_depth, PROFILER_STACK_SIZE);
  fake_now = 200;
  profiler_category_switch(PROFILER_END);
  EXPECT_EQ(profiler.profiler_depth, PROFILER_STACK_SIZE - 1);
  // The tenth (User2, opened at 90) ran from 90 to 200 alone.
  EXPECT_EQ(profiler.profiler_ring[0][PROFILER_USER1 + 1], 10u + 10u + 110u);

  std::memset(profiler.profiler_ring, 0, sizeof profiler.profiler_ring);
  profiler.profiler_depth = 0;
  log = error_log_of([] { profiler_category_switch(PROFILER_END); });
  EXPECT_EQ(log, "Profiler error: FILO buffer underflow\n");
  EXPECT_EQ(profiler.profiler_depth, 0);
  for (uint64_t sum : profiler.profiler_ring[0]) EXPECT_EQ(sum, 0u);
}

TEST_F(Profiler, OffMarksReadNoClockAndSwitchingOnStartsFromAnEmptyStack) {
  profiler_category_switch(PROFILER_VIDEO);  // open when the profiler goes off
  profiler_switch_off();
  profiler.profiler_tick_source = []() -> uint32_t {
    ADD_FAILURE() << "the clock was read while off";
    return 0;
  };
  profiler_category_switch(PROFILER_CPU1);
  profiler_category_switch(PROFILER_END);
  EXPECT_EQ(profiler.profiler_switches[0], 0);
  profiler.profiler_tick_source = fake_ticks;
  profiler_switch_on();
  EXPECT_EQ(profiler.profiler_depth, 0);
  // The video mark of before is gone: this end has nothing to end.
  const std::string log = error_log_of([] { profiler_category_switch(PROFILER_END); });
  EXPECT_EQ(log, "Profiler error: FILO buffer underflow\n");
}

}  // namespace
