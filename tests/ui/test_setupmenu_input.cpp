// The two input menus as the user records keys in them: what the
// ColecoVision's rows show, a recording that replaces a sequence, a second
// one on the same row that adds an alternative, a move that makes the next
// one replace again, Esc and recordings of nothing valid; the rows neither
// menu offers; and every one of the ColecoVision's player rows given a new
// key or joystick button through the menu, which the ports then answer
// instead of the old one. A recording ends
// 666 ms of host clock after the last press; the tests move the frozen
// headless clock past that.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ui/test_setupmenu_fixture.h"
#include "src/machine/run_options.h"

namespace {

using namespace menutest;

constexpr uint64_t past_the_window = 700 * plat::clock::headless::default_rate / 1000;  // 700 ms
constexpr uint32_t IC_KEY_B = IC_KEY_A + 1;
constexpr uint32_t IC_JOY1_BUTTON6 = IC_JOY1_BUTTON1 + 5;

class InputMenus : public MenuMachine {
 protected:
  // A frame with nothing held (the menu sees Select released), Select on the
  // row at state, the presses one frame each with a frame between, then the
  // time window passed: the state after.
  int record(MenuFn menu, int state, const std::vector<Keys>& presses) {
    state = run_last(menu, state, {{}, {key::enter}});
    EXPECT_NE((state - 1) & (1 << 12), 0) << "recording";
    state = run_last(menu, state, {{}});
    for (const Keys& k : presses)
      state = run_last(menu, state, {k, {}});
    EXPECT_NE((state - 1) & (1 << 12), 0) << "still recording within the window";
    plat::clock::headless::advance(past_the_window);
    return run_last(menu, state, {{}});
  }
};

// The ColecoVision's menu rows in port order: where each sets its bit
// (active low), the key it answers to before any change, and the sequence it
// has from the driver (own: the keypad keys) or from the default table.
struct ColecoRow {
  const char* title;
  int port;
  uint16_t mask;
  uint8_t old_scan;
  std::vector<uint32_t> codes;
  bool own;
};

const uint32_t J1 = IC_JOY1_LEFT, J2 = IC_JOY1_LEFT + 10;  // left, right, up, down, buttons from there
const ColecoRow coleco_rows[] = {
    {"0 (pad 1)", 0, 0x01, 0x0b, {IC_KEY_0}, true},
    {"1 (pad 1)", 0, 0x02, 0x02, {IC_KEY_0 + 1}, true},
    {"2 (pad 1)", 0, 0x04, 0x03, {IC_KEY_0 + 2}, true},
    {"3 (pad 1)", 0, 0x08, 0x04, {IC_KEY_0 + 3}, true},
    {"4 (pad 1)", 0, 0x10, 0x05, {IC_KEY_0 + 4}, true},
    {"5 (pad 1)", 0, 0x20, 0x06, {IC_KEY_0 + 5}, true},
    {"6 (pad 1)", 0, 0x40, 0x07, {IC_KEY_0 + 6}, true},
    {"7 (pad 1)", 0, 0x80, 0x08, {IC_KEY_0 + 7}, true},
    {"8 (pad 1)", 1, 0x01, 0x09, {IC_KEY_0 + 8}, true},
    {"9 (pad 1)", 1, 0x02, 0x0a, {IC_KEY_0 + 9}, true},
    {"# (pad 1)", 1, 0x04, 0x0c, {IC_KEY_MINUS}, true},
    {". (pad 1)", 1, 0x08, 0x0d, {IC_KEY_EQUALS}, true},
    {"P1 Button 2", 1, 0x40, 0x38, {IC_KEY_LALT, IC_OR, J1 + 5}, false},
    {"P1 Up", 2, 0x01, 0xc8, {IC_KEY_UP, IC_OR, J1 + 2}, false},
    {"P1 Right", 2, 0x02, 0xcd, {IC_KEY_RIGHT, IC_OR, J1 + 1}, false},
    {"P1 Down", 2, 0x04, 0xd0, {IC_KEY_DOWN, IC_OR, J1 + 3}, false},
    {"P1 Left", 2, 0x08, 0xcb, {IC_KEY_LEFT, IC_OR, J1}, false},
    {"P1 Button 1", 2, 0x40, 0x1d, {IC_KEY_LCONTROL, IC_OR, J1 + 4}, false},
    {"0 (pad 2)", 3, 0x01, 0x52, {IC_KEY_PAD_0}, true},
    {"1 (pad 2)", 3, 0x02, 0x4f, {IC_KEY_PAD_0 + 1}, true},
    {"2 (pad 2)", 3, 0x04, 0x50, {IC_KEY_PAD_0 + 2}, true},
    {"3 (pad 2)", 3, 0x08, 0x51, {IC_KEY_PAD_0 + 3}, true},
    {"4 (pad 2)", 3, 0x10, 0x4b, {IC_KEY_PAD_0 + 4}, true},
    {"5 (pad 2)", 3, 0x20, 0x4c, {IC_KEY_PAD_0 + 5}, true},
    {"6 (pad 2)", 3, 0x40, 0x4d, {IC_KEY_PAD_0 + 6}, true},
    {"7 (pad 2)", 3, 0x80, 0x47, {IC_KEY_PAD_0 + 7}, true},
    {"8 (pad 2)", 4, 0x01, 0x48, {IC_KEY_PAD_0 + 8}, true},
    {"9 (pad 2)", 4, 0x02, 0x49, {IC_KEY_PAD_0 + 9}, true},
    {"# (pad 2)", 4, 0x04, 0x4a, {IC_KEY_PAD_MINUS}, true},
    {". (pad 2)", 4, 0x08, 0x4e, {IC_KEY_PAD_PLUS}, true},
    {"P2 Button 2", 4, 0x40, 0x1f, {IC_KEY_A + 18, IC_OR, J2 + 5}, false},  // S
    {"P2 Up", 5, 0x01, 0x13, {IC_KEY_A + 17, IC_OR, J2 + 2}, false},        // R
    {"P2 Right", 5, 0x02, 0x22, {IC_KEY_A + 6, IC_OR, J2 + 1}, false},      // G
    {"P2 Down", 5, 0x04, 0x21, {IC_KEY_A + 5, IC_OR, J2 + 3}, false},       // F
    {"P2 Left", 5, 0x08, 0x20, {IC_KEY_A + 3, IC_OR, J2}, false},           // D
    {"P2 Button 1", 5, 0x40, 0x1e, {IC_KEY_A, IC_OR, J2 + 4}, false},       // A
};
static_assert(std::size(coleco_rows) == 36, "12 keypad keys, 2 buttons and 4 directions a controller");

InputCombo combo_of(const std::vector<uint32_t>& codes) {
  InputCombo c;
  combo_clear(&c);
  for (size_t i = 0; i < codes.size() && i < 16; ++i)
    c.codes[i] = codes[i];
  return c;
}

TEST_F(InputMenus, TheMachineMenuShowsTheColecoRowsAndMarksTheirOwnAssignments) {
  use(coleco_ports());
  const ColecoRow* rows = coleco_rows;
  struct Case {
    const char* name;
    int selected;
    bool p1_up_recorded;  // P1 Up given Y of its own first
  };
  const Case cases[] = {
      {"the first rows", 0, false},
      {"scrolled to the joystick rows", 15, false},
      {"a row given its own key stands out", 13, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.p1_up_recorded) {
      ASSERT_EQ(record(ui_input_machine_menu, 14, {{key::y}}), 14);
    }
    std::vector<const char*> items, labels;
    std::vector<uint8_t> highlight;
    for (int i = 0; i < 36; ++i) {
      const bool recorded = c.p1_up_recorded && i == 13;
      items.push_back(rows[i].title);
      labels.push_back(keep(label(recorded ? combo({IC_KEY_Y}) : combo_of(rows[i].codes))));
      highlight.push_back(rows[i].own || recorded ? 1 : 0);
    }
    items.push_back("Return to Main Menu");
    highlight.push_back(0);
    EXPECT_TRUE(frame_picture(ui_input_machine_menu, c.selected + 1) ==
                menu_picture(items, labels, highlight, c.selected, 0));
    if (c.selected == 13) {
      // while recording: four blanks between both triangles
      const int recording = run_last(ui_input_machine_menu, 14, {{key::enter}});
      labels[13] = "    ";
      EXPECT_TRUE(frame_picture(ui_input_machine_menu, recording) ==
                  menu_picture(items, labels, highlight, 13, 3));
    }
  }
}

// General menu row 31 is the table's "1 Player Start" (digit 1); machine menu
// row 13 the ColecoVision's P1 Up, which takes the table's sequence.
TEST_F(InputMenus, RecordingReplacesThenAddsAlternativesAndCancelsToTheDefault) {
  struct Menu {
    const char* name;
    MenuFn menu;
    int row;
    uint32_t cleared;  // what a cancelled or empty recording leaves
  };
  const Menu menus[] = {
      {"input (general)", ui_input_general_menu, 31, IC_NONE},
      {"input (this machine)", ui_input_machine_menu, 13, IC_FROM_TABLE},
  };
  struct Case {
    const char* name;
    std::vector<std::vector<Keys>> recordings;  // each after the moves before it
    std::vector<Script> moves_before;           // the frames before each recording
    bool cancel_last;                           // the last recording ended with Esc
    InputCombo want;                            // IC_FROM_TABLE stands for the menu's cleared code
    int replace;
  };
  const uint32_t cleared = IC_FROM_TABLE;
  const std::vector<DefaultInputRow> table_before(default_input_table, default_input_table + DEFAULT_INPUT_ROWS);
  const Case cases[] = {
      {"a recording replaces the sequence", {{{key::y}}}, {{}}, false, combo({IC_KEY_Y}), 0},
      {"two presses in the window make one sequence", {{{key::y}, {key::b}}}, {{}}, false,
       combo({IC_KEY_Y, IC_KEY_B}), 0},
      {"Select again on the row adds an alternative", {{{key::y}}, {{key::b}}}, {{}, {}}, false,
       combo({IC_KEY_Y, IC_OR, IC_KEY_B}), 0},
      {"moving away and back first makes it replace", {{{key::y}}, {{key::b}}},
       {{}, taps({key::down, key::up})}, false, combo({IC_KEY_B}), 0},
      {"Esc while recording", {{}}, {{}}, true, combo({cleared}), 1},
      {"Esc after a recording", {{{key::y}}, {}}, {{}, {}}, true, combo({cleared}), 1},
      {"the same key twice records nothing valid", {{{key::y}, {key::y}}}, {{}}, false, combo({cleared}), 1},
  };
  for (const Menu& m : menus) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.name);
      std::copy(table_before.begin(), table_before.end(), default_input_table);
      use(coleco_ports());
      setup_menu_state.input_record_replace = 1;
      InputCombo* sequence = m.menu == ui_input_general_menu ? &default_input_table[m.row].combo
                                                             : &Machine->input_ports[17].combo;
      int state = m.row + 1;
      for (size_t i = 0; i < c.recordings.size(); ++i) {
        state = run_last(m.menu, state, c.moves_before[i]);
        const bool last = i + 1 == c.recordings.size();
        if (last && c.cancel_last) {
          state = run_last(m.menu, state, {{}, {key::enter}, {}, {key::esc}});
        } else {
          state = record(m.menu, state, c.recordings[i]);
        }
        EXPECT_EQ(state, m.row + 1) << "recording " << i << " ends on its row";
      }
      InputCombo want = c.want;
      if (want.codes[0] == IC_FROM_TABLE)
        want.codes[0] = m.cleared;
      EXPECT_EQ(combo_compare(sequence, &want), 0) << label(*sequence);
      EXPECT_EQ(setup_menu_state.input_record_replace, c.replace);
      // Esc in the menu now only goes back, the recording over
      EXPECT_EQ(run_last(m.menu, state, {{}, {key::esc}}), 0);
      EXPECT_EQ(setup_menu_state.input_record_replace, 1) << "leaving the menu: the next recording replaces";
    }
  }
}

