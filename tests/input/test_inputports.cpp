// Input ports: the ColecoVision's port definitions expanded and updated from
// the headless host's keys, and small port lists for impulses, toggles,
// stick rules, coin lockouts, vertical-blank bits and analog controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/host/entry.h"
#include "tests/support/input_fixture.h"
#include "src/machine/regions.h"
#include "src/systems/coleco.h"

namespace {

using namespace inputtest;

constexpr const char* T = IP_NAME_FROM_TABLE;

InputPortDef port_start() { return {0, 0, PORT_START, nullptr}; }
InputPortDef end() { return {0, 0, IPT_TERMINATOR, nullptr}; }
// A continuation row adds to the row before it: the fields that elsewhere hold mask and default
// here carry the key code and the joystick code, so both must fit 16 bits.
InputPortDef keys(uint32_t key, uint32_t joy) {
  return {static_cast<uint16_t>(key), static_cast<uint16_t>(joy), IPT_CONTINUATION, nullptr};
}

// The ColecoVision's two controllers: keypad halves and joystick of each,
// every bit active low.
std::vector<InputPortDef> coleco_ports() {
  std::vector<InputPortDef> d;
  // The copy keeps the terminator, which is also what stops the loop; users of this list need not
  // add end().
  for (const InputPortDef* row = coleco_input_ports;; ++row) {
    d.push_back(*row);
    if (row->type == IPT_TERMINATOR)
      return d;
  }
}

class Ports : public InputMachine {
 protected:
  void use(const std::vector<InputPortDef>& defs) {
    // The old rows are freed first, so pointers into Machine->input_ports from before a use() are
    // no longer valid. defs must end in end(), since the expansion gets a bare pointer with no
    // length. A failed assert leaves this helper but not the test that called it.
    port_rows_free(Machine->input_ports);
    Machine->input_ports = port_rows_expand(defs.data());
    ASSERT_NE(Machine->input_ports, nullptr);
  }
  // One frame: the vertical blank's start and end.
  void frame() {
    port_values_refresh();
    port_values_after_vblank();
  }
  uint16_t after_refresh(int port) {
    // The value is read between the two calls, while vertical-blank bits are still inverted; the
    // second call then completes the frame, so each use counts as one frame.
    port_values_refresh();
    uint16_t v = port_value_get(port);
    port_values_after_vblank();
    return v;
  }
};

TEST_F(Ports, ColecoDefinitionsExpandToTheirRows) {
  use(coleco_ports());
  const InputPort* rows = Machine->input_ports;
  int count = 0;
  while (rows[count].type != IPT_TERMINATOR)
    ++count;
  EXPECT_EQ(count, 46);
  struct Case {
    int row;
    uint32_t type;
    uint16_t mask;
    const char* title;
    InputCombo in_force;
  };
  // Controller 2 repeats the stick and button types of controller 1 with IPF_PLAYER2 added, which
  // leads to other keys in the table: row 17 answers the up key, row 40 the letter R (A + 17).
  const Case cases[] = {
      {0, PORT_START, 0, nullptr, combo({})},
      {1, IPT_TILT_SWITCH, 0x01, "0 (pad 1)", combo({IC_KEY_0})},
      {8, IPT_TILT_SWITCH, 0x80, "7 (pad 1)", combo({IC_KEY_0 + 7})},
      {12, IPT_TILT_SWITCH, 0x04, "# (pad 1)", combo({IC_KEY_MINUS})},
      {14, IPT_BUTTON_2, 0x40, "P1 Button 2", combo({IC_KEY_LALT, IC_OR, IC_JOY1_BUTTON1 + 1})},
      {15, IPT_UNLISTED, 0xb0, "UNKNOWN", combo({})},
      {17, IPT_STICK_UP, 0x01, "P1 Up", combo({IC_KEY_UP, IC_OR, IC_JOY1_UP})},
      {18, IPT_STICK_RIGHT, 0x02, "P1 Right", combo({IC_KEY_RIGHT, IC_OR, IC_JOY1_RIGHT})},
      {21, IPT_BUTTON_1, 0x40, "P1 Button 1", combo({IC_KEY_LCONTROL, IC_OR, IC_JOY1_BUTTON1})},
      {24, IPT_TILT_SWITCH, 0x01, "0 (pad 2)", combo({IC_KEY_PAD_0})},
      {36, IPT_TILT_SWITCH, 0x08, ". (pad 2)", combo({IC_KEY_PAD_PLUS})},
      {37, IPT_BUTTON_2 | IPF_PLAYER2, 0x40, "P2 Button 2", combo({IC_KEY_A + 18, IC_OR, 120})},
      {40, IPT_STICK_UP | IPF_PLAYER2, 0x01, "P2 Up", combo({IC_KEY_A + 17, IC_OR, 117})},
      {44, IPT_BUTTON_1 | IPF_PLAYER2, 0x40, "P2 Button 1", combo({IC_KEY_A, IC_OR, 119})},
  };
  for (const Case& c : cases) {
    const InputPort& r = rows[c.row];
    EXPECT_EQ(r.type, c.type) << "row " << c.row;
    EXPECT_EQ(r.mask, c.mask) << "row " << c.row;
    EXPECT_EQ(r.default_value, c.type == PORT_START ? 0 : 0xffff) << "row " << c.row;
    if (c.title) {
      EXPECT_STREQ(port_row_title(&r), c.title) << "row " << c.row;
    }
    EXPECT_EQ(combo_compare(port_row_active_combo(&r), &c.in_force), 0)
        << "row " << c.row << ": " << label(*port_row_active_combo(&r));
  }
  // Resolving row 14 gave left Alt or joystick button 2 without writing it back, so a later change
  // to the table still reaches the row.
  EXPECT_EQ(rows[14].combo.codes[0], IC_FROM_TABLE) << "the row itself defers to the table";
}

TEST_F(Ports, ColecoControllersReadActiveLowBits) {
  use(coleco_ports());
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> keys;
    uint8_t want[6];
  };
  // Idle bits are 1 and a held key clears its own: keys 3 and 7 clear 0x08 and 0x80, leaving 0xff
  // - 0x88 = 0x77; up and fire 1 clear 0x01 and 0x40, leaving 0xbe.
  const Case cases[] = {
      {"nothing held", {}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"pad 1 keys 3 and 7", {scan::d3, scan::d7}, {0x77, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"pad 1 # and .", {scan::minus, scan::equals}, {0xff, 0xf3, 0xff, 0xff, 0xff, 0xff}},
      {"fire 2 of controller 1", {scan::lalt}, {0xff, 0xbf, 0xff, 0xff, 0xff, 0xff}},
      {"up and fire 1", {scan::up, scan::lctrl}, {0xff, 0xff, 0xbe, 0xff, 0xff, 0xff}},
      {"right and down", {scan::right, scan::down}, {0xff, 0xff, 0xf9, 0xff, 0xff, 0xff}},
      {"pad 2 keys 2 and -", {scan::kp2, scan::kp_minus}, {0xff, 0xff, 0xff, 0xfb, 0xfb, 0xff}},
      {"controller 2 up and fire 1", {scan::r, scan::a}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xbe}},
      {"controller 2 fire 2", {scan::s}, {0xff, 0xff, 0xff, 0xff, 0xbf, 0xff}},
  };
  for (const Case& c : cases) {
    hold(c.keys);
    port_values_refresh();
    const uint8_t got[6] = {input_port_0(0), input_port_1(0), input_port_2(0),
                            input_port_3(0), input_port_4(0), input_port_5(0)};
    for (int p = 0; p < 6; ++p)
      EXPECT_EQ(got[p], c.want[p]) << c.name << ", port " << p;
    // The rows' default is 0xffff, so a default not cut to the masks would show here in the high
    // byte, which the 8-bit readers above cannot tell.
    EXPECT_EQ(input_port_2_wide(0), c.want[2]) << c.name << ": only the mask bits are set";
    port_values_after_vblank();
  }
}

