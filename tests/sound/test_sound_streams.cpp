// Streams rendered on demand within the frame: a square-wave test chip behind
// a stream, caught up at moments of the frame and completed by the frame's
// sound update, read back from what the host was given.
#include <cmath>
#include <vector>

#include "tests/support/sound_fixture.h"

namespace {

// A square wave of +-amplitude, period samples long, remembering the size of
// every piece it was asked to render.
struct SquareChip {
  int period = 50;
  int16_t amplitude = 8000;
  long rendered = 0;
  std::vector<int> pieces;

  int16_t at(long n) const { return (n % period) < period / 2 ? amplitude : int16_t(-amplitude); }
};
SquareChip square;

void square_render(int, int16_t* buffer, int length) {
  square.pieces.push_back(length);
  for (int i = 0; i < length; ++i)
    buffer[i] = square.at(square.rendered++);
}

void constant_render(int value, int16_t* buffer, int length) {
  square.pieces.push_back(length);
  for (int i = 0; i < length; ++i)
    buffer[i] = int16_t(value);
}

class Streams : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    square = SquareChip{};
  }
};

TEST_F(Streams, ASquareWaveReachesTheHostWhole735SamplesAFrame) {
  ASSERT_EQ(start(), 0);
  int c = feed_open("square", mixdown_level_spec(100, 0, 0), 44100, 0, square_render);
  ASSERT_EQ(c, 0);
  std::vector<int16_t> heard;
  for (int f = 0; f < 8; ++f) {
    advance(1.0 / 60);
    std::vector<int16_t> out = frame();
    EXPECT_EQ(out.size(), 735u) << "frame " << f;
    heard.insert(heard.end(), out.begin(), out.end());
  }
  // The stream renders one sample ahead in the first frame; the mixer keeps it
  // for the next, so every later frame asks for exactly 735.
  ASSERT_EQ(square.pieces.size(), 8u);
  EXPECT_EQ(square.pieces[0], 736);
  for (size_t f = 1; f < square.pieces.size(); ++f)
    EXPECT_EQ(square.pieces[f], 735) << "frame " << f;
  for (size_t n = 0; n < heard.size(); ++n)
    ASSERT_EQ(heard[n], square.at(long(n))) << "sample " << n;
}

TEST_F(Streams, CatchUpPiecesOfAFrameAddUpToItsDueCount) {
  ASSERT_EQ(start(), 0);
  int c = feed_open("square", mixdown_level_spec(100, 0, 0), 44100, 0, square_render);
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    square.pieces.clear();
    const int due = mixdown_samples_due(c, 44100);
    for (int write = 0; write < 3; ++write) {  // three register writes a quarter frame apart
      advance(1.0 / 240);
      feed_catch_up(c, 0);
      EXPECT_EQ(feed_position(c), sound_frame_position(due));
    }
    advance(1.0 / 240);
    frame();
    EXPECT_EQ(square.pieces.size(), 4u);
    int sum = 0;
    for (int p : square.pieces)
      sum += p;
    EXPECT_EQ(sum, due);
    EXPECT_EQ(feed_position(c), 0);
  }
}

TEST_F(Streams, TheFramePositionScalesByTheElapsedPartOfTheFrame) {
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(sound_frame_position(735), 0);
  advance(1.0 / 120);
  EXPECT_EQ(sound_frame_position(735), 367);
  EXPECT_EQ(sound_frame_position(-735), -367);
  advance(1.0 / 120 + 1e-6);
  EXPECT_EQ(sound_frame_position(735), 735);
  advance(0.5);  // long past the frame's end: never beyond n
  EXPECT_EQ(sound_frame_position(735), 735);
  EXPECT_EQ(sound_frame_position(-735), -735);
  frame();  // the sound update starts the next frame
  EXPECT_EQ(sound_frame_position(735), 0);
}

TEST_F(Streams, AMinimumIntervalWaitsUntilItsSamplesArePending) {
  ASSERT_EQ(start(), 0);
  int c = feed_open("square", mixdown_level_spec(100, 0, 0), 44100, 0, square_render);
  const int due = mixdown_samples_due(c, 44100);
  // 1000000 / 44100 = 22 microseconds a sample: 100 covers 4, not 5.
  advance(4.5 / (due * 60.0));
  ASSERT_EQ(sound_frame_position(due), 4);
  feed_catch_up(c, 100);
  EXPECT_TRUE(square.pieces.empty());
  advance(1.0 / (due * 60.0));
  ASSERT_EQ(sound_frame_position(due), 5);
  feed_catch_up(c, 100);
  EXPECT_EQ(square.pieces, std::vector<int>{5});
}

TEST_F(Streams, WithSoundOffNoCallbackRunsAndTheHostCountsZero) {
  Machine->sample_rate = 0;
  ASSERT_EQ(start(), 0);
  int c = feed_open("square", mixdown_level_spec(100, 0, 0), 44100, 0, square_render);
  for (int f = 0; f < 3; ++f) {
    advance(1.0 / 120);
    feed_catch_up(c, 0);
    advance(1.0 / 120);
    EXPECT_TRUE(frame().empty());
  }
  EXPECT_TRUE(square.pieces.empty());
  EXPECT_FALSE(plat::audio::headless::state().open);
}

// The RC pass is a one-pole low-pass over the whole frame, samples caught up
// before the frame's end included, its memory carried into the next frame.
TEST_F(Streams, TheRcLowPassFiltersEveryFrameWholeFromItsMemory) {
  ASSERT_EQ(start(), 0);
  int c = feed_open("step", mixdown_level_spec(100, 0, 0), 44100, 12000, constant_render);
  const int r1 = 10000, r2 = 4700, r3 = 5300, cap = 10000;  // R = 10000 x 10000 / 20000 = 5000 ohms
  feed_rc_lowpass_set(c, r1, r2, r3, cap);
  const double rc = 5000.0 * double(float(cap * 1e-12));
  const int64_t a = int64_t(std::exp(-1 / (rc * 44100)) * 65536);
  ASSERT_GT(a, 0);
  ASSERT_LT(a, 65536);

  std::vector<int16_t> expected;
  int64_t y = 0;
  std::vector<int16_t> heard;
  for (int f = 0; f < 3; ++f) {
    const int due = mixdown_samples_due(c, 44100);
    for (int i = 0; i < due; ++i) {
      y = 12000 + (y - 12000) * a / 65536;
      expected.push_back(int16_t(y));
    }
    advance(1.0 / 120);
    feed_catch_up(c, 0);  // half the frame rendered early
    advance(1.0 / 120);
    std::vector<int16_t> out = frame();
    heard.insert(heard.end(), out.begin(), out.end());
  }
  // the stream runs one sample ahead of the host
  ASSERT_GE(expected.size(), heard.size());
  for (size_t n = 0; n < heard.size(); ++n)
    ASSERT_EQ(heard[n], expected[n]) << "sample " << n;
  EXPECT_LT(heard.front(), 12000 / 2);  // a step, smoothed
  EXPECT_GT(heard.back(), 12000 * 9 / 10);
}

}  // namespace