class InputMenusWithJoystick : public InputMenus {
 protected:
  void SetUp() override {
    start(true);
    prepare();
  }
  // These keys and buttons held, seen by the next query.
  void held(const Keys& keys, const std::vector<int>& buttons) {
    set_devices(keys, buttons);
    poll_input_devices();
    poll_input_devices();
  }
  uint16_t port_bits(int port, uint16_t mask, const Keys& keys, const std::vector<int>& buttons) {
    held(keys, buttons);
    port_values_refresh();
    const uint16_t bits = port_value_get(port) & mask;
    port_values_after_vblank();
    return bits;
  }
};

TEST_F(InputMenusWithJoystick, EveryColecoPlayerRowTakesANewKeyOrButtonThroughTheMenu) {
  struct NewInput {
    const char* name;
    Keys keys;
    std::vector<int> buttons;
    uint32_t code;
  };
  const NewInput inputs[] = {
      {"the Y key", {key::y}, {}, IC_KEY_Y},
      {"joystick button 6", {}, {5}, IC_JOY1_BUTTON6},
  };
  for (int i = 0; i < 36; ++i) {
    const ColecoRow& row = coleco_rows[i];
    for (const NewInput& in : inputs) {
      SCOPED_TRACE(std::string(row.title) + " to " + in.name);
      use(coleco_ports());
      setup_menu_state.input_record_replace = 1;
      const InputPort* port_row = Machine->input_ports;
      while (port_row->type != IPT_TERMINATOR && !(port_row_title(port_row) &&
                                                   std::string(port_row_title(port_row)) == row.title))
        ++port_row;
      ASSERT_NE(port_row->type, IPT_TERMINATOR);
      const InputCombo before = combo_of(row.codes);
      EXPECT_EQ(combo_compare(port_row_active_combo(port_row), &before), 0) << label(*port_row_active_combo(port_row));
      ASSERT_EQ(port_bits(row.port, row.mask, {row.old_scan}, {}), 0) << "the old key presses it";

      int state = i + 1;
      const auto frame = [&](const Keys& keys, const std::vector<int>& buttons) {
        held(keys, buttons);
        state = ui_input_machine_menu(bitmap, state);
      };
      frame({}, {});
      frame({key::enter}, {});
      frame({}, {});
      frame(in.keys, in.buttons);
      frame({}, {});
      plat::clock::headless::advance(past_the_window);
      frame({}, {});
      EXPECT_EQ(state, i + 1) << "the recording over, on its row";

      const InputCombo want = combo({in.code});
      EXPECT_EQ(combo_compare(&port_row->combo, &want), 0) << label(port_row->combo);
      EXPECT_EQ(port_bits(row.port, row.mask, in.keys, in.buttons), 0) << "the new input presses it";
      EXPECT_EQ(port_bits(row.port, row.mask, {row.old_scan}, {}), row.mask) << "the old key no longer";
      EXPECT_EQ(port_bits(row.port, row.mask, {}, {}), row.mask);
    }
  }
}

