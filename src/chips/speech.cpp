/*
 * Plays speech by turning each phoneme code into a recorded sample on one mixer channel. The name
 * table doubles as the load list, so a code is also its sample's index in the set. speech_start
 * fills the shared state that writes and the busy check then read.
 */
#include "src/chips/speech.h"

#include "src/osd.h"
#include "src/sound/mixer.h"

const char* const speech_phoneme_names[SPEECH_PHONEMES + 1] = {
    /* 0x00 */ "EH3", "EH2", "EH1", "PA0", "DT",  "A1",  "A2",  "ZH",
    /* 0x08 */ "AH2", "I3",  "I2",  "I1",  "M",   "N",   "B",   "V",
    /* 0x10 */ "CH",  "SH",  "Z",   "AW1", "NG",  "AH1", "OO1", "OO",
    /* 0x18 */ "L",   "K",   "J",   "H",   "G",   "F",   "D",   "S",
    /* 0x20 */ "A",   "AY",  "Y1",  "UH3", "AH",  "P",   "O",   "I",
    /* 0x28 */ "U",   "Y",   "T",   "R",   "E",   "W",   "AE",  "AE1",
    /* 0x30 */ "AW2", "UH2", "UH1", "UH",  "O2",  "O1",  "IU",  "U1",
    /* 0x38 */ "THV", "TH",  "ER",  "EH",  "E1",  "AW",  "PA1", "STOP",
    nullptr,
};

SpeechState speech_state{};

void speech_state_reset() { speech_state = SpeechState{}; }

void speech_start(int channel) {
  speech_state.samples = sample_bank_load(speech_phoneme_names, "votrax");
  speech_state.channel = channel;
  speech_state.base_frequency = SPEECH_BASE_FREQUENCY;
  speech_state.base_volume = SPEECH_BASE_VOLUME;
}

void speech_stop() {
  sample_bank_free(speech_state.samples);
  // With the pointer null, later writes still log but start nothing.
  speech_state.samples = nullptr;
}

void speech_write(int data) {
  // The mask keeps the index inside the name table: 0xC1 gives phoneme 1 (EH2) at intonation 3.
  const int phoneme = data & 0x3F;
  const int intonation = (data >> 6) & 3;
  log_to_error_file("Speech : %s at intonation %d\n", speech_phoneme_names[phoneme], intonation);
  const SpeechState& s = speech_state;
  if (phoneme == SPEECH_STOP)
    mixdown_sample_end(s.channel);
  // A missing recording returns early, leaving the channel's current sample playing unless the
  // code was STOP.
  const SampleRecord* sample = s.samples && phoneme < s.samples->count ? sample_at(s.samples, phoneme) : nullptr;
  if (!sample)
    return;
  // Integer division makes intonation 3 add 2400 / 255 = 9, so volume 239, at rate 8768.
  mixdown_volume_set(s.channel, s.base_volume + (800 * intonation) / 255);
  const int rate = s.base_frequency + 256 * intonation;
  const int length = static_cast<int>(sample->length);
  // a 16-bit recording plays as such: taken as 8-bit bytes it would be noise
  if (sample->resolution == 16)
    mixdown_sample_begin16(s.channel, reinterpret_cast<const int16_t*>(sample_data(sample)), length, rate, 0);
  else
    mixdown_sample_begin(s.channel, sample_data(sample), length, rate, 0);
}

int speech_busy() { return mixdown_sample_playing(speech_state.channel); }
