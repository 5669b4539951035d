// A machine with no CPU and a frame rate of 60, its sound started for real on
// the headless audio ring (or, in a test linked with the osd_ stub, on the
// stub's sound), so a test reads back every frame the mixer handed to the
// host. Time moves by firing a timer of the scheduler.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef PLEN_OSD_STUB
#include "tests/support/osd_stub.h"
#else
#include "src/host/platform/audio.h"
#include "src/host/platform/backend.h"
#include "src/run/wiring.h"
#endif
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/machine/state.h"
#include "src/sound/mixer.h"
#include "src/osd.h"
#include "src/sound/sndintrf.h"
#include "src/sound/streams.h"
#include "src/machine/timer.h"
#include "tests/support/globals_guard.h"

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, run_options, sched);
#ifdef PLEN_OSD_STUB
    globals.keep(osd_stub, sound_chip_table);  // the test installs the rows it needs
#else
    globals.keep_backend();
    plat::set_backend(plat::Backend::headless);
    plat::audio::headless::reset();
    wiring_install();
#endif
    setup.frame_rate = 60;
    Machine->config = &setup;
    Machine->sample_rate = 44100;
    run_options.resamplefilter = 0;
    sched_reset_all();
  }

  void TearDown() override {
    if (started)
      audio_chips_stop();
#ifndef PLEN_OSD_STUB
    plat::audio::headless::reset();
#endif
    state_registry_clear();
  }

  // Chips register their state items at start, once per machine: each start
  // begins a fresh registry, as the program's machine does.
  int start() {
    state_registry_clear();
    int r = audio_chips_start();
    started = r == 0;
    ring_pos = 0;
    return r;
  }

  void stop() {
    audio_chips_stop();
    started = false;
  }

  // One frame of sound: what the mixer handed to the host, read back from the
  // ring (interleaved on a stereo machine).
  std::vector<int16_t> frame() {
    const int values = mixdown_frame_samples() * ((setup.sound_flags & 1) ? 2 : 1);
    audio_chips_frame();
    std::vector<int16_t> out(values);
#ifdef PLEN_OSD_STUB
    std::memcpy(out.data(), osd_stub.sound_frame,
                sizeof(int16_t) * static_cast<size_t>(std::min(values, osd_stub.sound_frame_values)));
#else
    auto ring = plat::audio::headless::ring();
    for (int i = 0; i < values && !ring.empty(); ++i) {
      std::memcpy(&out[i], ring.data() + ring_pos, 2);
      ring_pos = (ring_pos + 2) % ring.size();
    }
#endif
    return out;
  }

  // Emulated time moves on by seconds.
  static void advance(double seconds) {
    sched_oneshot_new(seconds, 0, nullptr);
    int cpu = 0, cycles = 0;
    sched_due_slice(&cpu, &cycles);
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  bool started = false;
  size_t ring_pos = 0;
};
