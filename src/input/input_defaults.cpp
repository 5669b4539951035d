// The default input table: the name and default sequence of every input type
// and player, in the order the settings menus list them.
#include "src/input/inputports.h"

namespace {

// Builds a sequence from its codes in the order given. IC_OR and IC_NOT take a slot like any key,
// so either() fills three slots and Show FPS five. The copy is bounded by the number of arguments
// alone, so a caller must not pass more codes than InputCombo has slots.
template <typename... Codes>
constexpr InputCombo seq(Codes... codes) {
  InputCombo c{};
  // Slots past the last code must read IC_NONE, whatever number that is, so the zeros from the
  // initialiser are not relied on.
  for (uint32_t& code : c.codes)
    code = IC_NONE;
  // The extra IC_NONE at the end keeps the array from having no elements when seq() is called
  // without codes, which C++ does not allow. The casts let enumerators and plain integers be mixed
  // in one call.
  uint32_t list[] = {static_cast<uint32_t>(codes)..., IC_NONE};
  // Stops before the extra element: seq() has a list of one and copies nothing, either() has a
  // list of four and copies three.
  for (unsigned i = 0; i + 1 < sizeof list / sizeof list[0]; ++i)
    c.codes[i] = list[i];
  return c;
}

// For inputs that start without a key or button, such as Tilt and player 2's buttons 7 to 10:
// every slot is IC_NONE.
constexpr InputCombo none = seq();

// Key a or joystick code b.
constexpr InputCombo either(uint32_t a, uint32_t b) { return seq(a, IC_OR, b); }

// Takes capitals only and needs the letter key codes to be consecutive: K('P') is IC_KEY_A + 15.
constexpr uint32_t K(char letter) { return IC_KEY_A + static_cast<uint32_t>(letter - 'A'); }
// Counts from 0, not in the order of the keyboard's top row, where 0 follows 9: digit(0) is
// IC_KEY_0 itself, and Service 2 uses it right after digit(9) for Service 1.
constexpr uint32_t digit(int d) { return IC_KEY_0 + static_cast<uint32_t>(d); }
// Counts from 1, hence the subtraction: F(1) is IC_KEY_F1 and F(12) lies 11 above it.
constexpr uint32_t F(int n) { return IC_KEY_F1 + static_cast<uint32_t>(n - 1); }
// Joystick j (1-4): left, right, up, down, buttons 1-6.
constexpr uint32_t joy_left(int j) { return IC_JOY1_LEFT + 10u * static_cast<uint32_t>(j - 1); }
// Each joystick has a block of ten consecutive codes, with left, right, up and down at offsets 0
// to 3. For joystick 2, right is IC_JOY1_LEFT + 10 + 1.
constexpr uint32_t joy_right(int j) { return joy_left(j) + 1; }
constexpr uint32_t joy_up(int j) { return joy_left(j) + 2; }
constexpr uint32_t joy_down(int j) { return joy_left(j) + 3; }
// Buttons count from 1 and follow the directions, so button 1 is at offset 4 and button 6 at
// offset 9, the last of the block. A seventh would land on the next joystick's left, so b must
// stay within 1 to 6; the rows for player 1's buttons 7 to 10 name keys alone.
constexpr uint32_t joy_button(int j, int b) { return joy_left(j) + 3 + static_cast<uint32_t>(b); }

// Combined with a type to make another player's row; player 1's rows carry no such flag.
constexpr uint32_t P2 = IPF_PLAYER2, P3 = IPF_PLAYER3, P4 = IPF_PLAYER4;
// First of four consecutive types for each stick, in the order up, down, left, right: RSTICK + 2
// is the right stick's left. This differs from the joystick codes above, which begin with left and
// right.
constexpr uint32_t RSTICK = IPT_RSTICK_UP, LSTICK = IPT_LSTICK_UP;
// Counts from 1 and needs the ten button types to be consecutive: B(10) is IPT_BUTTON_1 + 9.
constexpr uint32_t B(int n) { return IPT_BUTTON_1 + static_cast<uint32_t>(n - 1); }
// Added to an analog type, it makes the type of the companion row. For paddles, dials, trackballs
// and sticks that row holds the increment sequence; for a pedal it holds the auto-release setting,
// where update_analog_port compares the first code with IC_KEY_Y instead of testing whether the
// key is held.
constexpr uint32_t X = IPT_EXTENSION;

}  // namespace

const char ip_name_from_table[] = "";

