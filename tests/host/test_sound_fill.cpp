// The sound stream's fill control on the headless audio ring, the test
// placing the play cursor: the marks at a fifth and two fifths of the ring,
// the correction growing one sample a frame below the low mark and shrinking
// one a frame above the high mark (16 at most either way), eleven frames in a
// row between the marks ending it, no correction with throttle off; the
// counts of overruns and dropped frames from the 100th push on; and a device
// playing a little faster or slower than the frames come, steered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/host/sound_stream_fixture.h"

namespace {

using soundtest::ha::state;

class SoundFill : public soundtest::SoundStream {};

// A format's ring and marks, and the count of the first push when no
// correction is made.
struct Format {
  int rate, stereo;
  uint32_t ring, low, high;
  int first_push_count;
};

const Format formats[] = {
    {44100, 0, 32768, 6553, 13107, 735},
    {22050, 0, 16384, 3276, 6553, 368},  // 367.5 a frame: the first push carries the half
    {48000, 0, 34816, 6963, 13926, 800},
    {44100, 1, 65536, 13107, 26214, 735},
};

// A fill below the low mark asks one sample more; on either mark it asks
// none; above the high mark, or with the cursor on the write position (a
// full ring), one fewer.
TEST_F(SoundFill, TheMarksAreAFifthAndTwoFifthsOfTheRing) {
  for (const Format& f : formats) {
    struct Fill {
      const char* name;
      uint32_t fill;
      int adjust;
    };
    const Fill fills[] = {
        {"below the low mark", f.low - 1, 1}, {"on the low mark", f.low, 0},
        {"on the high mark", f.high, 0},      {"above the high mark", f.high + 1, -1},
        {"equal positions", f.ring, -1},
    };
    for (const Fill& c : fills) {
      SCOPED_TRACE(testing::Message() << f.rate << " Hz, stereo " << f.stereo << ", " << c.name);
      soundtest::ha::reset();
      open_stream(f.rate, f.stereo);
      ASSERT_EQ(state().ring_bytes, f.ring);
      EXPECT_EQ(push_at_fill(c.fill), f.first_push_count + c.adjust);
      osd_sound_close();
    }
  }
}

std::vector<int> repeat(int value, int n) { return std::vector<int>(size_t(n), value); }

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<int> from_to(int first, int last) {
  std::vector<int> v;
  for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1) v.push_back(i);
  return v;
}

// Runs of frames below (B), within (W) and above (A) the marks, or with a
// full ring (F), at 44100 Hz (735 samples a frame exactly), and the
// correction of each count.
TEST_F(SoundFill, RunsOfFramesMoveTheCorrectionOneSampleAFrame) {
  struct Case {
    const char* name;
    std::string fills;  // one letter a push
    std::vector<int> adjusts;
  };
  const Case cases[] = {
      {"five below", "BBBBB", from_to(1, 5)},
      {"twenty below: 16 from the sixteenth", std::string(20, 'B'), from_to(1, 16) + repeat(16, 4)},
      {"within keeps the correction, the eleventh ends it", "BBBBB" + std::string(11, 'W'),
       from_to(1, 5) + repeat(5, 10) + repeat(0, 1)},
      {"above after below: -1 at once", "BBBBBA", from_to(1, 5) + repeat(-1, 1)},
      {"twenty above: -16 from the sixteenth", std::string(20, 'A'), from_to(-1, -16) + repeat(-16, 4)},
      {"below after above: +1 at once", "AAAB", from_to(-1, -3) + repeat(1, 1)},
      {"a run within broken by one below starts again", "BBB" + std::string(10, 'W') + "B" + std::string(11, 'W'),
       from_to(1, 3) + repeat(3, 10) + repeat(1, 1) + repeat(1, 10) + repeat(0, 1)},
      {"within from the start: nothing to end", std::string(12, 'W'), repeat(0, 12)},
      {"a full ring twice", "FF", from_to(-1, -2)},
  };
  const Format& f = formats[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soundtest::ha::reset();
    open_stream(f.rate);
    std::vector<int> adjusts;
    for (char kind : c.fills) {
      const uint32_t fill = kind == 'B'   ? f.low / 2
                            : kind == 'W' ? (f.low + f.high) / 2
                            : kind == 'A' ? f.high + 2000
                                          : f.ring;  // F: the cursor on the write position
      adjusts.push_back(push_at_fill(fill) - 735);
    }
    EXPECT_EQ(adjusts, c.adjusts);
    osd_sound_close();
  }
}

