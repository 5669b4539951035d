// The host's input devices on the headless platform: the key and joystick
// lists with their host and standard codes, the reported key state across
// polls, the axis thresholds and stick scaling, mouse capture, the console
// and Esc answers without a window on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "src/host/clock.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/clock.h"
#include "src/host/platform/console.h"
#include "src/host/platform/signals.h"
#include "src/host/platform/input.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace {

namespace pin = plat::input;

// The standard code expected for items that have no standard one, such as F13 or a joystick's
// seventh button.
constexpr uint32_t host_only = 0x8001;

// Runs each test on simulated devices, clock, console and window. SetUp opens no input device: a
// test calls open() to choose its devices, or opens them itself when the options are what it
// tests.
class HostInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before open() changes the mouse and joystick options.
    globals.keep(host_options).keep_backend();
    plat::set_backend(plat::Backend::headless);
    // The headless state belongs to the process and not to the fixture, so keys, pads or console
    // bytes could otherwise carry over from one test to the next.
    pin::headless::reset();
    plat::window::headless::reset();
    plat::console::headless::reset();
    plat::clock::headless::reset();
    clock_reset_for_tests();
    clock_state.read_ticks();
    // With no step of its own the clock stands still until a test advances it or the code sleeps;
    // the tests that measure time depend on this.
    plat::clock::headless::set_step(0);
    plat::window::Window w;
    ASSERT_EQ(plat::window::create("input", 0, 0, 100, 100, plat::window::Form::windowed, false, &w), plat::ok);
  }
  void TearDown() override {
    // The devices are closed before the simulated input they were opened on is reset.
    dinput_close_all();
    input_main_window_report(false);
    plat::window::headless::reset();
    pin::headless::reset();
    plat::console::headless::reset();
    plat::clock::headless::reset();
    clock_reset_for_tests();
  }
  // Options and simulated devices must both be in place before dinput_open_all, which builds the
  // item lists from them.
  void open(bool mouse, int joysticks) {
    host_options.mouse = mouse;
    host_options.joystick = joysticks > 0;
    if (mouse)
      pin::headless::set_mouse_count(1);
    for (int j = 0; j < joysticks; ++j)
      pin::headless::add_joystick("pad", 3, 8);
    ASSERT_EQ(dinput_open_all(), 0);
    // Ends the released state, in which the keyboard is not acquired. The window report after it
    // makes key queries use the keyboard and not the console.
    input_set_released(0);
    input_main_window_report(true);
  }
  // Searches a list that ends at an entry with a null name, and returns null when the name is
  // absent.
  static const HostCodeInfo* find(const HostCodeInfo* list, const std::string& name) {
    for (; list->name; ++list)
      if (name == list->name)
        return list;
    return nullptr;
  }
  testsupport::GlobalsGuard globals;
};

TEST_F(HostInput, TheKeyListCarriesHostAndStandardCodes) {
  open(false, 0);
  struct Case {
    uint8_t scan;
    uint32_t host_code;
    uint32_t standard;
  };
  // A host code packs the scan code in its low byte, the virtual key in the next and ASCII in the
  // third: 0x41411e is scan 1e, key 41, character 41. A part the key lacks is zero, so keypad 2 is
  // 0x6250.
  const Case cases[] = {
      {0x1e, 0x41411e, 0},          // A: scan, virtual key, ASCII
      {0x01, 0x1b1b01, 58},         // Esc
      {0x50, 0x6250, 38},           // keypad 2: no ASCII
      {0xb7, 0xb7, 91},             // print screen: no virtual key
      {0x9d, 0x119d, 96},           // right control
      {0x64, 0x7c64, host_only},    // F13
      {0xc5, 0xc5, host_only},      // a key outside the host table: its scan code alone
  };
  int count = 0;
  for (const HostCodeInfo* k = osd_keyboard_items(); k->name; ++k)
    ++count;
  // Equal counts show that keys without a standard code or a virtual key are listed too.
  EXPECT_EQ(count, static_cast<int>(pin::key_table().size()));
  for (const Case& c : cases) {
    // The name comes from the platform's key table by scan code, so the cases need not repeat it.
    const HostCodeInfo* item = find(osd_keyboard_items(), pin::key_by_scan(c.scan)->name);
    ASSERT_NE(item, nullptr) << std::hex << int(c.scan);
    EXPECT_EQ(item->host_code, c.host_code) << std::hex << int(c.scan);
    EXPECT_EQ(item->standard_code, c.standard) << std::hex << int(c.scan);
  }
}

