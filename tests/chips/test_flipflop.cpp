// The D flip-flop: every combination of clear, preset, clock edge and d
// against the truth table, the callback only on a change of the output
// pair, and the outputs of a fresh configuration.
#include <gtest/gtest.h>

#include "src/chips/flipflop.h"
#include "tests/support/globals_guard.h"

namespace {

int changes = 0;
void count_change() { ++changes; }
const FlipflopInterface counting{count_change};

class Flipflop_ : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(flipflop_state);
    flipflop_state_reset();
    changes = 0;
  }
  testsupport::GlobalsGuard globals;
};

TEST_F(Flipflop_, EveryInputCombinationFollowsTheTruthTable) {
  // From a known state Q = start_q, the clock at clock_before; then one call
  // with clear, preset, the new clock and d.
  struct Case {
    int start_q, clock_before, clear, preset, clock, d;
    int q, q_comp;
  };
  std::vector<Case> cases;
  for (int start_q = 0; start_q <= 1; ++start_q)
    for (int clock_before = 0; clock_before <= 1; ++clock_before)
      for (int clear = 0; clear <= 1; ++clear)
        for (int preset = 0; preset <= 1; ++preset)
          for (int clock = 0; clock <= 1; ++clock)
            for (int d = 0; d <= 1; ++d) {
              Case c{start_q, clock_before, clear, preset, clock, d, start_q, !start_q};
              if (clear && preset)
                c.q = c.q_comp = 1;
              else if (preset)
                c.q = 1, c.q_comp = 0;
              else if (clear)
                c.q = 0, c.q_comp = 1;
              else if (clock_before == 0 && clock == 1)
                c.q = d, c.q_comp = !d;
              cases.push_back(c);
            }
  for (const Case& c : cases) {
    flipflop_config(0, &counting);
    flipflop_set_inputs(0, 0, 0, 0, c.start_q);
    flipflop_set_inputs(0, -1, -1, 1, -1);  // latches start_q
    flipflop_set_inputs(0, -1, -1, c.clock_before, -1);
    ASSERT_EQ(flipflop_output(0), c.start_q);
    changes = 0;
    flipflop_set_inputs(0, c.clear, c.preset, c.clock, c.d);
    const bool changed = c.q != c.start_q || c.q_comp != !c.start_q;
    SCOPED_TRACE(testing::Message() << "Q " << c.start_q << ", clock " << c.clock_before << " -> clear " << c.clear
                                    << " preset " << c.preset << " clock " << c.clock << " d " << c.d);
    EXPECT_EQ(flipflop_output(0), c.q);
    EXPECT_EQ(flipflop_output_comp(0), c.q_comp);
    EXPECT_EQ(changes, changed ? 1 : 0);
    EXPECT_EQ(flipflop_state.units[0].clock, c.clock) << "a given clock is stored in every case";
  }
}

TEST_F(Flipflop_, ConfigurationStartsUnknownAndTheFirstChangeCalls) {
  flipflop_config(1, &counting);
  EXPECT_EQ(flipflop_output(1), -1);
  EXPECT_EQ(flipflop_output_comp(1), -1);
  EXPECT_EQ(changes, 0) << "configuration does not call";

  flipflop_set_inputs(1, 1, -1, -1, -1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(flipflop_output(1), 0);
  EXPECT_EQ(flipflop_output_comp(1), 1);
  flipflop_set_inputs(1, 1, -1, -1, -1);
  EXPECT_EQ(changes, 1) << "the same inputs again change nothing";
}

TEST_F(Flipflop_, OnlyARisingEdgeLatchesAndMinusOneKeepsInputs) {
  flipflop_config(2, &counting);
  flipflop_set_inputs(2, -1, -1, 1, 0);  // clock 1 after 1: no edge
  EXPECT_EQ(flipflop_output(2), -1);
  flipflop_set_inputs(2, -1, -1, 0, -1);
  EXPECT_EQ(flipflop_output(2), -1);
  flipflop_set_inputs(2, -1, -1, 1, -1);  // d kept at 0
  EXPECT_EQ(flipflop_output(2), 0);
  EXPECT_EQ(flipflop_output_comp(2), 1);

  // clear released while the clock stays high keeps the cleared pair
  flipflop_set_inputs(2, -1, -1, -1, 1);
  flipflop_set_inputs(2, 1, -1, -1, -1);
  flipflop_set_inputs(2, 0, -1, -1, -1);
  EXPECT_EQ(flipflop_output(2), 0);
  flipflop_set_inputs(2, -1, -1, 1, -1);
  EXPECT_EQ(flipflop_output(2), 0) << "high to high is no edge";
  flipflop_set_inputs(2, -1, -1, 0, -1);
  flipflop_set_inputs(2, -1, -1, 1, -1);
  EXPECT_EQ(flipflop_output(2), 1);
  EXPECT_EQ(flipflop_output_comp(2), 0);
}

TEST_F(Flipflop_, InstancesAreApartAndOutOfRangeConfigurationIsIgnored) {
  flipflop_config(0, &counting);
  flipflop_config(3, nullptr);  // no callback: changes are silent
  flipflop_config(4, &counting);
  flipflop_set_inputs(3, 0, 1, -1, -1);
  EXPECT_EQ(flipflop_output(3), 1);
  EXPECT_EQ(flipflop_output(0), -1);
  EXPECT_EQ(changes, 0);
}

}  // namespace
