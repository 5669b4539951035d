// Input ports: a driver's static port definitions (InputPortDef rows), the
// running port rows built from them (each with its input sequence), and the
// port values they give the emulated machine.
//
// A port holds up to 16 bits; each row ties its mask bits to an input type.
// Once per frame, at the start of the vertical blank, port_values_refresh sets
// every port's bits from the held sequences (defaults first; then toggles,
// impulses, 4-way and opposite-direction rules for sticks, coin lockouts, the
// reset pulse and vertical-blank bits); at its end port_values_after_vblank
// undoes the vertical-blank bits and moves the analog controls from keys,
// mouse and analog joystick. An analog port is interpolated across the frame
// when read. Only the first 20 ports are served, and the per-row press
// memories hold 1024 rows. A refresh that finds everything as the last one
// left it, when that one changed nothing, takes that one's ports.
//
// The default input table (178 rows, ended by its IPT_TERMINATOR row) gives
// the names and sequences of rows that take them from the table; it is
// mutable, as the settings files and the host's panel remap change it.
#pragma once

#include <cstdint>

#include "src/input/inputcodes.h"

// Input types (bits 0-7 of a type word).
constexpr uint32_t IPT_TERMINATOR = 1;  // ends a list and the default table
constexpr uint32_t PORT_START = 2;
constexpr uint32_t IPT_STICK_UP = 3;
constexpr uint32_t IPT_STICK_DOWN = 4;
constexpr uint32_t IPT_STICK_LEFT = 5;
constexpr uint32_t IPT_STICK_RIGHT = 6;
constexpr uint32_t IPT_RSTICK_UP = 7;
constexpr uint32_t IPT_RSTICK_DOWN = 8;
constexpr uint32_t IPT_RSTICK_LEFT = 9;
constexpr uint32_t IPT_RSTICK_RIGHT = 10;
constexpr uint32_t IPT_LSTICK_UP = 11;
constexpr uint32_t IPT_LSTICK_DOWN = 12;
constexpr uint32_t IPT_LSTICK_LEFT = 13;
constexpr uint32_t IPT_LSTICK_RIGHT = 14;
constexpr uint32_t IPT_BUTTON_1 = 15;  // buttons 1-10: 15-24
constexpr uint32_t IPT_BUTTON_2 = 16;
constexpr uint32_t IPT_PADDLE = 26;
constexpr uint32_t IPT_PADDLE_V = 27;
constexpr uint32_t IPT_DIAL = 28;
constexpr uint32_t IPT_DIAL_V = 29;
constexpr uint32_t IPT_TRACK_X = 30;
constexpr uint32_t IPT_TRACK_Y = 31;
constexpr uint32_t IPT_AD_STICK_X = 32;
constexpr uint32_t IPT_AD_STICK_Y = 33;
constexpr uint32_t IPT_PEDAL = 34;
constexpr uint32_t IPT_START_1 = 36;  // 36-39
constexpr uint32_t IPT_COIN_1 = 40;   // 40-43, subject to the coin lockouts
constexpr uint32_t IPT_SERVICE_1 = 44;  // 44-47
constexpr uint32_t IPT_SERVICE_SWITCH = 48;
constexpr uint32_t IPT_TILT_SWITCH = 49;
constexpr uint32_t IPT_DIP_NAME = 50;
constexpr uint32_t IPT_DIP_SETTING = 51;
constexpr uint32_t IPT_VBLANK = 52;
constexpr uint32_t IPT_UNLISTED = 53;
constexpr uint32_t IPT_CONTINUATION = 54;
constexpr uint32_t IPT_UI_CONFIG_MENU = 55;
constexpr uint32_t IPT_UI_ON_SCREEN_DISPLAY = 56;
constexpr uint32_t IPT_UI_PAUSE = 57;
constexpr uint32_t IPT_UI_RESET_GAME = 58;
constexpr uint32_t IPT_UI_SHOW_GFX = 59;
constexpr uint32_t IPT_UI_FRAMESKIP_DEC = 60;
constexpr uint32_t IPT_UI_FRAMESKIP_INC = 61;
constexpr uint32_t IPT_UI_THROTTLE = 62;
constexpr uint32_t IPT_UI_SHOW_FPS = 63;
constexpr uint32_t IPT_UI_SAVE_SNAPSHOT = 64;
constexpr uint32_t IPT_UI_TOGGLE_CHEAT = 65;
constexpr uint32_t IPT_UI_UP = 66;
constexpr uint32_t IPT_UI_DOWN = 67;
constexpr uint32_t IPT_UI_LEFT = 68;
constexpr uint32_t IPT_UI_RIGHT = 69;
constexpr uint32_t IPT_UI_SELECT = 70;
constexpr uint32_t IPT_UI_CANCEL = 71;
constexpr uint32_t IPT_UI_PAN_UP = 72;
constexpr uint32_t IPT_UI_PAN_DOWN = 73;
constexpr uint32_t IPT_UI_PAN_LEFT = 74;
constexpr uint32_t IPT_UI_PAN_RIGHT = 75;
constexpr uint32_t IPT_UI_SHOW_PROFILER = 76;
constexpr uint32_t IPT_UI_SHOW_COLORS = 77;
constexpr uint32_t IPT_UI_TOGGLE = 78;
constexpr uint32_t IPT_UI_TOGGLE_DEBUGGER = 79;
constexpr uint32_t IPT_UI_SAVE_STATE = 80;
constexpr uint32_t IPT_UI_LOAD_STATE = 81;
constexpr uint32_t IPT_UI_ADD_CHEAT = 82;
constexpr uint32_t IPT_UI_DELETE_CHEAT = 83;
constexpr uint32_t IPT_UI_SAVE_CHEAT = 84;
constexpr uint32_t IPT_UI_WATCH_VALUE = 85;
constexpr uint32_t IPT_EXTENSION = 54;  // added to an analog type: its pair's second row in the table