TEST_F(HostInput, TheJoystickListNamesMouseButtonsAxesAndButtons) {
  open(true, 2);
  struct Case {
    const char* name;
    uint32_t host_code;
    uint32_t standard;
  };
  // In a host code bits 12 and up are the stick, the next four bits the kind (0 axis minus, 1 axis
  // plus, 2 button, 3 mouse button) and the low byte the index: 0x1101 is stick 2, plus, axis 1.
  // Standard codes run ten to a stick, four for X and Y and six for buttons, so J1 starts at 105
  // and J2 at 115.
  const Case cases[] = {
      {"Mouse Button 0", 0x300, host_only}, {"Mouse Button 3", 0x303, host_only},
      {"J1 X Axis -", 0x000, 105},          {"J1 X Axis +", 0x100, 106},
      {"J1 Y Axis -", 0x001, 107},          {"J1 Y Axis +", 0x101, 108},
      {"J1 Z Axis +", 0x102, host_only},    {"J1 Button 0", 0x200, 109},
      {"J1 Button 5", 0x205, 114},          {"J1 Button 6", 0x206, host_only},
      {"J2 Y Axis +", 0x1101, 118},         {"J2 Button 0", 0x1200, 119},
  };
  for (const Case& c : cases) {
    const HostCodeInfo* item = find(osd_stick_items(), c.name);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->host_code, c.host_code) << c.name;
    EXPECT_EQ(item->standard_code, c.standard) << c.name;
  }
  EXPECT_STREQ(osd_stick_items()[0].name, "Mouse Button 0") << "mice come first";
}

TEST_F(HostInput, WithoutTheOptionsNoMouseOrJoystickIsListed) {
  // The devices exist but the options are left alone. open() is not used because it would set
  // them.
  pin::headless::set_mouse_count(1);
  pin::headless::add_joystick("pad", 3, 8);
  ASSERT_EQ(dinput_open_all(), 0);
  EXPECT_EQ(osd_stick_items()[0].name, nullptr);
}

TEST_F(HostInput, KeyChangesReachTheReportOnThePollAfter) {
  open(false, 0);
  const uint8_t a = 0x1e;
  struct Step {
    const char* name;
    int change;  // 1 press, 0 release, -1 nothing, before the poll
    int reported;
  };
  // The report is one poll behind: each poll publishes what the poll before it saw. In the sixth
  // step the key is already up, but the press seen by the fifth poll is still due, so a short tap
  // is not lost.
  const Step steps[] = {
      {"pressed: not yet reported", 1, 0},
      {"no further change: reported", -1, 1},
      {"released: still down", 0, 1},
      {"then up", -1, 0},
      {"a press", 1, 0},
      {"released before the next report: reported once", 0, 1},
      {"then up", -1, 0},
  };
  for (const Step& s : steps) {
    // A change of -1 leaves the simulated key as it was, so only the poll moves the report on.
    if (s.change >= 0)
      pin::headless::set_key(a, s.change == 1);
    poll_input_devices();
    EXPECT_EQ(osd_key_code_pressed(0x41411e) != 0, s.reported == 1) << s.name;
  }
}

TEST_F(HostInput, WithoutFocusEveryKeyReadsUp) {
  open(false, 0);
  pin::headless::set_key(0x1e, true);
  // Two polls are needed for the press to reach the report, and two more after the focus change
  // for it to leave.
  poll_input_devices();
  poll_input_devices();
  // The scan code alone is accepted in a query, without the virtual key and ASCII bytes.
  ASSERT_NE(osd_key_code_pressed(0x1e), 0);
  plat::window::headless::set_focus(false);
  poll_input_devices();
  poll_input_devices();
  EXPECT_EQ(osd_key_code_pressed(0x1e), 0);
}

