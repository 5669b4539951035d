// The host's sound stream on the headless audio ring, for the stream's tests:
// a machine at 60 frames per second, the stream's options as the program
// starts with them (throttle on, volume 0, verbose off), and pushes that
// place the play cursor first so that the stream sees a chosen fill.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/entry.h"
#include "src/host/options.h"
#include "src/host/platform/audio.h"
#include "src/host/platform/backend.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace soundtest {

namespace ha = plat::audio::headless;

class SoundStream : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, host_options, entry_state).keep_backend();
    plat::set_backend(plat::Backend::headless);
    ha::reset();
    setup.frame_rate = 60;
    Machine->config = &setup;
    host_options.throttle = 1;
    host_options.volume = 0;
    entry_state.verbose_switch = 0;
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

  // Opens the stream at rate (mono unless stereo); the first count.
  int open_stream(int rate, int stereo = 0) {
    Machine->sample_rate = rate;
    channels = stereo ? 2 : 1;
    write_pos = 0;
    count = osd_sound_open(stereo);
    return count;
  }

  // One frame of the count last asked for, pushed with the play cursor placed
  // so that the stream finds fill bytes queued (1 to the ring's size; the
  // size itself: the cursor on the write position); the next count.
  int push_at_fill(uint32_t fill) {
    const uint32_t ring = ha::state().ring_bytes;
    ha::set_play_cursor(uint32_t((uint64_t(write_pos) + ring - fill % ring) % ring));
    return push();
  }

  // One frame with the cursor where it is; the write position follows the
  // frames that the ring took.
  int push() {
    std::vector<int16_t> samples(size_t(count > 0 ? count : 0) * channels + 1);
    const uint32_t ring = ha::state().ring_bytes;
    const uint32_t bytes = uint32_t(count) * channels * 2;
    if (ring != 0 && !lock_fails)
      write_pos = uint32_t((uint64_t(write_pos) + bytes) % ring);
    count = osd_sound_frame_push(samples.data());
    return count;
  }

  void set_lock_fails(bool fails) {
    lock_fails = fails;
    ha::set_lock_fails(fails);
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  std::filesystem::path wav;
  int next = 0;
  int channels = 1;
  int count = 0;           // the count the next push hands over
  uint32_t write_pos = 0;  // where the stream writes next, as the test follows it
  bool lock_fails = false;
};

}  // namespace soundtest
