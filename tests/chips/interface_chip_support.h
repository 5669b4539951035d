// What the tests of the interface chips (6821, 6522, 8255) share: the saved
// state's file of tests/support/state_file.h, and a recorder of the callbacks a chip makes, as text lines in call order.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/fileio.h"
#include "src/osd.h"
#include "src/machine/state.h"
#include "tests/support/state_file.h"

namespace chiptest {

// The callbacks seen, "name value" each.
inline std::vector<std::string> calls;
inline void note(const char* name, int value) { calls.push_back(std::string(name) + " " + std::to_string(value)); }

// "0x12", so that a failing comparison shows both values in hex.
inline std::string hex(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", v);
  return text;
}

using testsupport::StateFile;

}  // namespace chiptest
