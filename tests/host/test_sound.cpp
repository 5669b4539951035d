// The host's sound stream on the headless audio ring: the ring's size, the
// sample counts handed back to the mixer, the frames written behind the write
// position, PLEN_AUDIO_OUT's WAV copy of everything the stream was given, the
// start-up's failures and the volume. (The fill control: test_sound_fill.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "src/host/options.h"
#include "src/host/platform/audio.h"
#include "src/host/platform/backend.h"
#include "src/host/rc.h"
#include "src/host/sound.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "tests/host/sound_stream_fixture.h"
#include "tests/support/wav.h"

namespace {

namespace ha = plat::audio::headless;

// The counts and the frames written, without the fill control (its own
// tests place the play cursor): as with the option throttle off.
class HostSound : public soundtest::SoundStream {
 protected:
  void SetUp() override {
    SoundStream::SetUp();
    host_options.throttle = 0;
  }
};

TEST_F(HostSound, TheRingHoldsAbout22Over60SecondsInWholeKilobytes) {
  struct Case {
    int rate, channels;
    double fps;
    uint32_t bytes;
  };
  const Case cases[] = {
      {44100, 1, 60, 32768}, {22050, 1, 60, 16384}, {48000, 1, 60, 34816},
      {44100, 2, 60, 65536}, {44100, 2, 30, 131072}, {44100, 1, 0, 0},
      {44100, 1, std::nan(""), 0},
      {44100, 2, 0.0001, 0xFFFFFC00},  // past 32 bits: the largest size, which the device refuses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.fps << " fps");
    EXPECT_EQ(sound_stream_buffer_bytes(c.rate, c.channels, c.fps), c.bytes);
  }
}

TEST_F(HostSound, CountsCarryTheFractionAndFramesLandBehindTheWritePosition) {
  struct Case {
    int rate;
    int stereo;
    std::vector<int> counts;  // returned by open, then by each push
  };
  const Case cases[] = {
      {44100, 0, {735, 735, 735, 735}},
      {22050, 0, {367, 368, 367, 368}},
      {44100, 1, {735, 735, 735, 735}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, stereo " << c.stereo);
    Machine->sample_rate = c.rate;
    ha::reset();
    next = 0;
    int first = osd_sound_open(c.stereo);
    ASSERT_TRUE(ha::state().open);
    EXPECT_EQ(ha::state().channels, c.stereo ? 2u : 1u);
    std::vector<int16_t> pushed;
    EXPECT_EQ(push_frames(3, first, c.stereo ? 2 : 1, &pushed), c.counts);
    auto ring = ha::ring();
    ASSERT_GE(ring.size(), pushed.size() * 2);
    EXPECT_EQ(std::memcmp(ring.data(), pushed.data(), pushed.size() * 2), 0);
    osd_sound_close();
    EXPECT_FALSE(ha::state().open);
  }
}

TEST_F(HostSound, WithSoundOffNothingOpensAndEveryCountIsZero) {
  for (int throttle : {0, 1}) {
    SCOPED_TRACE(throttle);
    host_options.throttle = throttle;  // with it on, a correction would show
    Machine->sample_rate = 0;
    setenv("PLEN_AUDIO_OUT", wav.c_str(), 1);
    EXPECT_EQ(osd_sound_open(0), 0);
    int16_t none = 0;
    for (int f = 0; f < 120; ++f)
      ASSERT_EQ(osd_sound_frame_push(&none), 0) << "push " << f;
    osd_attenuation_set(-6);
    osd_sound_gate(0);
    osd_sound_close();
    EXPECT_EQ(ha::state().opens, 0u);
    EXPECT_EQ(ha::state().volume_calls, 0u);
    EXPECT_FALSE(std::filesystem::exists(wav));
  }
}

TEST_F(HostSound, PlenAudioOutKeepsEveryFrameAsA16BitPcmWav) {
  for (int stereo : {0, 1}) {
    SCOPED_TRACE(stereo);
    const int channels = stereo ? 2 : 1;
    Machine->sample_rate = 22050;
    setenv("PLEN_AUDIO_OUT", wav.c_str(), 1);
    ha::set_open_fails(true);  // no sound device: the file is written all the same
    testing::internal::CaptureStderr();
    int first = osd_sound_open(stereo);
    testing::internal::GetCapturedStderr();
    std::vector<int16_t> pushed;
    push_frames(5, first, channels, &pushed);
    osd_sound_close();
    ha::set_open_fails(false);

    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const testsupport::Wav w = testsupport::parse_wav(file);
    ASSERT_EQ(w.error, "");
    const uint32_t data_bytes = uint32_t(pushed.size() * 2);
    // the plain 44-byte header: the 16-byte format chunk, then the data
    EXPECT_EQ(w.riff_size, 36 + data_bytes);
    EXPECT_EQ(w.fmt_size, 16u);
    EXPECT_EQ(w.format, 1);  // PCM
    EXPECT_EQ(w.channels, channels);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.byte_rate, 22050u * 2 * channels);
    EXPECT_EQ(w.block_align, 2 * channels);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.data_offset, 36u);
    EXPECT_EQ(w.data_size, data_bytes);
    EXPECT_EQ(std::filesystem::file_size(wav), 44 + size_t(data_bytes)) << "nothing after the data";
    EXPECT_EQ(w.samples, pushed);
  }
}

