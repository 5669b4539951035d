// The port refresh finds each row's sequence and each code's host key once
// and keeps them: a new assignment, a changed row, a cheat switch or new host
// lists must still count on the next frame, and every row's bit must be what
// the sequence in force says for the keys held.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/input_fixture.h"
#include "src/machine/run_options.h"
#include "src/osd.h"

namespace {

using namespace inputtest;

constexpr const char* T = IP_NAME_FROM_TABLE;
constexpr uint32_t key_b = IC_KEY_A + 1, key_g = IC_KEY_A + 6;

class Resolved : public TableMachine {
 public:
  // Port 0: button 1 (bit 0), button 2 (bit 1), a cheat-only button 1 (bit 2).
  void use_three_rows() {
    const InputPortDef defs[] = {{0, 0, PORT_START, nullptr},
                                 {0x01, 0, IPT_BUTTON_1, T},
                                 {0x02, 0, IPT_BUTTON_2, T},
                                 {0x04, 0, IPT_BUTTON_1 | IPF_NEEDS_CHEATS, T},
                                 {0, 0, IPT_TERMINATOR, nullptr}};
    port_rows_free(Machine->input_ports);
    Machine->input_ports = port_rows_expand(defs);
    ASSERT_NE(Machine->input_ports, nullptr);
  }
  uint16_t port0() {
    port_values_refresh();
    uint16_t v = port_value_get(0);
    port_values_after_vblank();
    return v;
  }
  InputPort& row(int i) { return Machine->input_ports[i]; }
  DefaultInputRow& table_row(uint32_t type) {
    DefaultInputRow* t = default_input_table;
    while (t->type != type)
      ++t;
    return *t;
  }

};

TEST_F(Resolved, ChangedAssignmentsCountOnTheNextFrame) {
  use_three_rows();
  hold({scan::lctrl});
  ASSERT_EQ(port0(), 0x01) << "button 1 from the default table";

  struct Step {
    const char* what;
    void (*change)(Resolved&);
    std::initializer_list<uint8_t> held;
    uint16_t port;
  };
  const Step steps[] = {
      {"the row's own key A", [](Resolved& t) { t.row(1).combo = combo({IC_KEY_A}); }, {scan::lctrl}, 0x00},
      {"... and A held", [](Resolved&) {}, {scan::a}, 0x01},
      {"the same row's key changed to B", [](Resolved& t) { t.row(1).combo = combo({key_b}); }, {scan::a}, 0x00},
      {"... and B held", [](Resolved&) {}, {scan::b}, 0x01},
      {"back to the table", [](Resolved& t) { t.row(1).combo = combo({IC_FROM_TABLE}); }, {scan::b}, 0x00},
      {"the table's button 1 now G", [](Resolved& t) { t.table_row(IPT_BUTTON_1).combo = combo({key_g}); },
       {scan::g}, 0x01},
      {"button 2 takes the row above's", [](Resolved& t) { t.row(2).combo = combo({IC_FROM_ABOVE}); }, {scan::g},
       0x03},
      {"cheats on", [](Resolved&) { run_options.cheat = 1; }, {scan::g}, 0x07},
      {"cheats off", [](Resolved&) { run_options.cheat = 0; }, {scan::g}, 0x03},
      {"button 1 hidden", [](Resolved& t) { t.row(1).type |= IPF_HIDDEN; }, {scan::g}, 0x00},
  };
  for (const Step& s : steps) {
    s.change(*this);
    hold(s.held);
    EXPECT_EQ(port0(), s.port) << s.what;
  }
}

TEST_F(Resolved, NewHostListsReachTheCodes) {
  use_three_rows();
  row(1).combo = combo({IC_JOY1_BUTTON1});
  joystick(0, 0, {0});
  ASSERT_EQ(port0(), 0x00) << "no joystick yet";

  // The devices opened again, now with a joystick: its button 1 is the code's.
  dinput_close_all();
  host_options.joystick = 1;
  ASSERT_EQ(plat::input::headless::add_joystick("pad", 3, 8), 0);
  ASSERT_EQ(dinput_open_all(), 0);
  input_set_released(0);
  joystick(0, 0, {0});
  EXPECT_EQ(port0(), 0x01);
  joystick(0, 0);
  EXPECT_EQ(port0(), 0x00);
}

TEST_F(Resolved, EveryRowAsItsSequenceInForceSays) {
  struct Case {
    const char* what;
    InputCombo row1, row2;
    std::initializer_list<uint8_t> held;
    bool cheat;
    uint16_t port;
  };
  const InputCombo table = combo({IC_FROM_TABLE});
  const Case cases[] = {
      {"defaults, nothing held", table, table, {}, false, 0x00},
      {"defaults, Ctrl and Alt", table, table, {scan::lctrl, scan::lalt}, false, 0x03},
      {"defaults with cheats, Ctrl", table, table, {scan::lctrl}, true, 0x05},
      {"A and B", combo({IC_KEY_A, key_b}), table, {scan::a}, false, 0x00},
      {"A and B, both held", combo({IC_KEY_A, key_b}), table, {scan::a, scan::b}, false, 0x01},
      {"A but not B", combo({IC_KEY_A, IC_NOT, key_b}), table, {scan::a}, false, 0x01},
      {"A but not B, both held", combo({IC_KEY_A, IC_NOT, key_b}), table, {scan::a, scan::b}, false, 0x00},
      {"A or G, G held", combo({IC_KEY_A, IC_OR, key_g}), table, {scan::g}, false, 0x01},
      {"from above: A or G", combo({IC_KEY_A, IC_OR, key_g}), combo({IC_FROM_ABOVE}), {scan::a}, false, 0x03},
      {"none", combo({IC_NONE}), combo({key_g}), {scan::g, scan::lctrl}, false, 0x02},
  };
  use_three_rows();
  for (const Case& c : cases) {
    row(1).combo = c.row1;
    row(2).combo = c.row2;
    run_options.cheat = c.cheat;
    hold(c.held);
    uint16_t port = port0();
    EXPECT_EQ(port, c.port) << c.what;
    // The reference: each row's sequence found and tested afresh.
    for (int i = 1; i <= 3; ++i) {
      bool bit = (port & row(i).mask) != 0;
      EXPECT_EQ(bit, combo_held(port_row_active_combo(&row(i))) != 0) << c.what << ", row " << i;
    }
  }
}

// A row array of more than MAX_INPUT_ROWS rows is refreshed by the walk over
// every row; a shorter one by the kept lists of its ports' rows and sticks.
// The same rows, with filler ports past the served ones appended, must give
// the same port values frame by frame for the same keys and joystick.
class BothRefreshes : public Resolved {
 public:
  void SetUp() override {
    InputMachine::start(true);
    keep_table();
  }

