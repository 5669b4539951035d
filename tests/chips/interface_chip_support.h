// What the tests of the interface chips (6821, 6522, 8255) share: a saved
// state written to and read back from a file of the test's own, and a
// recorder of the callbacks a chip makes, as text lines in call order.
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
#include "tests/support/stream_handle.h"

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

class StateFile {
 public:
  explicit StateFile(const char* stem)
      : path_((std::filesystem::path(testing::TempDir()) / (std::string(stem) + std::to_string(::getpid()) + ".sta"))
                  .string()) {}
  ~StateFile() { std::remove(path_.c_str()); }
  void save() {
    FakeFileHandle* h = testsupport::open_stream_handle(path_, "wb");
    ASSERT_NE(h, nullptr);
    state_save_save_begin(h);
    state_registry_tag_set(0);
    state_save_copy_items();
    state_save_end();
    osd_handle_close(h);
  }
  void load() {
    FakeFileHandle* h = testsupport::open_stream_handle(path_, "rb");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(state_load_open(h), 0);
    state_registry_tag_set(0);
    state_load_copy_items();
    state_load_end();
    osd_handle_close(h);
  }

 private:
  std::string path_;
};

}  // namespace chiptest
