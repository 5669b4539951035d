/*
 * Turns the platform's keyboard, mouse and joystick readings into the answers the osd_ queries
 * give. dinput_open_all counts the devices and builds two lists of named items, and the host codes
 * in those lists are what the key and joystick queries later unpack. poll_input_devices refreshes
 * the raw state and passes the keys through latch_key_releases, so a key query reads the latched
 * report, not the device. Key queries poll by themselves once the last poll is too old, while
 * stick and mouse queries return what the last poll stored. The mouse is not acquired until
 * something asks for stick axes or mouse movement.
 */
#include "src/host/input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "src/host/clock.h"
#include "src/host/entry.h"
#include "src/host/geometry.h"
#include "src/host/options.h"
#include "src/host/window.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/clock.h"
#include "src/host/platform/console.h"
#include "src/host/platform/input.h"
#include "src/host/platform/window.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/osd.h"

namespace {

namespace pin = plat::input;

constexpr uint32_t host_only = 0x8001;  // an item without a standard code

// The host key table: {standard code, scan code, virtual key, ASCII}. The
// standard codes run 0-104 but for 70 and 92, which no key produces; F13-F15
// have none.
struct HostKeyRow {
  uint32_t standard;
  uint8_t scan, vk, ascii;
};

// Scan codes of 0x80 and above belong to the extended keys: Enter is 0x1c and the keypad's Enter
// 0x9c. Such pairs can share a virtual key (0x0d here, 0x10 for both Shifts), so a lookup by
// virtual key cannot tell them apart, but one by scan code can.
constexpr HostKeyRow host_keys[] = {
    /* A-Z */
    {0, 0x1e, 'A', 'A'}, {1, 0x30, 'B', 'B'}, {2, 0x2e, 'C', 'C'}, {3, 0x20, 'D', 'D'},
    {4, 0x12, 'E', 'E'}, {5, 0x21, 'F', 'F'}, {6, 0x22, 'G', 'G'}, {7, 0x23, 'H', 'H'},
    {8, 0x17, 'I', 'I'}, {9, 0x24, 'J', 'J'}, {10, 0x25, 'K', 'K'}, {11, 0x26, 'L', 'L'},
    {12, 0x32, 'M', 'M'}, {13, 0x31, 'N', 'N'}, {14, 0x18, 'O', 'O'}, {15, 0x19, 'P', 'P'},
    {16, 0x10, 'Q', 'Q'}, {17, 0x13, 'R', 'R'}, {18, 0x1f, 'S', 'S'}, {19, 0x14, 'T', 'T'},
    {20, 0x16, 'U', 'U'}, {21, 0x2f, 'V', 'V'}, {22, 0x11, 'W', 'W'}, {23, 0x2d, 'X', 'X'},
    {24, 0x15, 'Y', 'Y'}, {25, 0x2c, 'Z', 'Z'},
    /* 0-9 */
    {26, 0x0b, '0', '0'}, {27, 0x02, '1', '1'}, {28, 0x03, '2', '2'}, {29, 0x04, '3', '3'},
    {30, 0x05, '4', '4'}, {31, 0x06, '5', '5'}, {32, 0x07, '6', '6'}, {33, 0x08, '7', '7'},
    {34, 0x09, '8', '8'}, {35, 0x0a, '9', '9'},
    /* keypad 0-9 */
    {36, 0x52, 0x60, 0}, {37, 0x4f, 0x61, 0}, {38, 0x50, 0x62, 0}, {39, 0x51, 0x63, 0},
    {40, 0x4b, 0x64, 0}, {41, 0x4c, 0x65, 0}, {42, 0x4d, 0x66, 0}, {43, 0x47, 0x67, 0},
    {44, 0x48, 0x68, 0}, {45, 0x49, 0x69, 0},
    /* F1-F12 */
    {46, 0x3b, 0x70, 0}, {47, 0x3c, 0x71, 0}, {48, 0x3d, 0x72, 0}, {49, 0x3e, 0x73, 0},
    {50, 0x3f, 0x74, 0}, {51, 0x40, 0x75, 0}, {52, 0x41, 0x76, 0}, {53, 0x42, 0x77, 0},
    {54, 0x43, 0x78, 0}, {55, 0x44, 0x79, 0}, {56, 0x57, 0x7a, 0}, {57, 0x58, 0x7b, 0},
    /* main block */
    {58, 0x01, 0x1b, 27}, {59, 0x29, 0xc0, 96}, {60, 0x0c, 0xbd, 45}, {61, 0x0d, 0xbb, 61},
    {62, 0x0e, 0x08, 8}, {63, 0x0f, 0x09, 9}, {64, 0x1a, 0xdb, 91}, {65, 0x1b, 0xdd, 93},
    {66, 0x1c, 0x0d, 13}, {67, 0x27, 0xba, 59}, {68, 0x28, 0xde, 39}, {69, 0x2b, 0xdc, 92},
    {71, 0x33, 0xbc, 44}, {72, 0x34, 0xbe, 46}, {73, 0x35, 0xbf, 47}, {74, 0x39, 0x20, 32},
    /* navigation */
    {75, 0xd2, 0x2d, 0}, {76, 0xd3, 0x2e, 0}, {77, 0xc7, 0x24, 0}, {78, 0xcf, 0x23, 0},
    {79, 0xc9, 0x21, 0}, {80, 0xd1, 0x22, 0}, {81, 0xcb, 0x25, 0}, {82, 0xcd, 0x27, 0},
    {83, 0xc8, 0x26, 0}, {84, 0xd0, 0x28, 0},
    /* keypad operators */
    {85, 0xb5, 0x6f, 0}, {86, 0x37, 0x6a, 42}, {87, 0x4a, 0x6d, 0}, {88, 0x4e, 0x6b, 0},
    {89, 0x53, 0x6e, 0}, {90, 0x9c, 0x0d, 0}, {91, 0xb7, 0x00, 0},
    /* modifiers and locks */
    {93, 0x2a, 0x10, 0}, {94, 0x36, 0x10, 0}, {95, 0x1d, 0x11, 0}, {96, 0x9d, 0x11, 0},
    {97, 0x38, 0x12, 0}, {98, 0xb8, 0x12, 0}, {99, 0x46, 0x91, 0}, {100, 0x45, 0x90, 0},
    {101, 0x3a, 0x14, 0}, {102, 0xdb, 0x5b, 0}, {103, 0xdc, 0x5c, 0}, {104, 0xdd, 0x5d, 0},
    /* keys without a standard code */
    {host_only, 0x64, 0x7c, 0}, {host_only, 0x65, 0x7d, 0}, {host_only, 0x66, 0x7e, 0},
};
// Codes 0-104 less the two unused ones make 103 rows, and the three host-only keys bring them to
// 106.
static_assert(sizeof host_keys / sizeof host_keys[0] == 106, "the host key table has 106 rows");

// Limit of the joystick and mouse item list, its closing null entry included.
constexpr int max_list = 256;
constexpr uint32_t key_wait_sleep_ms = 4;  // between the polls of a key wait: no core spins
constexpr int max_mice = 4;
// The kind sits in bits 8-11 of a joystick host code; build_joy_list packs it and
// osd_joy_code_pressed switches on it.
constexpr int joy_kind_negative = 0, joy_kind_positive = 1, joy_kind_button = 2, joy_kind_mouse = 3;

// Everything that belongs to one opening of the devices. reset_state replaces it whole, so a new
// field goes back to its initial value there unless it is carried over like window_on_screen.
struct HostInput {
  bool opened = false;
  int keyboards = 0, mice = 0, joysticks = 0;
  // Indexed by scan code, 1 down and 0 up, as the latest poll found the keys.
  uint8_t current[256] = {};
  // The keys as they were at the last poll that saw a change; latch_key_releases compares against
  // it.
  uint8_t previous[256] = {};
  uint8_t reported[256] = {};  // 0 up, 1 down, 0xff a press kept for one poll
  pin::MouseState mouse[max_mice] = {};
  pin::JoystickState joystick[pin::max_joysticks] = {};
  // While set, read_device does not take a lost device back.
  bool released = false;
  // Set by the first stick or mouse movement query and kept until the state is reset.
  bool mouse_capture = false;
  uint64_t last_poll = 0;
  // Starts at 1, so the first Esc query under a pending quit answers 0 and the second 1.
  uint8_t esc_toggle = 1;
  bool window_on_screen = false;
  bool console_key = false;  // a console key press read by a poll, not yet asked for
  bool query_run = false;    // between osd_key_queries_begin and _end
  bool run_clock_read = false;  // the run's first query has read the clock
  bool report_behind = false;   // the last poll saw a change the report has not taken yet
  // Both lists start with just the null entry, so a caller walking one before the devices are open
  // stops at once.
  std::vector<HostCodeInfo> keys{{nullptr, 0, 0}};
  std::vector<HostCodeInfo> joys{{nullptr, 0, 0}};
};

// The host input's only mutable state.
struct HostInputState {
  HostInput in;
  // Changes whenever a key's reported state may have changed; outside the
  // devices' record, so that closing and opening the devices never repeats
  // a number.
  uint32_t report_epoch = 1;
};
HostInputState host_input;
// Bound to the member itself, so assigning a new value to host_input or to in leaves this
// reference valid.
HostInput& in = host_input.in;

void report_changed() {
  if (++host_input.report_epoch == 0)
    host_input.report_epoch = 1;  // 0 means "answers cannot be repeated"
}

// Item names live until the program ends; a name seen again is shared.
const char* keep_name(const std::string& name) {
  // The set is never deleted, so the pointers also outlive static destruction, and a std::set does
  // not move its strings when others are inserted.
  static std::set<std::string>& names = *new std::set<std::string>;
  return names.insert(name).first->c_str();
}

const HostKeyRow* host_key_of_scan(int scan) {
  for (const HostKeyRow& row : host_keys)
    if (row.scan == scan)
      return &row;
  return nullptr;
}

// Joystick j: axis 0 left/right, axis 1 up/down, buttons 0-5 the buttons 1-6.
uint32_t joystick_standard_code(int j, int kind, int item) {
  // Ten codes per joystick, following the keyboard's last code 104: four directions, then six
  // buttons. Joystick 0 has 105-114 and joystick 1 has 115-124, so the positive end of axis 1 on
  // joystick 1 is 115 + 2 + 1 = 118.
  uint32_t base = 105 + 10 * static_cast<uint32_t>(j);
  if (kind == joy_kind_negative || kind == joy_kind_positive) {
    if (item == 0)
      return base + (kind == joy_kind_positive ? 1 : 0);
    if (item == 1)
      return base + 2 + (kind == joy_kind_positive ? 1 : 0);
    // Further axes can still be chosen through their host code.
    return host_only;
  }
  if (kind == joy_kind_button && item < 6)
    return base + 4 + static_cast<uint32_t>(item);
  return host_only;
}

// Needs in.keyboards set first; with no keyboard the list is the null entry alone.
void build_key_list() {
  in.keys.clear();
  if (in.keyboards > 0) {
    for (int scan = 0; scan < 256; ++scan) {
      const pin::KeyInfo* key = pin::key_by_scan(static_cast<uint8_t>(scan));
      if (!key)
        continue;
      const HostKeyRow* row = host_key_of_scan(scan);
      uint32_t code = static_cast<uint32_t>(scan);
      uint32_t standard = host_only;
      if (row) {
        // The host code holds the scan code in bits 0-7, the virtual key in bits 8-15 and the
        // ASCII code from bit 16. A gives 0x1e, 0x41 and 0x41, that is 0x41411e. A key without a
        // table row keeps its bare scan code, so its virtual key reads as 0.
        code |= static_cast<uint32_t>(row->vk) << 8 | static_cast<uint32_t>(row->ascii) << 16;
        standard = row->standard;
      }
      in.keys.push_back({keep_name(key->name), code, standard});
    }
  }
  in.keys.push_back({nullptr, 0, 0});
}

void add_joy_item(const std::string& name, uint32_t code, uint32_t standard) {
  // Items past the limit are dropped. The list stops at 255 items, which leaves the 256th place
  // for the null entry.
  if (static_cast<int>(in.joys.size()) < max_list - 1)
    in.joys.push_back({keep_name(name), code, standard});
}

// Needs the mouse and joystick counts set first. The mice come before the joysticks, and a mouse
// is numbered in its name only when there are several.
void build_joy_list() {
  in.joys.clear();
  char name[256];
  for (int m = 0; m < in.mice; ++m)
    for (int b = 0; b < pin::mouse_buttons; ++b) {
      if (in.mice == 1)
        std::snprintf(name, sizeof name, "Mouse %s", pin::button_name(b));
      else
        std::snprintf(name, sizeof name, "Mouse %d %s", m + 1, pin::button_name(b));
      // Device number from bit 12, kind in bits 8-11, item in bits 0-7. Button index 1 of the
      // first mouse is 0x0301, and button index 3 of the second joystick is 0x1203.
      add_joy_item(name, static_cast<uint32_t>(m << 12 | joy_kind_mouse << 8 | b), host_only);
    }
  const std::vector<pin::JoystickInfo>& infos = pin::joysticks();
  for (int j = 0; j < in.joysticks; ++j) {
    const pin::JoystickInfo& info = infos[j];
    for (int a = 0; a < pin::joystick_axes && a < info.axes; ++a) {
      std::snprintf(name, sizeof name, "J%d %s -", j + 1, pin::axis_name(a));
      add_joy_item(name, static_cast<uint32_t>(j << 12 | joy_kind_negative << 8 | a),
                   joystick_standard_code(j, joy_kind_negative, a));
      std::snprintf(name, sizeof name, "J%d %s +", j + 1, pin::axis_name(a));
      add_joy_item(name, static_cast<uint32_t>(j << 12 | joy_kind_positive << 8 | a),
                   joystick_standard_code(j, joy_kind_positive, a));
    }
    for (int b = 0; b < info.buttons && b < pin::joystick_buttons; ++b) {
      std::snprintf(name, sizeof name, "J%d %s", j + 1, pin::button_name(b));
      add_joy_item(name, static_cast<uint32_t>(j << 12 | joy_kind_button << 8 | b),
                   joystick_standard_code(j, joy_kind_button, b));
    }
  }
  in.joys.push_back({nullptr, 0, 0});
}

bool lost_or_unacquired(plat::Result r) { return r == plat::err_input_lost || r == plat::err_not_acquired; }

// One re-acquire and one re-read on a device lost or not acquired, never
// while the input is released.
template <typename Read>
plat::Result read_device(pin::Device device, Read read) {
  plat::Result r = read();
  // If the device cannot be taken back, the first failure is returned and the caller falls back on
  // its own.
  if (lost_or_unacquired(r) && !in.released && pin::set_acquired(device, true) == plat::ok)
    r = read();
  return r;
}

// A press that began and ended between two reports is still reported once;
// otherwise a change reaches the report on the first poll without one.
void latch_key_releases() {
  if (std::memcmp(in.current, in.previous, sizeof in.current) == 0) {  // most polls: nothing changed
    // The report already equals the keys unless the last poll saw a change.
    if (in.report_behind) {
      std::memcpy(in.reported, in.current, sizeof in.reported);
      in.report_behind = false;
      report_changed();
    }
    return;
  }
  // A tap seen down by one poll and up by the next: the first poll records the change but leaves
  // reported at 0, the second finds current 0 with reported still 0 and stores 0xff, and a third
  // poll without a change copies the 0 over it. A key held for two polls is reported as 1 from the
  // second on.
  for (int k = 0; k < 256; ++k)
    if (in.current[k] != in.previous[k] && in.current[k] == 0 && in.reported[k] == 0)
      in.reported[k] = 0xff;
  std::memcpy(in.previous, in.current, sizeof in.previous);
  in.report_behind = true;
  // The epoch moves here even when no reported byte did; an extra change costs a repeated query, a
  // missed one would leave a stale answer in use.
  report_changed();
}

void capture_mouse() {
  if (!in.mouse_capture) {
    // The flag must be set before the call, because input_set_released reads it to decide whether
    // to acquire the mouse.
    in.mouse_capture = true;
    input_set_released(0);
  }
}

// Everything back to closed, but for what the window module reported.
void reset_state() {
  bool on_screen = in.window_on_screen;
  in = HostInput{};
  in.window_on_screen = on_screen;
  report_changed();
  // The old lists have just been freed, so pointers obtained earlier from osd_keyboard_items or
  // osd_stick_items no longer hold.
  input_code_host_lists_changed();
}

}  // namespace

