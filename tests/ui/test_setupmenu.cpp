// The setup menu as the user drives it with real keys through the headless
// host: the main menu's entries for each kind of machine, moving and wrapping,
// into an entry's sub-menu and back (the state carrying both), Esc and Tab
// and the entry the next opening comes back to; the DIP switches with their
// arrows and an INVALID value, the analog controls and their limits, the
// frame every list menu shares, sub-menus with nothing to show, machines
// with more rows than the menus hold, held keys repeating, and what draws
// the screen in full.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui/test_setupmenu_fixture.h"
#include "src/machine/run_options.h"

namespace {

using namespace menutest;

// Short aliases that keep the port tables below to one line a row. A switch row carries the mask
// and the current value; the setting rows after it, up to the next switch, carry mask 0 and the
// value each one stands for.
constexpr int DIP_NAME = IPT_DIP_NAME, SETTING = IPT_DIP_SETTING;

// The empty entry ends the list, so it has to stay last.
const DeviceEntry cassette_devices[] = {{.type = 5, .count = 1}, {}};

// An analog control takes two port rows: the control itself, whose type also carries the flags,
// and right after it a row whose type packs the parameters. ipt_analog_params takes sensitivity
// first and speed second, so this paddle has sensitivity 100 and speed 8.
std::vector<InputPortDef> paddle_ports(uint32_t flags) {
  return {port_start(), {0xff, 0x80, IPT_PADDLE | flags, "Paddle"}, {0x00, 0xff, ipt_analog_params(100, 8), nullptr},
          end()};
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class SetupMenu : public MenuMachine {};

TEST_F(SetupMenu, MainMenuEntriesFollowTheMachine) {
  struct Case {
    const char* name;
    std::vector<InputPortDef> ports;
    const DeviceEntry* devices;
    int cheat;
    std::vector<const char*> entries;
  };
  const char* const first[] = {"Input (general)", "Input (this machine)", "Dip Switches"};
  // Builds the expected list in menu order. Each optional group has a fixed place: analog controls
  // after the DIP switches, tape control after the file manager, cheat just before the Return row.
  // An empty argument leaves its place out, so with three empty ones the list has 3 + 2 + 1 + 1 =
  // 7 entries.
  auto entries = [&](std::vector<const char*> analog, std::vector<const char*> tape,
                     std::vector<const char*> cheat) {
    std::vector<const char*> e(std::begin(first), std::end(first));
    e.insert(e.end(), analog.begin(), analog.end());
    e.insert(e.end(), {"Image Information", "File Manager"});
    e.insert(e.end(), tape.begin(), tape.end());
    e.push_back("Machine Usage & History");
    e.insert(e.end(), cheat.begin(), cheat.end());
    e.push_back("Return to Machine");
    return e;
  };
  const Case cases[] = {
      {"the ColecoVision", coleco_ports(), nullptr, 0, entries({}, {}, {})},
      {"a paddle adds the analog controls", paddle_ports(0), nullptr, 0, entries({"Analog Controls"}, {}, {})},
      {"a cheat-only paddle without the cheat option", paddle_ports(IPF_NEEDS_CHEATS), nullptr, 0,
       entries({}, {}, {})},
      {"a cheat-only paddle with the cheat option", paddle_ports(IPF_NEEDS_CHEATS), nullptr, 1,
       entries({"Analog Controls"}, {}, {"Cheat"})},
      {"the cheat option adds the cheat menus", coleco_ports(), nullptr, 1, entries({}, {}, {"Cheat"})},
      {"a cassette device adds the tape control", coleco_ports(), cassette_devices, 0,
       entries({}, {"Tape Control"}, {})},
  };
  // Ports, devices and the cheat option are all set before ui_setup_menu_build, so that the menu
  // is built for this case's machine and not for the previous one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.ports);
    driver.device_list = c.devices;
    run_options.cheat = c.cheat;
    ui_setup_menu_build();
    int answer = 0;
    // State -1 asks for an opening. The answer is the selected row's index plus one, so 1 means
    // the first entry, which is index 0 in the expected picture.
    EXPECT_TRUE(frame_picture(ui_setup_menu, -1, &answer) == menu_picture(c.entries, {}, {}, 0, 0));
    EXPECT_EQ(answer, 1);
    // Up from the first entry lands on the last: the list holds exactly these
    EXPECT_EQ(run_last(ui_setup_menu, 1, taps({key::up})), static_cast<int>(c.entries.size()));
  }
}

// The ColecoVision's seven entries: Return to Machine is the seventh. A state
// inside an entry is ((sub-menu state << 12) | entry) + 1.
TEST_F(SetupMenu, MainMenuKeysMoveOpenAndCloseAndTheNextOpeningComesBack) {
  struct Case {
    const char* name;
    int state;
    Script script;
    // One state for each frame of the script. A tap is two frames, pressed and released, so each
    // tapped key gives two numbers: the move shows in the first and the second must leave it
    // alone.
    std::vector<int> states;
    int reopened;  // the state of the next opening's first frame (0: the menu stays open)
  };
  // Sub-menu state 1 (its first row) inside entry 1, counted from zero: 4096 + 1 + 1 = 4098. One
  // row further down the sub-menu part becomes 2 and the state 8194, while the entry in the low
  // bits stays.
  const int in_machine_menu = ((1 << 12) | 1) + 1;
  const Case cases[] = {
      {"Down moves to the next entry", -1, taps({key::down}), {2, 2}, 0},
      {"Up from the first wraps to Return to Machine", -1, taps({key::up}), {7, 7}, 0},
      {"Down from the last wraps to the first", 7, taps({key::down}), {1, 1}, 0},
      {"Esc closes; the next opening is on the same entry", -1, taps({key::down}) + Script{{key::esc}}, {2, 2, 0},
       2},
      {"Tab closes likewise", -1, taps({key::down, key::down}) + Script{{key::tab}}, {2, 2, 3, 3, 0}, 3},
      {"Return to Machine closes and forgets the entry", 7, {{key::enter}}, {0}, 1},
      {"Select opens the entry's sub-menu on its first row", -1, {{key::enter}}, {(1 << 12) + 1}, 0},
      {"Esc in the sub-menu comes back to its entry", -1, taps({key::down, key::enter}) + Script{{key::esc}},
       {2, 2, in_machine_menu, in_machine_menu, 2}, 0},
      {"the sub-menu's row moves inside the state", -1, taps({key::down, key::enter, key::down}),
       {2, 2, in_machine_menu, in_machine_menu, ((2 << 12) | 1) + 1, ((2 << 12) | 1) + 1}, 0},
      // nothing to show: the menu is back on the entry in the frame after Select
      {"Dip Switches without switches", -1, taps({key::down, key::down, key::enter}), {2, 2, 3, 3, 4099, 3}, 0},
  };
  use(coleco_ports());
  // Building anew for each case drops the entry remembered from the case before; otherwise an
  // opening with -1 could start somewhere other than the first entry. The ports are loaded once,
  // as none of these scripts changes them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_setup_menu_build();
    EXPECT_EQ(run(ui_setup_menu, c.state, c.script), c.states);
    if (c.reopened != 0) {
      // A single frame with no key held, so the answer shows only where the menu opens and not a
      // move made in that frame.
      EXPECT_EQ(run(ui_setup_menu, -1, {{}}), std::vector<int>{c.reopened});
    }
  }
}

