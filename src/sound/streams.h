// Sound streams: a chip's samples at its own rate, rendered on demand within
// the frame. A chip catches its stream up before a register change
// (feed_catch_up), so the change lands at its moment in the frame; the frame's
// sound update renders the rest (feed_frame_complete), runs the optional RC
// low-pass and feeds each channel to the mixer. 16 slots, one per mixer
// channel; a joined stream spans consecutive channels. With the machine's
// sample rate 0 no callback is ever called.
#pragma once

#include <cstdint>

constexpr int FEED_SLOTS = 16;
constexpr int FEED_BUFFER_SAMPLES = 16384;  // per channel; a frame's due count stays below it

using FeedCallback = void (*)(int param, int16_t* buffer, int length);
using FeedMultiCallback = void (*)(int param, int16_t** buffers, int length);

// The channel (= slot) taken, or -1 when its buffer cannot be allocated.
int feed_open(const char* name, uint32_t level_spec, int rate, int param, FeedCallback callback);
int feed_open_multi(int count, const char** names, const uint32_t* level_specs, int rate, int param,
                    FeedMultiCallback callback);
// Render up to the elapsed part of the frame, unless that is no more than
// min_interval microseconds of samples.
void feed_catch_up(int channel, int min_interval);
void feed_frame_complete();  // the rest of the frame, the RC pass, then to the mixer
void feed_rc_lowpass_set(int channel, int r1, int r2, int r3, int cap);  // ohms, picofarads (0: off)
int feeds_reset_all();  // 0; every slot free
void feeds_free_all();

int feed_position(int channel);  // samples rendered in this frame; tests read it