TEST_F(Ports, AListThatDoesNotStartAPortLeavesEveryValueZero) {
  use({{0x01, 0x01, IPT_BUTTON_1, T}, end()});
  entry_state.log_switch = 1;  // no log file: the text reaches standard error
  testing::internal::CaptureStderr();
  port_values_refresh();
  std::string err = testing::internal::GetCapturedStderr();
  entry_state.log_switch = 0;
  EXPECT_NE(err.find("Error in InputPort definition: expecting PORT_START\n"), std::string::npos) << err;
  // The row's default is 1, so 0 shows that the refresh gave up at the first row instead of using
  // it.
  EXPECT_EQ(port_value_get(0), 0);
}

TEST_F(Ports, AnImpulseLastsItsLengthFromThePress) {
  // The length in frames sits above the low byte: 3 << 8 asks for three.
  use({port_start(), {0x01, 0x00, IPT_BUTTON_1 | IPF_IMPULSE | (3 << 8), T}, end()});
  struct Case {
    const char* name;
    const char* held;  // one character a frame: 1 held
    const char* bit;   // the bit after each frame's update
  };
  // Only a new press starts a pulse, and a running one is not stretched: counting frames from 0,
  // the press on frame 2 of the second case still leaves the bit off from frame 3.
  const Case cases[] = {
      {"held for ten frames", "1111111111", "1110000000"},
      {"pressed again during the pulse", "1010000000", "1110000000"},
      {"a second press after the pulse", "1000011000", "1110011100"},
  };
  for (const Case& c : cases) {
    hold({});
    // Six idle frames outlast the three-frame pulse, so no case starts inside the last one's.
    for (int i = 0; i < 6; ++i)
      frame();
    std::string got;
    for (size_t i = 0; c.held[i]; ++i) {
      hold(c.held[i] == '1' ? std::initializer_list<uint8_t>{scan::lctrl} : std::initializer_list<uint8_t>{});
      got += (after_refresh(0) & 1) ? '1' : '0';
    }
    EXPECT_EQ(got, c.bit) << c.name;
  }
}

