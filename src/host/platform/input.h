// Input devices: one keyboard read as 256 bytes indexed by DirectInput scan
// code (bit 7 = down), at most one mouse (SDL merges mice), up to four
// joysticks, a per-device acquired flag, and the key table that names the
// keys. Key names are SDL's scancode names (physical keys).
//
// Devices start unacquired; a read of an unacquired device fails with
// err_not_acquired, of a device taken away with err_input_lost (until it is
// acquired again). Axes run from axis_min to axis_max, centre 0. Buttons and
// keys use bit 7 for "down".
//
// SDL backend: the keyboard from SDL's key state after an event pump (all up
// without focus, all up before video start); the mouse from SDL's relative
// state, the wheel fed by the window's event pump (note_mouse_wheel), relative
// mode on while the mouse is acquired; joysticks through the joystick
// subsystem (open; if it cannot start, there are no joysticks). There is one
// mouse once the video subsystem runs, none before.
//
// Headless backend: every state is set by the test (plat::input::headless),
// plus the input script. The keyboard focus is the headless window service's
// (plat::window::headless::set_focus, focus events): without it the keyboard
// and the system key state read every key up.
// PLEN_INPUT_SCRIPT=<file> (or load_script) holds one event a line,
// "<frame> <key name> down|up" ('#' starts a comment; names match
// case-insensitively); every keyboard poll first applies each event
// whose frame <= plat::frames_presented(). While no frame has been presented,
// each frame-0 "down" also answers one console key query (start-up prompts).
// Bad lines are reported on stderr with the file name and line and skipped;
// a file that cannot be a script loads nothing (see load_script).
//
// Every function calls through the backend that plat::backend() chose.
#pragma once

#include "src/host/platform/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::input {

constexpr int max_joysticks = 4;
constexpr int joystick_axes = 3;     // X, Y, Z are read
constexpr int joystick_buttons = 32;
constexpr int mouse_buttons = 4;     // left, right, middle, first extra
constexpr int32_t axis_min = -32768;
constexpr int32_t axis_max = 32767;

enum class Device : uint8_t { keyboard, mouse, joystick0, joystick1, joystick2, joystick3 };
constexpr int device_count = 6;
constexpr Device joystick_device(int index) { return static_cast<Device>(static_cast<int>(Device::joystick0) + index); }

// One row of the key table: a DirectInput scan code, its Windows virtual-key
// code (0: none), the SDL scancode of the same physical key and its name.
struct KeyInfo {
  uint8_t scan_code;
  uint8_t virtual_key;
  int sdl_scancode;
  const char* name;  // non-empty, unique in the table
};

struct JoystickInfo {
  std::string name;
  int axes;     // axes the device has (only the first joystick_axes are read)
  int buttons;  // at most joystick_buttons
};

struct JoystickState {
  int32_t axes[joystick_axes];       // X, Y, Z in axis_min..axis_max; 0 for missing axes
  uint8_t buttons[joystick_buttons]; // bit 7 = down
};

struct MouseState {
  int32_t dx, dy;                 // movement since the previous read
  int32_t wheel;                  // 120 per wheel step since the previous read
  uint8_t buttons[mouse_buttons]; // bit 7 = down
};

Result open();   // start the devices (SDL: the joystick subsystem); always ok
void close();    // release every device; all unacquired

std::span<const KeyInfo> key_table();         // every key the layer knows, in the host's key order
const KeyInfo* key_by_scan(uint8_t scan);     // the row of that scan code, or null
int find_scan_code(std::string_view name);    // scan code of a key name (any case), or -1
const char* axis_name(int axis);              // "X Axis", "Y Axis", "Z Axis"; null beyond
const char* button_name(int button);          // "Button 0".."Button 31"; null beyond

Result set_acquired(Device device, bool acquired);  // err_generic for a device not present
Result keyboard(uint8_t state[256]);         // bytes by scan code, 0x80 down, 0 up
bool async_key_down(int virtual_key);        // system key state of a virtual key (any key that has it)

const std::vector<JoystickInfo>& joysticks();  // attached joysticks, at most max_joysticks (SDL: opened by the first call)
Result joystick(int index, JoystickState& out);
int mouse_count();                             // 0 or 1
Result mouse(MouseState& out);
void note_mouse_wheel(int32_t steps);          // the event pump's wheel steps (positive: away from the user)

// Replaces the input script. A script that is missing, a folder, not a
// regular file, not text or over max_script_bytes is refused whole
// (err_generic) with one line on stderr; bad lines are reported and skipped.
Result load_script(const char* path);
// The program's own headless run reads PLEN_INPUT_SCRIPT at once, so a bad
// script stops the run before it starts (ok when there is none to read); a
// run on SDL given one says in a line that it is not used.
Result program_script_check();

namespace headless {

constexpr int max_script_events = 65536;  // lines beyond are reported and ignored
constexpr int max_script_line = 255;      // longer lines are reported and skipped
constexpr uint32_t max_script_bytes = 16u << 20;  // a longer file is refused

void reset();  // all keys up, no joysticks, no mouse, all unacquired; script unloaded (lazy load re-armed)
void set_key(uint8_t scan, bool down);
void set_keys(const uint8_t state[256]);  // bit 7 of each byte = down
int add_joystick(std::string_view name, int axes, int buttons);  // its index, or -1 when full
void set_joystick(int index, const JoystickState& state);
void set_mouse_count(int count);              // clamped to 0..1
void set_mouse(const MouseState& state);      // deltas read once, buttons held
void set_acquire_result(Device device, Result result);  // answered by later acquires
void lose(Device device);                     // taken away: reads fail until re-acquired
bool acquired(Device device);
bool script_console_key();                    // the console's share of the script: one frame-0 press
// Whether the script may still change a key: events not applied yet, or the
// last one applied so recently that the program may not have seen it. False
// without a script.
bool script_keys_to_come();

}  // namespace headless

}  // namespace plat::input