// Returns 0 on success and 1 when the platform input cannot be opened, in which case the state
// stays closed with empty lists.
int dinput_open_all() {
  reset_state();
  if (pin::open() != plat::ok)
    return 1;
  if (entry_state.verbose_switch)
    std::fprintf(stderr, "Using DirectInput %d\n", 5);
  // The counts come before the two list builders, which read them.
  in.keyboards = 1;
  if (host_options.mouse)
    in.mice = pin::mouse_count() < max_mice ? pin::mouse_count() : max_mice;
  if (host_options.joystick) {
    size_t found = pin::joysticks().size();
    in.joysticks = static_cast<int>(found < pin::max_joysticks ? found : pin::max_joysticks);
  }
  build_key_list();
  build_joy_list();
  input_code_host_lists_changed();
  // Set last, and it is what makes dinput_close_all close the platform input.
  in.opened = true;
  if (entry_state.verbose_switch)
    std::fprintf(stderr, "Keyboards=%d  Mice=%d  Joysticks=%d\n", in.keyboards, in.mice, in.joysticks);
  return 0;
}

void dinput_close_all() {
  if (in.opened)
    pin::close();
  reset_state();
}

// Zero acquires the devices, anything else lets them go. The mouse is acquired only when it has
// also been captured, so a plain re-acquire leaves it to the desktop.
void input_set_released(int released) {
  bool acquire = released == 0;
  pin::set_acquired(pin::Device::keyboard, acquire && in.keyboards > 0);
  for (int j = 0; j < in.joysticks; ++j)
    pin::set_acquired(pin::joystick_device(j), acquire);
  if (in.mice > 0)
    pin::set_acquired(pin::Device::mouse, acquire && in.mouse_capture);
  in.released = released != 0;
  // By now the released flag is stored, so mouse_grab_active already gives the new answer.
  update_cursor();
}

