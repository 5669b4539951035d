// The sound interface, as the run sequence meets it: the sound chip types and
// the start, per-frame update and stop of a machine's sound. Not built yet:
// stand-ins that make no sound.
#pragma once

constexpr int SOUND_NONE = 0;     // ends a machine's sound list
constexpr int SOUND_SN76496 = 1;

int audio_chips_start();   // 0 ok
void audio_chips_stop();
void audio_chips_reset();  // at every machine reset
void audio_chips_frame();  // chips, streams, mixer: one frame of samples to the host
