// The host's sound stream (osd_sound_open, osd_sound_frame_push,
// osd_sound_close, osd_attenuation_set, osd_attenuation, osd_sound_gate in
// src/osd.h): each frame of mixed samples is written into the platform's
// looping audio ring at the write position, just behind what plays, and the
// mixer is told how many samples the next frame has: the sample rate over the
// frame rate, the fraction carried from frame to frame, plus a correction of
// up to 16 samples either way that keeps the queued sound between a low mark
// (a fifth of the ring) and a high mark (two fifths). With the option
// throttle off there is no correction. With the machine's sample rate 0
// nothing opens and every count is 0. When the platform has no sound device
// the program runs silent after one line on stderr and the reason on the
// next, and the counts go on.
//
// The ring holds about 22.3 / (frames per second) seconds:
// ((131072 x rate / 44100) x block alignment / 4) x 30 / fps bytes, rounded
// down to a multiple of 1024.
//
// Writes that overran the unplayed sound and frames dropped by a failed lock
// are counted from the 100th push on; with the option verbose the close
// reports them when either is not 0. The volume is the attenuation (the
// option volume, -32..0 dB) in hundredths of a decibel; the gate mutes it.
//
// PLEN_AUDIO_OUT=<file.wav> (headless tests): every frame the stream is given
// is also written to that file as 16-bit PCM WAV, mono or stereo at the
// machine's sample rate; the header's sizes are fixed up at the close.
#pragma once

#include <cstdint>

uint32_t sound_stream_buffer_bytes(int rate, int channels, double frames_per_second);