// Type word fields and flags.
constexpr uint32_t IPT_TYPE_MASK = 0xff;
constexpr uint32_t IPF_PLAYER_MASK = 0x30000;  // player 0-3 in bits 16-17
constexpr uint32_t IPF_PLAYER2 = 0x10000;
constexpr uint32_t IPF_PLAYER3 = 0x20000;
constexpr uint32_t IPF_PLAYER4 = 0x30000;
constexpr uint32_t IPF_NO_DIAGONALS = 0x80000;   // 4-way stick
constexpr uint32_t IPF_IMPULSE = 0x100000;       // a press inverts the bit for bits 8-15 frames
constexpr uint32_t IPF_FLIPFLOP = 0x200000;      // each press toggles the bit and the row's default
constexpr uint32_t IPF_INVERT_AXIS = 0x400000;
constexpr uint32_t IPF_SPRING_BACK = 0x800000;
constexpr uint32_t IPF_PULSE_RESET = 0x2000000;  // a new press pulses CPU 0's reset line
constexpr uint32_t IPF_NEEDS_CHEATS = 0x40000000;
constexpr uint32_t IPF_HIDDEN = 0x80000000;

// An analog row's parameter row: mask = minimum, default = maximum, type =
// IPT_CONTINUATION with the sensitivity in percent and the key delta.
constexpr uint32_t ipt_analog_params(uint32_t sensitivity, uint32_t delta) {
  return IPT_CONTINUATION | (sensitivity << 8) | (delta << 16);
}

// A row's name pointer that says: the default input table's name. A marker
// object's address rather than all ones, so that driver tables using it stay
// constant-initialised.
extern const char ip_name_from_table[];
inline constexpr const char* IP_NAME_FROM_TABLE = ip_name_from_table;

constexpr int MAX_INPUT_PORTS = 20;
constexpr int MAX_INPUT_ROWS = 1024;

// A row of a driver's port definition list; the list ends at type word
// IPT_TERMINATOR. A row of type word exactly IPT_CONTINUATION after a row
// gives that row's keys: a key code in mask, a joystick code in default.
struct InputPortDef {
  uint16_t mask;
  uint16_t default_value;
  uint32_t type;
  const char* name;  // null, a text, or IP_NAME_FROM_TABLE
};

// A running port row; an array ends with a row of type word IPT_TERMINATOR.
struct InputPort {
  uint16_t mask;
  uint16_t default_value;
  uint32_t type;
  const char* name;
  InputCombo combo;
};

struct DefaultInputRow {
  uint32_t type;  // type word with player bits
  const char* name;
  InputCombo combo;
};

constexpr int DEFAULT_INPUT_ROWS = 178;
extern DefaultInputRow default_input_table[DEFAULT_INPUT_ROWS];

