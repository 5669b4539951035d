/*
 * Answers questions about key, axis and button names from tables built at compile time, and passes
 * every device call to the backend in use. One key table is the source for both lookups: from scan
 * code to row through a 256-entry index, and from name to scan code by a linear search. Device
 * state is kept by the backends, so nothing here changes at run time. The static_asserts check the
 * key table during compilation, so an inconsistent edit to it stops the build.
 */
#include "src/host/platform/input.h"

#include "src/host/platform/ascii.h"
#include "src/host/platform/backend_records.h"
#include "src/host/platform/input_backend.h"

#include <array>

namespace plat::input {
namespace {

// Fetched anew for each call instead of being kept, so no copy of the backend choice lives here.
// The record pointer must be set before the first device call, as it is dereferenced without a
// test.
const Ops& ops() { return *backends().input; }

// The keys of the host's key list, in its order, then F13-F15 and the extras a
// full keyboard reports. Both shifts share VK_SHIFT, both controls VK_CONTROL,
// both alts VK_MENU, and both enters VK_RETURN, as on Windows. The third
// column is the key's SDL scancode, by number, and the fourth SDL's name for
// it (SDL_GetScancodeName); the SDL backend's tests hold both to SDL's table.
constexpr KeyInfo key_rows[] = {
    /* letters */
    {0x1e, 'A', 4, "A"}, {0x30, 'B', 5, "B"}, {0x2e, 'C', 6, "C"},
    {0x20, 'D', 7, "D"}, {0x12, 'E', 8, "E"}, {0x21, 'F', 9, "F"},
    {0x22, 'G', 10, "G"}, {0x23, 'H', 11, "H"}, {0x17, 'I', 12, "I"},
    {0x24, 'J', 13, "J"}, {0x25, 'K', 14, "K"}, {0x26, 'L', 15, "L"},
    {0x32, 'M', 16, "M"}, {0x31, 'N', 17, "N"}, {0x18, 'O', 18, "O"},
    {0x19, 'P', 19, "P"}, {0x10, 'Q', 20, "Q"}, {0x13, 'R', 21, "R"},
    {0x1f, 'S', 22, "S"}, {0x14, 'T', 23, "T"}, {0x16, 'U', 24, "U"},
    {0x2f, 'V', 25, "V"}, {0x11, 'W', 26, "W"}, {0x2d, 'X', 27, "X"},
    {0x15, 'Y', 28, "Y"}, {0x2c, 'Z', 29, "Z"},
    /* digits 0-9 */
    {0x0b, '0', 39, "0"}, {0x02, '1', 30, "1"}, {0x03, '2', 31, "2"},
    {0x04, '3', 32, "3"}, {0x05, '4', 33, "4"}, {0x06, '5', 34, "5"},
    {0x07, '6', 35, "6"}, {0x08, '7', 36, "7"}, {0x09, '8', 37, "8"},
    {0x0a, '9', 38, "9"},
    /* keypad 0-9 */
    {0x52, 0x60, 98, "Keypad 0"}, {0x4f, 0x61, 89, "Keypad 1"}, {0x50, 0x62, 90, "Keypad 2"},
    {0x51, 0x63, 91, "Keypad 3"}, {0x4b, 0x64, 92, "Keypad 4"}, {0x4c, 0x65, 93, "Keypad 5"},
    {0x4d, 0x66, 94, "Keypad 6"}, {0x47, 0x67, 95, "Keypad 7"}, {0x48, 0x68, 96, "Keypad 8"},
    {0x49, 0x69, 97, "Keypad 9"},
    /* F1-F12 */
    {0x3b, 0x70, 58, "F1"}, {0x3c, 0x71, 59, "F2"}, {0x3d, 0x72, 60, "F3"},
    {0x3e, 0x73, 61, "F4"}, {0x3f, 0x74, 62, "F5"}, {0x40, 0x75, 63, "F6"},
    {0x41, 0x76, 64, "F7"}, {0x42, 0x77, 65, "F8"}, {0x43, 0x78, 66, "F9"},
    {0x44, 0x79, 67, "F10"}, {0x57, 0x7a, 68, "F11"}, {0x58, 0x7b, 69, "F12"},
    /* main block punctuation and editing */
    {0x01, 0x1b, 41, "Escape"}, {0x29, 0xc0, 53, "`"},
    {0x0c, 0xbd, 45, "-"}, {0x0d, 0xbb, 46, "="},
    {0x0e, 0x08, 42, "Backspace"}, {0x0f, 0x09, 43, "Tab"},
    {0x1a, 0xdb, 47, "["}, {0x1b, 0xdd, 48, "]"},
    {0x1c, 0x0d, 40, "Return"}, {0x27, 0xba, 51, ";"},
    {0x28, 0xde, 52, "'"}, {0x2b, 0xdc, 49, "\\"},
    {0x33, 0xbc, 54, ","}, {0x34, 0xbe, 55, "."},
    {0x35, 0xbf, 56, "/"}, {0x39, 0x20, 44, "Space"},
    /* navigation */
    {0xd2, 0x2d, 73, "Insert"}, {0xd3, 0x2e, 76, "Delete"},
    {0xc7, 0x24, 74, "Home"}, {0xcf, 0x23, 77, "End"},
    {0xc9, 0x21, 75, "PageUp"}, {0xd1, 0x22, 78, "PageDown"},
    {0xcb, 0x25, 80, "Left"}, {0xcd, 0x27, 79, "Right"},
    {0xc8, 0x26, 82, "Up"}, {0xd0, 0x28, 81, "Down"},
    /* keypad operators */
    {0xb5, 0x6f, 84, "Keypad /"}, {0x37, 0x6a, 85, "Keypad *"},
    {0x4a, 0x6d, 86, "Keypad -"}, {0x4e, 0x6b, 87, "Keypad +"},
    {0x53, 0x6e, 99, "Keypad ."}, {0x9c, 0x0d, 88, "Keypad Enter"},
    {0xb7, 0x00, 70, "PrintScreen"},
    /* modifiers and locks */
    {0x2a, 0x10, 225, "Left Shift"}, {0x36, 0x10, 229, "Right Shift"},
    {0x1d, 0x11, 224, "Left Ctrl"}, {0x9d, 0x11, 228, "Right Ctrl"},
    {0x38, 0x12, 226, "Left Alt"}, {0xb8, 0x12, 230, "Right Alt"},
    {0x46, 0x91, 71, "ScrollLock"}, {0x45, 0x90, 83, "Numlock"},
    {0x3a, 0x14, 57, "CapsLock"},
    {0xdb, 0x5b, 227, "Left GUI"}, {0xdc, 0x5c, 231, "Right GUI"},
    {0xdd, 0x5d, 101, "Application"},
    /* F13-F15: keys without a standard code */
    {0x64, 0x7c, 104, "F13"}, {0x65, 0x7d, 105, "F14"}, {0x66, 0x7e, 106, "F15"},
    /* extras */
    {0xc5, 0x13, 72, "Pause"}, {0x8d, 0x00, 103, "Keypad ="},
    {0xb3, 0x00, 133, "Keypad ,"}, {0xa0, 0xad, 127, "Mute"},
    {0xae, 0xae, 129, "VolumeDown"}, {0xb0, 0xaf, 128, "VolumeUp"},
    {0xde, 0x00, 102, "Power"}, {0xdf, 0x5f, 282, "Sleep"},
};

constexpr size_t key_row_count = sizeof(key_rows) / sizeof(key_rows[0]);
// Adding or removing a row means changing this sum too, which catches a row lost or repeated by
// accident.
static_assert(key_row_count == 106 + 8, "the host's 106 keys and 8 extras");

// Compares each row with the rows after it, so every pair is tested once. A repeated scan code
// would let the later row replace the earlier one in row_by_scan, and a repeated name would hide
// the later row from find_scan_code. Virtual keys are left out because rows share them on purpose:
// 0x0d belongs to both Return and Keypad Enter.
constexpr bool key_rows_unique() {
  for (size_t i = 0; i < key_row_count; ++i) {
    // An empty name would be the answer to a search for an empty string.
    if (key_rows[i].name[0] == '\0') return false;
    for (size_t j = i + 1; j < key_row_count; ++j)
      if (key_rows[i].scan_code == key_rows[j].scan_code || key_rows[i].sdl_scancode == key_rows[j].sdl_scancode ||
          equal_ignoring_case(key_rows[i].name, key_rows[j].name))
        return false;
  }
  return true;
}
static_assert(key_rows_unique(), "one row per scan code, per SDL scancode and per name (any case)");

constexpr std::array<int16_t, 256> make_row_by_scan() {
  std::array<int16_t, 256> by_scan{};
  // Value initialisation leaves zeros, and 0 is a real row (the A key), so unused scan codes need
  // a negative mark.
  by_scan.fill(-1);  // no row
  for (size_t i = 0; i < key_row_count; ++i) by_scan[key_rows[i].scan_code] = static_cast<int16_t>(i);
  return by_scan;
}
constexpr auto row_by_scan = make_row_by_scan();
// Spot check of both outcomes: 0x1e is A, the first row, and scan code 0 belongs to no key.
static_assert(row_by_scan[0x1e] == 0 && row_by_scan[0x00] == -1);

constexpr const char* axis_names[joystick_axes] = {"X Axis", "Y Axis", "Z Axis"};

// Builds the texts at compile time so that button_name can hand out pointers that stay valid for
// the whole run. Ten chars are just enough: "Button 31" takes nine and the terminator one. More
// than 100 buttons would need a longer array and a third digit.
constexpr std::array<std::array<char, 10>, joystick_buttons> make_button_names() {
  std::array<std::array<char, 10>, joystick_buttons> names{};
  for (int b = 0; b < joystick_buttons; ++b) {
    auto& n = names[b];
    const char prefix[] = "Button ";
    int p = 0;
    for (; prefix[p] != '\0'; ++p) n[p] = prefix[p];
    // The tens digit is written only when there is one: 7 gives "Button 7", while 31 gives '3'
    // from 31 / 10 and then '1' from 31 % 10.
    if (b >= 10) n[p++] = static_cast<char>('0' + b / 10);
    n[p++] = static_cast<char>('0' + b % 10);
    n[p] = '\0';
  }
  return names;
}
constexpr auto button_names = make_button_names();

}  // namespace

std::span<const KeyInfo> key_table() { return key_rows; }

// A uint8_t cannot index past the 256 entries, so no range test is needed. The row returned is in
// static storage and must not be freed.
const KeyInfo* key_by_scan(uint8_t scan) {
  int16_t i = row_by_scan[scan];
  return i < 0 ? nullptr : &key_rows[i];
}

// Returns the first match; key_rows_unique guarantees there is no other. The int result keeps -1
// apart from every 8-bit scan code: "left shift" gives 0x2a. The headless script parser relies on
// this to turn key names into codes.
int find_scan_code(std::string_view name) {
  for (const KeyInfo& k : key_rows)
    if (equal_ignoring_case(name, k.name)) return k.scan_code;
  return -1;
}

const char* axis_name(int axis) { return (axis >= 0 && axis < joystick_axes) ? axis_names[axis] : nullptr; }

// The range test comes first because the index is used unchecked; a negative button would
// otherwise read before the array.
const char* button_name(int button) {
  return (button >= 0 && button < joystick_buttons) ? button_names[button].data() : nullptr;
}

// These calls add no checks of their own: argument ranges, presence and the acquired state are for
// the backend to judge.
Result open() { return ops().open(); }
void close() { ops().close(); }
Result set_acquired(Device device, bool acquired) { return ops().set_acquired(device, acquired); }
Result keyboard(uint8_t state[256]) { return ops().keyboard(state); }
// Several rows can answer for one virtual key: in the headless backend 0x10 is down while either
// shift is. That backend does not ask for an acquired keyboard here, unlike keyboard().
bool async_key_down(int virtual_key) { return ops().async_key_down(virtual_key); }
// Passes on the backend's own list, not a copy. In the headless backend, adding a joystick or a
// reset changes that list, so do not hold pointers to its elements across those calls.
const std::vector<JoystickInfo>& joysticks() { return ops().joysticks(); }
Result joystick(int index, JoystickState& out) { return ops().joystick(index, out); }
int mouse_count() { return ops().mouse_count(); }
Result mouse(MouseState& out) { return ops().mouse(out); }
void note_mouse_wheel(int32_t steps) { ops().note_mouse_wheel(steps); }
Result program_script_check() { return ops().program_script_check(); }

}  // namespace plat::input
