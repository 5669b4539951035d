/*
 * Mixes channels of differing rates into one frame of 16-bit output per mixdown_frame call.
 * Streams push their blocks in, while started samples are pulled from memory by play_up_to; both
 * end in convert, which resamples and adds into the rings at ring_pos plus the channel's
 * samples_mixed. Setters first catch a playing sample up to the present point of the frame, so
 * that a change affects only later outputs. Stored levels have to be loaded before mixdown_start,
 * which copies them into the channels, and channels are taken after it, as it clears them all.
 */
#include "src/machine/run_options.h"
#include "src/sound/mixer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/sound/sndintrf.h"
#include "src/machine/profiler.h"

namespace {

constexpr int output_values = 16384;

struct Mixer {
  MixdownChannel channels[MIXDOWN_CHANNELS];
  LowpassHistory left_histories[MIXDOWN_CHANNELS];
  LowpassHistory right_histories[MIXDOWN_CHANNELS];
  // Channels are handed out in order, so those in use are 0 to taken - 1.
  int taken;
  int stereo;
  int enabled;
  int ring_pos;        // the first sample of the current frame
  int frame_samples;   // outputs of the current frame, as the host asked
  // Sums of all channels, wider than 16 bits so that clipping happens once, in frame_take. A mono
  // machine outputs the left ring alone.
  int32_t left[MIXDOWN_RING];
  int32_t right[MIXDOWN_RING];
  int16_t out[output_values];
  // From the settings file; they outlive a run, and a channel whose default
  // no longer matches voids them for every channel.
  uint8_t stored_default_levels[MIXDOWN_CHANNELS];
  uint8_t stored_levels[MIXDOWN_CHANNELS];
  int stored_levels_void;
};

Mixer mix;  // the mixer's only mutable state

bool sound_on() { return Machine->sample_rate != 0; }

MixdownChannel* channel_at(int c) {
  return c >= 0 && c < MIXDOWN_CHANNELS ? &mix.channels[c] : nullptr;
}

struct Factors {
  int left, right;
};

// Combines level, volume and gain into a factor where 256 is unity: level 100 at volume 100 with
// gain 0 gives 256, and each gain step doubles it. While the mixer is disabled the factors are 0,
// but conversion still runs, so samples keep advancing silently.
Factors volume_factors(const MixdownChannel& ch) {
  if (!mix.enabled)
    return {0, 0};
  auto side = [&](int volume) {
    return int((unsigned(ch.level * volume * 256) << ch.gain) / 10000u);
  };
  return {side(ch.left_volume), side(ch.right_volume)};
}

// The value a source sample adds: 16-bit samples are scaled back down by 8
// bits (the stepped paths shift, the filtered ones divide), 8-bit ones are
// scaled up by the factor alone.
inline int32_t stepped_value(int16_t s, int g) { return (s * g) >> 8; }
// Shift and division differ for negative values: with s = -1 and g = 128 the shift gives -1, the
// division 0.
inline int32_t filtered_value(int16_t s, int g) { return s * g / 256; }
inline int32_t stepped_value(int8_t s, int g) { return s * g; }
inline int32_t filtered_value(int8_t s, int g) { return s * g; }

// n source values scaled into a straight stretch of a ring. A factor of 0
// adds nothing, and a 16-bit value at unity (256) adds itself: the same
// values without the multiply.
template <typename T>
void add_stepped(int32_t* ring, const T* src, int n, int g) {
  if (g == 0)
    return;
  if (std::is_same_v<T, int16_t> && g == 256) {
    for (int k = 0; k < n; ++k)
      ring[k] += src[k];
    return;
  }
  for (int k = 0; k < n; ++k)
    ring[k] += stepped_value(src[k], g);
}

// Adds at most limit outputs to the ring, returns how many were made and moves *source past the
// values used. Fraction or phase is kept in the channel so the next block continues without a
// seam. samples_mixed is left to the caller, which lets two passes write at the same place.
template <typename T>
int convert(MixdownChannel& ch, LowpassHistory* history, int g, int32_t* ring, int limit,
            const T** source, int count) {
  const T* src = *source;
  int dst = (mix.ring_pos + ch.samples_mixed) & MIXDOWN_RING_MASK;
  int produced = 0;
  int i = 0;
  if (count < 0)
    count = 0;
  if (!ch.filter) {
    if (ch.from_rate == ch.to_rate) {
      int n = std::min(count, limit);
      // two straight runs around the ring's end, so the loop vectorises
      int first = std::min(n, MIXDOWN_RING - dst);
      add_stepped(ring + dst, src, first, g);
      add_stepped(ring, src + first, n - first, g);
      i = produced = n;
    } else {
      // A 16.16 position: the low half is the place between source values, the high half whole
      // values still to skip from the last block. At 22050 into 44100 the step is 32768, so each
      // value is used twice.
      uint32_t pos = ch.fraction;
      i = int(pos >> 16);
      pos &= 0xffff;
      while (i < count && produced < limit) {
        ring[dst] += stepped_value(src[i], g);
        dst = (dst + 1) & MIXDOWN_RING_MASK;
        ++produced;
        pos += ch.step;
        i += int(pos >> 16);
        pos &= 0xffff;
      }
      // an overshoot carries into the next block as whole source samples
      if (i > count) {
        // With count 10 and a step of 3.0, i ends at 12; the 2 is carried and the next block
        // starts at its index 2.
        pos += uint32_t(i - count) << 16;
        i = count;
      }
      ch.fraction = pos;
    }
  } else if (ch.from_rate < ch.to_rate) {
    // Raising the rate: every output pushes one value into the filter, and the source moves on
    // only when the phase turns positive. From phase 0, 22050 into 44100 pushes values 0, 1, 1, 2,
    // 2.
    int phase = ch.phase;
    while (i < count && produced < limit) {
      lowpass_history_push(ch.filter, history, filtered_value(src[i], g));
      phase += ch.from_rate;
      if (phase > 0) {
        phase -= ch.to_rate;
        ++i;
      }
      ring[dst] += lowpass_sample_out(ch.filter, history);
      dst = (dst + 1) & MIXDOWN_RING_MASK;
      ++produced;
    }
    ch.phase = phase;
  } else {
    // Lowering the rate: every source value enters the filter, but an output is made only when the
    // phase drops below zero. From phase 0, 44100 into 22050 gives outputs after values 0, 2, 4.
    int phase = ch.phase;
    while (i < count && produced < limit) {
      lowpass_history_push(ch.filter, history, filtered_value(src[i], g));
      ++i;
      phase -= ch.to_rate;
      if (phase < 0) {
        phase += ch.from_rate;
        ring[dst] += lowpass_sample_out(ch.filter, history);
        dst = (dst + 1) & MIXDOWN_RING_MASK;
        ++produced;
      }
    }
    ch.phase = phase;
  }
  *source = src + i;
  return produced;
}

// Into the rings the channel mixes to: left on a mono machine or panned left,
// right when panned right on a stereo machine, both for a centred channel on
// a stereo machine, the right pass starting from the same source point.
template <typename T>
int convert_sides(int c, const T** source, int count, int limit, Factors f) {
  MixdownChannel& ch = mix.channels[c];
  if (!mix.stereo || ch.pan == MIXDOWN_PAN_LEFT)
    return convert(ch, &mix.left_histories[c], f.left, mix.left, limit, source, count);
  if (ch.pan == MIXDOWN_PAN_RIGHT)
    return convert(ch, &mix.right_histories[c], f.right, mix.right, limit, source, count);
  // The left pass moves fraction, phase and source, so they are put back for the right one. Both
  // passes then make the same number of outputs, as that depends on the rates and not on the
  // factors, and one return value serves for both.
  uint32_t fraction = ch.fraction;
  int phase = ch.phase;
  const T* from = *source;
  convert(ch, &mix.left_histories[c], f.left, mix.left, limit, source, count);
  ch.fraction = fraction;
  ch.phase = phase;
  *source = from;
  return convert(ch, &mix.right_histories[c], f.right, mix.right, limit, source, count);
}

template <typename T>
void play_pending(int c, int n) {
  MixdownChannel& ch = mix.channels[c];
  Factors f = volume_factors(ch);
  const size_t length = size_t(ch.sample_end - ch.sample_start);
  // Whole values only: a 16-bit sample of 5 bytes loops over 4. The position stops at 4 with one
  // byte left, and stepping back 4 lands exactly on the start.
  const size_t loop_bytes = length / sizeof(T) * sizeof(T);
  while (n > 0 && ch.playing) {
    const T* pos = reinterpret_cast<const T*>(ch.sample_pos);
    int count = int(size_t(ch.sample_end - ch.sample_pos) / sizeof(T));
    int made = convert_sides(c, &pos, count, std::min(n, MIXDOWN_LIMIT), f);
    ch.sample_pos = reinterpret_cast<const uint8_t*>(pos);
    ch.samples_mixed += made;
    n -= made;
    if (size_t(ch.sample_end - ch.sample_pos) < sizeof(T)) {
      // an empty sample cannot loop: it would never make an output
      if (ch.looping && loop_bytes != 0)
        ch.sample_pos -= loop_bytes;
      else
        ch.playing = 0;
    }
  }
}

// A playing sample's outputs up to count of the frame, and the filter's tail
// when it ends.
void play_up_to(int c, int count) {
  MixdownChannel& ch = mix.channels[c];
  // Zero or negative when the channel is already mixed that far, so repeated catch-ups within a
  // frame cost nothing.
  int n = count - ch.samples_mixed;
  if (ch.is_stream || !ch.playing || n <= 0)
    return;
  if (ch.is_16bit)
    mixdown_pending16(c, n);
  else
    mixdown_pending8(c, n);
  if (!ch.playing)
    mixdown_drain_lowpass(c);
}

void catch_up_now(int c) { mixdown_catch_up(c, sound_frame_position(mix.frame_samples)); }

// Length is in bytes for both widths, and a negative one counts as empty. Only the pointer is
// kept, so the data must stay in place while the sample plays. A channel that has been fed as a
// stream ignores the call.
void sample_begin(int c, const uint8_t* data, int length, int rate, int loop, int is_16bit) {
  MixdownChannel* ch = channel_at(c);
  if (!ch || !sound_on() || ch->is_stream)
    return;
  // Whatever was playing is mixed up to now before its pointers are replaced.
  catch_up_now(c);
  mixdown_configure_resampler(c, rate, ch->lowpass, 1);
  ch->sample_start = ch->sample_pos = data;
  ch->sample_end = data + (length > 0 ? length : 0);
  ch->playing = 1;
  ch->looping = loop;
  ch->is_16bit = is_16bit;
}

int16_t clip16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// count accumulators of the rings from pos on, clipped into out (interleaved
// on a stereo machine) and cleared for the frame after next; one straight
// stretch, so the loops vectorise.
void frame_take(int pos, int count, int16_t* out) {
  // The second stretch is empty unless the frame wraps round the ring's end.
  if (count <= 0)
    return;
  int32_t* left = mix.left + pos;
  int32_t* right = mix.right + pos;
  if (mix.stereo) {
    for (int i = 0; i < count; ++i) {
      out[2 * i] = clip16(left[i]);
      out[2 * i + 1] = clip16(right[i]);
    }
    std::fill_n(right, count, 0);
  } else {
    for (int i = 0; i < count; ++i)
      out[i] = clip16(left[i]);
  }
  std::fill_n(left, count, 0);
}

}  // namespace

