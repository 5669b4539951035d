// Readable failure output for the platform's geometry records.
#pragma once

#include <ostream>

#include "src/host/platform/geometry.h"

namespace plat {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

inline void PrintTo(const PixelFormat& f, std::ostream* os) {
  *os << "{" << f.bytes << " bytes, " << f.bits << " bits, " << std::hex << f.red_mask << "/" << f.green_mask << "/"
      << f.blue_mask << std::dec << "}";
}

}  // namespace plat
