// A cheap, well-spread 32-bit hash: the tests' stand-in for random numbers
// that are the same on every run (mix(seed + i) for the i-th value).
#pragma once

#include <cstdint>

namespace testsupport {

inline uint32_t mix(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  return v ^ (v >> 16);
}

}  // namespace testsupport
