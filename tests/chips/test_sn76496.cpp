// The SN76496 alone (its port and its render) and through its stream to the
// host: tone frequencies, the noise sequence, the attenuation table, the
// saturated sum, and the catch-up that places a write at its moment.
#include <cmath>
#include <vector>

#include "chips/sn76496.h"
#include "tests/src/sound_fixture.h"

namespace {

constexpr int coleco_clock = 3579545;

class Sn76496 : public SoundFixture {
 protected:
  // Starts sound with one SN76496 entry for cfg. Callers wrap it in
  // ASSERT_NO_FATAL_FAILURE: a chip that did not start must end the test, not
  // be rendered.
  void start_psg(const SnPsgConfig& c) {
    cfg = c;
    setup.sounds[0] = {SOUND_SN76496, &cfg};
    ASSERT_EQ(start(), 0);
  }
  static void tone(int channel, int period) {
    sn_psg_write(0, 0x80 | (channel << 5) | (period & 0x0f));
    sn_psg_write(0, (period >> 4) & 0x3f);
  }
  static void attenuation(int channel, int att) { sn_psg_write(0, 0x90 | (channel << 5) | att); }
  static std::vector<int16_t> render(int n) {
    std::vector<int16_t> out(n);
    sn_psg_render(0, out.data(), n);
    return out;
  }
  SnPsgConfig cfg{};
};

// Rising crossings of the half amplitude over one second at 44100 Hz.
TEST_F(Sn76496, ATonePeriodOfNSoundsAtTheClockOver32N) {
  for (int n : {1016, 508, 254, 127, 64, 20}) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}}));
    tone(0, n);
    attenuation(0, 0);
    std::vector<int16_t> heard;
    for (int f = 0; f < 60; ++f) {
      advance(1.0 / 60);
      std::vector<int16_t> out = frame();
      heard.insert(heard.end(), out.begin(), out.end());
    }
    ASSERT_EQ(heard.size(), 44100u);
    const double hz = coleco_clock / (32.0 * n);
    std::vector<size_t> rises;
    for (size_t i = 1; i < heard.size(); ++i)
      if (heard[i - 1] < 10922 / 2 && heard[i] >= 10922 / 2)
        rises.push_back(i);
    EXPECT_NEAR(double(rises.size()), hz, 1.0);
    ASSERT_GE(rises.size(), 2u);
    const double period = double(rises.back() - rises.front()) / double(rises.size() - 1);
    EXPECT_NEAR(period, 44100 / hz, 1.0);
    stop();
  }
}

// With the clock at 512 x the sample rate the noise shifts once a sample, so
// each sample shows two neighbouring bits of the shift register, weighted by
// the part of the sample each held.
TEST_F(Sn76496, TheNoiseFollowsItsShiftRegisterFromTheSeed) {
  struct Case {
    const char* what;
    int control;
    int feedback;
  };
  const Case cases[] = {{"white", 0x04, 0x12000}, {"periodic", 0x00, 0x08000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(start_psg({1, {44100 * 512, 0, 0, 0}, {100, 0, 0, 0}}));
    sn_psg_write(0, 0xE0 | c.control);
    attenuation(3, 0);
    const SnPsgChip* chip = sn_psg_chip(0);
    ASSERT_EQ(chip->phase_step, 2048);
    EXPECT_EQ(chip->noise_feedback, c.feedback);
    EXPECT_EQ(chip->period[3], 65536);

    std::vector<int> bits = {1};
    int shift = 0x0F35;
    for (int k = 0; k < 3000; ++k) {
      if (shift & 1)
        shift ^= c.feedback;
      shift >>= 1;
      bits.push_back(shift & 1);
    }
    std::vector<int16_t> out = render(2999);
    for (int k = 0; k < 2999; ++k) {
      int64_t high = 2048 * bits[k] + 63488 * bits[k + 1];
      ASSERT_EQ(out[k], int16_t((high * 10922) >> 16)) << "sample " << k;
    }
    stop();
  }
}

TEST_F(Sn76496, EachAttenuationStepIsTwoDecibelsBelowTheLast) {
  struct Case {
    int gain;  // 0.2 dB steps
    int att;
  };
  std::vector<Case> cases;
  for (int att = 0; att < 16; ++att)
    cases.push_back({0, att});
  cases.push_back({5, 0});   // +1 dB: clamped at the full amplitude
  cases.push_back({5, 1});
  cases.push_back({20, 3});  // +4 dB
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " attenuation " << c.att);
    ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100 | (c.gain << 8), 0, 0, 0}}));
    tone(0, 0x3ff);  // half a wave is about 200 samples
    attenuation(0, c.att);
    double amplitude = 10922 * std::pow(10.0, (c.gain * 0.2 - 2.0 * c.att) / 20);
    int expected = c.att == 15 ? 0 : int(std::min(amplitude, 10922.0));
    EXPECT_NEAR(sn_psg_chip(0)->attenuation_levels[c.att], expected, 1);
    std::vector<int16_t> out = render(400);
    int16_t peak = *std::max_element(out.begin(), out.end());
    EXPECT_EQ(peak, sn_psg_chip(0)->attenuation_levels[c.att]);
    stop();
  }
  ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}}));
  EXPECT_EQ(sn_psg_chip(0)->attenuation_levels[0], 10922);
  EXPECT_EQ(sn_psg_chip(0)->attenuation_levels[1], 8675);
}