// Also forgets the stored levels, which mixdown_start keeps. Filter pointers are overwritten here,
// not freed, so mixdown_stop has to come first when a channel holds one.
void mixdown_state_reset() { mix = Mixer{}; }

// Needs Machine and its config to be set, as the stereo flag comes from there.
int mixdown_start() {
  for (int c = 0; c < MIXDOWN_CHANNELS; ++c) {
    // Must precede the clearing below, which loses the pointer.
    lowpass_taps_free(mix.channels[c].filter);
    MixdownChannel& ch = mix.channels[c];
    ch = MixdownChannel{};
    ch.level = ch.default_level = 255;
    ch.stored_level = mix.stored_levels[c];
    ch.stored_default_level = mix.stored_default_levels[c];
    mix.left_histories[c] = LowpassHistory{};
    mix.right_histories[c] = LowpassHistory{};
    // Clearing the channel nulls these pointers, and draining and resetting the filter go through
    // them.
    ch.left_history = &mix.left_histories[c];
    ch.right_history = &mix.right_histories[c];
  }
  mix.taken = 0;
  mix.stereo = Machine->config->sound_flags & 1;
  mix.ring_pos = 0;
  std::memset(mix.left, 0, sizeof mix.left);
  std::memset(mix.right, 0, sizeof mix.right);
  mix.frame_samples = std::clamp(osd_sound_open(mix.stereo), 0, MIXDOWN_LIMIT);
  mix.enabled = 1;
  return 0;
}

