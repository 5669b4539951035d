// A phoneme speech synthesiser played from recordings: one sample per
// phoneme from the sample set "votrax", a file named as the phoneme. A write
// selects one of 64 phonemes (bits 0-5) and an intonation (bits 6-7); the
// phoneme's sample starts on the driver's mixer channel, not looping, a
// little faster and louder for each step of intonation. Phoneme 63 (STOP)
// first ends the sample playing. Each phoneme is logged to the error log.
// No state save: a sample playing is not part of a saved state.
#pragma once

#include "src/sound/samples.h"

constexpr int SPEECH_PHONEMES = 64;
constexpr int SPEECH_STOP = 63;
constexpr int SPEECH_BASE_FREQUENCY = 8000;  // samples a second at intonation 0
constexpr int SPEECH_BASE_VOLUME = 230;

extern const char* const speech_phoneme_names[SPEECH_PHONEMES + 1];  // null-terminated

// The module's only mutable state.
struct SpeechState {
  SampleSet* samples;  // null: no set loaded (samples off, or nothing found)
  int channel;
  int base_frequency;
  int base_volume;
};
extern SpeechState speech_state;
void speech_state_reset();  // no set, as at program start (frees nothing)

void speech_start(int channel);  // loads the sample set, plays on channel
void speech_stop();              // frees the sample set
void speech_write(int data);     // plays a phoneme
int speech_busy();               // 1 while the channel plays
