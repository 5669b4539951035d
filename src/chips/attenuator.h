// Digitally controlled 4-channel volume attenuators, up to four chips. Each
// chip has an attenuation register (6 bits) and a control register per
// channel; a control write also selects the channel that the next
// attenuation write goes to. Control bits: 0-1 channel, 2 channel on,
// 3 full level, 4 mute level. A channel's level is an index 0-65 into two
// fixed tables, percent and decibels: 65 off, 64 with the mute bit, 0 with
// the full bit, else the attenuation inverted (0 loudest, 63 quietest).
// The driver's callback hears each level change in percent, typically for
// its mixer. No state save.
#pragma once

#include <cstdint>

constexpr int ATTENUATOR_MAX = 4;
constexpr int ATTENUATOR_LEVELS = 66;

using AttenuatorCallback = void (*)(int channel, int percent);

struct AttenuatorChip {
  AttenuatorCallback callback;
  int level[4];           // index into the tables
  int selected;           // channel 0-3 of the next attenuation write
  uint8_t attenuation[4]; // 6 bits
  uint8_t control[4];     // 5 bits
  int enabled;
};

// The module's only mutable state.
struct AttenuatorState {
  AttenuatorChip chips[ATTENUATOR_MAX];
};
extern AttenuatorState attenuator_state;
void attenuator_state_reset();  // every chip without callback, disabled, as at program start

void attenuator_setup(int chip, AttenuatorCallback callback);  // then disabled and enabled again
void attenuator_enable(int chip, int enable);  // 0 also resets the registers
void attenuator_write(int chip, int data, int is_control);  // ignored while disabled
float attenuator_level_db(int chip, int channel);
int attenuator_level_percent(int chip, int channel);