// Levels stay in the channels, so they can still be saved after a stop. The filter pointers are
// nulled because the next start frees them again.
void mixdown_stop() {
  osd_sound_close();
  for (MixdownChannel& ch : mix.channels) {
    lowpass_taps_free(ch.filter);
    ch.filter = nullptr;
  }
  mix.enabled = 0;
}

// Takes count adjoining channels and returns the first; running out ends the program. A spec holds
// the level in bits 0-7, the pan in bits 8-9 and the gain in bits 10-11: 0x0564 is level 100, pan
// 1, gain 1.
int mixdown_take_channels(int count, const uint32_t* level_specs) {
  if (mix.taken + count > MIXDOWN_CHANNELS) {
    log_to_error_file("Too many mixer channels (requested %d, available %d)\n", mix.taken + count,
                      MIXDOWN_CHANNELS);
    std::exit(1);
  }
  const int first = mix.taken;
  for (int k = 0; k < count; ++k) {
    const int c = first + k;
    MixdownChannel& ch = mix.channels[c];
    int level = level_specs[k] & 0xff;
    // Levels above 100 are scaled from 0-255 down to 0-25: 255 becomes 25 and 200 becomes 19. No
    // default therefore exceeds 100.
    if (level > 100)
      level = level * 25 / 255;
    ch.default_level = level;
    ch.pan = (level_specs[k] >> 8) & 3;
    ch.gain = (level_specs[k] >> 10) & 3;
    ch.left_volume = ch.right_volume = 100;
    ch.level = level;
    if (!mix.stored_levels_void) {
      if (ch.default_level == ch.stored_default_level) {
        ch.level = ch.stored_level;
      } else {
        // Earlier channels have already taken their stored levels, so they go back to their
        // defaults; this one got its default above.
        mix.stored_levels_void = 1;
        for (int j = 0; j < c; ++j)
          mixdown_level_set(j, mix.channels[j].default_level);
      }
    }
    // Comes after the pan is set, since the label's suffix depends on it: channel 3 panned left
    // becomes "<channel #3> (Lt)".
    mixdown_label_channel(c, nullptr);
  }
  mix.taken += count;
  return first;
}

