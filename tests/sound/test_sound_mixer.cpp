// The mixer through its streams and the host: levels, gain and clipping, the
// stereo interleave, the stepped and the filtered converters, the filter's
// taps, channel names and the levels of the settings file; the plain
// converter's values for every kind of factor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/machine/run_options.h"
#include "tests/support/sound_fixture.h"

namespace {

// Streams whose parameter is the value they hold.
void constant_render(int value, int16_t* buffer, int length) {
  for (int i = 0; i < length; ++i)
    buffer[i] = int16_t(value);
}

void left_right_render(int, int16_t** buffers, int length) {
  for (int i = 0; i < length; ++i) {
    buffers[0][i] = 1000;
    buffers[1][i] = 2000;
  }
}

// A stream of a given function of its sample number.
struct Source {
  long n = 0;
  int16_t (*f)(long n, int rate) = nullptr;
  int rate = 44100;
};
Source source;

void source_render(int, int16_t* buffer, int length) {
  for (int i = 0; i < length; ++i)
    buffer[i] = source.f(source.n++, source.rate);
}

int16_t ramp(long n, int) { return int16_t(n % 30000); }

double tone_hz = 0;
int16_t tone(long n, int rate) { return int16_t(std::lround(16000 * std::sin(2 * M_PI * tone_hz * n / rate))); }

class Mixer : public SoundFixture {
 protected:
  // Frames of sound until count samples were heard.
  std::vector<int16_t> listen(int frames) {
    std::vector<int16_t> heard;
    for (int f = 0; f < frames; ++f) {
      advance(1.0 / 60);
      std::vector<int16_t> out = frame();
      heard.insert(heard.end(), out.begin(), out.end());
    }
    return heard;
  }
};

TEST_F(Mixer, LevelAndGainScaleAChannelAndTheSumIsClipped) {
  struct Ch {
    int level, gain, value;
  };
  struct Case {
    const char* what;
    std::vector<Ch> channels;
    int16_t expected;
  };
  const Case cases[] = {
      {"unity", {{100, 0, 1234}}, 1234},
      {"level 50, gain 1: unity again", {{50, 1, 1234}}, 1234},
      {"level 25", {{25, 0, 1000}}, 250},
      {"level 255 is 25 of 100", {{255, 0, 1000}}, 250},
      {"gain 3", {{100, 3, 1000}}, 8000},
      {"level 30: factor 76, the shift floors", {{30, 0, -1001}}, -298},
      {"level 0", {{0, 0, 30000}}, 0},
      {"two channels add", {{100, 0, 1000}, {50, 0, 2000}}, 2000},
      {"two full-scale channels clip high", {{100, 0, 30000}, {100, 0, 30000}}, 32767},
      {"and low", {{100, 0, -30000}, {100, 0, -30000}}, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(start(), 0);
    for (const Ch& ch : c.channels)
      feed_open("constant", mixdown_level_spec(ch.level, 0, ch.gain), 44100, ch.value, constant_render);
    std::vector<int16_t> heard = listen(2);
    ASSERT_EQ(heard.size(), 2 * 735u);
    for (size_t n = 0; n < heard.size(); ++n)
      ASSERT_EQ(heard[n], c.expected) << "sample " << n;
    stop();
  }
}

TEST_F(Mixer, AStereoMachineInterleavesAndACentredChannelSoundsOnBothSides) {
  struct Case {
    const char* what;
    uint32_t sound_flags;
    std::vector<int16_t> first_values;  // one sample frame
  };
  const Case cases[] = {
      {"stereo", 1, {1300, 2300}},
      {"mono ignores pan", 0, {3300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup.sound_flags = c.sound_flags;
    ASSERT_EQ(start(), 0);
    const char* names[] = {"left", "right"};
    const uint32_t specs[] = {mixdown_level_spec(100, MIXDOWN_PAN_LEFT, 0),
                              mixdown_level_spec(100, MIXDOWN_PAN_RIGHT, 0)};
    ASSERT_EQ(feed_open_multi(2, names, specs, 44100, 0, left_right_render), 0);
    ASSERT_EQ(feed_open("centre", mixdown_level_spec(100, MIXDOWN_PAN_CENTRE, 0), 44100, 300, constant_render), 2);
    EXPECT_EQ(plat::audio::headless::state().channels, c.first_values.size());
    std::vector<int16_t> heard = listen(2);
    ASSERT_EQ(heard.size(), 2 * 735 * c.first_values.size());
    for (size_t n = 0; n < heard.size(); ++n)
      ASSERT_EQ(heard[n], c.first_values[n % c.first_values.size()]) << "value " << n;
    stop();
  }
}

// The stepped converter takes source sample floor(k x step) for output k,
// carrying its position across frames.
TEST_F(Mixer, TheSteppedConverterWalksTheSourceAtItsStep) {
  struct Case {
    int rate;
    uint32_t step;
  };
  const Case cases[] = {{44100, 65536}, {66150, 98304}, {22050, 32768}, {32000, 47554}, {48000, 71331}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ASSERT_EQ(start(), 0);
    source = Source{0, ramp, c.rate};
    int ch = feed_open("ramp", mixdown_level_spec(100, 0, 0), c.rate, 0, source_render);
    std::vector<int16_t> heard = listen(5);
    EXPECT_EQ(mixdown_channel(ch)->step, c.step);
    EXPECT_EQ(mixdown_channel(ch)->filter, nullptr);
    for (size_t k = 0; k < heard.size(); ++k)
      ASSERT_EQ(heard[k], ramp(long((uint64_t(k) * c.step) >> 16), c.rate)) << "output " << k;
    stop();
  }
}

TEST_F(Mixer, TheFilteredConverterUsesACutOffOfHalfTheLowerRate) {
  struct Case {
    int rate;
    int filter_on;
    double cutoff;  // 0: no filter
  };
  const Case cases[] = {{22050, 1, 0.25}, {88200, 1, 0.25}, {11025, 1, 0.125}, {44100, 1, 0}, {22050, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " filter option " << c.filter_on);
    run_options.resamplefilter = c.filter_on;
    ASSERT_EQ(start(), 0);
    int ch = feed_open("dc", mixdown_level_spec(100, 0, 0), c.rate, 10000, constant_render);
    std::vector<int16_t> heard = listen(3);
    const LowpassFilter* f = mixdown_channel(ch)->filter;
    if (c.cutoff == 0) {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(heard.back(), 10000);
    } else {
      ASSERT_NE(f, nullptr);
      LowpassFilter* built = lowpass_taps_build(c.cutoff, 31);
      ASSERT_EQ(f->length, built->length);
      int sum = built->taps[0];
      for (int j = 1; j <= built->side; ++j) {
        EXPECT_EQ(f->taps[j], built->taps[j]) << "tap " << j;
        sum += 2 * built->taps[j];
      }
      lowpass_taps_free(built);
      // Direct current passes at the filter's gain once its history is full.
      EXPECT_EQ(heard.back(), (10000 * sum) >> 15);
    }
    EXPECT_EQ(heard.size(), 3 * 735u);
    stop();
  }
}

// Halving the rate through the filter removes a tone above the new Nyquist
// frequency instead of folding it back; one well below passes.
TEST_F(Mixer, TheFilterStopsWhatDownSamplingWouldFold) {
  struct Case {
    double hz;
    int filter_on;
    double min_ratio, max_ratio;  // of the input's amplitude
  };
  const Case cases[] = {
      {3000, 1, 0.9, 1.01}, {33000, 1, 0, 0.05}, {3000, 0, 0.95, 1.01}, {33000, 0, 0.95, 1.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, filter " << c.filter_on);
    run_options.resamplefilter = c.filter_on;
    tone_hz = c.hz;
    ASSERT_EQ(start(), 0);
    source = Source{0, tone, 88200};
    feed_open("tone", mixdown_level_spec(100, 0, 0), 88200, 0, source_render);
    std::vector<int16_t> heard = listen(4);
    int peak = 0;
    for (size_t n = 735; n < heard.size(); ++n)
      peak = std::max(peak, std::abs(int(heard[n])));
    EXPECT_GE(peak, c.min_ratio * 16000);
    EXPECT_LE(peak, c.max_ratio * 16000);
    stop();
  }
}

// The taps, computed here in long double from the same constants: a sinc
// under a Hamming window, normalised to sum to 1 over the whole filter.
TEST(LowpassTaps, MatchTheWindowedSincScaledTo32768) {
  for (double x : {0.25, 0.125, 0.1, 0.3, 0.45}) {
    SCOPED_TRACE(x);
    const int n = 31, h = 15;
    long double d[h + 1];
    d[0] = 2.0L * x;
    long double s = d[0];
    for (int j = 1; j <= h; ++j) {
      long double window = 0.54L - 0.46L * cosl((h + j) * 6.2831854L / (n - 1));
      d[j] = sinl(j * (long double)x * 6.2831854L) / (j * 3.1415927L) * window;
      s += 2 * d[j];
    }
    int expected[h + 1];
    int side = h;
    for (int j = 0; j <= h; ++j)
      expected[j] = int((long double)int(d[j] * 32768) / s);
    while (side > 0 && expected[side] == 0)
      --side;
    LowpassFilter* f = lowpass_taps_build(x, 31);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->side, side);
    EXPECT_EQ(f->length, 2 * side + 1);
    long sum = f->taps[0];
    for (int j = 0; j <= side; ++j) {
      EXPECT_EQ(f->taps[j], expected[j]) << "tap " << j;
      if (j > 0)
        sum += 2 * f->taps[j];
    }
    EXPECT_NEAR(sum, 32768, 2 * side + 1);  // each tap truncated
    lowpass_taps_free(f);
  }
  // At half the rate every side tap vanishes: the filter is its centre alone.
  LowpassFilter* f = lowpass_taps_build(0.5, 31);
  EXPECT_EQ(f->length, 1);
  lowpass_taps_free(f);
}

TEST(LowpassTaps, AnOutputWeighsThePairsAroundTheMiddleOfTheHistory) {
  LowpassFilter* f = lowpass_taps_build(0.25, 31);
  LowpassHistory* hist = lowpass_history_new();
  ASSERT_EQ(f->length, 31);
  for (int i = 1; i <= 40; ++i)  // the ring wraps: values 10 .. 40 remain
    lowpass_history_push(f, hist, i);
  int64_t sum = int64_t(25) * f->taps[0];  // the middle of 10 .. 40
  for (int j = 1; j <= 15; ++j)
    sum += int64_t((25 - j) + (25 + j)) * f->taps[j];
  EXPECT_EQ(lowpass_sample_out(f, hist), int32_t(sum >> 15));
  lowpass_history_zero(f, hist);
  EXPECT_EQ(lowpass_sample_out(f, hist), 0);
  lowpass_history_free(hist);
  lowpass_taps_free(f);
}

TEST_F(Mixer, ChannelsAreNamedWithTheirPan) {
  ASSERT_EQ(start(), 0);
  int a = mixdown_take_channel(mixdown_level_spec(100, MIXDOWN_PAN_LEFT, 0));
  int b = mixdown_take_channel(mixdown_level_spec(100, MIXDOWN_PAN_RIGHT, 0));
  int c = mixdown_take_channel(mixdown_level_spec(100, MIXDOWN_PAN_CENTRE, 0));
  EXPECT_STREQ(mixdown_channel_label(a), "<channel #0> (Lt)");
  EXPECT_STREQ(mixdown_channel_label(b), "<channel #1> (Rt)");
  EXPECT_STREQ(mixdown_channel_label(c), "<channel #2>");
  mixdown_label_channel(a, "a name longer than the forty bytes a channel name has");
  EXPECT_STREQ(mixdown_channel_label(a), "a name longer than the forty bytes a ch");
  EXPECT_EQ(mixdown_channel_label(3), nullptr);
  EXPECT_EQ(mixdown_channel_label(16), nullptr);
}

TEST_F(Mixer, ASeventeenthChannelEndsTheProgram) {
  ASSERT_EQ(start(), 0);
  for (int c = 0; c < 15; ++c)
    mixdown_take_channel(mixdown_level_spec(100, 0, 0));
  entry_state.log_switch = 1;
  const uint32_t two[] = {mixdown_level_spec(100, 0, 0), mixdown_level_spec(100, 0, 0)};
  EXPECT_EXIT(mixdown_take_channels(2, two), testing::ExitedWithCode(1),
              "Too many mixer channels \\(requested 17, available 16\\)");
  entry_state.log_switch = 0;
  EXPECT_EQ(mixdown_take_channel(mixdown_level_spec(100, 0, 0)), 15);
}

// The settings file's 32 bytes: default levels, then levels, of channels 0-15.
TEST_F(Mixer, StoredLevelsApplyWhileTheDefaultsMatch) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int level0, level1;
  };
  std::vector<uint8_t> matching(32, 0);
  matching[0] = 100, matching[1] = 60, matching[16] = 40, matching[17] = 70;
  std::vector<uint8_t> second_differs = matching;
  second_differs[1] = 61;
  const Case cases[] = {
      {"defaults match", matching, 40, 70},
      {"the second differs: every channel at its default", second_differs, 100, 60},
      {"a short file reads 255 for the rest", std::vector<uint8_t>(matching.begin(), matching.begin() + 18), 40, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileHandle file{};
    file.file = std::tmpfile();
    ASSERT_NE(file.file, nullptr);
    std::fwrite(c.file.data(), 1, c.file.size(), file.file);
    std::rewind(file.file);
    mixdown_levels_load(&file);
    std::fclose(file.file);

    ASSERT_EQ(start(), 0);
    int a = mixdown_take_channel(mixdown_level_spec(100, 0, 0));
    int b = mixdown_take_channel(mixdown_level_spec(60, 0, 0));
    EXPECT_EQ(mixdown_level(a), c.level0);
    EXPECT_EQ(mixdown_level(b), c.level1);
    EXPECT_EQ(mixdown_default_level(a), 100);

    file.file = std::tmpfile();
    mixdown_levels_save(&file);
    std::rewind(file.file);
    uint8_t saved[33] = {};
    EXPECT_EQ(std::fread(saved, 1, sizeof saved, file.file), 32u);
    std::fclose(file.file);
    EXPECT_EQ(saved[0], 100);
    EXPECT_EQ(saved[1], 60);
    EXPECT_EQ(saved[2], 255);  // not allocated
    EXPECT_EQ(saved[16], c.level0);
    EXPECT_EQ(saved[17], c.level1);
    stop();
  }
  FakeFileHandle none{};
  none.file = std::tmpfile();
  mixdown_levels_load(&none);  // an empty file: stored levels that match nothing
  std::fclose(none.file);
}

// A sample played by the mixer itself stops, or loops, at its end; a level
// change within the frame first mixes what was due at the old level.
TEST_F(Mixer, ASampleLoopsOrStopsAndALevelChangeLandsAtItsMoment) {
  static const int8_t data[] = {10, 20, 30, 40};
  for (int loop : {0, 1}) {
    SCOPED_TRACE(loop);
    ASSERT_EQ(start(), 0);
    int c = mixdown_take_channel(mixdown_level_spec(100, 0, 0));
    mixdown_sample_begin(c, data, 4, 44100, loop);
    EXPECT_EQ(mixdown_sample_playing(c), 1);
    advance(1.0 / 120);
    mixdown_level_set(c, 50);
    advance(1.0 / 120);
    std::vector<int16_t> out = frame();
    ASSERT_EQ(out.size(), 735u);
    for (int n = 0; n < 735; ++n) {
      int g = n < 367 ? 256 : 128;
      int16_t expected = !loop && n >= 4 ? 0 : int16_t(data[n % 4] * g);
      ASSERT_EQ(out[n], expected) << "sample " << n;
    }
    EXPECT_EQ(mixdown_sample_playing(c), loop);
    stop();
  }
}

// At equal rates a source value v adds (v x factor) >> 8 for every factor,
// the ones the converter shortens (0, unity) and the ones it multiplies. A
// fresh mixer's first channel starts at the ring's first accumulator.
TEST_F(Mixer, ThePlainPathAddsEachValueTimesItsFactor) {
  const std::vector<int16_t> values = {-32768, -30001, -1001, -257, -256, -255, -1, 0, 1, 255, 256, 1001, 32767};
  const int n = int(values.size());
  static int32_t ring[MIXDOWN_RING];
  for (int g : {0, 1, 128, 255, 256, 257, 2048, 65535}) {
    SCOPED_TRACE(testing::Message() << "factor " << g);
    ASSERT_EQ(start(), 0);
    const int c = mixdown_take_channel(mixdown_level_spec(100, 0, 0));
    mixdown_configure_resampler(c, 44100, 0, 1);
    std::fill(std::begin(ring), std::end(ring), 7);
    const int16_t* from = values.data();
    ASSERT_EQ(mixdown_resample16(c, nullptr, g, ring, MIXDOWN_LIMIT, &from, n), n);
    EXPECT_EQ(from, values.data() + n);
    for (int k = 0; k < n; ++k)
      EXPECT_EQ(ring[k], 7 + ((values[k] * g) >> 8)) << "value " << values[k];
    EXPECT_EQ(ring[n], 7);
    stop();
  }
}

}  // namespace
