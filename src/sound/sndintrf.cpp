#include "src/sound/sndintrf.h"

#include <algorithm>

#include "src/machine/machine.h"
#include "src/sound/mixer.h"
#include "src/osd.h"
#include "src/sound/streams.h"
#include "src/machine/timer.h"
#include "src/machine/profiler.h"

SoundChipEntry sound_chip_table[SOUND_TYPES] = {
    {.id = SOUND_NONE, .name = "", .chip_count = nullptr, .base_clock = nullptr, .start = nullptr,
     .stop = nullptr, .update = nullptr, .reset = nullptr},
};

namespace {


struct SoundState {
  SchedTimer* frame_timer;  // age = time since the last sound update
  double frame_period;
  double frame_rate;
};

SoundState sound;  // the interface's only mutable state

// The machine's sound entries, in order, up to the first SOUND_NONE.
int entry_count() {
  int n = 0;
  while (n < MAX_SOUND && Machine->config->sounds[n].sound_type != SOUND_NONE)
    ++n;
  return n;
}

const SoundChipEntry* row_of(const SoundSetup* entry) {
  int type = entry->sound_type;
  return type >= 0 && type < SOUND_TYPES ? &sound_chip_table[type] : nullptr;
}

// The stop of the first started entries, then streams, mixer and timer.
void sound_down(int started) {
  for (int i = 0; i < started; ++i) {
    const SoundChipEntry* row = row_of(&Machine->config->sounds[i]);
    if (row && row->stop)
      row->stop();
  }
  feeds_free_all();
  mixdown_stop();
  if (sound.frame_timer) {
    sched_discard(sound.frame_timer);
    sound.frame_timer = nullptr;
  }
}

// Every row's id must be its index; a wrong one is logged with the rows before it.
int sound_chip_ids_check(const SoundChipEntry* table, int rows) {
  for (int i = 0; i < rows; ++i) {
    if (table[i].id != i) {
      log_to_error_file("Sound #%d wrong ID %d: check enum SOUND_... in src/sndintrf!\n", i, table[i].id);
      for (int j = 0; j < i; ++j)
        log_to_error_file("ID %2d: %s\n", table[j].id, table[j].name);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int audio_chips_start() {
  if (sound_chip_ids_check(sound_chip_table, SOUND_TYPES) != 0)
    return 1;
  // No sample set is loaded by any system yet; the mixer plays none.
  Machine->sample_set = nullptr;
  sound.frame_period = 1.0 / Machine->config->frame_rate;
  sound.frame_rate = 1.0 / sound.frame_period;
  sound.frame_timer = sched_oneshot_new(SCHED_NEVER, 0, nullptr);
  if (!sound.frame_timer)
    return 1;
  if (mixdown_start() != 0) {
    sound_down(0);
    return 1;
  }
  if (feeds_reset_all() != 0) {
    sound_down(0);
    return 1;
  }
  const int entries = entry_count();
  for (int i = 0; i < entries; ++i) {
    const SoundSetup* entry = &Machine->config->sounds[i];
    const SoundChipEntry* row = row_of(entry);
    if (row && row->start && row->start(entry) != 0) {
      // the failed chip undoes its own part; the ones before it are stopped
      sound_down(i);
      return 1;
    }
  }
  return 0;
}

void audio_chips_stop() {
  sound_down(entry_count());
  Machine->sample_set = nullptr;
}

void audio_chips_frame() {
  profiler_category_switch(PROFILER_SOUND);
  const int entries = entry_count();
  for (int i = 0; i < entries; ++i) {
    const SoundChipEntry* row = row_of(&Machine->config->sounds[i]);
    if (row && row->update)
      row->update();
  }
  feed_frame_complete();
  mixdown_frame();
  if (sound.frame_timer)
    sched_rearm(sound.frame_timer, SCHED_NEVER);
  profiler_category_switch(PROFILER_END);
}

void audio_chips_reset() {
  const int entries = entry_count();
  for (int i = 0; i < entries; ++i) {
    const SoundChipEntry* row = row_of(&Machine->config->sounds[i]);
    if (row && row->reset)
      row->reset();
  }
}

const char* audio_chip_label(const SoundSetup* entry) {
  const SoundChipEntry* row = row_of(entry);
  return row && row->name ? row->name : "";
}

int audio_chip_instances(const SoundSetup* entry) {
  const SoundChipEntry* row = row_of(entry);
  return row && row->chip_count ? row->chip_count(entry) : 0;
}

int audio_chip_base_clock(const SoundSetup* entry) {
  const SoundChipEntry* row = row_of(entry);
  return row && row->base_clock ? row->base_clock(entry) : 0;
}

int sound_frame_position(int n) {
  if (!sound.frame_timer)
    return 0;
  double at = sched_age_seconds(sound.frame_timer) * n * sound.frame_rate;
  return int(n >= 0 ? std::min(at, double(n)) : std::max(at, double(n)));
}
