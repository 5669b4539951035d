// The mixer's resampling low-pass: a symmetric FIR filter of order 31 (a sinc
// under a Hamming window) in 1.15 fixed point, and the ring of recent input
// values it runs over. A filter holds the centre tap and the taps of one side;
// outer taps that come out 0 are dropped, so the length is 2h + 1 with h <= 15.
#pragma once

#include <cstdint>

constexpr int LOWPASS_ORDER = 31;
constexpr int LOWPASS_SIDE_MAX = (LOWPASS_ORDER - 1) / 2;  // 15
constexpr int LOWPASS_HISTORY_MAX = 51;

struct LowpassFilter {
  int32_t taps[LOWPASS_SIDE_MAX + 1];  // taps[0] the centre, taps[1..h] one side
  int32_t side;                        // h
  int32_t length;                      // 2h + 1
};

// The last inputs, newest at index; a ring of the filter's length.
struct LowpassHistory {
  int32_t index;
  int32_t values[LOWPASS_HISTORY_MAX];
};

// cutoff: the cut-off frequency over the higher of the two rates (below 0.5).
// Taps sum to about 32768 over the whole filter.
LowpassFilter* lowpass_taps_build(double cutoff, int order);
void lowpass_taps_free(LowpassFilter* filter);  // null allowed
LowpassHistory* lowpass_history_new();           // zeroed
void lowpass_history_free(LowpassHistory* history);
void lowpass_history_zero(const LowpassFilter* filter, LowpassHistory* history);

// The newest value goes in one step after the last (wrapping at the length).
inline void lowpass_history_push(const LowpassFilter* filter, LowpassHistory* history, int32_t value) {
  int i = history->index + 1;
  if (i >= filter->length)
    i = 0;
  history->index = i;
  history->values[i] = value;
}

// One output: the filter over the ring, shifted back down by 15 bits.
int32_t lowpass_sample_out(const LowpassFilter* filter, const LowpassHistory* history);
