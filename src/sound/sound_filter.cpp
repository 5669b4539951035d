/*
 * Designs the low-pass taps and computes single outputs from a ring of recent inputs. A built
 * filter is only read here; what changes from sample to sample is the history passed beside it.
 * The ring wraps at the filter's length, so a history moved to a filter of another length has to
 * be zeroed for it first.
 */
#include "src/sound/sound_filter.h"

#include <cmath>
#include <new>

LowpassFilter* lowpass_taps_build(double cutoff, int order) {
  if (order > LOWPASS_ORDER)
    order = LOWPASS_ORDER;
  LowpassFilter* f = new (std::nothrow) LowpassFilter{};
  if (!f)
    return nullptr;
  const int h = (order - 1) / 2;
  // These rounded constants shape the filter; the taps follow them exactly.
  constexpr double two_pi = 6.2831854;
  constexpr double pi = 3.1415927;
  double sum = 2 * cutoff;
  f->taps[0] = static_cast<int32_t>(2 * cutoff * 32768);
  for (int j = 1; j <= h; ++j) {
    double d = std::sin(j * cutoff * two_pi) / (j * pi) *
               (0.54 - 0.46 * std::cos((h + j) * two_pi / (order - 1)));
    f->taps[j] = static_cast<int32_t>(d * 32768);
    sum += 2 * d;
  }
  // The sum counts the centre once and each side tap twice, as the output does, so dividing by it
  // evens out the gain.
  for (int j = 0; j <= h; ++j)
    f->taps[j] = static_cast<int32_t>(f->taps[j] / sum);
  int side = h;
  while (side > 0 && f->taps[side] == 0)
    --side;
  f->side = side;
  f->length = 2 * side + 1;
  return f;
}

void lowpass_taps_free(LowpassFilter* filter) { delete filter; }

LowpassHistory* lowpass_history_new() { return new (std::nothrow) LowpassHistory{}; }

void lowpass_history_free(LowpassHistory* history) { delete history; }

void lowpass_history_zero(const LowpassFilter* filter, LowpassHistory* history) {
  for (int i = 0; i < filter->length; ++i)
    history->values[i] = 0;
  history->index = 0;
}

int32_t lowpass_sample_out(const LowpassFilter* filter, const LowpassHistory* history) {
  const int length = filter->length;
  int newest = history->index;
  int oldest = newest + 1 == length ? 0 : newest + 1;
  // 64-bit: values already carry the channel's gain, and a gained full-scale
  // input times 32768 passes 2^31.
  int64_t sum = 0;
  // Works inwards from both ends: with length 5 and index 1, slots 2 and 1 share taps[2], 3 and 0
  // share taps[1], and slot 4 is the middle.
  for (int j = filter->side; j > 0; --j) {
    sum += int64_t(history->values[oldest] + history->values[newest]) * filter->taps[j];
    oldest = oldest + 1 == length ? 0 : oldest + 1;
    newest = newest == 0 ? length - 1 : newest - 1;
  }
  sum += int64_t(history->values[oldest]) * filter->taps[0];  // the middle: oldest and newest met
  return static_cast<int32_t>(sum >> 15);
}