// Rows the user may not assign stay out: in the general menu a table row
// hidden, cheat-only without the cheat option, unnamed or unlisted; in the
// machine menu a hidden or cheat-only control together with its parameter
// row, which takes its name and sequence from the table as the control does.
TEST_F(InputMenus, HiddenCheatOnlyAndUnnamedRowsStayOut) {
  constexpr int start_1 = 31;  // the table's "1 Player Start"
  auto paddle = [](uint32_t flags) {
    return std::vector<InputPortDef>{port_start(), {0xff, 0x80, IPT_PADDLE | flags, T},
                                     {0x00, 0xff, ipt_analog_params(100, 8), T}, end()};
  };
  struct Case {
    const char* name;
    MenuFn menu;
    std::vector<InputPortDef> ports;
    uint32_t start_1_flags;
    const char* start_1_name;  // null: unnamed
    bool start_1_unlisted;
    int cheat;
    int rows;  // the Return row included; 0: no menu
  };
  const char* const named = "1 Player Start";
  const Case cases[] = {
      {"the table as it is", ui_input_general_menu, coleco_ports(), 0, named, false, 0, 177},
      {"a hidden table row", ui_input_general_menu, coleco_ports(), IPF_HIDDEN, named, false, 0, 176},
      {"a cheat-only table row", ui_input_general_menu, coleco_ports(), IPF_NEEDS_CHEATS, named, false, 0, 176},
      {"a cheat-only table row, cheats on", ui_input_general_menu, coleco_ports(), IPF_NEEDS_CHEATS, named, false,
       1, 177},
      {"an unnamed table row", ui_input_general_menu, coleco_ports(), 0, nullptr, false, 0, 176},
      {"an unlisted table row", ui_input_general_menu, coleco_ports(), 0, named, true, 0, 176},
      {"a paddle and its parameter row", ui_input_machine_menu, paddle(0), 0, named, false, 0, 3},
      {"a hidden paddle", ui_input_machine_menu, paddle(IPF_HIDDEN), 0, named, false, 0, 0},
      {"a cheat-only paddle", ui_input_machine_menu, paddle(IPF_NEEDS_CHEATS), 0, named, false, 0, 0},
      {"a cheat-only paddle, cheats on", ui_input_machine_menu, paddle(IPF_NEEDS_CHEATS), 0, named, false, 1, 3},
  };
  DefaultInputRow& row = default_input_table[start_1];
  ASSERT_STREQ(row.name, named);
  const DefaultInputRow kept_row = row;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row = kept_row;
    row.type = (c.start_1_unlisted ? IPT_UNLISTED : row.type) | c.start_1_flags;
    row.name = c.start_1_name;
    run_options.cheat = c.cheat;
    use(c.ports);
    EXPECT_EQ(run_last(c.menu, 1, taps({key::up})), c.rows);
  }
  row = kept_row;
}

}  // namespace