namespace {

bool debugger_on_screen() {
  return window_state.debugger_window != plat::window::no_window && plat::window::is_visible(window_state.debugger_window);
}

// The axes rest on the same midpoint osd_joy_code_pressed measures from, so neither direction of
// an axis counts as pressed; the buttons are zero, which is up.
pin::JoystickState centred_joystick() {
  pin::JoystickState js{};
  for (int32_t& axis : js.axes) axis = (pin::axis_min + pin::axis_max) / 2;
  return js;
}

}  // namespace

void poll_input_devices() {
  bool focus = plat::window::has_focus();
  // Noted before the focus test, so a poll without focus also counts as fresh and key queries do
  // not poll again at once.
  in.last_poll = clock_state.read_ticks();
  pump_messages_throttled();  // the windows stay alive between frames too
  // One console press per poll, kept until a query takes it: the queries of
  // one poll then never see two keys (say Ctrl and C) from one arrow key.
  if (!in.window_on_screen && !in.console_key)
    in.console_key = plat::console::key_waiting_consume();
  if (!focus) {
    // Without focus all keys go up, but still through the latch, so a tap just finished is
    // reported once.
    std::memset(in.current, 0, sizeof in.current);
    latch_key_releases();
    return;
  }
  uint8_t state[256];
  // Starts as a failure, so that having no keyboard takes the same path as a failed read.
  plat::Result r = plat::err_generic;
  if (in.keyboards > 0)
    r = read_device(pin::Device::keyboard, [&] { return pin::keyboard(state); });
  if (r == plat::ok) {
    // The top bit of a DirectInput key byte means down.
    for (int k = 0; k < 256; ++k)
      in.current[k] = (state[k] & 0x80) ? 1 : 0;
  } else {
    // the system's key state, for the keys that have a virtual key
    for (const HostCodeInfo& item : in.keys) {
      // The closing null entry ends the walk.
      if (!item.name || item.host_code == 0)
        break;
      uint32_t vk = (item.host_code >> 8) & 0xff;
      if (vk != 0)
        in.current[item.host_code & 0xff] = pin::async_key_down(static_cast<int>(vk)) ? 1 : 0;
    }
  }
  latch_key_releases();
  if (debugger_on_screen()) {
    // the keys are the debugger's; the machine's sticks, buttons and mice
    // are let go until it is hidden
    for (pin::JoystickState& js : in.joystick) js = centred_joystick();
    for (pin::MouseState& ms : in.mouse) ms = pin::MouseState{};
    return;
  }
  for (int j = 0; j < in.joysticks; ++j) {
    pin::JoystickState js;
    // A failed read leaves the joystick's last good state in place.
    if (read_device(pin::joystick_device(j), [&] { return pin::joystick(j, js); }) == plat::ok)
      in.joystick[j] = js;
  }
  if (in.mouse_capture)
    for (int m = 0; m < in.mice; ++m) {
      pin::MouseState ms;
      if (read_device(pin::Device::mouse, [&] { return pin::mouse(ms); }) == plat::ok)
        in.mouse[m] = ms;
    }
}

