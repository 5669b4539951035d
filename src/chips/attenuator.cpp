/*
 * Turns register writes into a level index per channel and reports changes to the driver. Setup,
 * enabling and writes all end in one recompute step, which compares the new index with the stored
 * one and makes the callback only on a difference. The queries look up that stored index and
 * change nothing.
 */
#include "src/chips/attenuator.h"

#include <array>
#include <cmath>

AttenuatorState attenuator_state{};

// No callback is made. The level indexes become 0, which the queries read as 0 dB and 100 percent.
void attenuator_state_reset() { attenuator_state = AttenuatorState{}; }

namespace {

constexpr int LEVEL_MUTE = 64;
constexpr int LEVEL_OFF = 65;

constexpr uint8_t CTRL_CHANNEL = 0x03;
constexpr uint8_t CTRL_ON = 0x04;
constexpr uint8_t CTRL_FULL = 0x08;
constexpr uint8_t CTRL_MUTE = 0x10;

// Half a decibel a step; off is far below anything audible.
constexpr std::array<float, ATTENUATOR_LEVELS> make_db() {
  std::array<float, ATTENUATOR_LEVELS> t{};
  for (int i = 0; i < LEVEL_OFF; ++i)
    t[i] = -0.5f * static_cast<float>(i);
  t[LEVEL_OFF] = -256.0f;
  return t;
}
constexpr auto level_db = make_db();
static_assert(level_db[0] == 0.0f && level_db[LEVEL_MUTE] == -32.0f && level_db[LEVEL_OFF] == -256.0f);

// 100 x 10^(-index / 40), the fraction dropped.
std::array<int, ATTENUATOR_LEVELS> make_percent() {
  std::array<int, ATTENUATOR_LEVELS> t{};
  // Index 20 gives 31.6, kept as 31. The small addend stops a whole result, such as 10 at index
  // 40, from becoming 9 if pow lands just below it.
  for (int i = 0; i < LEVEL_OFF; ++i)
    t[i] = static_cast<int>(100.0 * std::pow(10.0, -i / 40.0) + 1e-9);
  t[LEVEL_OFF] = 0;
  return t;
}
const std::array<int, ATTENUATOR_LEVELS> level_percent = make_percent();

bool valid(int chip) { return chip >= 0 && chip < ATTENUATOR_MAX; }
bool valid_channel(int channel) { return channel >= 0 && channel < 4; }

// The on bit is tested first, and mute beats full: control 0x1C gives 64. With neither,
// attenuation 0x30 gives 0x0F, index 15 or -7.5 dB.
int level_of(const AttenuatorChip& c, int channel) {
  const uint8_t control = c.control[channel];
  if (!(control & CTRL_ON))
    return LEVEL_OFF;
  if (control & CTRL_MUTE)
    return LEVEL_MUTE;
  if (control & CTRL_FULL)
    return 0;
  return c.attenuation[channel] ^ 0x3F;
}

void recompute(AttenuatorChip& c) {
  for (int channel = 0; channel < 4; ++channel) {
    const int level = level_of(c, channel);
    if (level == c.level[channel])
      continue;
    // Stored before the call, so a callback that queries this channel sees the new level.
    c.level[channel] = level;
    if (c.callback)
      c.callback(channel, level_percent[level]);
  }
}

}  // namespace

void attenuator_setup(int chip, AttenuatorCallback callback) {
  if (!valid(chip))
    return;
  attenuator_state.chips[chip].callback = callback;
  // Disabling loads the registers for level 0; on a fresh chip that is already the stored level,
  // so no callback follows.
  attenuator_enable(chip, 0);
  attenuator_enable(chip, 1);
}

void attenuator_enable(int chip, int enable) {
  if (!valid(chip))
    return;
  AttenuatorChip& c = attenuator_state.chips[chip];
  c.enabled = enable;
  if (!enable) {
    for (int channel = 0; channel < 4; ++channel) {
      c.attenuation[channel] = 0x3F;
      c.control[channel] = static_cast<uint8_t>(CTRL_ON | channel);
    }
  }
  recompute(c);
}

void attenuator_write(int chip, int data, int is_control) {
  if (!valid(chip))
    return;
  AttenuatorChip& c = attenuator_state.chips[chip];
  if (!c.enabled)
    return;
  if (is_control) {
    // The low two bits both select and stay in the control value: 0x06 selects channel 2 and
    // switches it on.
    c.selected = data & CTRL_CHANNEL;
    c.control[c.selected] = static_cast<uint8_t>(data & 0x1F);
  } else {
    c.attenuation[c.selected] = static_cast<uint8_t>(data & 0x3F);
  }
  recompute(c);
}

// A chip or channel out of range answers like a channel that is off.
float attenuator_level_db(int chip, int channel) {
  if (!valid(chip) || !valid_channel(channel))
    return level_db[LEVEL_OFF];
  return level_db[attenuator_state.chips[chip].level[channel]];
}

int attenuator_level_percent(int chip, int channel) {
  if (!valid(chip) || !valid_channel(channel))
    return 0;
  return level_percent[attenuator_state.chips[chip].level[channel]];
}