TEST_F(Ports, AFlipFlopTogglesOncePerPressAndKeepsItsState) {
  use({port_start(), {0x02, 0x00, IPT_BUTTON_1 | IPF_FLIPFLOP, T}, end()});
  // Presses start at frames 1 and 5: the first turns the bit on and it stays on through the
  // release, the second turns it off. Holding on changes nothing.
  const char* held = "0110011100";
  std::string got;
  for (size_t i = 0; held[i]; ++i) {
    hold(held[i] == '1' ? std::initializer_list<uint8_t>{scan::lctrl} : std::initializer_list<uint8_t>{});
    got += (after_refresh(0) & 2) ? '1' : '0';
  }
  EXPECT_EQ(got, "0111100000");
  hold({scan::lctrl});
  after_refresh(0);
  EXPECT_EQ(Machine->input_ports[1].default_value, 0x02) << "the toggled state lives in the row's default";
}

TEST_F(Ports, SticksDropOppositeDirectionsAndFourWayKeepsTheFirstPress) {
  struct Case {
    const char* name;
    uint32_t flags;
    std::initializer_list<uint8_t> first;   // held for one frame
    std::initializer_list<uint8_t> second;  // then held
    uint8_t want;                           // bits up 1, down 2, left 4, right 8 (active high here)
  };
  const Case cases[] = {
      {"left and right together", 0, {}, {scan::left, scan::right}, 0x00},
      {"up and down together", 0, {}, {scan::up, scan::down}, 0x00},
      {"8-way diagonal", 0, {scan::up}, {scan::up, scan::left}, 0x05},
      {"4-way: up, then also left keeps up", IPF_NO_DIAGONALS, {scan::up}, {scan::up, scan::left}, 0x01},
      {"4-way: left, then also up keeps left", IPF_NO_DIAGONALS, {scan::left}, {scan::left, scan::up}, 0x04},
      {"4-way: both in one frame, the lower direction drops", IPF_NO_DIAGONALS, {}, {scan::up, scan::left}, 0x04},
      {"4-way: one direction alone", IPF_NO_DIAGONALS, {}, {scan::down}, 0x02},
  };
  for (const Case& c : cases) {
    use({port_start(), {0x01, 0, IPT_STICK_UP | c.flags, T}, {0x02, 0, IPT_STICK_DOWN | c.flags, T},
         {0x04, 0, IPT_STICK_LEFT | c.flags, T}, {0x08, 0, IPT_STICK_RIGHT | c.flags, T}, end()});
    // The first frame gives the refresh a stick position to compare with. Up and then up with left
    // answers 0x01 on a 4-way stick, but both at once from rest answer 0x04, as there is no
    // earlier direction to keep.
    hold(c.first);
    frame();
    hold(c.second);
    EXPECT_EQ(after_refresh(0), c.want) << c.name;
  }
}