void input_answers_epoch_set_for_tests(uint32_t epoch) { host_input.report_epoch = epoch; }

int mouse_grab_active() { return !in.released && in.mouse_capture && in.mice > 0 ? 1 : 0; }

void input_main_window_report(bool on_screen) { in.window_on_screen = on_screen; }

const HostCodeInfo* osd_keyboard_items() { return in.keys.empty() ? nullptr : in.keys.data(); }
const HostCodeInfo* osd_stick_items() { return in.joys.empty() ? nullptr : in.joys.data(); }

int osd_key_code_pressed(uint32_t host_key) {
  // Just the scan code matters here; the virtual key and ASCII parts of the host code are ignored.
  uint8_t scan = host_key & 0xff;
  // A run of queries (one frame's port refresh) takes microseconds: its
  // first query's clock reading stands for all of them.
  if (!in.run_clock_read) {
    // Polls when the last one is more than a quarter of a second old, so a loop that only asks for
    // keys still sees them change. With the tick rate still 0 there is no age to measure, and the
    // query polls.
    if (clock_state.ticks_per_second == 0 ||
        clock_state.read_ticks() - in.last_poll > static_cast<uint64_t>(clock_state.ticks_per_second / 4))
      poll_input_devices();
    // Outside a run this stays false, and each query reads the clock.
    in.run_clock_read = in.query_run;
  }
  // Scan code 1 is Esc. Alternating answers let a caller that waits for a press, or for a release
  // and then a press, get through while a quit is pending.
  if (scan == 1 && window_state.host_quit_requested) {
    in.esc_toggle ^= 1;
    return in.esc_toggle;
  }
  if (in.window_on_screen)
    return static_cast<int8_t>(in.reported[scan]) != 0 ? 1 : 0;
  // Without a window on screen the console tells no key from another: a waiting press answers
  // whichever key is asked for first, and is then used up.
  bool key = in.console_key;
  in.console_key = false;
  return key ? 1 : 0;
}

