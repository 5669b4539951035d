/*
 * Names and numbers keys, axes and buttons, and sends each device call to one of two backends. The
 * key list is checked while compiling, then turned on first use into one shared table of rows with
 * a scan code index, which the lookups by code and by name both read. The device calls keep no
 * state here: each asks plat::headless() anew and passes its arguments and result on unchanged.
 * That answer has to stay the same from open to close, or a call would land in a backend that was
 * not opened.
 */
#include "host/platform/input.h"

#include "host/platform/ascii.h"
#include "host/platform/backend.h"
#include "host/platform/input_backend.h"

#include <SDL_scancode.h>
#include <SDL_keyboard.h>

#include <array>

namespace plat::input {
namespace {

// One key under its three numberings; a row is the only link between them. Rows may share a vk,
// but not a scan or an sdl.
struct KeyRow {
  uint8_t scan;  // DirectInput scan code
  uint8_t vk;    // Windows virtual-key code, 0 for none
  // A physical key position, not the character printed on it. The key's name is looked up from it
  // too.
  SDL_Scancode sdl;
};

// The keys of the host's key list, in its order, then F13-F15 and the extras a
// full keyboard reports. Both shifts share VK_SHIFT, both controls VK_CONTROL,
// both alts VK_MENU, and both enters VK_RETURN, as on Windows.
constexpr KeyRow key_rows[] = {
    /* letters */
    {0x1e, 'A', SDL_SCANCODE_A}, {0x30, 'B', SDL_SCANCODE_B}, {0x2e, 'C', SDL_SCANCODE_C},
    {0x20, 'D', SDL_SCANCODE_D}, {0x12, 'E', SDL_SCANCODE_E}, {0x21, 'F', SDL_SCANCODE_F},
    {0x22, 'G', SDL_SCANCODE_G}, {0x23, 'H', SDL_SCANCODE_H}, {0x17, 'I', SDL_SCANCODE_I},
    {0x24, 'J', SDL_SCANCODE_J}, {0x25, 'K', SDL_SCANCODE_K}, {0x26, 'L', SDL_SCANCODE_L},
    {0x32, 'M', SDL_SCANCODE_M}, {0x31, 'N', SDL_SCANCODE_N}, {0x18, 'O', SDL_SCANCODE_O},
    {0x19, 'P', SDL_SCANCODE_P}, {0x10, 'Q', SDL_SCANCODE_Q}, {0x13, 'R', SDL_SCANCODE_R},
    {0x1f, 'S', SDL_SCANCODE_S}, {0x14, 'T', SDL_SCANCODE_T}, {0x16, 'U', SDL_SCANCODE_U},
    {0x2f, 'V', SDL_SCANCODE_V}, {0x11, 'W', SDL_SCANCODE_W}, {0x2d, 'X', SDL_SCANCODE_X},
    {0x15, 'Y', SDL_SCANCODE_Y}, {0x2c, 'Z', SDL_SCANCODE_Z},
    /* digits 0-9 */
    {0x0b, '0', SDL_SCANCODE_0}, {0x02, '1', SDL_SCANCODE_1}, {0x03, '2', SDL_SCANCODE_2},
    {0x04, '3', SDL_SCANCODE_3}, {0x05, '4', SDL_SCANCODE_4}, {0x06, '5', SDL_SCANCODE_5},
    {0x07, '6', SDL_SCANCODE_6}, {0x08, '7', SDL_SCANCODE_7}, {0x09, '8', SDL_SCANCODE_8},
    {0x0a, '9', SDL_SCANCODE_9},
    /* keypad 0-9 */
    {0x52, 0x60, SDL_SCANCODE_KP_0}, {0x4f, 0x61, SDL_SCANCODE_KP_1}, {0x50, 0x62, SDL_SCANCODE_KP_2},
    {0x51, 0x63, SDL_SCANCODE_KP_3}, {0x4b, 0x64, SDL_SCANCODE_KP_4}, {0x4c, 0x65, SDL_SCANCODE_KP_5},
    {0x4d, 0x66, SDL_SCANCODE_KP_6}, {0x47, 0x67, SDL_SCANCODE_KP_7}, {0x48, 0x68, SDL_SCANCODE_KP_8},
    {0x49, 0x69, SDL_SCANCODE_KP_9},
    /* F1-F12 */
    {0x3b, 0x70, SDL_SCANCODE_F1}, {0x3c, 0x71, SDL_SCANCODE_F2}, {0x3d, 0x72, SDL_SCANCODE_F3},
    {0x3e, 0x73, SDL_SCANCODE_F4}, {0x3f, 0x74, SDL_SCANCODE_F5}, {0x40, 0x75, SDL_SCANCODE_F6},
    {0x41, 0x76, SDL_SCANCODE_F7}, {0x42, 0x77, SDL_SCANCODE_F8}, {0x43, 0x78, SDL_SCANCODE_F9},
    {0x44, 0x79, SDL_SCANCODE_F10}, {0x57, 0x7a, SDL_SCANCODE_F11}, {0x58, 0x7b, SDL_SCANCODE_F12},
    /* main block punctuation and editing */
    {0x01, 0x1b, SDL_SCANCODE_ESCAPE}, {0x29, 0xc0, SDL_SCANCODE_GRAVE},
    {0x0c, 0xbd, SDL_SCANCODE_MINUS}, {0x0d, 0xbb, SDL_SCANCODE_EQUALS},
    {0x0e, 0x08, SDL_SCANCODE_BACKSPACE}, {0x0f, 0x09, SDL_SCANCODE_TAB},
    {0x1a, 0xdb, SDL_SCANCODE_LEFTBRACKET}, {0x1b, 0xdd, SDL_SCANCODE_RIGHTBRACKET},
    {0x1c, 0x0d, SDL_SCANCODE_RETURN}, {0x27, 0xba, SDL_SCANCODE_SEMICOLON},
    {0x28, 0xde, SDL_SCANCODE_APOSTROPHE}, {0x2b, 0xdc, SDL_SCANCODE_BACKSLASH},
    {0x33, 0xbc, SDL_SCANCODE_COMMA}, {0x34, 0xbe, SDL_SCANCODE_PERIOD},
    {0x35, 0xbf, SDL_SCANCODE_SLASH}, {0x39, 0x20, SDL_SCANCODE_SPACE},
    /* navigation */
    {0xd2, 0x2d, SDL_SCANCODE_INSERT}, {0xd3, 0x2e, SDL_SCANCODE_DELETE},
    {0xc7, 0x24, SDL_SCANCODE_HOME}, {0xcf, 0x23, SDL_SCANCODE_END},
    {0xc9, 0x21, SDL_SCANCODE_PAGEUP}, {0xd1, 0x22, SDL_SCANCODE_PAGEDOWN},
    {0xcb, 0x25, SDL_SCANCODE_LEFT}, {0xcd, 0x27, SDL_SCANCODE_RIGHT},
    {0xc8, 0x26, SDL_SCANCODE_UP}, {0xd0, 0x28, SDL_SCANCODE_DOWN},
    /* keypad operators */
    {0xb5, 0x6f, SDL_SCANCODE_KP_DIVIDE}, {0x37, 0x6a, SDL_SCANCODE_KP_MULTIPLY},
    {0x4a, 0x6d, SDL_SCANCODE_KP_MINUS}, {0x4e, 0x6b, SDL_SCANCODE_KP_PLUS},
    {0x53, 0x6e, SDL_SCANCODE_KP_PERIOD}, {0x9c, 0x0d, SDL_SCANCODE_KP_ENTER},
    {0xb7, 0x00, SDL_SCANCODE_PRINTSCREEN},
    /* modifiers and locks */
    {0x2a, 0x10, SDL_SCANCODE_LSHIFT}, {0x36, 0x10, SDL_SCANCODE_RSHIFT},
    {0x1d, 0x11, SDL_SCANCODE_LCTRL}, {0x9d, 0x11, SDL_SCANCODE_RCTRL},
    {0x38, 0x12, SDL_SCANCODE_LALT}, {0xb8, 0x12, SDL_SCANCODE_RALT},
    {0x46, 0x91, SDL_SCANCODE_SCROLLLOCK}, {0x45, 0x90, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x3a, 0x14, SDL_SCANCODE_CAPSLOCK},
    {0xdb, 0x5b, SDL_SCANCODE_LGUI}, {0xdc, 0x5c, SDL_SCANCODE_RGUI},
    {0xdd, 0x5d, SDL_SCANCODE_APPLICATION},
    /* F13-F15: keys without a standard code */
    {0x64, 0x7c, SDL_SCANCODE_F13}, {0x65, 0x7d, SDL_SCANCODE_F14}, {0x66, 0x7e, SDL_SCANCODE_F15},
    /* extras */
    {0xc5, 0x13, SDL_SCANCODE_PAUSE}, {0x8d, 0x00, SDL_SCANCODE_KP_EQUALS},
    {0xb3, 0x00, SDL_SCANCODE_KP_COMMA}, {0xa0, 0xad, SDL_SCANCODE_MUTE},
    {0xae, 0xae, SDL_SCANCODE_VOLUMEDOWN}, {0xb0, 0xaf, SDL_SCANCODE_VOLUMEUP},
    {0xde, 0x00, SDL_SCANCODE_POWER}, {0xdf, 0x5f, SDL_SCANCODE_SLEEP},
};

// Counted from the list itself, so the tables and both checks below follow when a row is added.
constexpr size_t key_row_count = sizeof(key_rows) / sizeof(key_rows[0]);
// A row added or dropped by accident stops the build here: the list must hold 106 + 8 = 114.
static_assert(key_row_count == 106 + 8, "the host's 106 keys and 8 extras");

// Compares every pair of rows, 114 * 113 / 2 = 6441 of them, at compile time only. The vk is left
// out because rows do share it: both shifts have 0x10, and several rows have 0.
constexpr bool scan_codes_unique() {
  for (size_t i = 0; i < key_row_count; ++i)
    for (size_t j = i + 1; j < key_row_count; ++j)
      if (key_rows[i].scan == key_rows[j].scan || key_rows[i].sdl == key_rows[j].sdl) return false;
  return true;
}
// With a repeated scan code the later row would overwrite the earlier one in by_scan, and
// key_by_scan could not reach the first.
static_assert(scan_codes_unique(), "one row per scan code and per SDL scancode");

// by_scan holds positions in rows, so both must be filled from the same index.
struct KeyTables {
  std::array<KeyInfo, key_row_count> rows{};
  // Has a slot for each value a uint8_t can take, so a lookup needs no range check.
  std::array<int16_t, 256> by_scan{};  // row index, -1 for none
};

// SDL's scancode names come from a static table: no SDL_Init is needed.
const KeyTables& tables() {
  // Built by the first call and constant from then on; the language makes other threads wait if
  // they arrive meanwhile. Pointers and spans into it therefore stay valid between calls.
  static const KeyTables t = [] {
    KeyTables k;
    // Has to come before the loop: left at zero, each scan code without a row would lead to row 0,
    // the A key.
    k.by_scan.fill(-1);
    for (size_t i = 0; i < key_row_count; ++i) {
      const KeyRow& r = key_rows[i];
      // The name is SDL's own spelling, so that is what find_scan_code has to be given.
      k.rows[i] = KeyInfo{r.scan, r.vk, static_cast<int>(r.sdl), SDL_GetScancodeName(r.sdl)};
      // For Z, row 25 with scan code 0x2c, this sets by_scan[0x2c] to 25.
      k.by_scan[r.scan] = static_cast<int16_t>(i);
    }
    return k;
  }();
  return t;
}

// Indexed by axis number. If joystick_axes grew without new names here, the added entries would be
// null pointers.
constexpr const char* axis_names[joystick_axes] = {"X Axis", "Y Axis", "Z Axis"};

// Ten chars hold the 7 of the prefix, two digits and the terminator. That is enough up to button
// 99; from 100 on, b / 10 is no longer a single digit.
constexpr std::array<std::array<char, 10>, joystick_buttons> make_button_names() {
  std::array<std::array<char, 10>, joystick_buttons> names{};
  for (int b = 0; b < joystick_buttons; ++b) {
    auto& n = names[b];
    const char prefix[] = "Button ";
    int p = 0;
    for (; prefix[p] != '\0'; ++p) n[p] = prefix[p];
    // Button 7 skips this and becomes "Button 7"; button 12 writes 12 / 10 = 1 here and 12 % 10 =
    // 2 below.
    if (b >= 10) n[p++] = static_cast<char>('0' + b / 10);
    n[p++] = static_cast<char>('0' + b % 10);
    n[p] = '\0';
  }
  return names;
}
// Being constexpr, a write past the end of a name would be a compile error.
constexpr auto button_names = make_button_names();

}  // namespace

// A view of the shared table in key_rows order; nothing is copied.
std::span<const KeyInfo> key_table() { return tables().rows; }

// Null for a code without a row, such as 0x00. Otherwise the pointer leads into the shared table
// and is not the caller's to free.
const KeyInfo* key_by_scan(uint8_t scan) {
  const KeyTables& t = tables();
  int16_t i = t.by_scan[scan];
  return i < 0 ? nullptr : &t.rows[i];
}

// Walks the rows in order and returns the first match. The listed codes run from 0x01 to 0xdf, so
// -1 cannot be mistaken for a key.
int find_scan_code(std::string_view name) {
  for (const KeyInfo& k : tables().rows)
    if (equal_ignoring_case(name, k.name)) return k.scan_code;
  return -1;
}

// The argument is signed, so both ends are checked: -1 and joystick_axes both give null.
const char* axis_name(int axis) { return (axis >= 0 && axis < joystick_axes) ? axis_names[axis] : nullptr; }

// Numbering starts at 0, and the text lives in button_names for the whole run.
const char* button_name(int button) {
  return (button >= 0 && button < joystick_buttons) ? button_names[button].data() : nullptr;
}

// A failure is returned as it is; there is no falling back from one backend to the other.
Result open() { return plat::headless() ? fake_backend::open() : sdl_backend::open(); }

void close() {
  if (plat::headless()) fake_backend::close();
  else sdl_backend::close();
}

Result set_acquired(Device device, bool acquired) {
  if (plat::headless()) return fake_backend::set_acquired(device, acquired);
  return sdl_backend::set_acquired(device, acquired);
}

// The 256 is not enforced, since an array parameter is only a pointer: the caller must bring that
// much room.
Result keyboard(uint8_t state[256]) {
  if (plat::headless()) return fake_backend::keyboard(state);
  return sdl_backend::keyboard(state);
}

// Takes a virtual-key code, not a scan code, so 0x10 cannot say which of the two shifts is meant.
bool async_key_down(int virtual_key) {
  if (plat::headless()) return fake_backend::async_key_down(virtual_key);
  return sdl_backend::async_key_down(virtual_key);
}

// Both branches are lvalues of the same type, so the result stays a reference to the backend's own
// list.
const std::vector<JoystickInfo>& joysticks() {
  return plat::headless() ? fake_backend::joysticks() : sdl_backend::joysticks();
}

Result joystick(int index, JoystickState& out) {
  if (plat::headless()) return fake_backend::joystick(index, out);
  return sdl_backend::joystick(index, out);
}

int mouse_count() { return plat::headless() ? fake_backend::mouse_count() : sdl_backend::mouse_count(); }

Result mouse(MouseState& out) {
  if (plat::headless()) return fake_backend::mouse(out);
  return sdl_backend::mouse(out);
}

// Goes to the same backend that mouse reads from.
void note_mouse_wheel(int32_t steps) {
  if (plat::headless()) fake_backend::note_mouse_wheel(steps);
  else sdl_backend::note_mouse_wheel(steps);
}

// Not switched on plat::headless(): only the fake backend declares script calls.
Result load_script(const char* path) { return fake_backend::load_script(path); }
Result program_script_check() { return fake_backend::program_script_check(); }

}  // namespace plat::input