int mixdown_take_channel(uint32_t level_spec) { return mixdown_take_channels(1, &level_spec); }

void mixdown_label_channel(int c, const char* name) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  if (name)
    std::snprintf(ch->name, sizeof ch->name, "%s", name);
  else
    std::snprintf(ch->name, sizeof ch->name, "<channel #%d>", c);
  const char* suffix = ch->pan == MIXDOWN_PAN_LEFT ? " (Lt)" : ch->pan == MIXDOWN_PAN_RIGHT ? " (Rt)" : "";
  size_t used = std::strlen(ch->name);
  // Bounded by the room left, so a long name cuts the suffix short.
  std::snprintf(ch->name + used, sizeof ch->name - used, "%s", suffix);
}

const char* mixdown_channel_label(int c) {
  const MixdownChannel* ch = channel_at(c);
  return ch && ch->name[0] ? ch->name : nullptr;
}

// Makes the channel a stream until the next mixdown_start. The resampler is not reset, so blocks
// join up, and bytes is halved because each value takes two.
void mixdown_feed_from_stream(int c, const int16_t* samples, int bytes, int rate) {
  MixdownChannel* ch = channel_at(c);
  if (!ch || !sound_on())
    return;
  ch->is_stream = 1;
  Factors f = volume_factors(*ch);
  mixdown_configure_resampler(c, rate, ch->lowpass, 0);
  ch->samples_mixed += convert_sides(c, &samples, bytes / 2, MIXDOWN_LIMIT, f);
}

