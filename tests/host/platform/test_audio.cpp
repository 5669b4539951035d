/*
 * Checks the headless sound output: a ring of 16-bit samples that is opened, locked for writing,
 * played by a cursor and given a volume, with no sound device. The tests act through pa, the
 * interface shared with the SDL output, and look at or steer the fake through ha. Both reach the
 * same global state, so the fixture resets it around each test. A ring exists only between a
 * successful open and the close or the next open; without one the cursor reads 0 and a lock fails.
 * The cursor moves when a test moves it, which makes its positions exact.
 */
#include "src/host/platform/audio.h"

#include "src/host/platform/backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

namespace pa = plat::audio;
namespace ha = plat::audio::headless;

class HeadlessAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend choice is global and other tests ask for SDL, so it is made again before the
    // fake is reset.
    plat::set_backend(plat::Backend::headless);
    ha::reset();
  }
  void TearDown() override { ha::reset(); }
};

TEST_F(HeadlessAudio, OpenMakesASilentRingPlayingFromTheStart) {
  ASSERT_EQ(pa::open(44100, 2, 65536), plat::ok);
  const ha::State& s = ha::state();
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.rate, 44100u);
  EXPECT_EQ(s.channels, 2u);
  EXPECT_EQ(s.ring_bytes, 65536u);
  EXPECT_EQ(pa::play_cursor(), 0u);
  auto ring = ha::ring();
  ASSERT_EQ(ring.size(), 65536u);
  EXPECT_TRUE(std::all_of(ring.begin(), ring.end(), [](uint8_t b) { return b == 0; }));

  // Reopening replaces the ring, silent again.
  pa::Parts p;
  ASSERT_EQ(pa::lock(0, 4, &p), plat::ok);
  std::memset(p.ptr1, 0x55, p.len1);
  pa::unlock();
  // Moved off 0, and the ring dirtied above, so that the zeros read after the second open show a
  // fresh ring and a cursor put back.
  ha::set_play_cursor(100);
  ASSERT_EQ(pa::open(22050, 1, 16384), plat::ok);
  EXPECT_EQ(ha::ring().size(), 16384u);
  EXPECT_EQ(ha::ring()[0], 0);
  EXPECT_EQ(pa::play_cursor(), 0u);
  EXPECT_EQ(ha::state().opens, 2u);
  // The second open closed the first ring itself; no test code called close.
  EXPECT_EQ(ha::state().closes, 1u);
}

TEST_F(HeadlessAudio, BadFormatsAndSizesAreRefusedBeforeAllocation) {
  using Step = pa::OpenStep;
  struct Case {
    const char* name;
    uint32_t rate, channels, ring;
    Step step;  // where the open says it stopped
  };
  // Each row breaks one rule. max_ring_bytes + 4 and 0xfffffffc are whole stereo frames of 4
  // bytes, so only their size can refuse them, while 32770 leaves 2 bytes over and 32769 is odd
  // even for mono.
  const Case cases[] = {
      {"rate 0", 0, 1, 32768, Step::format},
      {"rate too high", pa::max_rate + 1, 1, 32768, Step::format},
      {"no channels", 44100, 0, 32768, Step::format},
      {"three channels", 44100, 3, 32768, Step::format},
      {"empty ring", 44100, 1, 0, Step::ring},
      {"ring too large", 44100, 2, pa::max_ring_bytes + 4, Step::ring},
      {"absurd ring", 44100, 2, 0xfffffffc, Step::ring},
      {"ring not whole stereo frames", 44100, 2, 32770, Step::ring},
      {"ring not whole mono frames", 44100, 1, 32769, Step::ring},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(pa::open(44100, 1, 32768), plat::ok);  // a refused open leaves nothing open
    pa::Opened got;
    EXPECT_EQ(pa::open(c.rate, c.channels, c.ring, &got), plat::err_generic);
    EXPECT_EQ(got.failed, c.step);
    EXPECT_STRNE(pa::last_error(), "");
    EXPECT_FALSE(ha::state().open);
    EXPECT_TRUE(ha::ring().empty());
  }
  // The fake told to fail at a step: the format is read back once it is set.
  struct Told {
    Step step;
    uint32_t rate_read_back;
  };
  // The rate reads back as 0 when the open stops at start or format and as 44100 at ring or play,
  // so a caller can tell whether the format had been set.
  for (const Told& t : {Told{Step::start, 0}, Told{Step::format, 0}, Told{Step::ring, 44100}, Told{Step::play, 44100}}) {
    SCOPED_TRACE(int(t.step));
    ha::set_open_fails(true, t.step);
    pa::Opened got;
    EXPECT_EQ(pa::open(44100, 1, 32768, &got), plat::err_generic);
    EXPECT_EQ(got.failed, t.step);
    EXPECT_EQ(got.rate, t.rate_read_back);
    EXPECT_STRNE(pa::last_error(), "");
    EXPECT_FALSE(ha::state().open);
  }
  ha::set_open_fails(false);
  pa::Opened got;
  EXPECT_EQ(pa::open(22050, 2, 32768, &got), plat::ok);
  EXPECT_EQ(got.rate, 22050u);
  EXPECT_EQ(got.bits, 16u);
  EXPECT_EQ(got.channels, 2u);
  // A good open also clears the error text left by the failures before it.
  EXPECT_STREQ(pa::last_error(), "");
}