TEST_F(HostInput, AKeyboardThatCannotBeReadFallsBackToTheSystemKeyState) {
  open(false, 0);
  input_set_released(1);  // frozen: the keyboard read fails and is not re-acquired
  pin::headless::set_key(0x1e, true);
  poll_input_devices();
  poll_input_devices();
  EXPECT_NE(osd_key_code_pressed(0x1e), 0);
  // The polls did not take the keyboard back, so the press above cannot have come from the device.
  EXPECT_FALSE(pin::headless::acquired(pin::Device::keyboard));
}

TEST_F(HostInput, AKeyQueryPollsAgainAfterAQuarterSecond) {
  open(false, 0);
  pin::headless::set_key(0x1e, true);
  // This test never calls poll_input_devices: the queries do the polling, and this one finds
  // nothing reported yet.
  EXPECT_EQ(osd_key_code_pressed(0x1e), 0);
  // One tick more than a quarter of a second, so the limit is passed whichever way the comparison
  // treats equality.
  plat::clock::headless::advance(static_cast<uint64_t>(clock_state.ticks_per_second / 4) + 1);
  osd_key_code_pressed(0x1e);  // the change, seen by a poll of its own
  // A second interval is needed because the first poll only sees the press and the next one
  // reports it.
  plat::clock::headless::advance(static_cast<uint64_t>(clock_state.ticks_per_second / 4) + 1);
  EXPECT_NE(osd_key_code_pressed(0x1e), 0);
}

