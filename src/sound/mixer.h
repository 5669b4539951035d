// The mixer: 16 channels, each fed once a frame from a sound stream (or
// playing an 8- or 16-bit sample by itself), scaled by its level, volume and
// gain, converted to the machine's sample rate (stepped, or through the
// low-pass filter when run_options.resamplefilter is set) and added into
// 32-bit accumulator rings, left and right. Once a frame the accumulated
// samples are clipped to 16 bits and handed to the host (osd_sound_frame_push,
// interleaved left/right on a stereo machine), which answers how many samples
// the next frame has.
//
// Level word (when channels are taken): bits 0-7 level (above 100: a 0-255
// value, scaled to 0-25), bits 8-9 pan (MIXDOWN_PAN_*), bits 10-11 gain (a
// left shift). Volume factor of a side: (level x volume x 256 << gain) / 10000;
// 256 is unity. With the machine's sample rate 0 nothing is mixed.
//
// Channels are never given back during a run; a 17th ends the program with
// exit status 1. The settings file keeps 32 bytes: the 16 default levels, then
// the 16 levels.
#pragma once

#include <cstdint>

#include "src/machine/run_options.h"
#include "src/sound/sound_filter.h"

struct FakeFileHandle;

constexpr int MIXDOWN_CHANNELS = 16;
constexpr int MIXDOWN_RING = 8192;  // accumulators per side; a power of two
constexpr int MIXDOWN_RING_MASK = MIXDOWN_RING - 1;
constexpr int MIXDOWN_LIMIT = MIXDOWN_RING - 1;  // outputs one conversion may add
constexpr int MIXDOWN_NAME_BYTES = 40;

constexpr int MIXDOWN_PAN_CENTRE = 0;
constexpr int MIXDOWN_PAN_LEFT = 1;
constexpr int MIXDOWN_PAN_RIGHT = 2;

constexpr uint32_t mixdown_level_spec(int level, int pan, int gain) {
  return uint32_t(level & 0xff) | uint32_t(pan & 3) << 8 | uint32_t(gain & 3) << 10;
}

struct MixdownChannel {
  char name[MIXDOWN_NAME_BYTES];
  int32_t left_volume;   // 0-100
  int32_t right_volume;
  int32_t gain;          // 0-3
  int32_t pan;           // MIXDOWN_PAN_*
  int32_t level;         // 0-100; 255 while not allocated
  int32_t default_level;
  int32_t stored_level;  // from the settings file
  int32_t stored_default_level;
  int32_t samples_mixed;  // outputs of this frame already in the rings
  uint32_t fraction;      // 16.16 source position of the stepped converter
  int32_t phase;          // the filtered converter's rate phase
  uint32_t step;          // 16.16: source rate x 65536 / output rate
  int32_t from_rate;      // the rates and low-pass the converter was set up for
  int32_t to_rate;
  int32_t from_lowpass;
  LowpassFilter* filter;  // null: stepped conversion
  LowpassHistory* left_history;
  LowpassHistory* right_history;
  int32_t histories_stale;  // zero them at the next set-up
  int32_t lowpass;          // the channel's own low-pass, Hz; 0 none
  int32_t is_stream;
  int32_t playing;
  int32_t looping;
  int32_t is_16bit;
  const uint8_t* sample_start;
  const uint8_t* sample_end;
  const uint8_t* sample_pos;
};

int mixdown_start();  // 0; opens the host's sound stream
void mixdown_stop();  // closes it, frees every filter
void mixdown_state_reset();  // every channel free, no stored levels, as at program start

int mixdown_take_channels(int count, const uint32_t* level_specs);  // the first channel
int mixdown_take_channel(uint32_t level_spec);
void mixdown_label_channel(int channel, const char* name);  // null: "<channel #n>"; pan suffix added
const char* mixdown_channel_label(int channel);             // null when unnamed

void mixdown_feed_from_stream(int channel, const int16_t* samples, int bytes, int rate);
void mixdown_frame();  // pending sample playback, then one frame to the host
int mixdown_samples_due(int channel, int rate);  // at rate, to fill this frame; 0 with sound off

void mixdown_level_set(int channel, int level);
int mixdown_level(int channel);
int mixdown_default_level(int channel);
void mixdown_levels_load(FakeFileHandle* file);  // missing bytes read as 255
void mixdown_levels_save(FakeFileHandle* file);

// Converter set-up for a source rate and low-pass (Hz, 0 none); reset starts
// the source position over.
void mixdown_configure_resampler(int channel, int rate, int lowpass, int reset);
// Mix count source samples (advancing *source) into ring from the channel's
// samples mixed on, at volume factor volume, at most limit outputs; answers the
// outputs made. Does not change samples mixed.
int mixdown_resample16(int channel, LowpassHistory* history, int volume, int32_t* ring, int limit,
                       const int16_t** source, int count);
int mixdown_resample8(int channel, LowpassHistory* history, int volume, int32_t* ring, int limit,
                      const int8_t** source, int count);

// Sample playback.
void mixdown_pending8(int channel, int count);   // count more outputs of the playing sample
void mixdown_pending16(int channel, int count);
void mixdown_drain_lowpass(int channel);         // the filter's tail after a sample ended
void mixdown_sample_begin(int channel, const int8_t* data, int length, int rate, int loop);
void mixdown_sample_begin16(int channel, const int16_t* data, int length, int rate, int loop);  // length in bytes
void mixdown_sample_end(int channel);
int mixdown_sample_playing(int channel);
void mixdown_sample_rate_set(int channel, int rate);
void mixdown_volume_set(int channel, int volume);  // both sides, 0-100
void mixdown_stereo_volume_set(int channel, int left, int right);
void mixdown_enable(int enable);
int mixdown_frame_samples();  // outputs of the current frame
void mixdown_lowpass_set(int channel, int frequency);
void mixdown_catch_up(int channel, int count);  // sample playback up to count outputs of the frame

// Tests and the sound menu read a channel here; null beyond 15.
const MixdownChannel* mixdown_channel(int channel);
int mixdown_channels_taken();