// Pair with osd_key_queries_end. Within the run, one query at most checks the age of the last
// poll, so the report is not refreshed between two of its queries.
void osd_key_queries_begin() {
  in.query_run = true;
  in.run_clock_read = false;
}

void osd_key_queries_end() {
  in.query_run = false;
  in.run_clock_read = false;
}

// While this number stays the same and is not 0, a caller may reuse its earlier key answers.
uint32_t osd_key_answers_epoch() {
  // A pending quit makes each Esc query flip; a console query takes the key.
  if (window_state.host_quit_requested || !in.window_on_screen)
    return 0;
  return host_input.report_epoch;
}

// The messages are pumped first, so a quit they bring is seen in this same call. Returns 1 when
// the wait should be given up.
int osd_key_wait_begin() {
  pump_messages();
  poll_input_devices();
  return window_state.host_quit_requested ? 1 : 0;
}

int osd_quit_pending() { return window_state.host_quit_requested ? 1 : 0; }

int osd_key_wait_idle() {
  plat::clock::sleep_ms(key_wait_sleep_ms);
  return osd_key_wait_begin();
}

// Returns 1 when a key wait can never end: a headless program run whose input script has no more
// keys. Otherwise it returns 0 and changes nothing.
int osd_key_wait_unanswerable(const char* waits) {
  if (plat::backend() != plat::Backend::headless || !plat::program_run() || pin::headless::script_keys_to_come())
    return 0;
  // Marking the quit keeps later calls from printing the message and recording the failure again.
  if (!window_state.host_quit_requested) {
    const char* script = std::getenv("PLEN_INPUT_SCRIPT");
    if (script && *script)
      std::fprintf(stderr, "%s, and the input script %s has no more keys: the run ends\n", waits, script);
    else
      std::fprintf(stderr, "%s, and a headless run has no keys without PLEN_INPUT_SCRIPT: the run ends\n", waits);
    host_run_failed();
    window_state.host_quit_requested = 1;
  }
  return 1;
}