TEST_F(HostInput, AxesPassTheirThresholdsAndScaleToSticks) {
  open(true, 1);
  struct Case {
    int32_t x;
    int negative, positive;  // the X axis's two host joystick codes
    int stick_x;
  };
  // The limits are not symmetric: plus is on from 8192, while minus needs -8193. Stick values are
  // the axis over 256, rounded: 8191 gives 32 and 32767 gives 128, not 127.
  const Case cases[] = {
      {0, 0, 0, 0},          {8191, 0, 0, 32},      {8192, 0, 1, 32},   {-8192, 0, 0, -32},
      {-8193, 1, 0, -32},    {32767, 0, 1, 128},    {-32768, 1, 0, -128},
  };
  for (const Case& c : cases) {
    pin::JoystickState js{};
    js.axes[0] = c.x;
    js.buttons[2] = 0x80;
    pin::headless::set_joystick(0, js);
    // One poll is enough here; unlike keys, joystick state is reported by the poll that reads it.
    poll_input_devices();
    EXPECT_EQ(osd_joy_code_pressed(0x000), c.negative) << c.x;
    EXPECT_EQ(osd_joy_code_pressed(0x100), c.positive) << c.x;
    // Starting from 99 shows that the call writes both outputs, also when the answer is 0.
    int x = 99, y = 99;
    osd_stick_axes(0, &x, &y);
    EXPECT_EQ(x, c.stick_x) << c.x;
    EXPECT_EQ(y, 0);
  }
  EXPECT_EQ(osd_joy_code_pressed(0x202), 1);
  EXPECT_EQ(osd_joy_code_pressed(0x203), 0);
  // 0x1202 is button 2 of a second stick, where only one was opened; 0x0402 has kind 4, which the
  // lists do not use.
  EXPECT_EQ(osd_joy_code_pressed(0x1202), 0) << "a joystick not found";
  EXPECT_EQ(osd_joy_code_pressed(0x0402), 0) << "an unknown kind";
  int x = 99, y = 99;
  // A stick that does not exist gives a centred position and does not leave the outputs as they
  // were.
  osd_stick_axes(2, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(HostInput, MiceAreReadOnceCaptureIsOn) {
  open(true, 0);
  pin::MouseState m{};
  m.dx = 5;
  m.dy = -3;
  m.buttons[1] = 0x80;
  pin::headless::set_mouse(m);
  poll_input_devices();
  EXPECT_EQ(mouse_grab_active(), 0);
  EXPECT_EQ(osd_joy_code_pressed(0x301), 0) << "not read before capture";
  int x = 0, y = 0;
  // Stick 3 does not exist, yet asking for it is enough; the returned position is of no interest
  // here.
  osd_stick_axes(3, &x, &y);  // any stick request switches capture on
  EXPECT_EQ(mouse_grab_active(), 1);
  EXPECT_TRUE(pin::headless::acquired(pin::Device::mouse));
  // Capture alone delivers nothing: the movement and button arrive with the next poll.
  poll_input_devices();
  int dx = 0, dy = 0;
  osd_mouse_delta(0, &dx, &dy);
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, -3);
  EXPECT_EQ(osd_joy_code_pressed(0x301), 1);
  // dx still holds 5 from the first mouse, so the 0 must be written by this call.
  osd_mouse_delta(1, &dx, &dy);
  EXPECT_EQ(dx, 0) << "a mouse not found";
  // Releasing the input also ends capture, so a later stick request has to switch it on again.
  input_set_released(1);
  EXPECT_EQ(mouse_grab_active(), 0);
}

TEST_F(HostInput, WithoutAWindowOnScreenKeysComeFromTheConsole) {
  open(false, 0);
  input_main_window_report(false);
  // Held down for the whole test, to show that a real key has no effect while the console is the
  // source.
  pin::headless::set_key(0x1e, true);
  poll_input_devices();
  poll_input_devices();
  plat::console::headless::push_bytes("xy");
  // Each poll takes one byte: this one takes 'x', and 'y' waits for the poll further down. The
  // first query uses the byte up, whatever code it asks for.
  poll_input_devices();
  EXPECT_EQ(osd_key_code_pressed(0x2e), 1) << "any console key counts as the key asked for";
  EXPECT_EQ(osd_key_code_pressed(0x1d), 0) << "one press answers one query: never Ctrl and C at once";
  EXPECT_EQ(osd_key_code_pressed(0x1e), 0) << "the keyboard is not asked";
  poll_input_devices();
  EXPECT_EQ(osd_key_code_pressed(0x1e), 1) << "the next byte, at the next poll";
  window_state.host_quit_requested = 1;
  // The answers alternate so that a caller waiting for Esc to go up and then down sees both.
  const int esc[] = {0, 1, 0, 1};
  for (int want : esc)
    EXPECT_EQ(osd_key_code_pressed(0x1b1b01), want) << "after the window is gone";
  // The fixture does not keep window_state, so the flag is put back by hand; left at 1 it would
  // reach later tests.
  window_state.host_quit_requested = 0;
}

// A key wait reads the console at once, sleeps between its looks (the clock
// moves on, nothing spins) and ends when a quit signal arrives.
TEST_F(HostInput, KeyWaitsPollAtOnceSleepAndEndOnAQuitSignal) {
  plat::window::headless::reset();
  open(false, 0);
  input_main_window_report(false);
  plat::console::headless::push_bytes("x");
  EXPECT_EQ(osd_key_wait_begin(), 0);
  // No poll is called here, so the byte can only have been read by osd_key_wait_begin.
  EXPECT_EQ(osd_key_code_pressed(0x2e), 1) << "read by the wait's first poll";
  // The headless clock moves when the code sleeps, so a wait that only spun would show no
  // difference. The least accepted is a thousandth of a second.
  uint64_t before = plat::clock::headless::now();
  EXPECT_EQ(osd_key_wait_idle(), 0);
  EXPECT_GE(plat::clock::headless::now() - before, plat::clock::ticks_per_second() / 1000) << "slept";
  plat::signals::headless::request_quit();
  // The return value tells the caller whether to stop: 0 means go on waiting, 1 means a quit
  // arrived. The signal also sets the flag that the Esc answers depend on.
  EXPECT_EQ(osd_key_wait_idle(), 1);
  EXPECT_EQ(window_state.host_quit_requested, 1);
  window_state.host_quit_requested = 0;
  // TearDown does not reset the signals, so a pending request is cleared here.
  plat::signals::headless::reset();
  plat::window::headless::reset();
}

TEST_F(HostInput, TheMillisecondClockIsTheHostClock) {
  uint32_t before = osd_clock_ms();
  plat::clock::headless::advance(1234000);  // ticks of 1 us
  // 1234000 microseconds are 1234 ms. The unsigned difference holds even if the counter wraps
  // between the two readings.
  EXPECT_EQ(osd_clock_ms() - before, 1234u);
}

}  // namespace