// Each start-up step that can fail prints its text with the result code,
// and the device's reason on the next line, and leaves the program silent:
// nothing stays open, and the counts go on. With verbose, the format read
// back comes first when that step was passed.
TEST_F(HostSound, AFailedStartUpSaysWhichStepAndRunsSilent) {
  using Step = plat::audio::OpenStep;
  struct Case {
    Step step;
    int verbose;
    const char* text;
  };
  const Case cases[] = {
      {Step::start, 0, "Error creating DirectSound: 80004005\nSound device: the headless sound device was told to fail\n"},
      {Step::format, 0,
       "Error setting primary format: 80004005\nSound device: the headless sound device was told to fail\n"},
      {Step::ring, 0,
       "Error creating DirectSound buffer: 80004005\nSound device: the headless sound device was told to fail\n"},
      {Step::play, 0, "Error playing: 80004005\nSound device: the headless sound device was told to fail\n"},
      {Step::start, 1,
       "Error creating DirectSound: 80004005\n"
       "Sound device: the headless sound device was told to fail\n"},
      {Step::ring, 1,
       "Primary buffer: 22050 Hz, 16 bits, 2 channels\n"
       "Error creating DirectSound buffer: 80004005\n"
       "Sound device: the headless sound device was told to fail\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ha::reset();
    ha::set_open_fails(true, c.step);
    entry_state.verbose_switch = c.verbose;
    Machine->sample_rate = 22050;
    testing::internal::CaptureStderr();
    int first = osd_sound_open(1);
    std::vector<int16_t> pushed;
    std::vector<int> counts = push_frames(3, first, 2, &pushed);
    osd_sound_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    EXPECT_EQ(counts, (std::vector<int>{367, 368, 367, 368}));
    EXPECT_FALSE(ha::state().open);
    EXPECT_EQ(ha::state().volume_calls, 0u) << "no stream, no volume";
  }

  // A good start says nothing unless verbose, then the format read back.
  for (int verbose : {0, 1}) {
    ha::reset();
    entry_state.verbose_switch = verbose;
    Machine->sample_rate = 44100;
    testing::internal::CaptureStderr();
    osd_sound_open(0);
    osd_sound_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), verbose ? "Primary buffer: 44100 Hz, 16 bits, 1 channels\n" : "");
  }

  // At 1000 Hz the ring rounds down to nothing and is refused before the
  // device is asked: no format was read back, so none is shown.
  ha::reset();
  entry_state.verbose_switch = 1;
  Machine->sample_rate = 1000;
  testing::internal::CaptureStderr();
  osd_sound_open(0);
  osd_sound_close();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error creating DirectSound buffer: 80004005\n"
            "Sound device: sound ring size out of range\n");
}