// Unpacks the code build_joy_list made. Device and item are checked against the counts and array
// sizes, so a code for an absent device answers 0.
int osd_joy_code_pressed(uint32_t host_joy) {
  int device = (host_joy >> 12) & 0xf;
  int kind = (host_joy >> 8) & 0xf;
  int item = host_joy & 0xff;
  switch (kind) {
    case joy_kind_button:
      return device < in.joysticks && item < pin::joystick_buttons && (in.joystick[device].buttons[item] & 0x80);
    case joy_kind_mouse:
      return device < in.mice && item < pin::mouse_buttons && (in.mouse[device].buttons[item] & 0x80);
    case joy_kind_negative:
    case joy_kind_positive: {
      if (device >= in.joysticks || item >= pin::joystick_axes)
        return 0;
      int32_t v = in.joystick[device].axes[item];
      int32_t min = pin::axis_min, max = pin::axis_max, c = (min + max) / 2;
      // A direction counts once the axis is more than a quarter of the way from the centre to its
      // end. For a range of 0 to 65535, say, the centre is 32767, positive begins above 40959 and
      // negative below 24576.
      if (kind == joy_kind_positive)
        return v > c + (max - c) / 4;
      return v < c - (c - min) / 4;
    }
    default: return 0;
  }
}

void osd_stick_axes(int player, int* x, int* y) {
  // Asking is what captures the mouse, even for a player number that has no joystick.
  capture_mouse();
  *x = *y = 0;
  if (player < 0 || player >= in.joysticks)
    return;
  int32_t min = pin::axis_min, max = pin::axis_max, c = (min + max) / 2;
  auto scale = [&](int32_t v) {
    // Maps the axis range to -128..128, in 64 bits so the product cannot overflow. The factor 257
    // makes up for the truncation: over 0 to 65535, the low end gives -32767 * 257 / 65535 = -128,
    // where 256 would stop at -127. The clamp below holds both ends.
    int64_t s = static_cast<int64_t>(v - c) * 257 / (max - min);
    return static_cast<int>(s < -128 ? -128 : s > 128 ? 128 : s);
  };
  *x = scale(in.joystick[player].axes[0]);
  *y = scale(in.joystick[player].axes[1]);
}