namespace {

// Drops the unused IC_NONE slots, so a combo compares equal to a plain list of its codes whatever
// the size of its array.
std::vector<uint32_t> codes_of(const InputCombo& c) {
  std::vector<uint32_t> v;
  for (uint32_t code : c.codes)
    if (code != IC_NONE)
      v.push_back(code);
  return v;
}

// Finds the first row of the type. The result refers into the table, so it is valid only while
// that table lives and is not resized.
const DefaultInputRow& row_of(const std::vector<DefaultInputRow>& table, uint32_t type) {
  auto it = std::find_if(table.begin(), table.end(), [&](const DefaultInputRow& r) { return r.type == type; });
  EXPECT_NE(it, table.end()) << type;
  return *it;
}

}  // namespace

// The panels' layout: arrows become keypad arrows in every row, and the
// panel's own rows take their keys, with a joystick button where the panel
// has one. Without either option only the configuration menu moves off Tab
// alone, so Alt+Tab no longer opens it.
TEST(HostInputRemap, HotrodRewritesTheDefaultTableAndOtherwiseOnlyTheConfigMenu) {
  testsupport::GlobalsGuard globals;
  globals.keep(host_options);
  const std::vector<uint32_t> config = {IC_KEY_TAB, IC_NOT, IC_KEY_LALT, IC_NOT, IC_KEY_RALT};
  struct Case {
    int hotrod, hotrodse;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}}) {
    SCOPED_TRACE(testing::Message() << "hotrod " << c.hotrod << " hotrodse " << c.hotrodse);
    host_options.hotrod = c.hotrod;
    host_options.hotrodse = c.hotrodse;
    // The remap edits rows in place, so each case gets a fresh copy and default_input_table stays
    // as the reference to compare with.
    std::vector<DefaultInputRow> table(std::begin(default_input_table), std::end(default_input_table));
    osd_hotrod_remap(table.data());
    EXPECT_EQ(codes_of(row_of(table, IPT_UI_CONFIG_MENU).combo), config);
    // Without a panel option each other row must match the default at the same index. The checks
    // after the continue apply to the panel layouts only.
    if (!c.hotrod && !c.hotrodse) {
      for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].type != IPT_UI_CONFIG_MENU) {
          EXPECT_EQ(codes_of(table[i].combo), codes_of(default_input_table[i].combo)) << table[i].name;
        }
      }
      continue;
    }
    // Keypad codes follow one another from 0, so adding 8 gives keypad 8, the up arrow.
    const uint32_t pad8 = IC_KEY_PAD_0 + 8;
    EXPECT_EQ(codes_of(row_of(table, IPT_STICK_UP).combo), (std::vector<uint32_t>{pad8, IC_OR, IC_JOY1_UP}));
    EXPECT_EQ(codes_of(row_of(table, IPT_UI_UP).combo), (std::vector<uint32_t>{pad8, IC_OR, IC_JOY1_UP}));
    EXPECT_EQ(codes_of(row_of(table, IPT_BUTTON_1).combo),
              (std::vector<uint32_t>{IC_KEY_LCONTROL, IC_OR, IC_JOY1_BUTTON1}));
    // A row's type combines the player flag with the control, here player 2's sixth button. Its
    // joystick code is 15 past stick 1's first button: ten to reach the second stick and five to
    // its sixth button.
    EXPECT_EQ(codes_of(row_of(table, IPF_PLAYER2 | (IPT_BUTTON_1 + 5)).combo),
              (std::vector<uint32_t>{IC_KEY_OPEN_BRACKET, IC_OR, IC_JOY1_BUTTON1 + 15}));
    // The whole list is compared, so a leftover joystick alternative in this row would fail.
    EXPECT_EQ(codes_of(row_of(table, IPT_UI_SELECT).combo), (std::vector<uint32_t>{IC_KEY_LCONTROL}));
    EXPECT_EQ(codes_of(row_of(table, IPT_COIN_1 + 1).combo), (std::vector<uint32_t>{IC_KEY_0 + 4}));
    EXPECT_EQ(codes_of(row_of(table, IPT_RSTICK_RIGHT).combo), (std::vector<uint32_t>{IC_KEY_A + 6}));
    // Player 3's buttons are not the panel's: only their arrows would move.
    const std::vector<DefaultInputRow> defaults(std::begin(default_input_table), std::end(default_input_table));
    EXPECT_EQ(codes_of(row_of(table, IPF_PLAYER3 | IPT_BUTTON_1).combo),
              codes_of(row_of(defaults, IPF_PLAYER3 | IPT_BUTTON_1).combo));
    // Looks at every slot of every row, so an arrow left in a row not named above is found too.
    for (const DefaultInputRow& r : table)
      for (uint32_t code : r.combo.codes)
        EXPECT_TRUE(code != IC_KEY_UP && code != IC_KEY_DOWN && code != IC_KEY_LEFT && code != IC_KEY_RIGHT) << r.name;
  }
}

