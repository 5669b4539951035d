// The port refresh finds each row's sequence and each code's host key once
// and keeps them: a new assignment, a changed row, a cheat switch or new host
// lists must still count on the next frame, and every row's bit must be what
// the sequence in force says for the keys held.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "src/osd.h"

namespace {

using namespace inputtest;

constexpr const char* T = IP_NAME_FROM_TABLE;
// Letter codes run on from IC_KEY_A, so adding 1 gives the code that scan::b answers to and adding
// 6 the one for scan::g.
constexpr uint32_t key_b = IC_KEY_A + 1, key_g = IC_KEY_A + 6;

// The tests edit two globals, the default input table and the cheat option, so the fixture keeps
// both before each test and puts them back afterwards. Members are public because the captureless
// lambdas in the step table reach them through a Resolved reference.
class Resolved : public InputMachine {
 public:
  void SetUp() override {
    InputMachine::SetUp();
    // std::copy writes into elements that already exist, which is why table_kept is built with
    // DEFAULT_INPUT_ROWS entries.
    std::copy(std::begin(default_input_table), std::end(default_input_table), table_kept.begin());
    cheat_kept = run_options.cheat;
  }
  void TearDown() override {
    std::copy(table_kept.begin(), table_kept.end(), std::begin(default_input_table));
    run_options.cheat = cheat_kept;
    InputMachine::TearDown();
  }
  // Port 0: button 1 (bit 0), button 2 (bit 1), a cheat-only button 1 (bit 2).
  void use_three_rows() {
    // Row 0 is the port start, so row(1) to row(3) carry the masks 0x01, 0x02 and 0x04. Their
    // default is 0, so a held row sets its bit.
    const InputPortDef defs[] = {{0, 0, PORT_START, nullptr},
                                 {0x01, 0, IPT_BUTTON_1, T},
                                 {0x02, 0, IPT_BUTTON_2, T},
                                 {0x04, 0, IPT_BUTTON_1 | IPF_NEEDS_CHEATS, T},
                                 {0, 0, IPT_TERMINATOR, nullptr}};
    // The rows in place are released first, because the assignment below overwrites the pointer to
    // them.
    port_rows_free(Machine->input_ports);
    Machine->input_ports = port_rows_expand(defs);
    ASSERT_NE(Machine->input_ports, nullptr);
  }
  // Plays one frame of input: refresh, read, then the after-vblank step. A changed assignment gets
  // exactly one refresh to take effect before its value is read.
  uint16_t port0() {
    port_values_refresh();
    uint16_t v = port_value_get(0);
    port_values_after_vblank();
    return v;
  }
  InputPort& row(int i) { return Machine->input_ports[i]; }
  // Returns the first row whose whole type equals the argument. Only a match ends the loop, so the
  // type must be present in the table.
  DefaultInputRow& table_row(uint32_t type) {
    DefaultInputRow* t = default_input_table;
    while (t->type != type)
      ++t;
    return *t;
  }

  std::vector<DefaultInputRow> table_kept = std::vector<DefaultInputRow>(DEFAULT_INPUT_ROWS);
  int cheat_kept = 0;
};

// The first read makes the refresh resolve and keep the table's sequence, so each later step tests
// whether a kept result is replaced.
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
  // Steps build on each other and must stay in this order. With button 1 moved to G in the table,
  // row 2 copying the row above gives 0x01 + 0x02 = 0x03; switching cheats on adds row 3, also
  // button 1, for 0x07. Hiding row 1 also takes the bit from row 2, which follows it.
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

// The code is first read while no joystick exists, so that a kept "no host key" answer would show
// up as a missing bit once the devices are reopened.
TEST_F(Resolved, NewHostListsReachTheCodes) {
  use_three_rows();
  row(1).combo = combo({IC_JOY1_BUTTON1});
  joystick(0, 0, {0});
  ASSERT_EQ(port0(), 0x00) << "no joystick yet";

  // The devices opened again, now with a joystick: its button 1 is the code's.
  dinput_close_all();
  // The option has to be set before dinput_open_all, which is what picks up the new joystick.
  opt_joystick = 1;
  ASSERT_EQ(plat::input::headless::add_joystick("pad", 3, 8), 0);
  ASSERT_EQ(dinput_open_all(), 0);
  input_set_released(0);
  joystick(0, 0, {0});
  EXPECT_EQ(port0(), 0x01);
  joystick(0, 0);
  EXPECT_EQ(port0(), 0x00);
}

// Each case sets both sequences, the cheat switch and the held keys, so nothing carries over. Row
// 3 keeps the table's sequence throughout: with cheats on, Ctrl gives row 1 and row 3, 0x01 + 0x04
// = 0x05. In the last case Ctrl is held too, but IC_NONE keeps row 1 from falling back to the
// table.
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
      // The held keys have not changed since port0(), so the fresh evaluation must agree with the
      // bit the refresh produced.
      EXPECT_EQ(bit, combo_held(port_row_active_combo(&row(i))) != 0) << c.what << ", row " << i;
    }
  }
}

}  // namespace