// The frames go into the ring one after another from byte 0, round and
// round, split where they wrap: sample k of those the ring took sits at k
// modulo the ring, and a frame whose lock failed leaves no hole.
TEST_F(HostSound, FramesGoRoundTheRingInOrderAndADroppedOneLeavesNoHole) {
  for (int stereo : {0, 1}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    const int channels = stereo ? 2 : 1;
    ha::reset();
    Machine->sample_rate = 44100;
    int count = osd_sound_open(stereo);
    ASSERT_TRUE(ha::state().open);
    const size_t ring_values = ha::state().ring_bytes / 2;
    std::vector<int16_t> taken;
    for (int f = 0; f < 60; ++f) {
      const bool dropped = f == 7 || f == 30;
      ha::set_lock_fails(dropped);
      std::vector<int16_t> samples(size_t(count) * channels);
      for (int16_t& s : samples)
        s = int16_t(++next * 37);  // 37 is odd: no value comes twice within 65536
      if (!dropped)
        taken.insert(taken.end(), samples.begin(), samples.end());
      count = osd_sound_frame_push(samples.data());
    }
    ha::set_lock_fails(false);
    const auto ring = ha::ring();
    ASSERT_GT(taken.size(), 2 * ring_values) << "round the ring more than twice";
    int wrong = 0;
    for (size_t k = taken.size() - ring_values; k < taken.size(); ++k) {
      int16_t got;
      std::memcpy(&got, ring.data() + 2 * (k % ring_values), 2);
      if (got != taken[k] && ++wrong <= 3)
        ADD_FAILURE() << "sample " << k << " of those taken: " << got << " in the ring, " << taken[k] << " given";
    }
    EXPECT_EQ(wrong, 0);
    osd_sound_close();
  }
}

// The attenuation is kept within -32..0 dB and set on the stream in
// hundredths of a decibel; the gate silences the stream and gives the
// attenuation back without changing it. The option volume is the
// attenuation the stream opens with, clamped even when no stream opens.
TEST_F(HostSound, AttenuationAndGateSetTheStreamsVolume) {
  open_stream(44100);
  ASSERT_TRUE(ha::state().open);
  EXPECT_EQ(ha::state().volume, 0);
  struct Step {
    const char* name;
    void (*call)();
    int attenuation;
    int32_t volume;
  };
  const Step steps[] = {
      {"set 5", [] { osd_attenuation_set(5); }, 0, 0},
      {"set -12", [] { osd_attenuation_set(-12); }, -12, -1200},
      {"set -40", [] { osd_attenuation_set(-40); }, -32, -3200},
      {"gate 0", [] { osd_sound_gate(0); }, -32, -10000},
      {"gate 1", [] { osd_sound_gate(1); }, -32, -3200},
      {"gate 0 again", [] { osd_sound_gate(0); }, -32, -10000},
      {"set -7 while gated", [] { osd_attenuation_set(-7); }, -7, -700},
      {"gate 2", [] { osd_sound_gate(2); }, -7, -700},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.call();
    EXPECT_EQ(osd_attenuation(), s.attenuation);
    EXPECT_EQ(host_options.volume, s.attenuation) << "the option's variable";
    EXPECT_EQ(ha::state().volume, s.volume);
  }
  osd_sound_close();

  // Opened with the option: "-volume -12" through the option table.
  OptionRow* row = rc_lookup(root_options, "volume");
  ASSERT_NE(row, nullptr);
  globals.keep(*row);
  ASSERT_EQ(rc_table_assign(root_options, "volume", "-12", 1), 0);
  EXPECT_EQ(host_options.volume, -12);
  open_stream(44100);
  EXPECT_EQ(ha::state().volume, -1200);
  EXPECT_EQ(osd_attenuation(), -12);
  osd_sound_close();

  // No stream (a failed start, or sound off): only the value is kept.
  for (int rate : {44100, 0}) {
    SCOPED_TRACE(rate);
    ha::reset();
    ha::set_open_fails(true);
    host_options.volume = -40;
    testing::internal::CaptureStderr();
    open_stream(rate);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(osd_attenuation(), rate ? -32 : -40) << "clamped at the start of a sound run";
    osd_sound_gate(0);
    osd_attenuation_set(-3);
    EXPECT_EQ(osd_attenuation(), -3);
    EXPECT_EQ(ha::state().volume_calls, 0u);
    osd_sound_close();
  }
}

}  // namespace