InputPort* port_rows_expand(const InputPortDef* defs);  // a new row array, or null when out of memory
void port_rows_free(InputPort* rows);                    // takes null too
const InputCombo* port_row_active_combo(const InputPort* row);  // the sequence in force
const char* port_row_title(const InputPort* row);               // the display name
const InputCombo* type_default_combo(uint32_t type);  // first table row of exactly that type word

// What the ports need of the main loop above them, filled in from above
// (src/run/wiring.h). Null: an analog port reads as at the frame start, and a
// reset bit pulses nothing.
struct InputLoopHooks {
  int (*frame_fraction)(int n);   // n scaled by the part of the frame emulated so far
  void (*reset_pulse)(int cpu);   // pulses the CPU's reset line
};
extern InputLoopHooks input_loop_hooks;

void port_values_refresh();       // the digital update, at the start of each vertical blank
void port_refresh_repeats_allow(int allow);  // 0: no refresh takes the ports of one that changed nothing (tests compare both)
int port_refresh_repeated();                 // 1 when the last refresh took the ports the one before left
void port_refresh_reset();  // the refresh's kept rows, repeat and switch as at program start (repeats allowed)
void port_values_after_vblank();  // vertical-blank bits back, analog controls moved
void port_analog_init_request();  // every analog port re-centres at the next refresh
void update_analog_port(int port);
void input_analog_read(int port);  // the interpolated analog value into the port's value
uint16_t port_value_get(int port); // 0 beyond the ports served

// Read handlers of the memory and port maps (offset ignored): the low byte of
// port N, and all 16 bits.
template <int N>
uint8_t input_port_byte(int) {
  return static_cast<uint8_t>(port_value_get(N));
}
template <int N>
uint16_t input_port_word(int) {
  return port_value_get(N);
}
inline constexpr auto input_port_0 = input_port_byte<0>;
inline constexpr auto input_port_1 = input_port_byte<1>;
inline constexpr auto input_port_2 = input_port_byte<2>;
inline constexpr auto input_port_3 = input_port_byte<3>;
inline constexpr auto input_port_4 = input_port_byte<4>;
inline constexpr auto input_port_5 = input_port_byte<5>;
inline constexpr auto input_port_6 = input_port_byte<6>;
inline constexpr auto input_port_7 = input_port_byte<7>;
inline constexpr auto input_port_8 = input_port_byte<8>;
inline constexpr auto input_port_9 = input_port_byte<9>;
inline constexpr auto input_port_10 = input_port_byte<10>;
inline constexpr auto input_port_11 = input_port_byte<11>;
inline constexpr auto input_port_12 = input_port_byte<12>;
inline constexpr auto input_port_13 = input_port_byte<13>;
inline constexpr auto input_port_14 = input_port_byte<14>;
inline constexpr auto input_port_15 = input_port_byte<15>;
inline constexpr auto input_port_16 = input_port_byte<16>;
inline constexpr auto input_port_17 = input_port_byte<17>;
inline constexpr auto input_port_18 = input_port_byte<18>;
inline constexpr auto input_port_19 = input_port_byte<19>;
inline constexpr auto input_port_0_wide = input_port_word<0>;
inline constexpr auto input_port_1_wide = input_port_word<1>;
inline constexpr auto input_port_2_wide = input_port_word<2>;
inline constexpr auto input_port_3_wide = input_port_word<3>;
inline constexpr auto input_port_4_wide = input_port_word<4>;
inline constexpr auto input_port_5_wide = input_port_word<5>;
inline constexpr auto input_port_6_wide = input_port_word<6>;
inline constexpr auto input_port_7_wide = input_port_word<7>;
inline constexpr auto input_port_8_wide = input_port_word<8>;
inline constexpr auto input_port_9_wide = input_port_word<9>;
inline constexpr auto input_port_10_wide = input_port_word<10>;
inline constexpr auto input_port_11_wide = input_port_word<11>;
inline constexpr auto input_port_12_wide = input_port_word<12>;
inline constexpr auto input_port_13_wide = input_port_word<13>;
inline constexpr auto input_port_14_wide = input_port_word<14>;
inline constexpr auto input_port_15_wide = input_port_word<15>;
inline constexpr auto input_port_16_wide = input_port_word<16>;
inline constexpr auto input_port_17_wide = input_port_word<17>;
inline constexpr auto input_port_18_wide = input_port_word<18>;
inline constexpr auto input_port_19_wide = input_port_word<19>;