TEST_F(SetupMenu, TabInsideTheMachineInputMenuClosesAllAndTheNextOpeningReturnsToTheSameRow) {
  use(coleco_ports());
  ui_setup_menu_build();
  // The taps go to entry 1, open it and move down twice, which takes the sub-menu from state 1 to
  // 3. Tab then answers 0 from the main menu, although it was pressed inside the sub-menu.
  const std::vector<int> states =
      run(ui_setup_menu, -1, taps({key::down, key::enter, key::down, key::down}) + Script{{key::tab}});
  EXPECT_EQ(states.back(), 0);
  // Sub-menu state 3 is the row with index 2: 3 * 4096 + 1 + 1 = 12290.
  const int row_2 = ((3 << 12) | 1) + 1;
  int answer = 0;
  // The picture and the answer come from the same frame, because a second call with -1 would be
  // another opening.
  const std::vector<uint8_t> reopened = frame_picture(ui_setup_menu, -1, &answer);
  EXPECT_EQ(answer, row_2);
  // Run on its own, the sub-menu takes just its part of the state, 3, and must draw the same
  // pixels as it does when the main menu runs it.
  EXPECT_TRUE(reopened == frame_picture(ui_input_machine_menu, 3)) << "the sub-menu on its third row";
  EXPECT_EQ(run_last(ui_setup_menu, row_2, {{key::esc}}), 2) << "Esc goes back to the main menu's entry";
  // a new run's menu starts at the first entry
  EXPECT_EQ(run(ui_setup_menu, 3, {{key::tab}}), std::vector<int>{0});
  // Tab on the third entry has just left something to remember: without this build the next
  // opening would answer 3 instead of 1.
  ui_setup_menu_build();
  EXPECT_EQ(run(ui_setup_menu, -1, {{}}), std::vector<int>{1});
}

