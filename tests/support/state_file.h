// A saved state written to and read back from a file of the test's own, as
// the main loop does it for the machine's items (tag 0); the file goes with
// the object.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "src/machine/state.h"
#include "src/osd.h"
#include "tests/support/stream_handle.h"

namespace testsupport {

class StateFile {
 public:
  explicit StateFile(const char* stem)
      : path_((std::filesystem::path(testing::TempDir()) / (std::string(stem) + std::to_string(::getpid()) + ".sta"))
                  .string()) {}
  ~StateFile() { std::remove(path_.c_str()); }
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  void save() {
    FakeFileHandle* h = open_stream_handle(path_, "wb");
    ASSERT_NE(h, nullptr);
    state_save_save_begin(h);
    state_registry_tag_set(0);
    state_save_copy_items();
    state_save_end();
    osd_handle_close(h);
  }
  void load() {
    FakeFileHandle* h = open_stream_handle(path_, "rb");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(state_load_open(h), 0);
    state_registry_tag_set(0);
    state_load_copy_items();
    state_load_end();
    osd_handle_close(h);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
