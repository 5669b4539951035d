// The SN76496 alone (its port and its render) and through its stream to the
// host: tone frequencies, the noise sequence, the attenuation table, the
// saturated sum, and the catch-up that places a write at its moment; the
// render in runs against the one stepped sample by sample; the state save.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/chips/sn76496.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/stream_handle.h"
#include "tests/support/state_file.h"

namespace {

constexpr int coleco_clock = 3579545;

class Sn76496 : public SoundFixture {
 protected:
  // Starts sound with one SN76496 entry for cfg. Callers wrap it in
  // ASSERT_NO_FATAL_FAILURE: a chip that did not start must end the test, not
  // be rendered.
  void start_psg(const SnPsgConfig& c) {
    cfg = c;
    sound_chip_table[SOUND_SN76496] = sn_psg_sound_row;  // the row the program's wiring installs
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

// A step of a register sequence: bytes to the port, then samples rendered
// in one call.
struct Step {
  std::vector<int> writes;
  int samples;
};

// Both chips take the same bytes; chip 0 renders in runs, chip 1 sample by
// sample. Every sample and the counters after each call must agree.
void expect_runs_match_per_sample(const std::vector<Step>& steps) {
  for (size_t n = 0; n < steps.size(); ++n) {
    for (int b : steps[n].writes) {
      sn_psg_write(0, b);
      sn_psg_write(1, b);
    }
    std::vector<int16_t> runs(steps[n].samples), per_sample(steps[n].samples);
    sn_psg_render(0, runs.data(), steps[n].samples);
    sn_psg_render_per_sample(1, per_sample.data(), steps[n].samples);
    for (int i = 0; i < steps[n].samples; ++i)
      ASSERT_EQ(runs[i], per_sample[i]) << "step " << n << ", sample " << i;
    const SnPsgChip& a = *sn_psg_chip(0);
    const SnPsgChip& b = *sn_psg_chip(1);
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(a.count[k], b.count[k]) << "step " << n << ", counter " << k;
      ASSERT_EQ(a.output[k], b.output[k]) << "step " << n << ", output " << k;
    }
    ASSERT_EQ(a.noise_shift, b.noise_shift) << "step " << n;
  }
}

// Bytes for a tone's period and attenuation.
std::vector<int> voice(int channel, int period, int att) {
  return {0x80 | (channel << 5) | (period & 0x0f), (period >> 4) & 0x3f, 0x90 | (channel << 5) | att};
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Random bytes and buffer lengths; attenuations lean towards the extremes so
// silent and audible channels both come often.
std::vector<Step> random_steps(uint32_t seed, int count) {
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<Step> steps;
  for (int n = 0; n < count; ++n) {
    Step step{{}, int(next() % 1500)};
    for (int w = int(next() % 4); w > 0; --w) {
      int b = int(next() & 0xff);
      if ((b & 0x90) == 0x90)
        b = (b & 0xf0) | (next() % 3 == 0 ? 15 : next() % 2 == 0 ? 0 : b & 0x0f);
      step.writes.push_back(b);
    }
    steps.push_back(step);
  }
  return steps;
}

TEST_F(Sn76496, RunsGiveTheSamplesOfTheRenderSteppedSampleBySample) {
  struct Case {
    const char* what;
    int clock;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"three tones",
       coleco_clock,
       {{voice(0, 254, 0) + voice(1, 127, 4) + voice(2, 85, 9), 735}, {{}, 1}, {{}, 734}, {{}, 5000}}},
      {"white noise at each rate",
       coleco_clock,
       {{{0xE4, 0xF0}, 735}, {{0xE5}, 735}, {{0xE6}, 735}, {voice(2, 300, 15) + std::vector<int>{0xE7}, 735}}},
      {"periodic noise at each rate",
       coleco_clock,
       {{{0xE0, 0xF2}, 735}, {{0xE1}, 735}, {{0xE2}, 735}, {voice(2, 77, 15) + std::vector<int>{0xE3}, 735}}},
      {"volume changes between buffers",
       coleco_clock,
       {{voice(0, 400, 0), 100}, {{0x95}, 37}, {{0x9F}, 500}, {{0x92}, 2}, {{0x9F, 0xFF}, 3}, {{0x90}, 900}}},
      {"silence, then a tone",
       coleco_clock,
       {{voice(1, 0x3ff, 15), 5000}, {{}, 1}, {{0xB0}, 735}, {{0xBF}, 1}, {{0xB0}, 735}}},
      {"a long period silent through short buffers",
       coleco_clock,
       {{voice(0, 0x3ff, 15), 1}, {{}, 1}, {{}, 2}, {{0x90}, 300}, {{0x9F}, 3}, {{0x90}, 300}}},
      {"periods 0 and 1",
       coleco_clock,
       {{voice(0, 0, 0) + voice(1, 1, 0) + voice(2, 0, 15), 735}, {{0xF0, 0xE3}, 735}}},
      {"all four at full, saturated",
       coleco_clock,
       {{voice(0, 0x3ff, 0) + voice(1, 0x3fe, 0) + voice(2, 0x3fd, 0) + std::vector<int>{0xE7, 0xF0}, 3000}}},
      {"a noise shift every sample", 44100 * 512, {{{0xE4, 0xF0}, 2000}, {{0xE0}, 2000}}},
      // 16 clocks a sixteenth of a sample: edges fall on sample boundaries
      {"edges on sample boundaries",
       44100 * 256,
       {{voice(0, 15, 0) + voice(1, 17, 2) + voice(2, 33, 4) + std::vector<int>{0xE4, 0xF1}, 1000},
        {{0xE3}, 1000}}},
      {"a buffer past the run render's length", coleco_clock, {{voice(0, 254, 0) + voice(1, 33, 15), 40000}}},
      {"random writes", coleco_clock, random_steps(1, 400)},
      {"random writes, high clock", 44100 * 64, random_steps(7, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(start_psg({2, {c.clock, c.clock, 0, 0}, {100, 100, 0, 0}}));
    expect_runs_match_per_sample(c.steps);
    stop();
  }
}

// The state save of the chips' items, through a real file.
class Sn76496State : public Sn76496 {
 protected:
  void save() { file.save(); }
  void load() { file.load(); }
  testsupport::StateFile file{"plen_sn_"};
  const std::string& path = file.path();
};

// Saved mid-tone with the noise running and a tone register latched; then
// other writes; after the load the chip sounds as it did after the save, and
// a data byte goes to the latched register again.
TEST_F(Sn76496State, ALoadedStatePlaysOnFromTheMomentOfItsSave) {
  ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}}));
  for (int b : voice(0, 254, 0) + voice(1, 101, 3) + voice(2, 77, 15) + std::vector<int>{0xE7, 0xF4})
    sn_psg_write(0, b);
  render(1234);
  sn_psg_write(0, 0xC5);  // tone 2's low bits, latched
  ASSERT_NO_FATAL_FAILURE(save());
  std::vector<int16_t> after_save = render(1500);
  sn_psg_write(0, 0x0A);
  std::vector<int16_t> after_data = render(1500);