// With throttle off every count is the nominal one, and the runs start
// afresh when it is back on.
TEST_F(SoundFill, ThrottleOffAsksTheNominalCountWhateverTheFill) {
  for (const Format& f : {formats[0], formats[1]}) {
    SCOPED_TRACE(f.rate);
    soundtest::ha::reset();
    host_options.throttle = 0;
    open_stream(f.rate);
    std::vector<int> counts;
    for (uint32_t fill : {f.low / 2, f.low / 2, f.high + 100, f.ring, f.low / 2, f.high + 100})
      counts.push_back(push_at_fill(fill));
    const std::vector<int> nominal =
        f.rate == 44100 ? repeat(735, 6) : std::vector<int>{368, 367, 368, 367, 368, 367};
    EXPECT_EQ(counts, nominal);
    for (int i = 0; i < 5; ++i) push_at_fill(f.low / 2);
    host_options.throttle = 1;
    const int twelfth = f.rate == 44100 ? 735 : 367;  // the nominal count of the 12th push
    EXPECT_EQ(push_at_fill(f.low / 2), twelfth + 1) << "the first frame of a run below";
    osd_sound_close();
  }
}

// A write that runs past the play cursor counts an overflow, a lock that
// fails counts an underflow (its frame dropped); what the first 99 pushes
// counted, and the 100th, is forgotten at the 100th, and only then. With
// verbose the close reports the counts when either is not 0.
TEST_F(SoundFill, OverflowsAndUnderflowsCountFromTheHundredthPush) {
  struct Case {
    const char* name;
    int verbose;
    int overflows, underflows;  // made after the 100th push
    const char* report;
    int quiet_after = 0;  // pushes within the marks after those, before the close
  };
  const Case cases[] = {
      {"verbose, both", 1, 2, 3, "Sound buffer: overflows=2 underflows=3\n"},
      {"verbose, overflows only", 1, 4, 0, "Sound buffer: overflows=4 underflows=0\n"},
      {"verbose, underflows only", 1, 0, 1, "Sound buffer: overflows=0 underflows=1\n"},
      {"verbose, none", 1, 0, 0, ""},
      {"quiet", 0, 2, 3, ""},
      {"verbose, kept on past the 200th push", 1, 2, 3, "Sound buffer: overflows=2 underflows=3\n", 150},
  };
  const Format& f = formats[0];
  const uint32_t within = (f.low + f.high) / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soundtest::ha::reset();
    entry_state.verbose_switch = c.verbose;
    testing::internal::CaptureStderr();
    open_stream(f.rate);
    for (int push = 1; push <= 100; ++push) {
      set_lock_fails(push % 7 == 0);  // underflows and overflows all along, the 100th too
      push_at_fill(push % 5 == 0 || push == 100 ? f.ring : within);
    }
    set_lock_fails(false);
    for (int i = 0; i < c.overflows; ++i) {
      push_at_fill(f.ring);  // the whole frame lands on what plays
      push_at_fill(within);
    }
    set_lock_fails(true);
    for (int i = 0; i < c.underflows; ++i) push_at_fill(within);
    set_lock_fails(false);
    for (int i = 0; i < c.quiet_after; ++i) push_at_fill(within);
    push_at_fill(within);
    osd_sound_close();
    const std::string opened = c.verbose ? "Primary buffer: 44100 Hz, 16 bits, 1 channels\n" : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), opened + c.report);
  }
}

// A device whose clock runs a little faster or slower than the frames come,
// its cursor moving in whole callbacks of 512 frames as SDL's does, taking
// its first one as the first frame comes: from that nearly empty start the
// queue is brought between the marks and kept there over 600 frames (give
// or take the callback the cursor may lag by), the correction never beyond
// 16 samples, and nothing overruns.
TEST_F(SoundFill, ADeviceFasterOrSlowerThanTheFramesIsSteeredBetweenTheMarks) {
  const Format& f = formats[0];
  constexpr uint32_t callback_bytes = 512 * 2;
  constexpr int frames = 600, settled_from = 300;
  for (double speed : {0.99, 0.995, 1.0, 1.005}) {
    SCOPED_TRACE(testing::Message() << "device at " << speed << " times the frame rate");
    soundtest::ha::reset();
    entry_state.verbose_switch = 1;
    testing::internal::CaptureStderr();
    open_stream(f.rate);
    uint64_t played = 0;
    int strays = 0, beyond = 0;
    for (int frame = 0; frame < frames; ++frame) {
      const uint64_t taken = uint64_t(frame * 735 * 2 * speed) / callback_bytes * callback_bytes;
      soundtest::ha::advance_play_cursor(uint32_t(taken - played));
      played = taken;
      const uint32_t cursor = state().play_cursor;
      const uint32_t fill = write_pos > cursor ? write_pos - cursor : write_pos + f.ring - cursor;
      const int adjust = push() - 735;
      if ((adjust < -16 || adjust > 16) && ++beyond <= 3)
        ADD_FAILURE() << "frame " << frame << ": a correction of " << adjust;
      if (frame >= settled_from && (fill + callback_bytes < f.low || fill > f.high + callback_bytes) && ++strays <= 3)
        ADD_FAILURE() << "frame " << frame << ": " << fill << " bytes queued";
    }
    osd_sound_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Primary buffer: 44100 Hz, 16 bits, 1 channels\n")
        << "no overflow counted";
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(beyond, 0);
  }
}

}  // namespace
