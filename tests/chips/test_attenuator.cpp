// The attenuator: the level of every control and attenuation combination,
// both tables at their ends and in between, the callback on changes only,
// disabled chips and the reset of a disable.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/chips/attenuator.h"
#include "tests/support/globals_guard.h"

namespace {

// Drives a four-channel attenuator chip through its two registers and checks the level it reports
// in percent and decibels. A control write (last argument 1) picks a channel and sets its on, full
// and mute bits; an attenuation write (0) then lands on the channel picked last, so the order of
// the two matters. Level changes reach heard, which appends "channel:percent" to this shared list.
std::vector<std::string> calls;
void heard(int channel, int percent) { calls.push_back(std::to_string(channel) + ":" + std::to_string(percent)); }

class Attenuator : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(attenuator_state);
    attenuator_state_reset();
    // Cleared before the setup, so a call made by the setup itself would stay in the list and be
    // seen.
    calls.clear();
    attenuator_setup(0, heard);
  }
  testsupport::GlobalsGuard globals;
};

// Index counts half-decibel steps down from full, hence the 40 under the exponent; 65 stands for
// off. The small addition keeps exact results from truncating one too low: index 40 must give 10,
// not 9.
int expected_percent(int index) { return index == 65 ? 0 : static_cast<int>(100.0 * std::pow(10.0, -index / 40.0) + 1e-9); }

TEST_F(Attenuator, SetupLeavesEveryChannelLoudestWithoutACall) {
  for (int channel = 0; channel < 4; ++channel) {
    EXPECT_EQ(attenuator_level_percent(0, channel), 100);
    EXPECT_EQ(attenuator_level_db(0, channel), 0.0f);
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(Attenuator, EveryControlAndAttenuationGivesItsLevel) {
  for (int control = 0; control < 32; ++control) {
    for (int attenuation = 0; attenuation < 64; ++attenuation) {
      const int channel = control & 3;
      attenuator_write(0, control, 1);
      attenuator_write(0, attenuation | 0xC0, 0);  // bits above 5 are not kept
      int index;
      // Off beats mute, mute beats full, and full beats the attenuation: control 0x1C has all
      // three bits set and gives 64.
      if (!(control & 4))
        index = 65;
      else if (control & 0x10)
        index = 64;
      else if (control & 8)
        index = 0;
      else
        index = attenuation ^ 0x3F;
      SCOPED_TRACE(testing::Message() << "control " << control << ", attenuation " << attenuation);
      EXPECT_EQ(attenuator_level_percent(0, channel), expected_percent(index));
      EXPECT_EQ(attenuator_level_db(0, channel), index == 65 ? -256.0f : -0.5f * index);
    }
  }
}

TEST_F(Attenuator, TablesAtTheirPoints) {
  struct Case {
    int attenuation;  // written with channel 0 on
    int percent;
    float db;
  };
  // Literal values, independent of the formula above: 0x36 ^ 0x3F is 9 steps, so -4.5 dB, and
  // 59.57 percent truncates to 59.
  const Case cases[] = {
      {0x3F, 100, 0.0f}, {0x3E, 94, -0.5f}, {0x3D, 89, -1.0f}, {0x3C, 84, -1.5f}, {0x3B, 79, -2.0f},
      {0x37, 63, -4.0f}, {0x36, 59, -4.5f}, {0x17, 10, -20.0f}, {0x00, 2, -31.5f},
  };
  attenuator_write(0, 0x04, 1);
  for (const Case& c : cases) {
    attenuator_write(0, c.attenuation, 0);
    EXPECT_EQ(attenuator_level_percent(0, 0), c.percent) << c.attenuation;
    EXPECT_EQ(attenuator_level_db(0, 0), c.db) << c.attenuation;
  }
  // One step below attenuation 0, which only the decibels show: 2.66 and 2.51 percent both
  // truncate to 2.
  attenuator_write(0, 0x14, 1);  // mute level
  EXPECT_EQ(attenuator_level_percent(0, 0), 2);
  EXPECT_EQ(attenuator_level_db(0, 0), -32.0f);
}

TEST_F(Attenuator, CallbackHearsChangesOnly) {
  attenuator_write(0, 0x0C, 1);  // channel 0 full level
  attenuator_write(0, 0x00, 0);  // the full bit wins over the attenuation
  EXPECT_TRUE(calls.empty());
  attenuator_write(0, 0x00, 1);  // channel 0 off
  attenuator_write(0, 0x00, 0);  // the same level: no call
  attenuator_write(0, 0x05, 1);  // channel 1 on, attenuation 0x3F still
  attenuator_write(0, 0x3B, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0", "1:79"}));
  EXPECT_EQ(attenuator_level_db(0, 0), -256.0f);
}

TEST_F(Attenuator, DisabledChipsIgnoreWritesAndDisablingResets) {
  attenuator_write(0, 0x04, 1);
  attenuator_write(0, 0x20, 0);
  attenuator_write(0, 0x01, 1);  // channel 1 off
  calls.clear();
  attenuator_enable(0, 0);
  // Channels 2 and 3 were still at 100, so the reset does not report them.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:100", "1:100"})) << "registers back to loudest, every channel on";
  attenuator_write(0, 0x00, 1);
  EXPECT_EQ(attenuator_level_percent(0, 0), 100) << "writes while disabled change nothing";
  attenuator_enable(0, 1);
  attenuator_write(0, 0x00, 1);
  EXPECT_EQ(attenuator_level_percent(0, 0), 0);

  attenuator_setup(4, heard);  // no fifth chip
  attenuator_write(4, 0x00, 1);
  // Chip 0's channel 0 is off by now, so a shared level would read 0 here.
  EXPECT_EQ(attenuator_level_percent(1, 0), 100) << "chips are apart";
}

}  // namespace