// The movement is the one the last poll stored. Reading it does not clear it, so two calls between
// polls return the same values.
void osd_mouse_delta(int player, int* dx, int* dy) {
  capture_mouse();
  *dx = *dy = 0;
  if (player < 0 || player >= in.mice)
    return;
  *dx = in.mouse[player].dx;
  *dy = in.mouse[player].dy;
}

uint32_t osd_clock_ms() { return plat::clock::millis32(); }

namespace {

// The arcade panels' stick is read as the keypad's arrows.
uint32_t panel_code(uint32_t code) {
  // Keypad digits by their place on the pad: 8 up, 2 down, 4 left, 6 right. Other codes, the
  // combination operators among them, pass through.
  switch (code) {
    case IC_KEY_UP: return IC_KEY_PAD_0 + 8;
    case IC_KEY_DOWN: return IC_KEY_PAD_0 + 2;
    case IC_KEY_LEFT: return IC_KEY_PAD_0 + 4;
    case IC_KEY_RIGHT: return IC_KEY_PAD_0 + 6;
    default: return code;
  }
}

struct PanelRow {
  // Compared for equality, so a player 2 button needs a row of its own with the player flag in it.
  uint32_t type;  // the whole type word: other players and flags are untouched
  uint32_t key;
  uint32_t joy;  // 0: the key alone
};

constexpr uint32_t joy1_button(int b) { return IC_JOY1_BUTTON1 + uint32_t(b - 1); }
// Ten codes on from the first joystick, the same spacing joystick_standard_code uses; b counts
// from 1.
constexpr uint32_t joy2_button(int b) { return IC_JOY1_BUTTON1 + 10 + uint32_t(b - 1); }

constexpr PanelRow panel_rows[] = {
    {IPT_UI_SELECT, IC_KEY_LCONTROL, 0},
    {IPT_START_1, IC_KEY_0 + 1, 0},
    {IPT_START_1 + 1, IC_KEY_0 + 2, 0},
    {IPT_COIN_1, IC_KEY_0 + 3, 0},
    {IPT_COIN_1 + 1, IC_KEY_0 + 4, 0},
    {IPT_RSTICK_UP, IC_KEY_A + ('R' - 'A'), 0},
    {IPT_RSTICK_DOWN, IC_KEY_A + ('F' - 'A'), 0},
    {IPT_RSTICK_LEFT, IC_KEY_A + ('D' - 'A'), 0},
    {IPT_RSTICK_RIGHT, IC_KEY_A + ('G' - 'A'), 0},
    {IPT_LSTICK_UP, IC_KEY_PAD_0 + 8, 0},
    {IPT_LSTICK_DOWN, IC_KEY_PAD_0 + 2, 0},
    {IPT_LSTICK_LEFT, IC_KEY_PAD_0 + 4, 0},
    {IPT_LSTICK_RIGHT, IC_KEY_PAD_0 + 6, 0},
    {IPT_BUTTON_1, IC_KEY_LCONTROL, joy1_button(1)},
    {IPT_BUTTON_1 + 1, IC_KEY_LALT, joy1_button(2)},
    {IPT_BUTTON_1 + 2, IC_KEY_SPACE, joy1_button(3)},
    {IPT_BUTTON_1 + 3, IC_KEY_LSHIFT, joy1_button(4)},
    {IPT_BUTTON_1 + 4, IC_KEY_A + ('Z' - 'A'), joy1_button(5)},
    {IPT_BUTTON_1 + 5, IC_KEY_A + ('X' - 'A'), joy1_button(6)},
    {IPF_PLAYER2 | IPT_BUTTON_1, IC_KEY_A, joy2_button(1)},
    {IPF_PLAYER2 | (IPT_BUTTON_1 + 1), IC_KEY_A + ('S' - 'A'), joy2_button(2)},
    {IPF_PLAYER2 | (IPT_BUTTON_1 + 2), IC_KEY_A + ('Q' - 'A'), joy2_button(3)},
    {IPF_PLAYER2 | (IPT_BUTTON_1 + 3), IC_KEY_A + ('W' - 'A'), joy2_button(4)},
    {IPF_PLAYER2 | (IPT_BUTTON_1 + 4), IC_KEY_A + ('E' - 'A'), joy2_button(5)},
    {IPF_PLAYER2 | (IPT_BUTTON_1 + 5), IC_KEY_OPEN_BRACKET, joy2_button(6)},
};

}  // namespace