// Every list menu's common frame: moves wrap over the rows and the Return
// row; Select on Return and Esc go back, Tab closes every menu, each with
// the screen drawn in full.
TEST_F(SetupMenu, ListMenusWrapAndLeaveAlike) {
  // Two switches and the Return row make the three rows expected of the DIP switch menu below.
  const std::vector<InputPortDef> dips = {port_start(),
                                          {0x01, 0x00, DIP_NAME, "Flip"},
                                          {0, 0x00, SETTING, "Off"},
                                          {0, 0x01, SETTING, "On"},
                                          {0x02, 0x00, DIP_NAME, "Demo"},
                                          {0, 0x00, SETTING, "Off"},
                                          {0, 0x02, SETTING, "On"},
                                          end()};
  struct Menu {
    const char* name;
    MenuFn menu;
    std::vector<InputPortDef> ports;
    // Also the state of the Return row, since it is the last row and a state is the row's index
    // plus one. One paddle has three rows (speed, reverse, sensitivity), so its count is 4.
    int rows;  // the Return row included
  };
  const Menu menus[] = {
      {"DIP switches", ui_dip_switch_menu, dips, 3},
      {"input (general)", ui_input_general_menu, coleco_ports(), 177},
      {"input (this machine)", ui_input_machine_menu, coleco_ports(), 37},
      {"analog controls", ui_analog_menu, paddle_ports(0), 4},
  };
  struct Case {
    const char* name;
    bool from_return;  // else from the first row
    Script script;
    // The sub-menus tell going back (0) from closing everything (-1). The main menu has no such
    // pair: it answers 0 when it closes. The Return row's state differs from menu to menu, so -2
    // stands in for it until the check below puts in the menu's row count.
    int state;   // 0: back, -1: every menu closed; else that row + 1 (-2: the Return row)
    bool redraw;
  };
  const Case cases[] = {
      {"Up from the first wraps to Return", false, taps({key::up}), -2, false},
      {"Down from Return wraps to the first", true, taps({key::down}), 1, false},
      {"Select on Return goes back", true, {{key::enter}}, 0, true},
      {"Esc goes back", false, {{key::esc}}, 0, true},
      {"Tab closes every menu", false, {{key::tab}}, -1, true},
  };
  for (const Menu& m : menus) {
    use(m.ports);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.name);
      // Cleared for each case, because the flag stays set after a case that left its menu and
      // would make the next plain move look like a full redraw.
      run_state.full_refresh_pending = 0;
      // Starting from the state m.rows places the cursor straight on the Return row, without
      // moving there first.
      const int got = run_last(m.menu, c.from_return ? m.rows : 1, c.script);
      EXPECT_EQ(got, c.state == -2 ? m.rows : c.state);
      EXPECT_EQ(run_state.full_refresh_pending != 0, c.redraw);
    }
  }
}

