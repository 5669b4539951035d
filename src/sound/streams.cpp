/*
 * Renders each stream's samples through its callback and hands them to the mixer once a frame. A
 * slot has the number of its mixer channel, and a multi-channel stream keeps its callback and
 * channel count on its first slot. Within a frame, feed_catch_up may render part of the samples
 * early; feed_frame_complete renders the rest, filters the whole and feeds the mixer. The slots
 * have to be reset before streams are opened.
 */
#include "src/sound/streams.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "src/machine/machine.h"
#include "src/sound/mixer.h"
#include "src/sound/sndintrf.h"
#include "src/machine/profiler.h"

namespace {


struct FeedSlot {
  int joined = 1;  // channels of the stream, on its first slot
  std::unique_ptr<int16_t[]> buffer;  // null: slot free
  int rate = 0;
  int position = 0;        // samples rendered in this frame
  int due = 0;             // samples of the completed frame
  int us_per_sample = 0;
  int param = 0;
  FeedCallback mono = nullptr;
  FeedMultiCallback multi = nullptr;
  int r1 = 0, r2 = 0, r3 = 0, cap = 0;  // RC low-pass; cap 0: off
  int memory = 0;                       // the filter's last output
};

FeedSlot slots[FEED_SLOTS];  // the streams' only mutable state

bool sound_on() { return Machine->sample_rate != 0; }

bool open_slot(int c, int rate) {
  FeedSlot& s = slots[c];
  s.buffer.reset(new (std::nothrow) int16_t[FEED_BUFFER_SAMPLES]());
  if (!s.buffer)
    return false;
  s.rate = rate;
  s.position = 0;
  // Truncated to whole microseconds, so 44100 Hz gives 22; a rate of 0 gives 0 instead of a
  // division by zero.
  s.us_per_sample = rate != 0 ? 1000000 / rate : 0;
  return true;
}

// Renders count samples of stream c at its position; the buffer bounds the
// count, whatever the stream's rate asks of a frame.
void render(int c, int count) {
  FeedSlot& s = slots[c];
  count = std::min(count, FEED_BUFFER_SAMPLES - s.position);
  if (count <= 0)
    return;
  profiler_category_switch(PROFILER_SOUND);
  if (s.mono) {
    s.mono(s.param, s.buffer.get() + s.position, count);
    s.position += count;
  } else if (s.multi) {
    // One write pointer per channel, each at its own slot's position; the positions then advance
    // together, so the first slot's can bound the count for all.
    int16_t* buffers[FEED_SLOTS];
    for (int k = 0; k < s.joined; ++k)
      buffers[k] = slots[c + k].buffer.get() + slots[c + k].position;
    s.multi(s.param, buffers, count);
    for (int k = 0; k < s.joined; ++k)
      slots[c + k].position += count;
  }
  profiler_category_switch(PROFILER_END);
}

// One-pole RC low-pass over the frame's samples.
void rc_lowpass(FeedSlot& s, int count) {
  if (s.cap == 0 || count <= 0)
    return;
  const float farads = float(s.cap * 1e-12);
  // r1 in parallel with r2 + r3, in series with cap picofarads. For 1000 ohms against 1000, 100000
  // pF and 20000 Hz, the time constant is 50 us, one sample, so k is 65536/e, about 24109.
  const double ohms = double(s.r1) * (s.r2 + s.r3) / (double(s.r1) + s.r2 + s.r3);
  const double k = std::exp(-1 / (ohms * farads * s.rate)) * 65536;
  // Written as a negated range so that NaN, which three zero resistors give as 0/0, is turned away
  // too.
  if (!(k >= 0 && k <= 65536))  // no resistance or no rate: nothing to filter
    return;
  const int64_t a = int64_t(k);
  int16_t* x = s.buffer.get();
  // The first sample continues from the last output of the previous frame, so there is no jump at
  // the frame boundary.
  x[0] = int16_t(x[0] + (int64_t(s.memory) - x[0]) * a / 65536);
  // In place, so x[i - 1] is already filtered: with a = 24109, a step from 0 to 1000 comes out as
  // 633.
  for (int i = 1; i < count; ++i)
    x[i] = int16_t(x[i] + (int64_t(x[i - 1]) - x[i]) * a / 65536);
  s.memory = x[count - 1];
}

// The stream's callback on its first slot, with no filter yet.
void stream_bind(FeedSlot& s, int param, FeedCallback mono, FeedMultiCallback multi) {
  s.param = param;
  s.mono = mono;
  s.multi = multi;
  s.r1 = s.r2 = s.r3 = s.cap = 0;
  s.memory = 0;
}

}  // namespace

