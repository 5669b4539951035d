// Regions by slot and by type, oriented bitmaps, coin counters and sample
// banks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/osd.h"
#include "tests/support/machine_services.h"

namespace {

using testsupport::MachineServices;

TEST_F(MachineServices, RegionsAreFoundBySlotOrByType) {
  ASSERT_EQ(region_alloc(3, 0x100, 0), 0) << "a slot of its own";
  EXPECT_EQ(region_size(3), 0x100u);
  ASSERT_EQ(region_alloc(0x81, 0x2000, RF_FILL_ON_ALLOC), 0);
  // The type took the first empty slot, 0.
  EXPECT_EQ(region_base(0x81), region_base(0));
  EXPECT_EQ(Machine->regions[0].type, 0x81u);
  EXPECT_EQ(Machine->regions[0].flags, RF_FILL_ON_ALLOC);
  EXPECT_EQ(region_size(0x81), 0x2000u);
  EXPECT_EQ(region_base(0x90), nullptr);
  EXPECT_EQ(region_size(0x90), 0u);
  EXPECT_EQ(region_base(5), nullptr) << "an empty slot";

  // A type moved to another slot is still found there.
  region_release(0x81);
  EXPECT_EQ(region_base(0x81), nullptr);
  Machine->regions[7] = {static_cast<uint8_t*>(std::calloc(16, 1)), 16, 0x81, 0};
  EXPECT_EQ(region_base(0x81), Machine->regions[7].base);
  region_release(0x90);  // not there: nothing happens
  EXPECT_NE(region_base(7), nullptr);

  for (int n = 0; n < MAX_REGIONS; ++n) {
    if (!Machine->regions[n].base) {
      ASSERT_EQ(region_alloc(0x82 + n, 1, 0), 0);
    }
  }
  EXPECT_EQ(region_alloc(0xa0, 1, 0), 1) << "no slot left";
}

TEST_F(MachineServices, OrientedBitmapsSwapTheirSidesAndTakeTheScreensDepth) {
  screen(192, 256, 16);
  Machine->orientation = 5;
  Bitmap* b = screen_bitmap_new(256, 192);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 192);
  EXPECT_EQ(b->height, 256);
  EXPECT_EQ(b->depth, 16);
  bitmap_delete(b);
  Machine->orientation = 3;
  b = bitmap_new_oriented(256, 192, 8);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 256);
  EXPECT_EQ(b->depth, 8);
  bitmap_delete(b);
}

TEST_F(MachineServices, CoinCountersCountRisingEdges) {
  struct Case {
    const char* name;
    int counter;
    std::vector<int> states;
    uint32_t coins;
  };
  const Case cases[] = {
      {"held high counts once", 0, {1, 1}, 1},
      {"high, low, high counts twice", 1, {1, 0, 1}, 2},
      {"any non-zero state is high", 3, {5, 0, -1, 0}, 2},
      {"low only counts nothing", 2, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coin_state.coin_counters[c.counter] = 0;
    coin_state.coin_last_state[c.counter] = 0;
    for (int s : c.states)
      coin_pulse_count(c.counter, s);
    EXPECT_EQ(coin_state.coin_counters[c.counter], c.coins);
  }
  uint32_t before[4] = {coin_state.coin_counters[0], coin_state.coin_counters[1], coin_state.coin_counters[2],
                        coin_state.coin_counters[3]};
  coin_pulse_count(4, 0);
  coin_pulse_count(4, 1);
  coin_pulse_count(-1, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(coin_state.coin_counters[i], before[i]) << "counter " << i;

  coin_slot_lock_all(1);
  coin_slot_lock(2, 0);
  coin_slot_lock(4, 0);  // ignored
  EXPECT_EQ(coin_state.coin_lockout[0], 1);
  EXPECT_EQ(coin_state.coin_lockout[1], 1);
  EXPECT_EQ(coin_state.coin_lockout[2], 0);
  EXPECT_EQ(coin_state.coin_lockout[3], 1);
  coin_slot_lock_all(0);
}

TEST(SampleBank, FreesEverySampleAndTheSet) {
  auto* set = static_cast<SampleSet*>(std::malloc(sizeof(SampleSet) + 3 * sizeof(void*)));
  set->count = 3;
  set->samples[0] = std::malloc(20);
  set->samples[1] = nullptr;
  set->samples[2] = std::malloc(30);
  // A null sample among them. Nothing here can see a free: the sanitizer
  // pass's leak check fails on a sample or set left, and on a bad free.
  sample_bank_free(set);
  sample_bank_free(nullptr);
}

}  // namespace
