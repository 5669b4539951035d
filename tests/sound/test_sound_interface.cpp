// The sound interface: the chip table's queries, the start and stop of a
// machine's sound entries around the mixer and the host stream, and a start
// that fails leaving nothing behind.
#include <string>
#include <vector>

#include "src/chips/sn76496.h"
#include "src/host/entry.h"
#include "tests/support/sound_fixture.h"

namespace {

namespace ha = plat::audio::headless;

const SnPsgConfig one_psg = {1, {3579545, 0, 0, 0}, {100, 0, 0, 0}};
const SnPsgConfig two_psgs = {2, {3579545, 2000000, 0, 0}, {100, 50, 0, 0}};

// What a test row's functions were asked to do, in order.
std::vector<std::string> calls;
int starts_allowed = 0;  // starts that succeed before one fails

int counting_start(const SoundSetup* entry) {
  calls.push_back("start");
  if (starts_allowed-- <= 0)
    return 1;
  return sn_psg_start(entry);
}
void counting_stop() { calls.push_back("stop"); }
void counting_update() { calls.push_back("update"); }
void counting_reset() { calls.push_back("reset"); }

class SoundInterface : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    globals.keep(sound_chip_table, entry_state);
    real_row = sound_chip_table[SOUND_SN76496];
    calls.clear();
  }
  // The SN76496 row with functions that record their calls.
  static void count_row_calls() {
    SoundChipEntry& row = sound_chip_table[SOUND_SN76496];
    row.start = counting_start;
    row.stop = counting_stop;
    row.update = counting_update;
    row.reset = counting_reset;
  }
  SoundChipEntry real_row{};  // the chip's own row, for a test that puts it back
};

TEST_F(SoundInterface, TheTableAnswersNameCountAndClockOfAnEntry) {
  struct Case {
    const char* what;
    SoundSetup entry;
    const char* label;
    int instances;
    int clock;
  };
  const Case cases[] = {
      {"none", {SOUND_NONE, nullptr}, "", 0, 0},
      {"one SN76496", {SOUND_SN76496, &one_psg}, "SN76496", 1, 3579545},
      {"two SN76496", {SOUND_SN76496, &two_psgs}, "SN76496", 2, 3579545},
      {"beyond the table", {7, &one_psg}, "", 0, 0},
      {"negative type", {-1, &one_psg}, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(audio_chip_label(&c.entry), c.label);
    EXPECT_EQ(audio_chip_instances(&c.entry), c.instances);
    EXPECT_EQ(audio_chip_base_clock(&c.entry), c.clock);
  }
}

TEST_F(SoundInterface, ARowWithTheWrongIdIsLoggedAndFailsTheStart) {
  sound_chip_table[SOUND_SN76496].id = 2;
  entry_state.log_switch = 1;  // no log file: the texts go to standard error
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oops no log file yet\nSound #1 wrong ID 2: check enum SOUND_... in src/sndintrf!\n"
            "oops no log file yet\nID  0: \n");
  EXPECT_EQ(ha::state().opens, 0u);
}

TEST_F(SoundInterface, StartOpensTheHostStreamAndStopClosesIt) {
  setup.sounds[0] = {SOUND_SN76496, &one_psg};
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(ha::state().open);
  EXPECT_EQ(ha::state().rate, 44100u);
  EXPECT_EQ(ha::state().channels, 1u);
  EXPECT_EQ(mixdown_channels_taken(), 1);
  EXPECT_STREQ(mixdown_channel_label(0), "SN76496 #0");
  stop();
  EXPECT_FALSE(ha::state().open);
  EXPECT_EQ(ha::state().closes, 1u);
}

TEST_F(SoundInterface, EveryEntryStartsInOrderAndItsRowRunsAtEachFrameAndReset) {
  count_row_calls();
  starts_allowed = 2;
  setup.sounds[0] = {SOUND_SN76496, &one_psg};
  setup.sounds[1] = {SOUND_SN76496, &two_psgs};
  setup.sounds[3] = {SOUND_SN76496, &one_psg};  // after the end of the list
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "start"}));
  EXPECT_EQ(mixdown_channels_taken(), 3);
  EXPECT_STREQ(mixdown_channel_label(0), "SN76496 #0");
  EXPECT_STREQ(mixdown_channel_label(1), "SN76496 #0");
  EXPECT_STREQ(mixdown_channel_label(2), "SN76496 #1");
  EXPECT_EQ(mixdown_default_level(2), 50);
  calls.clear();
  audio_chips_reset();
  frame();
  stop();
  EXPECT_EQ(calls, (std::vector<std::string>{"reset", "reset", "update", "update", "stop", "stop"}));
}

// A chip that fails to start stops the ones before it, frees their streams
// and closes the host stream again: the run sequence stops nothing after a
// failed start.
TEST_F(SoundInterface, AFailedStartLeavesNoChipAndNoHostStreamBehind) {
  count_row_calls();
  starts_allowed = 1;
  setup.sounds[0] = {SOUND_SN76496, &one_psg};
  setup.sounds[1] = {SOUND_SN76496, &one_psg};
  setup.sounds[2] = {SOUND_SN76496, &one_psg};
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "start", "stop"}));
  EXPECT_EQ(ha::state().opens, 1u);
  EXPECT_FALSE(ha::state().open);
  advance(1.0 / 120);
  sn_psg_write(0, 0x90);  // its stream is gone: a write renders nothing
  EXPECT_EQ(feed_position(0), 0);

  // and the next start begins afresh
  sound_chip_table[SOUND_SN76496] = real_row;
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(mixdown_channels_taken(), 3);
  EXPECT_TRUE(ha::state().open);
}

}  // namespace
