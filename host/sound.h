// The host's sound stream (osd_sound_open, osd_sound_frame_push,
// osd_sound_close in src/osd.h): each frame of mixed samples is written into
// the platform's looping audio ring just behind the write position, and the
// mixer is told how many samples the next frame has: the sample rate over the
// frame rate, the fraction carried from frame to frame. With the machine's
// sample rate 0 nothing opens and every count is 0. When the platform has no
// sound device the program runs silent and the counts go on.
//
// The ring holds about 22.3 / (frames per second) seconds:
// ((131072 x rate / 44100) x block alignment / 4) x 30 / fps bytes, rounded
// down to a multiple of 1024.
//
// PLEN_AUDIO_OUT=<file.wav> (headless tests): every frame the stream is given
// is also written to that file as 16-bit PCM WAV, mono or stereo at the
// machine's sample rate; the header's sizes are fixed up at the close.
//
// Left for later: the fill control that steers the count between the ring's
// marks, the volume and mute controls, and the overflow counters.
#pragma once

#include <cstdint>

uint32_t sound_stream_buffer_bytes(int rate, int channels, double frames_per_second);