TEST_F(HeadlessAudio, LockHandsOutOneOrTwoPartsOfTheRing) {
  ASSERT_EQ(pa::open(44100, 1, 1024), plat::ok);
  // Taken once for all the cases: the ring is not reopened in this test, so its address holds.
  const uint8_t* base = ha::ring().data();
  struct Case {
    const char* name;
    uint32_t pos, n;
    uint32_t off1, len1, len2;  // the second part, when any, starts at 0
  };
  // A lock that crosses the end is split there: 200 bytes at 900 give 1024 - 900 = 124 in the
  // first part and the other 76 from byte 0. A lock of 0 bytes succeeds with both parts empty.
  const Case cases[] = {
      {"inside", 100, 200, 100, 200, 0},
      {"up to the end exactly", 824, 200, 824, 200, 0},
      {"wraps", 900, 200, 900, 124, 76},
      {"last byte then wraps", 1023, 2, 1023, 1, 1},
      {"the whole ring from 0", 0, 1024, 0, 1024, 0},
      {"the whole ring from the middle", 512, 1024, 512, 512, 512},
      {"nothing", 10, 0, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pa::Parts p;
    ASSERT_EQ(pa::lock(c.pos, c.n, &p), plat::ok);
    EXPECT_TRUE(ha::state().locked);
    EXPECT_EQ(p.ptr1 - base, c.off1);
    EXPECT_EQ(p.len1, c.len1);
    EXPECT_EQ(p.len2, c.len2);
    EXPECT_EQ(p.ptr2, c.len2 ? base : nullptr);
    pa::unlock();
    EXPECT_FALSE(ha::state().locked);
  }
  struct Bad {
    const char* name;
    uint32_t pos, n;
  };
  // The position must be below the ring's size and the count may equal it but not exceed it.
  const Bad bad[] = {{"position at the end", 1024, 1}, {"more than the ring", 0, 1025}, {"absurd", 0xffffffff, 0xffffffff}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    pa::Parts p;
    EXPECT_EQ(pa::lock(b.pos, b.n, &p), plat::err_generic);
  }
}

TEST_F(HeadlessAudio, WritesThroughWrappedPartsLandInOrder) {
  ASSERT_EQ(pa::open(44100, 2, 64), plat::ok);
  uint8_t samples[16];
  // The samples run from 1 to 16 and are never 0, so bytes 8 and 55, just outside the written
  // range, show by staying 0 that nothing spilled over.
  for (int i = 0; i < 16; ++i) samples[i] = uint8_t(i + 1);
  pa::Parts p;
  ASSERT_EQ(pa::lock(56, 16, &p), plat::ok);
  std::memcpy(p.ptr1, samples, p.len1);
  std::memcpy(p.ptr2, samples + p.len1, p.len2);
  pa::unlock();
  auto ring = ha::ring();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ring[56 + i], i + 1) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ring[i], i + 9) << i;
  EXPECT_EQ(ring[8], 0);
  EXPECT_EQ(ring[55], 0);
}

TEST_F(HeadlessAudio, PlayCursorMovesByTheTestAndWraps) {
  EXPECT_EQ(pa::play_cursor(), 0u);  // closed
  ASSERT_EQ(pa::open(48000, 1, 34816), plat::ok);
  struct Step {
    const char* name;
    bool set;
    uint32_t value;
    uint32_t cursor;
  };
  // Each step starts from the cursor the one before left. The last adds 0xffffffff to 5 and must
  // do so in 64 bits: 4294967300 mod 34816 is 30724, where a 32-bit sum would wrap to 4.
  const Step steps[] = {
      {"advance", false, 1024, 1024},
      {"advance to the end wraps to 0", false, 34816 - 1024, 0},
      {"advance past the end", false, 34816 + 10, 10},
      {"set", true, 6963, 6963},
      {"set beyond the ring", true, 34816 * 2 + 5, 5},
      {"advance by a huge count", false, 0xffffffff, uint32_t((5 + 0xffffffffull) % 34816)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.set)
      ha::set_play_cursor(s.value);
    else
      ha::advance_play_cursor(s.value);
    EXPECT_EQ(pa::play_cursor(), s.cursor);
  }
  pa::close();
  EXPECT_EQ(pa::play_cursor(), 0u);
  pa::Parts p;
  EXPECT_EQ(pa::lock(0, 4, &p), plat::err_generic);
  EXPECT_TRUE(ha::ring().empty());
}

TEST_F(HeadlessAudio, VolumeIsRecordedClampedToSilenceAndFull) {
  ASSERT_EQ(pa::open(44100, 1, 32768), plat::ok);
  struct Case {
    int32_t asked, kept;
  };
  // Values are kept within -10000 to 0, both ends included: 500 becomes 0 and -20000 becomes
  // -10000.
  const Case cases[] = {{-3200, -3200}, {0, 0}, {-10000, -10000}, {500, 0}, {-20000, -10000}, {-1, -1}};
  for (const Case& c : cases) {
    pa::set_volume_centibels(c.asked);
    EXPECT_EQ(ha::state().volume, c.kept) << "asked " << c.asked;
  }
  // Clamped requests count too, and the open adds no call of its own.
  EXPECT_EQ(ha::state().volume_calls, std::size(cases));
}

}  // namespace