  for (int b : voice(0, 3, 15) + voice(1, 999, 0) + std::vector<int>{0xE0, 0xFF, 0x9F})
    sn_psg_write(0, b);
  render(321);
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_EQ(render(1500), after_save);
  sn_psg_write(0, 0x0A);
  EXPECT_EQ(render(1500), after_data);
  EXPECT_EQ(sn_psg_chip(0)->registers[4], 0xA5);
}

// The saved chip is the one sounding at the save, not the one of the last
// write: the stream is caught up first.
TEST_F(Sn76496State, ASaveCatchesTheStreamUpToItsMoment) {
  ASSERT_NO_FATAL_FAILURE(start_psg({1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}}));
  tone(0, 254);
  attenuation(0, 0);
  const int channel = sn_psg_chip(0)->channel;
  advance(1.0 / 120);
  ASSERT_EQ(feed_position(channel), 0);
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(feed_position(channel), 368);
}

// A damaged file may hold any values; the loaded chips must still render,
// within range and the same in runs as sample by sample.
TEST_F(Sn76496State, AnyBytesLoadedLeaveAChipThatRenders) {
  for (uint8_t fill : {0x00, 0x7F, 0x80, 0xFF, 0xA5}) {
    SCOPED_TRACE(testing::Message() << "bytes 0x" << std::hex << int(fill));
    ASSERT_NO_FATAL_FAILURE(start_psg({2, {coleco_clock, coleco_clock, 0, 0}, {100, 100, 0, 0}}));
    ASSERT_NO_FATAL_FAILURE(save());
    std::vector<char> bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), size_t(STATE_HEADER_SIZE));
    std::fill(bytes.begin() + STATE_HEADER_SIZE, bytes.end(), char(fill));
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    ASSERT_NO_FATAL_FAILURE(load());
    for (int chip = 0; chip < 2; ++chip) {
      const SnPsgChip& c = *sn_psg_chip(chip);
      EXPECT_LE(c.registers[0], 0x3ff);
      EXPECT_LE(c.registers[6], 7);
      EXPECT_LE(c.latched_register, 7);
      for (int k = 0; k < 4; ++k) {
        EXPECT_GE(c.period[k], 1) << k;
        EXPECT_TRUE(c.output[k] == 0 || c.output[k] == 1) << k;
        EXPECT_EQ(c.volume[k], c.attenuation_levels[c.registers[2 * k + 1]]) << k;
      }
    }
    expect_runs_match_per_sample({{{}, 735}, {{0x0F}, 735}});
    stop();
  }
}

}  // namespace