TEST_F(SetupMenu, SubMenusWithNothingToShowGoBackAtOnce) {
  struct Case {
    const char* name;
    MenuFn menu;
    std::vector<InputPortDef> ports;  // none: no port list
  };
  const Case cases[] = {
      {"DIP switches of the ColecoVision", ui_dip_switch_menu, coleco_ports()},
      {"analog controls of the ColecoVision", ui_analog_menu, coleco_ports()},
      {"analog controls of a cheat-only paddle", ui_analog_menu, paddle_ports(IPF_NEEDS_CHEATS)},
      {"DIP switches, hidden and untitled only", ui_dip_switch_menu,
       {port_start(), {0x01, 0, DIP_NAME | IPF_HIDDEN, "H"}, {0, 0, SETTING, "A"}, {0x02, 0, DIP_NAME, nullptr},
        {0, 0, SETTING, "A"}, end()}},
      {"machine input of unlisted and untitled rows", ui_input_machine_menu,
       {port_start(), {0xff, 0xff, IPT_UNLISTED, "X"}, {0x01, 0xff, IPT_TILT_SWITCH, nullptr}, end()}},
      {"input (general) without a port list", ui_input_general_menu, {}},
      {"input (this machine) without a port list", ui_input_machine_menu, {}},
      {"analog controls without a port list", ui_analog_menu, {}},
      {"DIP switches without a port list", ui_dip_switch_menu, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frees the list and clears the pointer, which does two jobs: a case with empty ports really
    // runs without a list, and for the others use(), which frees whatever list is set, does not
    // free the same one twice.
    port_rows_free(Machine->input_ports);
    Machine->input_ports = nullptr;
    if (!c.ports.empty())
      use(c.ports);
    // The bitmap with only the known fill on it. A menu that draws even one pixel of another value
    // makes the comparison below fail.
    const std::vector<uint8_t> before = drawn([] {});
    // Starts at a value the test does not expect, so the 0 checked below has to come from the
    // menu.
    int answer = -5;
    EXPECT_TRUE(frame_picture(c.menu, 1, &answer) == before) << "nothing drawn";
    EXPECT_EQ(answer, 0);
  }
}

TEST_F(SetupMenu, DipSwitchesShowTheirSettingsAndStepThroughThem) {
  // Each switch has bits of its own, so a step on one must not show in another. Without the cheat
  // option the menu lists Lives, Bonus and Extra; with it Cheat comes in before Extra. Hidden and
  // the untitled switch are left out either way.
  const std::vector<InputPortDef> ports = {
      port_start(),
      {0x03, 0x01, DIP_NAME, "Lives"},
      {0, 0x00, SETTING, "2"},
      {0, 0x01, SETTING, "3"},
      {0, 0x02, SETTING, "4"},
      {0x0c, 0x0c, DIP_NAME, "Bonus"},  // matches none of its settings
      {0, 0x00, SETTING, "None"},
      {0, 0x04, SETTING, "10000"},
      {0, 0x08, SETTING, "20000"},
      {0x10, 0x10, DIP_NAME | IPF_HIDDEN, "Hidden"},
      {0, 0x00, SETTING, "Off"},
      {0, 0x10, SETTING, "On"},
      {0x20, 0x20, DIP_NAME | IPF_NEEDS_CHEATS, "Cheat"},
      {0, 0x00, SETTING, "Off"},
      {0, 0x20, SETTING, "On"},
      {0x40, 0x00, DIP_NAME, "Extra"},
      {0, 0x00, SETTING, "A"},
      {0, 0x40, SETTING | IPF_NEEDS_CHEATS, "B"},
      {0x80, 0x80, DIP_NAME, nullptr},  // untitled
      {0, 0x80, SETTING, "X"},
      end()};
  // The switch rows' port list indexes.
  constexpr int lives = 1, bonus = 5, cheat = 12, extra = 15;
  // The state counts the rows shown, not the port rows: Extra is state 3 without the cheat option
  // and state 4 with it, because the Cheat switch then takes the third place.
  struct Case {
    const char* name;
    int cheat_option;
    int state;
    Script script;
    uint16_t lives, bonus, extra;  // the switches' values afterwards
    std::vector<const char*> settings;  // the sub-items shown then
    // The selected row counts from 0. The arrows are bits: 1 for left, 2 for right, 3 for both and
    // 0 for none, as for Extra when its only other setting is not offered.
    int selected, arrows;
  };
  const Case cases[] = {
      {"the settings in force; the middle one has both arrows", 0, 1, {}, 1, 0x0c, 0, {"3", "INVALID", "A"}, 0, 3},
      {"Right steps on; the last has only the left arrow", 0, 1, taps({key::right, key::right}), 2, 0x0c, 0,
       {"4", "INVALID", "A"}, 0, 1},
      {"Left steps back; the first has only the right arrow", 0, 1, taps({key::left, key::left}), 0, 0x0c, 0,
       {"2", "INVALID", "A"}, 0, 2},
      {"an INVALID value has both arrows", 0, 2, {}, 1, 0x0c, 0, {"3", "INVALID", "A"}, 1, 3},
      {"Right from INVALID selects the first setting", 0, 2, taps({key::right}), 1, 0x00, 0,
       {"3", "None", "A"}, 1, 2},
      {"Left from INVALID selects the first setting too", 0, 2, taps({key::left}), 1, 0x00, 0,
       {"3", "None", "A"}, 1, 2},
      {"a cheat-only setting is not offered", 0, 3, taps({key::right}), 1, 0x0c, 0, {"3", "INVALID", "A"}, 2, 0},
      {"with the cheat option it is", 1, 4, taps({key::right}), 1, 0x0c, 0x40, {"3", "INVALID", "On", "B"}, 3, 1},
      {"Select on a switch changes nothing", 0, 1, taps({key::enter}), 1, 0x0c, 0, {"3", "INVALID", "A"}, 0, 3},
  };
  // A fresh port list for each case puts back the switch values that the last case's steps
  // changed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_options.cheat = c.cheat_option;
    use(ports);
    // The key is released between two taps, so each one is a press of its own. With Right twice,
    // Lives goes from 1 to 2 and then stays there, as 2 is its last setting. An empty script
    // returns the starting state without running a frame.
    const int state = run_last(ui_dip_switch_menu, c.state, c.script);
    EXPECT_EQ(state, c.selected + 1);
    const InputPort* rows = Machine->input_ports;
    EXPECT_EQ(rows[lives].default_value, c.lives);
    EXPECT_EQ(rows[bonus].default_value, c.bonus);
    EXPECT_EQ(rows[extra].default_value, c.extra);
    // No case steps this switch, so it must keep its value whether the menu shows it or not.
    EXPECT_EQ(rows[cheat].default_value, 0x20);
    std::vector<const char*> items = {"Lives", "Bonus", "Extra", "Return to Main Menu"};
    if (c.cheat_option)
      items.insert(items.begin() + 2, "Cheat");
    // Draws one more frame with nothing held, from the state the script ended in. This checks that
    // the values stored in the port rows are also the ones on the screen.
    EXPECT_TRUE(frame_picture(ui_dip_switch_menu, state) == menu_picture(items, c.settings, {}, c.selected, c.arrows));
  }
}