// Typed characters and axis calibration have no function on this host: the queries answer 0 or
// null, and the calls that return nothing need only be harmless in sequence.
TEST(HostInputStubs, NoTypedCharactersAndNoCalibration) {
  EXPECT_EQ(osd_read_typed_char(0), 0);
  EXPECT_EQ(osd_read_typed_char(1), 0);
  EXPECT_EQ(osd_axis_setup_required(), 0);
  osd_axis_setup_open();
  osd_axis_setup_record();
  osd_axis_setup_close();
  EXPECT_EQ(osd_axis_setup_hint(), nullptr);
}

// While the debugger's window is on screen the keys are the debugger's: a
// held button, a moved stick and a moving mouse read as let go, centred and
// still, and are read again once the window is hidden.
TEST_F(HostInput, JoysticksAndMiceLetGoWhileTheDebuggersWindowIsShown) {
  // The debugger window set below belongs to this test alone.
  globals.keep(window_state);
  open(true, 1);
  plat::window::Window debugger;
  ASSERT_EQ(plat::window::create("debug", 0, 0, 640, 480, plat::window::Form::windowed, true, &debugger), plat::ok);
  window_state.debugger_window = debugger;
  int x = 0, y = 0;
  // Without capture the mouse would read as still in the first step too, and the test would show
  // nothing.
  osd_stick_axes(0, &x, &y);  // mouse capture on
  pin::JoystickState js{};
  // X fully right is the plus code 0x100 and Y fully negative is the minus code 0x001, listed as
  // "right" and "up" in the steps.
  js.axes[0] = 32767;
  js.axes[1] = -32768;
  js.buttons[2] = 0x80;
  pin::headless::set_joystick(0, js);
  pin::MouseState m{};
  m.dx = 5;
  m.buttons[1] = 0x80;
  pin::headless::set_mouse(m);
  struct Step {
    const char* name;
    bool shown;
    int button, right, up, stick_x, mouse_button, mouse_dx;
  };
  // The stick and button stay set throughout, so the zeros in the middle row come from the visible
  // window alone. The last row equals the first: nothing has to be pressed again.
  const Step steps[] = {
      {"before the debugger", false, 1, 1, 1, 128, 1, 5},
      {"debugger shown", true, 0, 0, 0, 0, 0, 0},
      {"debugger hidden again", false, 1, 1, 1, 128, 1, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.shown)
      plat::window::show(debugger);
    else
      plat::window::hide(debugger);
    pin::headless::set_mouse(m);  // a movement is read once
    poll_input_devices();
    EXPECT_EQ(osd_joy_code_pressed(0x202), s.button);
    EXPECT_EQ(osd_joy_code_pressed(0x100), s.right);
    EXPECT_EQ(osd_joy_code_pressed(0x001), s.up);
    osd_stick_axes(0, &x, &y);
    EXPECT_EQ(x, s.stick_x);
    EXPECT_EQ(osd_joy_code_pressed(0x301), s.mouse_button);
    int dx = 0, dy = 0;
    osd_mouse_delta(0, &dx, &dy);
    EXPECT_EQ(dx, s.mouse_dx);
  }
}
