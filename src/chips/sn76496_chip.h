// The SN76496's steps of one output sample, shared by its two renders: the
// run render of its stream (sn76496.cpp) and the reference it is tested
// against, which steps every sample (sn76496_reference.cpp). Nothing outside
// the chip includes this.
#pragma once

#include <algorithm>
#include <cstdint>

#include "src/chips/sn76496.h"

constexpr int32_t SN_ONE_SAMPLE = 0x10000;  // phase units of one output sample

// The part of one output sample (in 1/0x10000) a tone spent at 1.
inline int32_t sn_tone_step(SnPsgChip& c, int ch) {
  int32_t a = 0;
  int32_t& count = c.count[ch];
  const int32_t period = c.period[ch];
  if (c.output[ch])
    a += count;
  count -= SN_ONE_SAMPLE;
  while (count <= 0) {
    count += period;
    if (count > 0) {
      c.output[ch] ^= 1;
      if (c.output[ch])
        a += period;
      break;
    }
    count += period;  // a whole wave inside the sample: one half of it high
    a += period;
  }
  if (c.output[ch])
    a -= count;
  return a;
}

// The same for the noise, which shifts at each edge of its period.
inline int32_t sn_noise_step(SnPsgChip& c) {
  int32_t a = 0;
  int32_t left = SN_ONE_SAMPLE;
  do {
    int32_t next = std::min(c.count[3], left);
    if (c.output[3])
      a += c.count[3];
    c.count[3] -= next;
    if (c.count[3] <= 0) {
      if (c.noise_shift & 1)
        c.noise_shift ^= c.noise_feedback;
      c.noise_shift >>= 1;
      c.output[3] = c.noise_shift & 1;
      c.count[3] += c.period[3];
      if (c.output[3])
        a += c.period[3];
    }
    if (c.output[3])
      a -= c.count[3];
    left -= next;
  } while (left > 0);
  return a;
}

// The channels' weighted sum (amplitude x 1/0x10000) as a sample.
inline int16_t sn_sample_of(int64_t weighted) {
  return int16_t(std::clamp<int64_t>(weighted, 0, 0x7FFF0000) >> 16);
}

// A silent channel adds nothing, so its counter skips the buffer in one step
// (and stays put when the skip would carry it through an edge); the reference
// render steps it sample by sample from there, which lands on the same count.
inline void sn_silent_skip_add(SnPsgChip& c, int ch, int64_t skip) {
  if (c.count[ch] <= skip)
    c.count[ch] = int32_t(std::min<int64_t>(INT32_MAX, c.count[ch] + skip));
}

// The reference render: length samples of chip c, every sample stepped.
void sn_render_reference(SnPsgChip& c, int16_t* buffer, int length);