TEST_F(SetupMenu, AnalogControlsStepWithinTheirLimits) {
  // The values start at or next to the limits, so one or two steps reach them. The cheat-only dial
  // between the two controls is skipped without the option, which makes states 1 to 3 the paddle's
  // speed, reverse and sensitivity, 4 to 6 the pedal's, and 7 the Return row.
  const std::vector<InputPortDef> ports = {port_start(),
                                           {0xff, 0x80, IPT_PADDLE, "Paddle"},
                                           {0x00, 0xff, ipt_analog_params(2, 254), nullptr},
                                           {0xff, 0x80, IPT_DIAL | IPF_NEEDS_CHEATS, "Dial"},
                                           {0x00, 0xff, ipt_analog_params(50, 5), nullptr},
                                           {0xff, 0x80, IPT_PEDAL | IPF_INVERT_AXIS, "Pedal"},
                                           {0x00, 0xff, ipt_analog_params(255, 1), nullptr},
                                           end()};
  // Port row indexes of the controls themselves; the parameters of each are in the row after it.
  // The pedal is at 5 because the dial's two rows keep their places in the list even when the menu
  // leaves them out.
  constexpr int paddle = 1, pedal = 5;
  struct Values {
    uint32_t speed, sensitivity;
    bool reversed;
  };
  struct Case {
    const char* name;
    int cheat_option;
    int state;
    Script script;
    Values paddle, pedal;
    int selected;
  };
  // Speed comes first here, the other way round from ipt_analog_params: the paddle's parameters
  // (2, 254) read back as speed 254 and sensitivity 2.
  const Values paddle_then = {254, 2, false}, pedal_then = {1, 255, true};
  const Case cases[] = {
      {"as they are", 0, 1, {}, paddle_then, pedal_then, 0},
      {"speed stops at 255", 0, 1, taps({key::right, key::right}), {255, 2, false}, pedal_then, 0},
      {"speed stops at 1", 0, 4, taps({key::left, key::left}), paddle_then, pedal_then, 3},
      {"sensitivity stops at 1", 0, 3, taps({key::left, key::left}), {254, 1, false}, pedal_then, 2},
      {"sensitivity stops at 255", 0, 6, taps({key::right}), paddle_then, pedal_then, 5},
      {"Right reverses the axis", 0, 2, taps({key::right}), {254, 2, true}, pedal_then, 1},
      {"Left reverses it back", 0, 5, taps({key::left}), paddle_then, {1, 255, false}, 4},
      {"both ways in turn", 0, 2, taps({key::left, key::right}), paddle_then, pedal_then, 1},
      {"Return takes no step", 0, 7, taps({key::left, key::right}), paddle_then, pedal_then, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_options.cheat = c.cheat_option;
    use(ports);
    const int state = run_last(ui_analog_menu, c.state, c.script);
    EXPECT_EQ(state, c.selected + 1);
    const InputPort* rows = Machine->input_ports;
    // Reads the values back from the port rows: speed from bits 16 to 23 of the parameter row's
    // type, sensitivity from bits 8 to 15, and the direction from a flag in the control row's own
    // type.
    auto values_of = [&](int control) {
      const uint32_t params = rows[control + 1].type;
      return Values{params >> 16 & 0xff, params >> 8 & 0xff, (rows[control].type & IPF_INVERT_AXIS) != 0};
    };
    const Values got[2] = {values_of(paddle), values_of(pedal)};
    const Values want[2] = {c.paddle, c.pedal};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(got[i].speed, want[i].speed) << (i ? "pedal" : "paddle");
      EXPECT_EQ(got[i].sensitivity, want[i].sensitivity) << (i ? "pedal" : "paddle");
      EXPECT_EQ(got[i].reversed, want[i].reversed) << (i ? "pedal" : "paddle");
    }
    // The values share a word with the row's type, so a step must change its own bits and no
    // others. If a step spilled over, the row would no longer read as a continuation, or the
    // control no longer as a pedal.
    EXPECT_EQ(rows[paddle + 1].type & IPT_TYPE_MASK, IPT_CONTINUATION);
    EXPECT_EQ(rows[pedal].type & IPT_TYPE_MASK, IPT_PEDAL);

    std::vector<const char*> items, values;
    const char* const names[2] = {"Paddle", "Pedal"};
    // Builds the expected rows in menu order from the wanted values. The texts go through keep()
    // because menu_picture takes bare pointers: a temporary string would be gone by then, while
    // the deque leaves its strings in place as it grows.
    for (int i = 0; i < 2; ++i) {
      items.push_back(keep(std::string(names[i]) + " Key/Joy Speed"));
      items.push_back(keep(std::string(names[i]) + " Reverse"));
      items.push_back(keep(std::string(names[i]) + " Sensitivity"));
      char percent[8];
      // The sensitivity is padded to three places, so 2 is shown with two spaces before it. The
      // longest text, 255%, fits the buffer with room to spare.
      std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(want[i].sensitivity));
      values.push_back(keep(std::to_string(want[i].speed)));
      values.push_back(want[i].reversed ? "On" : "Off");
      values.push_back(keep(percent));
    }
    items.push_back("Return to Main Menu");
    // Unlike a DIP switch, an analog row shows both arrows even at its limit, for instance at
    // speed 255. Only the Return row, index 6, has none.
    EXPECT_TRUE(frame_picture(ui_analog_menu, state) ==
                menu_picture(items, values, {}, c.selected, c.selected < 6 ? 3 : 0));
  }
}

