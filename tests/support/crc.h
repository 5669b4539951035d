// Test data for ROM files: bytes of a known pattern, their CRC-32 and its
// eight-digit text, as ROM lists and the reports show them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>

namespace testsupport {

// n bytes stepping by 7 from start, so that files made with other starts
// hold other bytes.
inline std::string counting(size_t n, int start = 0) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s.push_back(static_cast<char>(start + i * 7));
  return s;
}

inline uint32_t crc_of(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

inline std::string hex8(uint32_t v, bool upper = false) {
  char text[9];
  std::snprintf(text, sizeof text, upper ? "%08X" : "%08x", v);
  return text;
}

}  // namespace testsupport
