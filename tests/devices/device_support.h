// What the device tests share: a test system whose device list the test
// fills, device callbacks that record their calls, and a fixture that starts
// and ends every test with no registered images, no attached images and the
// test system running.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/devices/device.h"
#include "src/host/entry.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace devtest {

// Calls of the callbacks below, in order: "init 0", "exit 1", ...
inline std::vector<std::string> events;
inline int init_answer = 0;  // what init answers

inline int record_init(int id) {
  events.push_back("init " + std::to_string(id));
  return init_answer;
}
inline void record_exit(int id) { events.push_back("exit " + std::to_string(id)); }

// A device row with the recording callbacks.
inline DeviceEntry device(int type, int count, const char* extensions = "rom\0") {
  DeviceEntry d{};
  d.type = type;
  d.count = count;
  d.file_extensions = extensions;
  d.init = record_init;
  d.exit = record_exit;
  return d;
}

inline void clear_registered_images() {
  for (int i = 0; i < run_options.cmdline_images_used; ++i) std::free(run_options.cmdline_images[i].name);
  std::memset(run_options.cmdline_images, 0, sizeof run_options.cmdline_images);
  run_options.cmdline_images_used = 0;
}

class DeviceTest : public testing::Test {
 protected:
  std::vector<DeviceEntry> devices;  // the test system's list; the end row is added by run_with
  SystemDriver driver{};
  SystemDriver parent{};
  testsupport::GlobalsGuard globals;

  void SetUp() override {
    globals.keep(*Machine, run_options, entry_state);
    forget_everything();
    driver.name = "testsys";
    driver.description = "Test System";
    Machine->system = &driver;
  }
  void TearDown() override { forget_everything(); }

  void fresh() {  // a table row's own start
    TearDown();
    globals.restore();
    SetUp();
  }

  // Ends the list and makes it the test system's.
  void use_devices(std::vector<DeviceEntry> rows) {
    devices = std::move(rows);
    devices.push_back(DeviceEntry{});
    driver.device_list = devices.data();
  }

  // Registers names for types, quietly.
  static void register_quietly(const std::vector<std::pair<int, const char*>>& images) {
    testing::internal::CaptureStdout();
    for (const auto& [type, name] : images) register_device(type, name);
    testing::internal::GetCapturedStdout();
  }

  // Runs f, returning what it printed on the console.
  template <typename F>
  static std::string console_of(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }

 private:
  void forget_everything() {
    Machine->system = nullptr;  // frees the records without calling any device
    devices_release_all();
    clear_registered_images();
    events.clear();
    init_answer = 0;
  }
};

}  // namespace devtest
