// Case folding for names: key names, script words and file names. ASCII only:
// the names compared this way (keys, sets, extensions, folders) are ASCII, and
// a byte outside it only ever equals itself.
#pragma once

#include <string_view>

namespace plat {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

static_assert(equal_ignoring_case("Left Shift", "lEFT sHIFT") && !equal_ignoring_case("a", "ab"));
static_assert(!equal_ignoring_case("[", "{") && !equal_ignoring_case("@", "`"));

}  // namespace plat