int feed_open(const char* name, uint32_t level_spec, int rate, int param, FeedCallback callback) {
  int c = mixdown_take_channel(level_spec);
  slots[c].joined = 1;
  mixdown_label_channel(c, name);
  if (!open_slot(c, rate))
    return -1;
  stream_bind(slots[c], param, callback, nullptr);
  return c;
}

int feed_open_multi(int count, const char** names, const uint32_t* level_specs, int rate, int param,
                    FeedMultiCallback callback) {
  int first = mixdown_take_channels(count, level_specs);
  // The frame loops advance by this count, so the later slots are handled with the first and not
  // as streams of their own.
  slots[first].joined = count;
  for (int k = 0; k < count; ++k) {
    mixdown_label_channel(first + k, names[k]);
    if (!open_slot(first + k, rate))
      return -1;
  }
  stream_bind(slots[first], param, nullptr, callback);
  return first;
}

void feed_catch_up(int c, int min_interval) {
  if (!sound_on() || c < 0 || c >= FEED_SLOTS || !slots[c].buffer)
    return;
  FeedSlot& s = slots[c];
  // Halfway through a frame of 800 samples the target is 400; with 300 already rendered, 100 are
  // missing.
  int target = sound_frame_position(mixdown_samples_due(c, s.rate));
  int count = target - s.position;
  // min_interval is in microseconds: at 20 us a sample, 10 missing samples are rendered only if it
  // is below 200. A count of 0 or less also ends here when it is 0.
  if (int64_t(min_interval) >= int64_t(count) * s.us_per_sample)
    return;
  render(c, count);
}

void feed_frame_complete() {
  if (!sound_on())
    return;
  // The max keeps the loop moving even if a slot's joined count were 0.
  for (int c = 0; c < FEED_SLOTS; c += std::max(1, slots[c].joined)) {
    FeedSlot& s = slots[c];
    if (!s.buffer)
      continue;
    int due = std::min(mixdown_samples_due(c, s.rate), FEED_BUFFER_SAMPLES);
    if (due - s.position > 0)
      render(c, due - s.position);
    for (int k = 0; k < s.joined; ++k) {
      FeedSlot& member = slots[c + k];
      member.position = 0;
      member.due = std::max(due, 0);
      // The whole frame is filtered, samples caught up earlier included.
      rc_lowpass(member, member.due);
    }
  }
  for (int c = 0; c < FEED_SLOTS; c += std::max(1, slots[c].joined)) {
    FeedSlot& s = slots[c];
    if (!s.buffer)
      continue;
    for (int k = 0; k < s.joined; ++k) {
      FeedSlot& member = slots[c + k];
      mixdown_feed_from_stream(c + k, member.buffer.get(), 2 * member.due, s.rate);
    }
  }
}

// Has to follow the opening of the stream, which clears the first slot's filter. Each channel of a
// multi-channel stream has its own settings.
void feed_rc_lowpass_set(int c, int r1, int r2, int r3, int cap) {
  if (c < 0 || c >= FEED_SLOTS)
    return;
  FeedSlot& s = slots[c];
  s.r1 = r1;
  s.r2 = r2;
  s.r3 = r3;
  s.cap = cap;
}

int feeds_reset_all() {
  for (FeedSlot& s : slots)
    s = FeedSlot{};
  return 0;
}

// Slots without a buffer are passed over by catch-up and the frame loops, so nothing calls a
// stopped chip's callback.
void feeds_free_all() {
  for (FeedSlot& s : slots)
    s.buffer.reset();
}

int feed_position(int c) { return c >= 0 && c < FEED_SLOTS ? slots[c].position : 0; }
