#include "src/chips/sn76496.h"
#include "src/chips/sn76496_chip.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "src/sound/sndintrf.h"
#include "src/sound/streams.h"

namespace {

constexpr int32_t full_amplitude = 10922;  // 32767 / 3: three tones at full fit 16 bits
constexpr int32_t noise_seed = 0x0F35;
constexpr int32_t white_feedback = 0x12000;
constexpr int32_t periodic_feedback = 0x08000;
// phase_step x 2046 (the longest period, noise following tone 2) stays within
// 32 bits; a step below 1 (a clock far above the sample rate, or no sample
// rate) would make a period of 0, which the render could never step past.
constexpr double phase_step_max = 1 << 19;
// A silent channel is skipped by adding the buffer's length to its counter
// while that stays within 32 bits; from this length on the sum could reach the
// clamp and the channel would step through an edge, so such a buffer goes to
// the reference render, which steps every sample.
constexpr int run_render_max = 32767;

// The module's only mutable state.
struct SnPsgState {
  SnPsgChip chips[SN_PSG_MAX_CHIPS];
  bool started[SN_PSG_MAX_CHIPS];  // a chip not started has no stream to write to
  // A machine with two SN76496 entries starts chips 0-n twice; their items
  // and the hooks go into the machine's state registry once, until the stop.
  bool registered[SN_PSG_MAX_CHIPS];
  bool hooks_registered;
};
SnPsgState psg;

void tone_period_set(SnPsgChip& c, int r) {
  int32_t p = c.phase_step * c.registers[r];
  c.period[r / 2] = p != 0 ? p : c.phase_step;
  if (r == 4 && (c.registers[6] & 3) == 3)
    c.period[3] = 2 * c.period[2];
}

void chip_init(SnPsgChip& c, int clock, int volume) {
  c.sample_rate = Machine->sample_rate;
  double step = c.sample_rate * 65536.0 * 16 / clock;
  if (!(step >= 1.0))  // also no rate and no clock
    step = 1.0;
  c.phase_step = int32_t(std::min(step, phase_step_max));
  for (int k = 0; k < 4; ++k) {
    c.volume[k] = 0;
    c.registers[2 * k] = 0;
    c.registers[2 * k + 1] = 15;
    c.output[k] = 0;
    c.period[k] = c.count[k] = c.phase_step;
  }
  c.latched_register = 0;
  c.noise_shift = noise_seed;
  c.noise_feedback = 0;  // none until the noise control is first written
  c.output[3] = 1;
  // 0.2 dB steps of gain, then 2 dB per attenuation step
  double x = full_amplitude;
  for (int g = (volume >> 8) & 0xff; g > 0; --g)
    x *= 1.023292992;
  for (int k = 0; k < 15; ++k) {
    c.attenuation_levels[k] = x > full_amplitude ? full_amplitude : int32_t(x);
    x /= 1.258925412;
  }
  c.attenuation_levels[15] = 0;
}

// The reference render's samples (sn76496_reference.cpp) in runs: while no
// audible channel reaches an edge every sample holds the same value, so only
// the samples with an edge are stepped one by one. Silent channels never
// reach an edge within the buffer.
void render_in_runs(SnPsgChip& c, int16_t* buffer, int length) {
  const int64_t skip = int64_t(length) << 16;
  int audible[4];
  int count = 0;
  for (int ch = 0; ch < 4; ++ch) {
    if (c.volume[ch] != 0) {
      audible[count++] = ch;
    } else {
      sn_silent_skip_add(c, ch, skip);
      c.count[ch] -= int32_t(skip);
    }
  }
  if (count == 0) {
    std::fill_n(buffer, length, int16_t(0));
    return;
  }
  int i = 0;
  while (i < length) {
    // A sample that starts more than one sample before the channel's edge is
    // wholly high or wholly low.
    int run = length - i;
    int64_t level = 0;
    for (int k = 0; k < count; ++k) {
      const int ch = audible[k];
      run = std::min(run, (c.count[ch] - 1) >> 16);
      if (c.output[ch])
        level += c.volume[ch];
    }
    std::fill_n(buffer + i, run, sn_sample_of(level << 16));
    for (int k = 0; k < count; ++k)
      c.count[audible[k]] -= run << 16;
    i += run;
    if (i == length)
      break;
    int64_t s = 0;
    for (int k = 0; k < count; ++k) {
      const int ch = audible[k];
      s += int64_t(ch < 3 ? sn_tone_step(c, ch) : sn_noise_step(c)) * c.volume[ch];
    }
    buffer[i++] = sn_sample_of(s);
  }
}

// What the registers decide: the periods, the volumes and the noise's kind.
// Before the noise control is first written the noise keeps its power-up
// period and feedback.
void derived_set(SnPsgChip& c) {
  for (int r : {0, 2, 4})
    tone_period_set(c, r);
  for (int k = 0; k < 4; ++k)
    c.volume[k] = c.attenuation_levels[c.registers[2 * k + 1]];
  if (c.noise_feedback == 0) {
    c.period[3] = c.phase_step;
    return;
  }
  const int n = c.registers[6];
  c.noise_feedback = (n & 4) ? white_feedback : periodic_feedback;
  c.period[3] = (n & 3) == 3 ? 2 * c.period[2] : c.phase_step << (5 + (n & 3));
}

// A save holds the chip as it sounds now, not as of its last write.
void before_state_save() {
  for (int i = 0; i < SN_PSG_MAX_CHIPS; ++i)
    if (psg.started[i])
      feed_catch_up(psg.chips[i].channel, 0);
}

// A loaded file may hold any values: each is brought within what the chip
// can reach before the periods and volumes are set from the registers.
void after_state_load() {
  for (int i = 0; i < SN_PSG_MAX_CHIPS; ++i) {
    if (!psg.started[i])
      continue;
    SnPsgChip& c = psg.chips[i];
    for (int r = 0; r < 8; ++r)
      c.registers[r] &= (r == 6) ? 0x007 : (r & 1) ? 0x00f : 0x3ff;
    c.latched_register &= 7;
    for (int k = 0; k < 4; ++k) {
      c.count[k] = std::max(c.count[k], 1);  // a render only ends on positive counts
      c.output[k] = c.output[k] != 0;
    }
    derived_set(c);
  }
}

// The chip's items, in record order: what the port and the counters hold.
void register_state(int i) {
  SnPsgChip& c = psg.chips[i];
  state_item_i32("sn76496", i, "registers", c.registers, 8);
  state_item_i32("sn76496", i, "latched_register", &c.latched_register, 1);
  state_item_i32("sn76496", i, "noise_shift", &c.noise_shift, 1);
  state_item_i32("sn76496", i, "noise_feedback", &c.noise_feedback, 1);
  state_item_i32("sn76496", i, "count", c.count, 4);
  state_item_i32("sn76496", i, "output", c.output, 4);
}

}  // namespace

