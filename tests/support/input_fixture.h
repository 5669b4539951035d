// The input tests' machine: the headless platform with one focused window on
// screen, the host's input devices opened (keyboard, and optionally one
// joystick of 3 axes and 8 buttons), the code table built, a frozen host
// clock (so no key query polls on its own) and a machine record of 60 frames
// per second. Keys are held by DirectInput scan code; hold() polls twice, as
// a change reaches the host's reported key state on the poll after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "src/host/clock.h"
#include "src/host/entry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/clock.h"
#include "src/host/platform/console.h"
#include "src/host/platform/input.h"
#include "src/host/platform/window.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace inputtest {

namespace scan {
constexpr uint8_t esc = 0x01, d1 = 0x02, d2 = 0x03, d3 = 0x04, d5 = 0x06, d7 = 0x08, d0 = 0x0b;
constexpr uint8_t minus = 0x0c, equals = 0x0d, a = 0x1e, b = 0x30, g = 0x22, n = 0x31, r = 0x13, s = 0x1f;
constexpr uint8_t lctrl = 0x1d, lshift = 0x2a, lalt = 0x38, f11 = 0x57, f13 = 0x64;
constexpr uint8_t up = 0xc8, down = 0xd0, left = 0xcb, right = 0xcd, kp2 = 0x50, kp_minus = 0x4a;
}  // namespace scan

class InputMachine : public ::testing::Test {
 protected:
  void SetUp() override { start(false); }

  void start(bool with_joystick) {
    globals.keep(*Machine, host_options, coin_state, entry_state).keep_backend();
    plat::set_backend(plat::Backend::headless);
    plat::input::headless::reset();
    plat::window::headless::reset();
    plat::console::headless::reset();
    plat::clock::headless::reset();
    clock_reset_for_tests();
    clock_state.read_ticks();  // calibrated while the clock still moves
    plat::clock::headless::set_step(0);
    plat::window::Window w;
    ASSERT_EQ(plat::window::create("input", 0, 0, 100, 100, plat::window::Form::windowed, false, &w), plat::ok);
    host_options.joystick = with_joystick ? 1 : 0;
    if (with_joystick) {
      ASSERT_EQ(plat::input::headless::add_joystick("pad", 3, 8), 0);
    }
    ASSERT_EQ(dinput_open_all(), 0);
    input_set_released(0);
    input_main_window_report(true);
    ASSERT_EQ(code_init(), 0);
    setup = MachineSetup{};
    setup.frame_rate = 60.0f;
    setup.vblank_duration = 2500;
    Machine->config = &setup;
    Machine->input_ports = nullptr;
    Machine->input_ports_default = nullptr;
  }

  void TearDown() override {
    port_rows_free(Machine->input_ports);
    input_codes_free();
    dinput_close_all();
    input_main_window_report(false);
    plat::window::headless::reset();
    plat::input::headless::reset();
    plat::clock::headless::reset();
    clock_reset_for_tests();
  }

  // Exactly these keys held from now on.
  void hold(const std::vector<uint8_t>& keys) {
    uint8_t state[256] = {};
    for (uint8_t k : keys)
      state[k] = 0x80;
    plat::input::headless::set_keys(state);
    poll_input_devices();
    poll_input_devices();
  }

  // These keys and joystick 0's buttons held, seen at the next poll.
  void set_devices(const std::vector<uint8_t>& keys, const std::vector<int>& buttons) {
    uint8_t state[256] = {};
    for (uint8_t k : keys)
      state[k] = 0x80;
    plat::input::headless::set_keys(state);
    plat::input::JoystickState js{};
    for (int b : buttons)
      js.buttons[b] = 0x80;
    plat::input::headless::set_joystick(0, js);
  }

  void joystick(int x, int y, std::initializer_list<int> buttons = {}) {
    plat::input::JoystickState js{};
    js.axes[0] = x;
    js.axes[1] = y;
    for (int b : buttons)
      js.buttons[b] = 0x80;
    plat::input::headless::set_joystick(0, js);
    poll_input_devices();
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
};

// For tests that change the default input table or the cheat option: both
// put back at the end, and the table as it stood at the start at hand.
class TableMachine : public InputMachine {
 protected:
  void SetUp() override {
    InputMachine::SetUp();
    keep_table();
  }
  void TearDown() override {
    restore_table();
    run_options.cheat = cheat_kept;
    InputMachine::TearDown();
  }
  void keep_table() {
    std::copy(std::begin(default_input_table), std::end(default_input_table), table_kept.begin());
    cheat_kept = run_options.cheat;
  }
  void restore_table() { std::copy(table_kept.begin(), table_kept.end(), std::begin(default_input_table)); }

  std::vector<DefaultInputRow> table_kept = std::vector<DefaultInputRow>(DEFAULT_INPUT_ROWS);
  int cheat_kept = 0;
};

inline InputCombo combo(std::initializer_list<uint32_t> codes) {
  InputCombo c;
  combo_clear(&c);
  int i = 0;
  for (uint32_t code : codes)
    c.codes[i++] = code;
  return c;
}

inline std::string label(const InputCombo& c) {
  char text[200];
  combo_label(&c, text, sizeof text);
  return text;
}

}  // namespace inputtest