TEST_F(SetupMenu, TheCheatOptionAddsCheatOnlyControlsAndLabelsStopAt39Characters) {
  const char* long_title = "A Control Whose Name Runs Past The Width";  // 40 characters
  run_options.cheat = 1;
  use({port_start(), {0xff, 0x80, IPT_DIAL | IPF_NEEDS_CHEATS, long_title},
       {0x00, 0xff, ipt_analog_params(50, 5), nullptr}, end()});
  const std::string title(long_title);
  // The title alone fills the 39 characters, so nothing is left of the words that tell speed,
  // reverse and sensitivity apart, and the three rows carry the same label. Only their values
  // differ.
  const std::vector<const char*> items = {keep(title.substr(0, 39)), keep(title.substr(0, 39)),
                                          keep(title.substr(0, 39)), "Return to Main Menu"};
  EXPECT_TRUE(frame_picture(ui_analog_menu, 1) == menu_picture(items, {"5", "Off", " 50%"}, {}, 0, 3));
}

// Rows past what the menus hold are left out; the Return row follows the last
// one kept.
TEST_F(SetupMenu, MachinesWithMoreRowsThanTheMenusHoldShowTheFirstOnes) {
  // Repeats the group between one start row and one end row, so all the copies belong to a single
  // port.
  auto repeated = [](std::vector<InputPortDef> group, int times) {
    std::vector<InputPortDef> d = {port_start()};
    for (int i = 0; i < times; ++i)
      d.insert(d.end(), group.begin(), group.end());
    d.push_back(end());
    return d;
  };
  struct Case {
    const char* name;
    MenuFn menu;
    std::vector<InputPortDef> ports;
    // Rows kept plus one: 47 switches give 48, 400 input rows give 401. An analog control takes
    // three rows, so 10 controls give 10 * 3 + 1 = 31.
    int rows;  // the Return row included
  };
  const Case cases[] = {
      {"50 DIP switches: 47", ui_dip_switch_menu,
       repeated({{0x01, 0x00, DIP_NAME, "S"}, {0, 0x00, SETTING, "A"}, {0, 0x01, SETTING, "B"}}, 50), 48},
      {"12 analog controls: 10", ui_analog_menu,
       repeated({{0xff, 0x80, IPT_PADDLE, "P"}, {0x00, 0xff, ipt_analog_params(100, 8), nullptr}}, 12), 31},
      {"450 assignable rows: 400", ui_input_machine_menu, repeated({{0x01, 0xffff, IPT_BUTTON_1, T}}, 450), 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.ports);
    // Up from the first row wraps to the Return row, whose state is the number of rows. One key
    // thus counts the whole list.
    EXPECT_EQ(run_last(c.menu, 1, taps({key::up})), c.rows);
    EXPECT_EQ(run_last(c.menu, c.rows, {{key::enter}}), 0) << "the last row is the Return row";
  }
}

}  // namespace

