// The CRC-32 of test data and its eight-digit text, as ROM lists and the
// reports show them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

inline uint32_t crc_of(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

inline std::string hex8(uint32_t v, bool upper = false) {
  char text[9];
  std::snprintf(text, sizeof text, upper ? "%08X" : "%08x", v);
  return text;
}

}  // namespace testsupport