void mixdown_frame() {
  profiler_category_switch(PROFILER_MIXER);
  for (int c = 0; c < mix.taken; ++c)
    play_up_to(c, mix.frame_samples);
  // Outputs mixed beyond this frame count towards the next: 750 mixed in a frame of 735 leaves 15.
  // A channel that fell short starts again at 0.
  for (int c = 0; c < mix.taken; ++c) {
    MixdownChannel& ch = mix.channels[c];
    ch.samples_mixed = std::max(0, ch.samples_mixed - mix.frame_samples);
  }
  const int pos = mix.ring_pos;
  const int first = std::min(mix.frame_samples, MIXDOWN_RING - pos);
  frame_take(pos, first, mix.out);
  // What wrapped round the ring's end follows the first stretch, which filled two values per
  // output in stereo and one in mono.
  frame_take(0, mix.frame_samples - first, mix.out + (mix.stereo ? 2 : 1) * first);
  // Worked out before the host's answer replaces frame_samples, since the ring moves on by the
  // frame just taken.
  const int end = (pos + mix.frame_samples) & MIXDOWN_RING_MASK;
  // The rings hold one frame ahead of the ring position: a count the host
  // asks for beyond them is cut to what they hold.
  mix.frame_samples = std::clamp(osd_sound_frame_push(mix.out), 0, MIXDOWN_LIMIT);
  mix.ring_pos = end;
  profiler_category_switch(PROFILER_END);
}

// Source values a stream needs to fill the rest of the frame, plus one to cover the rounding. With
// 15 of 735 outputs mixed, a 22050 source at 44100 owes 720 / 2 + 1 = 361. The product is 64-bit
// so that it cannot overflow.
int mixdown_samples_due(int c, int rate) {
  const MixdownChannel* ch = channel_at(c);
  if (!ch || Machine->sample_rate == 0)
    return 0;
  return int(int64_t(mix.frame_samples - ch->samples_mixed) * rate / Machine->sample_rate + 1);
}

void mixdown_level_set(int c, int level) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  catch_up_now(c);
  ch->level = level;
}

int mixdown_level(int c) {
  const MixdownChannel* ch = channel_at(c);
  return ch ? ch->level : 0;
}

int mixdown_default_level(int c) {
  const MixdownChannel* ch = channel_at(c);
  return ch ? ch->default_level : 0;
}

void mixdown_levels_load(FakeFileHandle* file) {
  uint8_t bytes[2 * MIXDOWN_CHANNELS];
  // Bytes the file does not supply stay 255. No channel's default reaches that, so a short or
  // unreadable file leads to the default levels.
  std::memset(bytes, 255, sizeof bytes);
  int got = osd_handle_read(file, bytes, sizeof bytes);
  if (got < 0)
    got = 0;
  std::memset(bytes + got, 255, sizeof bytes - size_t(got));
  std::memcpy(mix.stored_default_levels, bytes, MIXDOWN_CHANNELS);
  std::memcpy(mix.stored_levels, bytes + MIXDOWN_CHANNELS, MIXDOWN_CHANNELS);
  mix.stored_levels_void = 0;
}

void mixdown_levels_save(FakeFileHandle* file) {
  uint8_t bytes[2 * MIXDOWN_CHANNELS];
  for (int c = 0; c < MIXDOWN_CHANNELS; ++c) {
    // Defaults come first, then levels, the order mixdown_levels_load expects. Untaken channels
    // save the 255 given by mixdown_start.
    bytes[c] = uint8_t(mix.channels[c].default_level);
    bytes[MIXDOWN_CHANNELS + c] = uint8_t(mix.channels[c].level);
  }
  osd_handle_write(file, bytes, sizeof bytes);
}

// Called for every stream block, so the filter is rebuilt only when a rate or the lowpass
// frequency has changed. With reset set, the source position starts afresh, as a new sample needs.
void mixdown_configure_resampler(int c, int rate, int lowpass, int reset) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  const int out = Machine->sample_rate;
  if (reset) {
    ch->fraction = 0;
    ch->phase = 0;
  }
  if (rate != ch->from_rate || out != ch->to_rate || lowpass != ch->from_lowpass) {
    lowpass_taps_free(ch->filter);
    ch->filter = nullptr;
    // Equal rates need no filter unless a lowpass frequency is asked for.
    if (run_options.resamplefilter && rate != 0 && out != 0 && (rate != out || lowpass != 0)) {
      // Half the lower of the two rates, or the lowpass frequency if that is lower still. The
      // filter takes it relative to the higher rate: 22050 into 44100 gives 11025 / 44100 = 0.25.
      double cutoff = std::min(rate, out) / 2.0;
      if (lowpass != 0 && lowpass < cutoff)
        cutoff = lowpass;
      ch->filter = lowpass_taps_build(cutoff / std::max(rate, out), LOWPASS_ORDER);
    }
    ch->from_rate = rate;
    ch->to_rate = out;
    ch->from_lowpass = lowpass;
  }
  ch->step = out != 0 ? uint32_t(rate * 65536.0 / out) : 0;
  // After a drain the old sample's values are wiped before the next use; without a filter the flag
  // waits until there is one.
  if (ch->filter && ch->histories_stale) {
    ch->histories_stale = 0;
    lowpass_history_zero(ch->filter, ch->left_history);
    lowpass_history_zero(ch->filter, ch->right_history);
  }
}