// Every key that moves or steps repeats while held, at the menus' speed: it
// acts in the first frame of the hold, again in frame 26 and then every
// ninth frame.
TEST_F(SetupMenu, HeldKeysRepeatAtTheMenuSpeed) {
  // Level has five settings so that three steps from either end never meet a limit: 0 to 3 going
  // right, 4 to 1 going left. With three switches the menu has four rows, so three moves down end
  // on Return (4) and three moves up wrap to 4, then 3, then 2.
  const std::vector<InputPortDef> dips = {port_start(),
                                          {0x07, 0x00, DIP_NAME, "Level"},
                                          {0, 0x00, SETTING, "1"},
                                          {0, 0x01, SETTING, "2"},
                                          {0, 0x02, SETTING, "3"},
                                          {0, 0x03, SETTING, "4"},
                                          {0, 0x04, SETTING, "5"},
                                          {0x08, 0x00, DIP_NAME, "Flip"},
                                          {0, 0x00, SETTING, "Off"},
                                          {0, 0x08, SETTING, "On"},
                                          {0x10, 0x00, DIP_NAME, "Demo"},
                                          {0, 0x00, SETTING, "Off"},
                                          {0, 0x10, SETTING, "On"},
                                          end()};
  // Two controls give seven rows, enough for three moves down without wrapping. The values are far
  // from their limits: speed goes from 8 to 11 and sensitivity from 100 to 97.
  const std::vector<InputPortDef> analog = {port_start(),
                                            {0xff, 0x80, IPT_PADDLE, "Paddle"},
                                            {0x00, 0xff, ipt_analog_params(100, 8), nullptr},
                                            {0xff, 0x80, IPT_DIAL, "Dial"},
                                            {0x00, 0xff, ipt_analog_params(100, 8), nullptr},
                                            end()};
  using Watch = uint32_t (*)(int state);
  // Each case watches one number that changes when its key acts: the cursor's state, or a value in
  // the port rows. Plain function pointers will do, as the lambdas capture nothing, and they can
  // be compared, which the loop needs to recognise the Level cases.
  const Watch state_of = [](int state) { return static_cast<uint32_t>(state); };
  const Watch level = [](int) { return static_cast<uint32_t>(Machine->input_ports[1].default_value); };
  // Row 2 holds the parameters of the paddle in row 1, with the speed in bits 16 to 23.
  const Watch speed = [](int) { return Machine->input_ports[2].type >> 16 & 0xff; };
  const Watch sensitivity = [](int) { return Machine->input_ports[2].type >> 8 & 0xff; };
  struct Case {
    const char* name;
    MenuFn menu;
    std::vector<InputPortDef> ports;
    int state;
    uint8_t key;
    Watch watch;
    // The start value after three steps, wrapping included. Up in the main menu's seven entries
    // goes from 1 to 7, 6 and 5.
    uint32_t after;  // the watched value at the end of the hold
  };
  const Case cases[] = {
      {"main menu Down", ui_setup_menu, coleco_ports(), 1, key::down, state_of, 4},
      {"main menu Up", ui_setup_menu, coleco_ports(), 1, key::up, state_of, 5},
      {"DIP switches Down", ui_dip_switch_menu, dips, 1, key::down, state_of, 4},
      {"DIP switches Up", ui_dip_switch_menu, dips, 1, key::up, state_of, 2},
      {"DIP switch Right", ui_dip_switch_menu, dips, 1, key::right, level, 3},
      {"DIP switch Left", ui_dip_switch_menu, dips, 1, key::left, level, 1},
      {"input (general) Down", ui_input_general_menu, coleco_ports(), 1, key::down, state_of, 4},
      {"input (this machine) Up", ui_input_machine_menu, coleco_ports(), 1, key::up, state_of, 35},
      {"analog controls Down", ui_analog_menu, analog, 1, key::down, state_of, 4},
      {"analog speed Right", ui_analog_menu, analog, 1, key::right, speed, 11},
      {"analog sensitivity Left", ui_analog_menu, analog, 3, key::left, sensitivity, 97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.ports);
    ui_setup_menu_build();
    // Left needs room below and so starts at the last setting, 4; Right starts at the first. The
    // value is set after use(), which would replace the row again.
    if (c.watch == level)
      Machine->input_ports[1].default_value = c.key == key::left ? 4 : 0;
    // The case before ended with its key still down. Without this empty frame the same key could
    // count as one long hold, and the first frame would not be a new press.
    run(c.menu, c.state, {{}});  // nothing held before the hold
    int state = c.state;
    uint32_t value = c.watch(state);
    std::vector<int> acted;
    // 35 frames are just enough for the press, the first repeat in frame 26 and one more nine
    // frames later.
    for (int frame = 1; frame <= 35; ++frame) {
      hold({c.key});
      state = c.menu(bitmap, state);
      // Records the frames in which the watched value changed, so acting too early, too late or
      // twice as often shows up as a different list.
      if (c.watch(state) != value)
        acted.push_back(frame);
      value = c.watch(state);
    }
    EXPECT_EQ(acted, (std::vector<int>{1, 26, 35}));
    EXPECT_EQ(value, c.after);
  }
}