// Rows are positional, so inserting one shifts every index noted below. From 112 on, each analog
// type fills eight rows, two for each of four players: Dial is the third type and starts at 128,
// so player 3's increment row is 128 + 4 + 1 = 133. The macros join the player number to the name
// at compile time, so the name must be a string literal. Defaults overlap on purpose of layout:
// K('D') appears for Delete Cheat and for P2 Left. The last row has a null name, so a walk must
// check for IPT_TERMINATOR before using it.
DefaultInputRow default_input_table[DEFAULT_INPUT_ROWS] = {
    /* 0 */ {IPT_UI_CONFIG_MENU, "Config Menu", seq(IC_KEY_TAB)},
    {IPT_UI_ON_SCREEN_DISPLAY, "On Screen Display", seq(IC_KEY_TILDE)},
    {IPT_UI_PAUSE, "Pause", seq(K('P'))},
    {IPT_UI_RESET_GAME, "Reset Game", seq(F(3))},
    {IPT_UI_SHOW_GFX, "Show Gfx", seq(F(4))},
    {IPT_UI_FRAMESKIP_DEC, "Frameskip Dec", seq(F(8))},
    {IPT_UI_FRAMESKIP_INC, "Frameskip Inc", seq(F(9))},
    {IPT_UI_THROTTLE, "Throttle", seq(F(10))},
    {IPT_UI_SHOW_FPS, "Show FPS", seq(F(11), IC_NOT, IC_KEY_LCONTROL, IC_NOT, IC_KEY_LSHIFT)},
    /* 9 */ {IPT_UI_SHOW_PROFILER, "Show Profiler", seq(F(11), IC_KEY_LSHIFT)},
    {IPT_UI_SHOW_COLORS, "Show Colors", seq(F(11), IC_KEY_LCONTROL)},
    {IPT_UI_TOGGLE, "UI Toggle", seq(IC_KEY_SCROLL_LOCK)},
    /* 12 */ {IPT_UI_SAVE_SNAPSHOT, "Save Snapshot", seq(F(12))},
    {IPT_UI_TOGGLE_CHEAT, "Toggle Cheat", seq(F(6))},
    /* 14 */ {IPT_UI_UP, "UI Up", either(IC_KEY_UP, joy_up(1))},
    {IPT_UI_DOWN, "UI Down", either(IC_KEY_DOWN, joy_down(1))},
    {IPT_UI_LEFT, "UI Left", either(IC_KEY_LEFT, joy_left(1))},
    {IPT_UI_RIGHT, "UI Right", either(IC_KEY_RIGHT, joy_right(1))},
    {IPT_UI_SELECT, "UI Select", either(IC_KEY_ENTER, joy_button(1, 1))},
    {IPT_UI_CANCEL, "UI Cancel", seq(IC_KEY_ESC)},
    /* 20 */ {IPT_UI_PAN_UP, "Pan Up", seq(IC_KEY_PGUP, IC_NOT, IC_KEY_LSHIFT)},
    {IPT_UI_PAN_DOWN, "Pan Down", seq(IC_KEY_PGDN, IC_NOT, IC_KEY_LSHIFT)},
    {IPT_UI_PAN_LEFT, "Pan Left", seq(IC_KEY_PGUP, IC_KEY_LSHIFT)},
    {IPT_UI_PAN_RIGHT, "Pan Right", seq(IC_KEY_PGDN, IC_KEY_LSHIFT)},
    /* 24 */ {IPT_UI_TOGGLE_DEBUGGER, "Toggle Debugger", seq(F(5))},
    {IPT_UI_SAVE_STATE, "Save State", seq(F(7), IC_KEY_LSHIFT)},
    {IPT_UI_LOAD_STATE, "Load State", seq(F(7), IC_NOT, IC_KEY_LSHIFT)},
    {IPT_UI_ADD_CHEAT, "Add Cheat", seq(K('A'))},
    {IPT_UI_DELETE_CHEAT, "Delete Cheat", seq(K('D'))},
    {IPT_UI_SAVE_CHEAT, "Save Cheat", seq(K('S'))},
    {IPT_UI_WATCH_VALUE, "Watch Value", seq(K('W'))},
    /* 31 */ {IPT_START_1, "1 Player Start", seq(digit(1))},
    {IPT_START_1 + 1, "2 Players Start", seq(digit(2))},
    {IPT_START_1 + 2, "3 Players Start", seq(digit(3))},
    {IPT_START_1 + 3, "4 Players Start", seq(digit(4))},
    /* 35 */ {IPT_COIN_1, "Coin 1", seq(digit(5))},
    {IPT_COIN_1 + 1, "Coin 2", seq(digit(6))},
    {IPT_COIN_1 + 2, "Coin 3", seq(digit(7))},
    {IPT_COIN_1 + 3, "Coin 4", seq(digit(8))},
    /* 39 */ {IPT_SERVICE_1, "Service 1", seq(digit(9))},
    {IPT_SERVICE_1 + 1, "Service 2", seq(digit(0))},
    {IPT_SERVICE_1 + 2, "Service 3", seq(IC_KEY_MINUS)},
    {IPT_SERVICE_1 + 3, "Service 4", seq(IC_KEY_EQUALS)},
    /* 43 */ {IPT_TILT_SWITCH, "Tilt", none},

    /* 44: player 1 */
    {IPT_STICK_UP, "P1 Up", either(IC_KEY_UP, joy_up(1))},
    {IPT_STICK_DOWN, "P1 Down", either(IC_KEY_DOWN, joy_down(1))},
    {IPT_STICK_LEFT, "P1 Left", either(IC_KEY_LEFT, joy_left(1))},
    {IPT_STICK_RIGHT, "P1 Right", either(IC_KEY_RIGHT, joy_right(1))},
    {B(1), "P1 Button 1", either(IC_KEY_LCONTROL, joy_button(1, 1))},
    {B(2), "P1 Button 2", either(IC_KEY_LALT, joy_button(1, 2))},
    {B(3), "P1 Button 3", either(IC_KEY_SPACE, joy_button(1, 3))},
    {B(4), "P1 Button 4", either(IC_KEY_LSHIFT, joy_button(1, 4))},
    {B(5), "P1 Button 5", either(K('Z'), joy_button(1, 5))},
    {B(6), "P1 Button 6", either(K('X'), joy_button(1, 6))},
    {B(7), "P1 Button 7", seq(K('C'))},
    {B(8), "P1 Button 8", seq(K('V'))},
    {B(9), "P1 Button 9", seq(K('B'))},
    {B(10), "P1 Button 10", seq(K('N'))},
    {RSTICK + 0, "P1 Right/Up", either(K('I'), joy_button(1, 2))},
    {RSTICK + 1, "P1 Right/Down", either(K('K'), joy_button(1, 3))},
    {RSTICK + 2, "P1 Right/Left", either(K('J'), joy_button(1, 1))},
    {RSTICK + 3, "P1 Right/Right", either(K('L'), joy_button(1, 4))},
    {LSTICK + 0, "P1 Left/Up", either(K('E'), joy_up(1))},
    {LSTICK + 1, "P1 Left/Down", either(K('D'), joy_down(1))},
    {LSTICK + 2, "P1 Left/Left", either(K('S'), joy_left(1))},
    {LSTICK + 3, "P1 Left/Right", either(K('F'), joy_right(1))},

    /* 66: player 2 */
    {IPT_STICK_UP | P2, "P2 Up", either(K('R'), joy_up(2))},
    {IPT_STICK_DOWN | P2, "P2 Down", either(K('F'), joy_down(2))},
    {IPT_STICK_LEFT | P2, "P2 Left", either(K('D'), joy_left(2))},
    {IPT_STICK_RIGHT | P2, "P2 Right", either(K('G'), joy_right(2))},
    {B(1) | P2, "P2 Button 1", either(K('A'), joy_button(2, 1))},
    {B(2) | P2, "P2 Button 2", either(K('S'), joy_button(2, 2))},
    {B(3) | P2, "P2 Button 3", either(K('Q'), joy_button(2, 3))},
    {B(4) | P2, "P2 Button 4", either(K('W'), joy_button(2, 4))},
    {B(5) | P2, "P2 Button 5", seq(joy_button(2, 5))},
    {B(6) | P2, "P2 Button 6", seq(joy_button(2, 6))},
    {B(7) | P2, "P2 Button 7", none},
    {B(8) | P2, "P2 Button 8", none},
    {B(9) | P2, "P2 Button 9", none},
    {B(10) | P2, "P2 Button 10", none},
    {(RSTICK + 0) | P2, "P2 Right/Up", none},
    {(RSTICK + 1) | P2, "P2 Right/Down", none},
    {(RSTICK + 2) | P2, "P2 Right/Left", none},
    {(RSTICK + 3) | P2, "P2 Right/Right", none},
    {(LSTICK + 0) | P2, "P2 Left/Up", none},
    {(LSTICK + 1) | P2, "P2 Left/Down", none},
    {(LSTICK + 2) | P2, "P2 Left/Left", none},
    {(LSTICK + 3) | P2, "P2 Left/Right", none},

    /* 88: player 3 */
    {IPT_STICK_UP | P3, "P3 Up", either(K('I'), joy_up(3))},
    {IPT_STICK_DOWN | P3, "P3 Down", either(K('K'), joy_down(3))},
    {IPT_STICK_LEFT | P3, "P3 Left", either(K('J'), joy_left(3))},
    {IPT_STICK_RIGHT | P3, "P3 Right", either(K('L'), joy_right(3))},
    {B(1) | P3, "P3 Button 1", either(IC_KEY_RCONTROL, joy_button(3, 1))},
    {B(2) | P3, "P3 Button 2", either(IC_KEY_RSHIFT, joy_button(3, 2))},
    {B(3) | P3, "P3 Button 3", either(IC_KEY_ENTER, joy_button(3, 3))},
    {B(4) | P3, "P3 Button 4", seq(joy_button(3, 4))},

    /* 96: player 4 */
    {IPT_STICK_UP | P4, "P4 Up", seq(joy_up(4))},
    {IPT_STICK_DOWN | P4, "P4 Down", seq(joy_down(4))},
    {IPT_STICK_LEFT | P4, "P4 Left", seq(joy_left(4))},
    {IPT_STICK_RIGHT | P4, "P4 Right", seq(joy_right(4))},
    {B(1) | P4, "P4 Button 1", seq(joy_button(4, 1))},
    {B(2) | P4, "P4 Button 2", seq(joy_button(4, 2))},
    {B(3) | P4, "P4 Button 3", seq(joy_button(4, 3))},
    {B(4) | P4, "P4 Button 4", seq(joy_button(4, 4))},

    /* 104: pedals, each with its auto-release row */
    {IPT_PEDAL, "Pedal 1", either(IC_KEY_LCONTROL, joy_button(1, 1))},
    {(IPT_PEDAL + X), "P1 Auto Release <Y/N>", seq(IC_KEY_Y)},
    {IPT_PEDAL | P2, "Pedal 2", either(K('A'), joy_button(2, 1))},
    {(IPT_PEDAL + X) | P2, "P2 Auto Release <Y/N>", seq(IC_KEY_Y)},
    {IPT_PEDAL | P3, "Pedal 3", either(IC_KEY_RCONTROL, joy_button(3, 1))},
    {(IPT_PEDAL + X) | P3, "P3 Auto Release <Y/N>", seq(IC_KEY_Y)},
    {IPT_PEDAL | P4, "Pedal 4", seq(joy_button(4, 1))},
    {(IPT_PEDAL + X) | P4, "P4 Auto Release <Y/N>", seq(IC_KEY_Y)},

    /* 112: analog controls, the decrement row then the increment row */
#define PLEN_ANALOG_H(type, name)                                           \
  {type, name, either(IC_KEY_LEFT, joy_left(1))},                          \
      {(type + X), name, either(IC_KEY_RIGHT, joy_right(1))},              \
      {type | P2, name " 2", either(K('D'), joy_left(2))},                 \
      {(type + X) | P2, name " 2", either(K('G'), joy_right(2))},          \
      {type | P3, name " 3", either(K('J'), joy_left(3))},                 \
      {(type + X) | P3, name " 3", either(K('L'), joy_right(3))},          \
      {type | P4, name " 4", seq(joy_left(4))}, {(type + X) | P4, name " 4", seq(joy_right(4))}
#define PLEN_ANALOG_V(type, name)                                           \
  {type, name, either(IC_KEY_UP, joy_up(1))},                              \
      {(type + X), name, either(IC_KEY_DOWN, joy_down(1))},                \
      {type | P2, name " 2", either(K('R'), joy_up(2))},                   \
      {(type + X) | P2, name " 2", either(K('F'), joy_down(2))},           \
      {type | P3, name " 3", either(K('I'), joy_up(3))},                   \
      {(type + X) | P3, name " 3", either(K('K'), joy_down(3))},           \
      {type | P4, name " 4", seq(joy_up(4))}, {(type + X) | P4, name " 4", seq(joy_down(4))}
    PLEN_ANALOG_H(IPT_PADDLE, "Paddle"),
    PLEN_ANALOG_V(IPT_PADDLE_V, "Paddle V"),
    PLEN_ANALOG_H(IPT_DIAL, "Dial"),
    PLEN_ANALOG_V(IPT_DIAL_V, "Dial V"),
    PLEN_ANALOG_H(IPT_TRACK_X, "Track X"),
    PLEN_ANALOG_V(IPT_TRACK_Y, "Track Y"),
    PLEN_ANALOG_H(IPT_AD_STICK_X, "AD Stick X"),
    PLEN_ANALOG_V(IPT_AD_STICK_Y, "AD Stick Y"),
#undef PLEN_ANALOG_H
#undef PLEN_ANALOG_V

    /* 176 */ {IPT_UNLISTED, "UNKNOWN", none},
    /* 177 */ {IPT_TERMINATOR, nullptr, none},
};