// Edits the default input table in place, up to its terminator row. The menu key is changed for
// everyone, the rest only with one of the two panel options on.
void osd_hotrod_remap(DefaultInputRow* table) {
  const bool panel = host_options.hotrod || host_options.hotrodse;
  for (DefaultInputRow* row = table; row->type != IPT_TERMINATOR; ++row) {
    if (row->type == IPT_UI_CONFIG_MENU) {
      // Cleared first, so that no code of the old combination is left behind the five copied in.
      combo_clear(&row->combo);
      // Tab without either Alt key, so switching windows with Alt+Tab does not open the menu.
      const uint32_t not_alt_tab[] = {IC_KEY_TAB, IC_NOT, IC_KEY_LALT, IC_NOT, IC_KEY_RALT};
      std::copy(std::begin(not_alt_tab), std::end(not_alt_tab), row->combo.codes);
    }
    if (!panel)
      continue;
    // The arrows are replaced throughout first; a matching panel row then overwrites the whole
    // combination, and its own keys are not translated.
    for (uint32_t& code : row->combo.codes)
      code = panel_code(code);
    for (const PanelRow& p : panel_rows) {
      if (row->type != p.type)
        continue;
      // With a joystick code, either the key or the button will do.
      if (p.joy)
        combo_of_three(&row->combo, p.key, IC_OR, p.joy);
      else
        combo_of_one(&row->combo, p.key);
    }
  }
}

int osd_read_typed_char(int) { return 0; }

// No axis setup is ever asked for, so the steps below have nothing to do and there is no hint to
// show.
int osd_axis_setup_required() { return 0; }
void osd_axis_setup_open() {}
void osd_axis_setup_record() {}
void osd_axis_setup_close() {}
const char* osd_axis_setup_hint() { return nullptr; }

// Goes further than reset_state: the window report is cleared too and the epoch starts again at 1.
// It does not close the platform input.
void host_input_state_reset() { host_input = HostInputState{}; }
