// What the tests of saved states share: a file's bytes read and written
// whole, and the texts the UI pop-up was given (they reach the stand-in
// recorder as call names).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/machine/standin.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> popups() {
  std::vector<std::string> texts;
  for (const std::string& call : standin_calls())
    if (call.rfind("Error:", 0) == 0 || call.rfind("Warning:", 0) == 0)
      texts.push_back(call);
  return texts;
}

}  // namespace testsupport