  struct Frame {
    const char* what;
    std::vector<uint8_t> held;
    std::vector<int> buttons;  // joystick 1's
    bool released_before_refresh;        // the keys let go again before the frame's queries
    bool coin_locked;
  };

  // Each frame's ports 0-3 after the refresh and after the vertical blank.
  std::vector<uint16_t> run(std::vector<InputPortDef> defs, const std::vector<Frame>& frames) {
    defs.push_back({0, 0, IPT_TERMINATOR, nullptr});
    port_rows_free(Machine->input_ports);
    Machine->input_ports = port_rows_expand(defs.data());
    EXPECT_NE(Machine->input_ports, nullptr);
    EXPECT_EQ(code_init(), 0);
    hold({});
    joystick(0, 0);
    port_analog_init_request();
    std::vector<uint16_t> seen;
    for (const Frame& f : frames) {
      coin_state.coin_lockout[0] = f.coin_locked ? 1 : 0;
      press(f.held, f.buttons);
      if (f.released_before_refresh)
        press({}, {});
      port_values_refresh();
      for (int port = 0; port < 4; ++port)
        seen.push_back(port_value_get(port));
      port_values_after_vblank();
      for (int port = 0; port < 4; ++port)
        seen.push_back(port_value_get(port));
    }
    return seen;
  }

