// The sound interface: a machine's sound entries (up to 5 SoundSetup records,
// ended by SOUND_NONE) started, reset, updated each frame and stopped through
// the sound chip table, with the streams and the mixer around them; and the
// frame timer from which chips learn how far into the frame emulation has got.
//
// Start: the table's ids are checked, the frame timer made, the mixer started
// (which opens the host's sound stream), the stream slots cleared, then each
// entry's chip started in order. A start that fails undoes all of it: no chip
// stays started and the host stream is closed again. With the machine's sample
// rate 0 chips still start, but streams and mixer make nothing.
#pragma once

#include <cstdint>

struct SoundSetup;

constexpr int SOUND_NONE = 0;     // ends a machine's sound list
constexpr int SOUND_SN76496 = 1;
constexpr int SOUND_TYPES = 2;    // rows of sound_chip_table

// A row of the sound chip table; every function may be null.
struct SoundChipEntry {
  int id;  // the row's own index
  const char* name;
  int (*chip_count)(const SoundSetup* entry);
  int (*base_clock)(const SoundSetup* entry);
  int (*start)(const SoundSetup* entry);  // 0 ok
  void (*stop)();
  void (*update)();
  void (*reset)();
};

// Indexed by sound type. The chips' rows are installed from above
// (src/run/wiring.h; each chip defines its own row); not const, so a test can
// put a chip of its own in a row for a while.
extern SoundChipEntry sound_chip_table[SOUND_TYPES];

int audio_chips_start();   // 0 ok, 1 failure
void audio_chips_stop();
void audio_chips_reset();  // at every machine reset
void audio_chips_frame();  // chips, streams, mixer: one frame of samples to the host

const char* audio_chip_label(const SoundSetup* entry);  // "" beyond the table
int audio_chip_instances(const SoundSetup* entry);      // 0 without a count
int audio_chip_base_clock(const SoundSetup* entry);     // 0 without a clock

// n scaled by the part of the frame emulated since the last sound update,
// truncated, never beyond n.
int sound_frame_position(int n);
