// The osd_ services for the tests of the lower layers (machine, memory, CPU,
// Z80, drawing, video, chips), which link this stub in place of the host. It
// keeps to the contract of src/osd.h and no more: files open as plain stdio
// streams under the stub's folder (or fail when it is empty), bitmaps are
// real, pens are their own index with the colours kept for queries, sound
// frames are counted as the host counts them and the last one is kept, the
// display and input answer as an idle host would, and the log writes
// to standard error while entry_state.log_switch is on, as the host's does before
// "error.log" exists. A test sets what an answer shall be in osd_stub and
// keeps the record in its fixture.
#pragma once

#include <cstdint>

// The host's entry record (the log switch of the option log), which the stub
// keeps too: the tests name it as they do with the host.
#include "src/host/entry.h"

struct OsdStubState {
  char folder[260];         // osd_fopen opens "<folder>/<filename>"; "" = every open fails
  int refused_kind;         // osd_fopen refuses this kind as the host may (scores after a cheat); 0 = none
  int frame_dropped;        // what osd_frame_dropped answers
  // Sound: the machine's rate over its frame rate, the fraction carried.
  int sound_rate;              // 0 = no stream
  int sound_channels;
  double sound_samples_per_frame;
  double sound_fraction;
  int sound_next_samples;      // what the last open or push asked for, a channel
  int sound_frame_values;      // values of the last frame pushed (both channels)
  int16_t sound_frame[16384];  // the last frame pushed, cut at the end of this
  int modifiable;           // the last osd_setup_colors allowed osd_modify_pen
  uint8_t pen_rgb[65536][3];  // each pen's colour
};
extern OsdStubState osd_stub;

void osd_stub_reset();  // every answer as at program start