const SoundChipEntry sn_psg_sound_row = {
    .id = SOUND_SN76496,
    .name = "SN76496",
    .chip_count = sn_psg_count,
    .base_clock = sn_psg_clock,
    .start = sn_psg_start,
    .stop = sn_psg_stop,
    .update = nullptr,
    .reset = nullptr,
};

int sn_psg_count(const SoundSetup* entry) {
  return static_cast<const SnPsgConfig*>(entry->interface)->chip_count;
}

int sn_psg_clock(const SoundSetup* entry) {
  return static_cast<const SnPsgConfig*>(entry->interface)->clocks[0];
}

int sn_psg_start(const SoundSetup* entry) {
  const SnPsgConfig& cfg = *static_cast<const SnPsgConfig*>(entry->interface);
  const int count = std::min(cfg.chip_count, SN_PSG_MAX_CHIPS);  // the record holds four
  // A chip of an earlier run that this machine lacks must not write to the
  // stream that now sits on its old channel.
  std::fill(std::begin(psg.started), std::end(psg.started), false);
  for (int i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "SN76496 #%d", i);
    int channel = feed_open(name, uint32_t(cfg.volumes[i] & 0xff), Machine->sample_rate, i, sn_psg_render);
    if (channel == -1) {
      sn_psg_stop();
      return 1;
    }
    psg.chips[i].channel = channel;
    psg.started[i] = true;
    chip_init(psg.chips[i], cfg.clocks[i], cfg.volumes[i]);
    if (!psg.registered[i])
      register_state(i);
    psg.registered[i] = true;
  }
  if (!psg.hooks_registered) {
    state_hook_before_save(before_state_save);
    state_hook_after_load(after_state_load);
    psg.hooks_registered = true;
  }
  return 0;
}

void sn_psg_stop() {
  std::fill(std::begin(psg.registered), std::end(psg.registered), false);
  psg.hooks_registered = false;
}

void sn_psg_write(int chip, int data) {
  if (chip < 0 || chip >= SN_PSG_MAX_CHIPS || !psg.started[chip])
    return;
  SnPsgChip& c = psg.chips[chip];
  feed_catch_up(c.channel, 0);
  data &= 0xff;
  if (data & 0x80) {
    const int r = (data >> 4) & 7;
    c.latched_register = r;
    c.registers[r] = (c.registers[r] & 0x3f0) | (data & 0x0f);
    switch (r) {
      case 0:
      case 2:
      case 4:
        tone_period_set(c, r);
        break;
      case 6: {
        const int n = c.registers[6];
        c.noise_feedback = (n & 4) ? white_feedback : periodic_feedback;
        c.period[3] = (n & 3) == 3 ? 2 * c.period[2] : c.phase_step << (5 + (n & 3));
        c.noise_shift = noise_seed;
        c.output[3] = 1;
        break;
      }
      default:  // 1, 3, 5, 7: attenuations
        c.volume[r / 2] = c.attenuation_levels[data & 0x0f];
        break;
    }
  } else {
    const int r = c.latched_register;
    if (r == 0 || r == 2 || r == 4) {
      c.registers[r] = (c.registers[r] & 0x0f) | ((data & 0x3f) << 4);
      tone_period_set(c, r);
    }
  }
}

void sn_psg_port_write_0(uint32_t, int data) { sn_psg_write(0, data); }
void sn_psg_port_write_1(uint32_t, int data) { sn_psg_write(1, data); }
void sn_psg_port_write_2(uint32_t, int data) { sn_psg_write(2, data); }
void sn_psg_port_write_3(uint32_t, int data) { sn_psg_write(3, data); }

void sn_psg_render(int chip, int16_t* buffer, int length) {
  if (chip < 0 || chip >= SN_PSG_MAX_CHIPS || length <= 0)
    return;
  if (length > run_render_max)
    sn_render_reference(psg.chips[chip], buffer, length);
  else
    render_in_runs(psg.chips[chip], buffer, length);
}

void sn_psg_render_per_sample(int chip, int16_t* buffer, int length) {
  if (chip < 0 || chip >= SN_PSG_MAX_CHIPS || length <= 0)
    return;
  sn_render_reference(psg.chips[chip], buffer, length);
}

const SnPsgChip* sn_psg_chip(int chip) {
  return chip >= 0 && chip < SN_PSG_MAX_CHIPS ? &psg.chips[chip] : nullptr;
}