// The pulse goes through the main loop's hook; unwired, a press pulses nothing.
TEST_F(Ports, AResetBitPulsesCpuZerosResetLineOncePerPress) {
  globals.keep(input_loop_hooks);
  // Static so that the lambda can reach it without a capture; cleared because a static outlives
  // one run of the test.
  static std::vector<int> pulsed;
  pulsed.clear();
  input_loop_hooks.reset_pulse = [](int cpu) { pulsed.push_back(cpu); };
  use({port_start(), {0x01, 0x00, IPT_BUTTON_1 | IPF_PULSE_RESET, T}, end()});
  const char* held = "0110011100";
  for (size_t i = 0; held[i]; ++i) {
    hold(held[i] == '1' ? std::initializer_list<uint8_t>{scan::lctrl} : std::initializer_list<uint8_t>{});
    frame();
  }
  // One pulse each for the presses at frames 1 and 5, both for CPU 0; the frames held on add none.
  EXPECT_EQ(pulsed, (std::vector<int>{0, 0}));
  input_loop_hooks.reset_pulse = nullptr;
  // A frame with the key up makes the next hold a new press, one that would pulse if the hook were
  // still set.
  hold({});
  frame();
  hold({scan::lctrl});
  EXPECT_EQ(after_refresh(0), 0x01) << "the bit itself still follows the key";
  EXPECT_EQ(pulsed.size(), 2u);
}

TEST_F(Ports, ALockedOutCoinSlotTakesNothing) {
  use({port_start(), {0x01, 0x01, IPT_COIN_1, T}, {0x02, 0x02, IPT_COIN_1 + 1, T}, end()});
  hold({scan::d5, 0x07});  // coin 1 and coin 2 keys
  coin_state.coin_lockout[0] = 1;
  // Both slots idle at 1 and drop to 0 when taken. Locked, coin 1 keeps its idle 0x01 while coin
  // 2's 0x02 is cleared.
  EXPECT_EQ(after_refresh(0), 0x01) << "coin 1 locked, coin 2 taken";
  coin_state.coin_lockout[0] = 0;
  // The lockout is looked at on each refresh: the coin key still held is taken as soon as the lock
  // goes.
  EXPECT_EQ(after_refresh(0), 0x00);
}

TEST_F(Ports, VblankBitsAreInvertedUntilTheBlankEnds) {
  use({port_start(), {0x80, 0x00, IPT_VBLANK, nullptr}, end()});
  entry_state.log_switch = 1;
  testing::internal::CaptureStderr();
  port_values_refresh();
  EXPECT_EQ(port_value_get(0), 0x80);
  port_values_after_vblank();
  EXPECT_EQ(port_value_get(0), 0x00);
  setup.vblank_duration = 0;
  frame();
  frame();
  std::string err = testing::internal::GetCapturedStderr();
  entry_state.log_switch = 0;
  const std::string warning =
      "Warning: you are using IPT_VBLANK with vblank_duration = 0. You need to increase vblank_duration for "
      "IPT_VBLANK to work.\n";
  size_t first = err.find(warning);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_NE(err.find(warning, first + 1), std::string::npos) << "once every frame";
  // Exactly two warnings for three refreshes: the first, before the duration was set to 0, gave
  // none.
  EXPECT_EQ(err.find(warning, err.find(warning, first + 1) + 1), std::string::npos);
}

// An analog control's values frame by frame: the value read after each frame
// (the position of the frame before, as a read at the start of a frame sees it).
class Analog : public Ports {
 protected:
  std::vector<int> trace(std::initializer_list<uint8_t> keys, int frames) {
    hold(keys);
    std::vector<int> v;
    for (int i = 0; i < frames; ++i) {
      frame();
      v.push_back(port_value_get(0));
    }
    return v;
  }
  void begin(const std::vector<InputPortDef>& defs) {
    use(defs);
    // The request goes in after the rows are in place and before the refresh, so that the controls
    // are set up from these rows and their defaults.
    port_analog_init_request();
    port_values_refresh();
  }
};