// Four channels high at full amplitude reach 2.9e9 before the shift: a signed
// 32-bit sum would wrap negative.
TEST_F(Sn76496, FourChannelsAtFullAmplitudeSaturateAndNeverGoNegative) {
  ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}}));
  for (int ch = 0; ch < 3; ++ch) {
    tone(ch, 0x3ff);
    attenuation(ch, 0);
  }
  sn_psg_write(0, 0xE7);  // white noise at tone 2's rate
  attenuation(3, 0);
  std::vector<int16_t> out = render(500);
  const SnPsgChip* chip = sn_psg_chip(0);
  ASSERT_EQ(chip->output[0] + chip->output[1] + chip->output[2] + chip->output[3], 4);
  EXPECT_EQ(render(1)[0], 32767);
  EXPECT_EQ(out[100], 3 * 10922);  // three tones high, the noise low
  std::vector<int16_t> more = render(20000);
  for (int16_t s : more)
    ASSERT_GE(s, 0);
}

TEST_F(Sn76496, RegisterWritesSetPeriodsVolumesAndTheNoise) {
  ASSERT_NO_FATAL_FAILURE(start_psg({2, {coleco_clock, coleco_clock / 2, 0, 0}, {100, 100, 0, 0}}));
  const SnPsgChip* chip = sn_psg_chip(0);
  const int32_t step = chip->phase_step;
  EXPECT_EQ(step, int32_t(44100 * 65536.0 * 16 / coleco_clock));
  EXPECT_EQ(sn_psg_chip(1)->phase_step, int32_t(44100 * 65536.0 * 16 / (coleco_clock / 2)));

  tone(1, 0x155);
  EXPECT_EQ(chip->registers[2], 0x155);
  EXPECT_EQ(chip->period[1], 0x155 * step);
  tone(1, 0);  // period 0 plays as period 1
  EXPECT_EQ(chip->period[1], step);

  attenuation(2, 3);
  EXPECT_EQ(chip->volume[2], chip->attenuation_levels[3]);
  sn_psg_write(0, 0x3f);  // a data byte after an attenuation changes nothing
  EXPECT_EQ(chip->registers[5], 3);
  EXPECT_EQ(chip->volume[2], chip->attenuation_levels[3]);

  attenuation(3, 0);
  render(100);  // the noise has shifted away from its seed
  EXPECT_NE(chip->noise_shift, 0x0F35);
  sn_psg_write(0, 0xE5);  // white, 1024 clocks
  EXPECT_EQ(chip->noise_shift, 0x0F35);
  EXPECT_EQ(chip->output[3], 1);
  EXPECT_EQ(chip->period[3], step << 6);
  sn_psg_write(0, 0x12);  // a data byte after the noise register changes nothing
  EXPECT_EQ(chip->registers[6], 5);

  sn_psg_write(0, 0xE3);  // rate 3 follows tone 2, also after later changes
  tone(2, 0x40);
  EXPECT_EQ(chip->period[3], 2 * 0x40 * step);
  tone(2, 0x7f);
  EXPECT_EQ(chip->period[3], 2 * 0x7f * step);

  sn_psg_port_write_1(0x1f, 0x8a);  // chip 1 alone, whatever the offset
  EXPECT_EQ(sn_psg_chip(1)->registers[0], 0x0a);
  EXPECT_EQ(chip->registers[0], 0);
}

// A clock so far above the sample rate that 16 clocks are less than a phase
// unit would make every period 0; the render must still end.
TEST_F(Sn76496, ARenderEndsWhenSixteenClocksRoundToNoPhase) {
  Machine->sample_rate = 1000;
  ASSERT_NO_FATAL_FAILURE(start_psg({1, {2000000000, 0, 0, 0}, {100, 0, 0, 0}}));
  EXPECT_EQ(sn_psg_chip(0)->phase_step, 1);
  attenuation(0, 0);
  sn_psg_write(0, 0xE3);
  attenuation(3, 0);
  std::vector<int16_t> out = render(4);
  for (int16_t s : out)
    EXPECT_LE(s, 2 * 10922);
}

// The stream is caught up before every write, so the write takes effect at
// its sample of the frame and the samples before it keep the old setting.
TEST_F(Sn76496, AWriteHalfwayThroughAFrameTakesEffectHalfway) {
  ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}}));
  tone(0, 254);
  advance(1.0 / 120);
  attenuation(0, 0);
  advance(1.0 / 120);
  std::vector<int16_t> out = frame();
  const int at = 368;  // half of the stream's 736 samples of the first frame
  for (int i = 0; i < at; ++i)
    ASSERT_EQ(out[i], 0) << "sample " << i;
  EXPECT_GT(*std::max_element(out.begin() + at, out.end()), 10000);
}

// A second machine with fewer chips: a chip only the first one had takes no
// writes, so it cannot catch up the stream that now holds its old channel.
TEST_F(Sn76496, AChipOfAnEarlierRunTakesNoWrites) {
  ASSERT_NO_FATAL_FAILURE(start_psg({2, {coleco_clock, coleco_clock, 0, 0}, {100, 100, 0, 0}}));
  stop();
  ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}}));
  sn_psg_write(1, 0x85);
  EXPECT_EQ(sn_psg_chip(1)->registers[0], 0);
  sn_psg_write(0, 0x85);
  EXPECT_EQ(sn_psg_chip(0)->registers[0], 5);
}

}  // namespace