// What marks the screen for drawing in full: opening and leaving a menu, a
// DIP switch's step, a recording's start and end; moving the cursor does not.
TEST_F(SetupMenu, OpeningLeavingAndSteppingDrawTheScreenInFull) {
  // Lives starts on the middle of its three settings, so both Right and Left have a setting to
  // step to. At either end one of the two cases would have nothing to change.
  const std::vector<InputPortDef> dips = {port_start(),   {0x03, 0x01, DIP_NAME, "Lives"}, {0, 0x00, SETTING, "2"},
                                          {0, 0x01, SETTING, "3"}, {0, 0x02, SETTING, "4"}, end()};
  struct Case {
    const char* name;
    MenuFn menu;
    int state;
    Script before;  // frames whose redraws do not count
    Script script;
    bool redraw;
  };
  const Case cases[] = {
      {"main menu: Down", ui_setup_menu, 1, {}, taps({key::down}), false},
      {"main menu: Select opens an entry", ui_setup_menu, 1, {}, {{key::enter}}, true},
      {"main menu: Esc", ui_setup_menu, 2, {}, {{key::esc}}, true},
      {"main menu: Tab", ui_setup_menu, 2, {}, {{key::tab}}, true},
      {"main menu: Return to Machine", ui_setup_menu, 7, {}, {{key::enter}}, true},
      {"DIP switches: Down", ui_dip_switch_menu, 1, {}, taps({key::down}), false},
      {"DIP switches: Right", ui_dip_switch_menu, 1, {}, {{key::right}}, true},
      {"DIP switches: Left", ui_dip_switch_menu, 1, {}, {{key::left}}, true},
      {"input: Down", ui_input_general_menu, 32, {}, taps({key::down}), false},
      {"input: Select starts a recording", ui_input_general_menu, 32, {}, {{key::enter}}, true},
      {"input: a frame of the recording", ui_input_general_menu, 32, {{key::enter}}, {{}}, false},
      {"input: Esc ends the recording", ui_input_general_menu, 32, {{key::enter}, {}}, {{key::esc}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ColecoVision has no DIP switches to show, so the DIP switch menu needs a list of its own
    // to stay open.
    use(c.menu == ui_dip_switch_menu ? dips : coleco_ports());
    ui_setup_menu_build();
    // The empty frame in front releases the key held at the end of the case before. The state that
    // comes out is passed on, so the recording cases go on inside the recording that their first
    // Select started.
    int state = run_last(c.menu, c.state, Script{{}} + c.before);
    // Cleared only after the preparing frames: starting a recording sets the flag itself, and
    // would hide whether the script's own frames do.
    run_state.full_refresh_pending = 0;
    run(c.menu, state, c.script);
    EXPECT_EQ(run_state.full_refresh_pending != 0, c.redraw);
  }
}
