// SN76496 programmable sound generator: three square-wave tone channels and
// one noise channel (white, or periodic), each with a 4-bit attenuation in
// 2 dB steps, written through one 8-bit port. Up to four chips; each renders
// into a mono 16-bit stream at the machine's sample rate, caught up before
// every register write so a change lands at its moment in the frame. The
// output is unipolar: 0 to 32767. No update or reset.
//
// State save: module "sn76496", one instance per chip: the registers, the
// latch, the counters, the outputs and the noise's shift register and
// feedback; the periods and volumes are set from the registers after a load.
//
// Port: a byte with bit 7 set latches register (byte >> 4) & 7 and sets its
// low 4 bits; a byte with bit 7 clear sets bits 4-9 of a latched tone period
// and is ignored for the other registers. Registers 0, 2, 4: tone periods in
// units of 16 input clocks per half wave; 1, 3, 5, 7: attenuations; 6: noise
// control (bits 0-1 rate: 512, 1024, 2048 clocks or tone 2's period x 2; bit 2
// white noise).
#pragma once

#include <cstdint>

struct SoundChipEntry;
struct SoundSetup;

// Up to four chips: base clock in Hz and volume (bits 0-7 the mixing level,
// bits 8-15 the gain in 0.2 dB steps) of each.
struct SnPsgConfig {
  int32_t chip_count;  // 1-4
  int32_t clocks[4];
  int32_t volumes[4];
};

constexpr int SN_PSG_MAX_CHIPS = 4;

// One chip. Phases and periods are in 1/0x10000 of an output sample.
struct SnPsgChip {
  int32_t channel;              // the chip's stream
  int32_t sample_rate;
  int32_t phase_step;           // 16 input clocks in phase units
  int32_t attenuation_levels[16];
  int32_t registers[8];
  int32_t latched_register;
  int32_t volume[4];            // current amplitude of tones 0-2 and noise
  int32_t noise_shift;
  int32_t noise_feedback;       // 0x12000 white, 0x08000 periodic; 0 before the first noise control
  int32_t period[4];            // half wave (noise: one shift) in phase units
  int32_t count[4];
  int32_t output[4];            // 0 or 1
};

// The chip's row of the sound chip table (SOUND_SN76496), installed from
// above (src/run/wiring.h).
extern const SoundChipEntry sn_psg_sound_row;
int sn_psg_count(const SoundSetup* entry);  // the record's chip count
int sn_psg_clock(const SoundSetup* entry);  // chip 0's clock
int sn_psg_start(const SoundSetup* entry);  // 0 ok, 1 when a stream cannot be opened
// The machine's state registry goes with it: the next machine's start
// registers the chips again.
void sn_psg_stop();
void sn_psg_write(int chip, int data);  // the low 8 bits
// Port and memory write handlers of chips 0-3; the offset is ignored.
void sn_psg_port_write_0(uint32_t offset, int data);
void sn_psg_port_write_1(uint32_t offset, int data);
void sn_psg_port_write_2(uint32_t offset, int data);
void sn_psg_port_write_3(uint32_t offset, int data);
void sn_psg_render(int chip, int16_t* buffer, int length);  // the stream callback
// The same samples stepped one by one: the reference the callback's runs are
// held to (sn76496_reference.cpp).
void sn_psg_render_per_sample(int chip, int16_t* buffer, int length);

const SnPsgChip* sn_psg_chip(int chip);  // tests read a chip's state; null beyond 3
