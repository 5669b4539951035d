// The host's sound stream on the headless audio ring: the ring's size, the
// sample counts handed back to the mixer, the frames written behind the write
// position, and PLEN_AUDIO_OUT's WAV copy of everything the stream was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "host/platform/audio.h"
#include "host/platform/backend.h"
#include "host/sound.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"
#include "tests/support/wav.h"

namespace {

namespace ha = plat::audio::headless;

class HostSound : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine).keep_backend();
    plat::set_backend(plat::Backend::headless);
    ha::reset();
    setup.frame_rate = 60;
    Machine->config = &setup;
    wav = std::filesystem::temp_directory_path() / ("plen_sound_" + std::to_string(::getpid()) + ".wav");
    std::filesystem::remove(wav);
    unsetenv("PLEN_AUDIO_OUT");
  }
  void TearDown() override {
    osd_sound_close();
    unsetenv("PLEN_AUDIO_OUT");
    std::filesystem::remove(wav);
    ha::reset();
  }
  // Frames of count samples (per channel) numbered on from next, pushed as the
  // host asks; answers every count it returned.
  std::vector<int> push_frames(int frames, int first, int channels, std::vector<int16_t>* pushed) {
    std::vector<int> counts = {first};
    int count = first;
    for (int f = 0; f < frames; ++f) {
      std::vector<int16_t> samples(size_t(count) * channels);
      for (int16_t& s : samples)
        s = int16_t(next++ * 37);
      pushed->insert(pushed->end(), samples.begin(), samples.end());
      count = osd_sound_frame_push(samples.data());
      counts.push_back(count);
    }
    return counts;
  }
  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  std::filesystem::path wav;
  int next = 0;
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
  Machine->sample_rate = 0;
  setenv("PLEN_AUDIO_OUT", wav.c_str(), 1);
  EXPECT_EQ(osd_sound_open(0), 0);
  int16_t none = 0;
  EXPECT_EQ(osd_sound_frame_push(&none), 0);
  osd_sound_close();
  EXPECT_EQ(ha::state().opens, 0u);
  EXPECT_FALSE(std::filesystem::exists(wav));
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

}  // namespace