  // One poll, as a frame has: a change shows in the reported keys a poll later.
  void press(const std::vector<uint8_t>& keys, const std::vector<int>& buttons) {
    set_devices(keys, buttons);
    poll_input_devices();
  }
};

TEST_F(BothRefreshes, GiveTheSamePortsFrameByFrame) {
  constexpr uint8_t scan_f = 0x21;
  const uint32_t impulse_of_2 = IPF_IMPULSE | (2 << 8);
  const std::vector<InputPortDef> served = {
      {0, 0, PORT_START, nullptr},
      {0x01, 0x01, IPT_STICK_UP | IPF_NO_DIAGONALS, T},
      {0x02, 0, IPT_STICK_DOWN | IPF_NO_DIAGONALS, T},
      {0x04, 0, IPT_STICK_LEFT | IPF_NO_DIAGONALS, T},
      {0x08, 0x08, IPT_STICK_RIGHT | IPF_NO_DIAGONALS, T},
      {0x10, 0, IPT_BUTTON_1 | impulse_of_2, T},
      {0x20, 0, IPT_BUTTON_2 | IPF_FLIPFLOP, T},
      {0x40, 0, IPT_START_1, T},
      {0x80, 0, IPT_COIN_1, T},
      {0, 0, PORT_START, nullptr},
      {0x03, 0x01, IPT_DIP_NAME, "dip"},
      {0x01, 0x01, IPT_DIP_SETTING, "off"},
      {0x00, 0x01, IPT_DIP_SETTING, "on"},
      {0x80, 0, IPT_VBLANK, nullptr},
      {0x10, 0, IPT_STICK_UP | IPF_PLAYER2, T},
      {0x20, 0, IPT_STICK_DOWN | IPF_PLAYER2, T},
      {0x04, 0x04, IPT_TILT_SWITCH, "key A or joystick button 3"},
      {IC_KEY_A, IC_JOY1_BUTTON1 + 2, IPT_CONTINUATION, nullptr},
      {0x08, 0, IPT_UNLISTED, T},
      {0, 0, PORT_START, nullptr},
      {0xff, 0x80, IPT_PADDLE, T},
      {0x00, 0xff, ipt_analog_params(100, 16), nullptr},
      {0, 0, PORT_START, nullptr},
      {0x01, 0, IPT_BUTTON_1, T},
  };
  const std::vector<Frame> frames = {
      {"nothing", {}, {}, false, false},
      {"up", {scan::up}, {}, false, false},
      {"up, then left too: 4-way", {scan::up, scan::left}, {}, false, false},
      {"up and left held on", {scan::up, scan::left}, {}, false, false},
      {"left alone", {scan::left}, {}, false, false},
      {"up and down", {scan::up, scan::down}, {}, false, false},
      {"button 1: an impulse", {scan::lctrl}, {}, false, false},
      {"... held", {scan::lctrl}, {}, false, false},
      {"... let go", {}, {}, false, false},
      {"button 1 from the joystick", {}, {0}, false, false},
      {"... held", {}, {0}, false, false},
      {"button 2 flips", {scan::lalt}, {}, false, false},
      {"... held", {scan::lalt}, {}, false, false},
      {"... let go", {}, {}, false, false},
      {"... flips back", {scan::lalt}, {}, false, false},
      {"the key row's key", {scan::a}, {}, false, false},
      {"... its joystick button", {}, {2}, false, false},
      {"A pressed and let go within the frame", {scan::a}, {}, true, false},
      {"... and the frame after", {}, {}, false, false},
      {"player 2 up and down", {scan::r, scan_f}, {}, false, false},
      {"player 2 up", {scan::r}, {}, false, false},
      {"paddle right", {scan::right}, {}, false, false},
      {"... held", {scan::right}, {}, false, false},
      {"paddle left and right", {scan::left, scan::right}, {}, false, false},
      {"start and coin", {scan::d1, scan::d5}, {}, false, false},
      {"coin locked out", {scan::d5}, {}, false, true},
      {"coin free again", {scan::d5}, {}, false, false},
  };

  std::vector<uint16_t> listed = run(served, frames);

  // The same ports, then 21 ports in all and filler rows past them: too many
  // rows to keep, and nothing past the 20th port is served.
  std::vector<InputPortDef> long_rows = served;
  for (int port = 4; port <= MAX_INPUT_PORTS; ++port)
    long_rows.push_back({0, 0, PORT_START, nullptr});
  for (int i = 0; i < MAX_INPUT_ROWS; ++i)
    long_rows.push_back({0x01, 0, IPT_BUTTON_1, T});
  std::vector<uint16_t> walked = run(long_rows, frames);

  ASSERT_EQ(listed.size(), walked.size());
  std::set<uint16_t> port0_values;
  for (size_t f = 0; f < frames.size(); ++f)
    for (int k = 0; k < 8; ++k) {
      size_t at = f * 8 + k;
      EXPECT_EQ(listed[at], walked[at]) << frames[f].what << ", port " << k % 4
                                        << (k < 4 ? " after the refresh" : " after the vertical blank");
      if (k == 0)
        port0_values.insert(listed[at]);
    }
  EXPECT_GE(port0_values.size(), 6u) << "the frames move port 0's bits";
}

}  // namespace