TEST_F(Analog, APaddleMovesByItsDeltaUntilItsMinimum) {
  // sensitivity 50, delta 4: 4 position units, 2 port steps a frame
  begin({port_start(), {0xff, 0x20, IPT_PADDLE, T}, {0x10, 0xf0, ipt_analog_params(50, 4), nullptr}, end()});
  // The first value is still the default 0x20, as each read lags a frame. Eight moves of 2 bring
  // it to the minimum 0x10, where it stays though the key is held.
  EXPECT_EQ(trace({scan::left}, 12), (std::vector<int>{0x20, 0x1e, 0x1c, 0x1a, 0x18, 0x16, 0x14, 0x12, 0x10, 0x10,
                                                       0x10, 0x10}));
  EXPECT_EQ(trace({scan::right}, 3), (std::vector<int>{0x10, 0x12, 0x14}));
  // 0x16 is the move made in the last held frame; with no key down the paddle then stays put.
  EXPECT_EQ(trace({}, 2), (std::vector<int>{0x16, 0x16}));
}

TEST_F(Analog, APedalFallsBackOnlyWithAutoRelease) {
  struct Case {
    const char* name;
    std::vector<InputPortDef> keys_rows;  // the pedal's own key rows
    std::vector<int> released;
  };
  // Delta 8 at sensitivity 100 is 8 a frame. Four held frames reach 32, of which the trace shows
  // 24; after the release that falls back to 0 or stays at 32. In the second case the first row
  // leaves the control's own keys to the table, and 13, the letter N, is a setting that this test
  // never presses.
  const Case cases[] = {
      {"auto release Y (the table's)", {}, {32, 24, 16, 8, 0}},
      {"auto release N", {keys(IC_NONE, IC_FROM_TABLE), keys(13, IC_NONE)}, {32, 32, 32, 32, 32}},
  };
  for (const Case& c : cases) {
    std::vector<InputPortDef> defs = {port_start(), {0xff, 0x00, IPT_PEDAL, T}, {0x00, 0xff, ipt_analog_params(100, 8), T}};
    defs.insert(defs.end(), c.keys_rows.begin(), c.keys_rows.end());
    defs.push_back(end());
    begin(defs);
    EXPECT_EQ(trace({scan::lctrl}, 4), (std::vector<int>{0, 8, 16, 24})) << c.name;
    EXPECT_EQ(trace({}, 5), c.released) << c.name;
  }
}

// A read between the frame's updates interpolates by the part of the frame
// emulated so far, which the main loop's hook answers; unwired, a read gives
// the position at the frame start.
TEST_F(Analog, AReadInsideTheFrameInterpolatesThroughTheMainLoopsHook) {
  globals.keep(input_loop_hooks);
  begin({port_start(), {0xff, 0x80, IPT_PADDLE, T}, {0x00, 0xff, ipt_analog_params(100, 16), nullptr}, end()});
  hold({scan::right});
  frame();  // from 0x80 towards 0x90 over the next frame
  struct Case {
    const char* name;
    int (*fraction)(int n);
    int want;
  };
  // The hook gets the length of the frame's move, 0x10, and answers how much of it has passed: 16
  // / 4 = 4 puts the read at 0x84.
  const Case cases[] = {
      {"unwired: the frame start", nullptr, 0x80},
      {"a quarter into the frame", [](int n) { return n / 4; }, 0x84},
      {"at its end", [](int n) { return n; }, 0x90},
  };
  for (const Case& c : cases) {
    input_loop_hooks.frame_fraction = c.fraction;
    // This comes before the port is fetched, as it is what moves the stored value to the present
    // point of the frame.
    input_analog_read(0);
    EXPECT_EQ(port_value_get(0), c.want) << c.name;
  }
}

class AnalogJoy : public Analog {
 protected:
  void SetUp() override { start(true); }
};

TEST_F(AnalogJoy, AnAnalogStickFollowsTheJoystickAndReturnsWithIt) {
  begin({port_start(), {0xff, 0x80, IPT_AD_STICK_X, T}, {0x00, 0xff, ipt_analog_params(100, 1), nullptr}, end()});
  joystick(32767, 0);
  // Delta is only 1, yet the stick reaches 0xff in a single frame: the joystick sets the position
  // directly and delta does not limit it. The first value of each trace is again the position
  // before.
  EXPECT_EQ(trace({}, 2), (std::vector<int>{0x80, 0xff}));
  joystick(-32768, 0);
  EXPECT_EQ(trace({}, 2), (std::vector<int>{0xff, 0x00}));
  joystick(0, 0);  // the axis was off centre at the reading before: back to the default at once
  EXPECT_EQ(trace({}, 3), (std::vector<int>{0x00, 0x80, 0x80}));
}

}  // namespace