// Writes at the channel's present place in the given ring, which must be MIXDOWN_RING long, and
// leaves samples_mixed alone.
int mixdown_resample16(int c, LowpassHistory* history, int volume, int32_t* ring, int limit,
                       const int16_t** source, int count) {
  MixdownChannel* ch = channel_at(c);
  return ch ? convert(*ch, history, volume, ring, limit, source, count) : 0;
}

int mixdown_resample8(int c, LowpassHistory* history, int volume, int32_t* ring, int limit,
                      const int8_t** source, int count) {
  MixdownChannel* ch = channel_at(c);
  return ch ? convert(*ch, history, volume, ring, limit, source, count) : 0;
}

void mixdown_pending8(int c, int count) {
  if (channel_at(c))
    play_pending<int8_t>(c, count);
}

void mixdown_pending16(int c, int count) {
  if (channel_at(c))
    play_pending<int16_t>(c, count);
}

// Pushes zeros through the filter so that what is left in its history still sounds after the
// sample's end. The tail is added ahead of samples_mixed without advancing it, so a following
// sample overlaps it. Without a filter the factor of 0 adds nothing.
void mixdown_drain_lowpass(int c) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  ch->histories_stale = 1;
  static const int8_t zeros[LOWPASS_ORDER] = {};
  const int8_t* z = zeros;
  if (!mix.stereo || ch->pan != MIXDOWN_PAN_RIGHT)
    convert(*ch, ch->left_history, 0, mix.left, MIXDOWN_LIMIT, &z, LOWPASS_ORDER);
  // The left pass has moved z to the end of the zeros.
  z = zeros;
  if (mix.stereo && ch->pan != MIXDOWN_PAN_LEFT)
    convert(*ch, ch->right_history, 0, mix.right, MIXDOWN_LIMIT, &z, LOWPASS_ORDER);
}

void mixdown_sample_begin(int c, const int8_t* data, int length, int rate, int loop) {
  sample_begin(c, reinterpret_cast<const uint8_t*>(data), length, rate, loop, 0);
}

// Length is in bytes here too, not in 16-bit values.
void mixdown_sample_begin16(int c, const int16_t* data, int length, int rate, int loop) {
  sample_begin(c, reinterpret_cast<const uint8_t*>(data), length, rate, loop, 1);
}

void mixdown_sample_end(int c) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  catch_up_now(c);
  ch->playing = 0;
}

int mixdown_sample_playing(int c) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return 0;
  // Without this, a sample that has run out since the last mixing would still count as playing.
  catch_up_now(c);
  return ch->playing;
}

void mixdown_sample_rate_set(int c, int rate) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  catch_up_now(c);
  // No reset, so the sample goes on from the same source position at the new rate.
  mixdown_configure_resampler(c, rate, ch->lowpass, 0);
}

void mixdown_volume_set(int c, int volume) { mixdown_stereo_volume_set(c, volume, volume); }

void mixdown_stereo_volume_set(int c, int left, int right) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  catch_up_now(c);
  ch->left_volume = left;
  ch->right_volume = right;
}

void mixdown_enable(int enable) {
  for (int c = 0; c < mix.taken; ++c)
    catch_up_now(c);
  mix.enabled = enable;
}

int mixdown_frame_samples() { return mix.frame_samples; }

void mixdown_lowpass_set(int c, int frequency) {
  MixdownChannel* ch = channel_at(c);
  if (!ch)
    return;
  catch_up_now(c);
  // Kept for later calls too: streams and new samples pass it on when they configure the
  // resampler. Before any source has set a rate, no filter is built.
  ch->lowpass = frequency;
  mixdown_configure_resampler(c, ch->from_rate, frequency, 0);
}

void mixdown_catch_up(int c, int count) {
  MixdownChannel* ch = channel_at(c);
  if (!ch || !sound_on())
    return;
  play_up_to(c, count);
}

const MixdownChannel* mixdown_channel(int c) { return channel_at(c); }

int mixdown_channels_taken() { return mix.taken; }
