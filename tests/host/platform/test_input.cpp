/*
 * These tests check the input layer's key table, its SDL backend and its headless backend. The
 * table is compared with itself, with fixed values and with SDL's own names; two tests then switch
 * to SDL and back, since the backend choice is shared by the whole process. In the headless tests,
 * state is planted through plat::input::headless and read back through plat::input, usually after
 * the device has been acquired. The script tests build on the same fixture: they write a temporary
 * file, load it, and advance the presented-frame counter, which decides the events that are due at
 * the next poll.
 */
#include "src/host/platform/input.h"

#include "src/host/platform/backend.h"
#include "src/host/platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

// The key table is written out in the layer; SDL's own table is the reference.
#include <SDL.h>
#include <SDL_keyboard.h>

namespace {

namespace in = plat::input;
namespace hin = plat::input::headless;
using in::Device;

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold, hence the step through
  // unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---- key table ----

TEST(KeyTable, NamesAreNonEmptyUniqueAndLookUpTheirRow) {
  // Names are collected in lower case because find_scan_code ignores case: two rows differing only
  // in case could not both be found by name.
  std::set<std::string> names;
  std::set<int> scans;
  for (const in::KeyInfo& k : in::key_table()) {
    // Fatal, since the lines below would otherwise read a string through a null pointer.
    ASSERT_NE(k.name, nullptr) << "scan " << int(k.scan_code);
    EXPECT_STRNE(k.name, "") << "scan " << int(k.scan_code);
    EXPECT_TRUE(names.insert(lower(k.name)).second) << "name repeated (any case): " << k.name;
    EXPECT_TRUE(scans.insert(k.scan_code).second) << "scan repeated: " << int(k.scan_code);
    // Addresses are compared, so key_by_scan has to return the table's own row and not a copy.
    EXPECT_EQ(in::key_by_scan(k.scan_code), &k) << k.name;
    EXPECT_EQ(in::find_scan_code(k.name), k.scan_code) << k.name;
    EXPECT_EQ(in::find_scan_code(lower(k.name)), k.scan_code) << k.name;
    EXPECT_EQ(in::find_scan_code(upper(k.name)), k.scan_code) << k.name;
  }
}

TEST(KeyTable, EveryKeyOfTheHostListHasARow) {
  // A-Z, 0-9, keypad 0-9, F1-F12, then the rest of the host's key list with F13-F15.
  const uint8_t host_scans[] = {
      0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,
      0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c, 0x0b, 0x02, 0x03, 0x04, 0x05, 0x06,
      0x07, 0x08, 0x09, 0x0a, 0x52, 0x4f, 0x50, 0x51, 0x4b, 0x4c, 0x4d, 0x47, 0x48, 0x49, 0x3b, 0x3c,
      0x3d, 0x3e, 0x3f, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58, 0x01, 0x29, 0x0c, 0x0d, 0x0e, 0x0f,
      0x1a, 0x1b, 0x1c, 0x27, 0x28, 0x2b, 0x33, 0x34, 0x35, 0x39, 0xd2, 0xd3, 0xc7, 0xcf, 0xc9, 0xd1,
      0xcb, 0xcd, 0xc8, 0xd0, 0xb5, 0x37, 0x4a, 0x4e, 0x53, 0x9c, 0xb7, 0x2a, 0x36, 0x1d, 0x9d, 0x38,
      0xb8, 0x46, 0x45, 0x3a, 0xdb, 0xdc, 0xdd, 0x64, 0x65, 0x66};
  // 26 letters, 10 digits, 10 keypad digits and 12 function keys make 58, and the remaining 48
  // bring it to 106. Elements are one byte, so sizeof is the count, and a dropped or added entry
  // stops the build.
  static_assert(sizeof(host_scans) == 106);
  for (uint8_t scan : host_scans) EXPECT_NE(in::key_by_scan(scan), nullptr) << "scan " << int(scan);
}

TEST(KeyTable, KnownKeys) {
  struct Case {
    uint8_t scan;
    const char* name;
    uint8_t virtual_key;
  };
  // Scan codes are unique, virtual keys are not: Return and Keypad Enter share 0x0d, and both
  // shifts share 0x10. PrintScreen has a row but no virtual key, which is stored as 0.
  const Case cases[] = {
      {0x01, "Escape", 0x1b},      {0x1c, "Return", 0x0d},     {0x39, "Space", 0x20},
      {0x9c, "Keypad Enter", 0x0d}, {0x2a, "Left Shift", 0x10}, {0x36, "Right Shift", 0x10},
      {0x1e, "A", 'A'},            {0x0b, "0", '0'},           {0x52, "Keypad 0", 0x60},
      {0xc8, "Up", 0x26},          {0x29, "`", 0xc0},          {0x64, "F13", 0x7c},
      {0xb7, "PrintScreen", 0},    {0xdd, "Application", 0x5d},
  };
  for (const Case& c : cases) {
    const in::KeyInfo* k = in::key_by_scan(c.scan);
    ASSERT_NE(k, nullptr) << c.name;
    EXPECT_STREQ(k->name, c.name) << "scan " << int(c.scan);
    EXPECT_EQ(k->virtual_key, c.virtual_key) << c.name;
  }
}

TEST(KeyTable, UnknownNamesAndScanCodes) {
  // The lookup wants the whole name exactly, apart from case: a shortened name, a longer one, a
  // leading blank or a doubled inner blank gives -1. The script loader is more lenient about
  // blanks, as its own test shows.
  for (const char* name : {"", "Escap", "Escape2", " Escape", "Left  Shift", "Nokey"})
    EXPECT_EQ(in::find_scan_code(name), -1) << '"' << name << '"';
  for (int scan : {0x00, 0x54, 0x59, 0xff}) EXPECT_EQ(in::key_by_scan(static_cast<uint8_t>(scan)), nullptr) << scan;
}

TEST(ObjectNames, AxesAndButtons) {
  EXPECT_STREQ(in::axis_name(0), "X Axis");
  EXPECT_STREQ(in::axis_name(2), "Z Axis");
  // Indexes run from 0 to 2 for axes and from 0 to 31 for buttons; one step outside on either side
  // gives null.
  EXPECT_EQ(in::axis_name(3), nullptr);
  EXPECT_EQ(in::axis_name(-1), nullptr);
  EXPECT_STREQ(in::button_name(0), "Button 0");
  EXPECT_STREQ(in::button_name(9), "Button 9");
  EXPECT_STREQ(in::button_name(10), "Button 10");
  EXPECT_STREQ(in::button_name(31), "Button 31");
  EXPECT_EQ(in::button_name(32), nullptr);
  EXPECT_EQ(in::button_name(-1), nullptr);
}

// Key names are SDL's, and each row's SDL scancode is the same physical key:
// the SDL keyboard reads keys by that number, scripts and settings by name.
TEST(SdlInput, KeyTableNamesAndScancodesAreSdlsOwn) {
  for (const in::KeyInfo& k : in::key_table()) {
    // Both directions are checked. If SDL gave two scancodes the same name, the first check could
    // pass for both, while the lookup by name can return just one of them.
    EXPECT_STREQ(SDL_GetScancodeName(static_cast<SDL_Scancode>(k.sdl_scancode)), k.name) << "scan " << int(k.scan_code);
    EXPECT_EQ(SDL_GetScancodeFromName(k.name), k.sdl_scancode) << k.name;
  }
}

// Before video start (no window yet) the SDL backend answers without devices.
TEST(SdlInput, BeforeVideoStartKeysReadUpAndThereIsNoMouse) {
  // SDL's video stays up for the process once a display test started it
  if (SDL_WasInit(SDL_INIT_VIDEO))
    GTEST_SKIP() << "SDL video already started by an earlier test of this process";
  plat::set_backend(plat::Backend::sdl);
  ASSERT_EQ(in::open(), plat::ok);
  uint8_t state[256];
  // Opening the layer does not acquire the keyboard; that is a separate step, and close() below
  // undoes it again.
  EXPECT_EQ(in::keyboard(state), plat::err_not_acquired);
  ASSERT_EQ(in::set_acquired(Device::keyboard, true), plat::ok);
  // Filled with a non-zero pattern so that the count of 256 zeros proves the read wrote the entire
  // buffer.
  std::fill(std::begin(state), std::end(state), 0xaa);
  EXPECT_EQ(in::keyboard(state), plat::ok);
  EXPECT_EQ(std::count(std::begin(state), std::end(state), 0), 256);
  EXPECT_FALSE(in::async_key_down(0x10));
  EXPECT_EQ(in::mouse_count(), 0);
  EXPECT_EQ(in::set_acquired(Device::mouse, true), plat::err_generic);
  // The number of joysticks depends on the machine running the test, so only the upper bound can
  // be checked.
  EXPECT_LE(in::joysticks().size(), size_t(in::max_joysticks));
  in::close();
  EXPECT_EQ(in::keyboard(state), plat::err_not_acquired);
  // The backend setting outlasts the test, so it is put back for those that follow.
  plat::set_backend(plat::Backend::headless);
}

// A tap that is over before the next read still counts at that read, once,
// though the window's pump took its events from the queue first; while the
// keyboard is not acquired, in the system's key state that the next read
// leaves. (Pushed events do not move SDL's own key state: what a read shows
// of them is the tap alone.)
TEST(SdlInput, AKeyTappedBetweenTwoReadsCountsAtTheNextReadOnce) {
  plat::set_backend(plat::Backend::sdl);
  plat::window::Window w = plat::window::no_window;
  ASSERT_EQ(plat::window::create("PLEN: keys [t]", 0, 0, 64, 48, plat::window::Form::windowed, false, &w), plat::ok);
  ASSERT_EQ(in::open(), plat::ok);
  ASSERT_EQ(in::set_acquired(Device::keyboard, true), plat::ok);
  uint8_t state[256];
  // A first read takes whatever is already waiting in the queue, so the cases start with no key
  // pending.
  ASSERT_EQ(in::keyboard(state), plat::ok);
  // Pushes a press and its release back to back, so the key is up again before any read happens. A
  // failed assertion in here leaves the lambda but not the test.
  auto tap = [](SDL_Scancode code) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = code;
      // SDL_PushEvent returns 1 when the event was queued; 0 means it was filtered out, and a
      // negative value is an error.
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
  };
  const uint8_t a = static_cast<uint8_t>(in::find_scan_code("A"));
  const uint8_t enter = static_cast<uint8_t>(in::find_scan_code("Return"));
  const uint8_t alt = static_cast<uint8_t>(in::find_scan_code("Left Alt"));
  struct Case {
    const char* what;
    std::function<void()> between;
    std::vector<uint8_t> down;  // at the next read; the read after shows none
  };
  // The third row lets the window pump empty the queue before the read, so the tap must have been
  // noted on the way. Two taps of one key between reads still show as one key down.
  const Case cases[] = {
      {"nothing", [] {}, {}},
      {"a tap of A", [&] { tap(SDL_SCANCODE_A); }, {a}},
      {"a tap of A taken by the pump", [&] { tap(SDL_SCANCODE_A); plat::window::pump([](const plat::window::Event&, void*) {}, nullptr); }, {a}},
      {"Alt+Enter tapped", [&] { tap(SDL_SCANCODE_LALT); tap(SDL_SCANCODE_RETURN); }, {alt, enter}},
      {"A tapped twice", [&] { tap(SDL_SCANCODE_A); tap(SDL_SCANCODE_A); }, {a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.between();
    ASSERT_EQ(in::keyboard(state), plat::ok);
    std::vector<uint8_t> down;
    for (int i = 0; i < 256; ++i)
      if (state[i]) down.push_back(static_cast<uint8_t>(i));
    std::vector<uint8_t> expected = c.down;
    // The loop above collects scan codes in rising order, whereas the table lists keys in the
    // order they are tapped.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(down, expected);
    // A tap is used up by the read that showed it, so a second read without new events finds no
    // key down.
    ASSERT_EQ(in::keyboard(state), plat::ok);
    EXPECT_EQ(std::count(std::begin(state), std::end(state), 0), 256) << "the read after";
  }

  ASSERT_EQ(in::set_acquired(Device::keyboard, false), plat::ok);
  tap(SDL_SCANCODE_A);
  EXPECT_FALSE(in::async_key_down('A')) << "before the read that takes it";
  // The read is refused but still takes the tap from the queue and passes it to the system key
  // state. The next refused read finds no new tap and clears it again.
  EXPECT_EQ(in::keyboard(state), plat::err_not_acquired);
  EXPECT_TRUE(in::async_key_down('A'));
  EXPECT_FALSE(in::async_key_down('B'));
  EXPECT_EQ(in::keyboard(state), plat::err_not_acquired);
  EXPECT_FALSE(in::async_key_down('A')) << "after the next read";
  // The input layer and the window are shut down while the SDL backend that made them is still
  // selected.
  in::close();
  plat::window::destroy(w);
  plat::set_backend(plat::Backend::headless);
}

// ---- headless devices ----

class HeadlessInput : public ::testing::Test {
 protected:
  uint8_t state[256];

  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    // Removed before the reset, because after a reset the layer looks up this variable again and
    // would load a script left over from outside.
    unsetenv("PLEN_INPUT_SCRIPT");
    hin::reset();
    plat::window::headless::reset();
    // Script events are due by this counter, so a value left by an earlier test would make them
    // apply too soon.
    plat::reset_frames_presented();
    ASSERT_EQ(in::open(), plat::ok);
  }
  void TearDown() override {
    plat::reset_frames_presented();
    plat::window::headless::reset();
  }

  // The scan codes read down by one keyboard poll (the read must succeed).
  std::vector<int> keys_down() {
    // Codes are gathered in rising order, so expected lists must be written that way too. Each
    // call is a real poll: it applies script events that are due, and two calls in a row may
    // differ.
    std::vector<int> down;
    EXPECT_EQ(in::keyboard(state), plat::ok);
    for (int i = 0; i < 256; ++i) {
      // A key byte must be exactly 0 or 0x80, whatever value was planted.
      EXPECT_TRUE(state[i] == 0 || state[i] == 0x80) << "byte " << i << " = " << int(state[i]);
      if (state[i]) down.push_back(i);
    }
    return down;
  }
};

TEST_F(HeadlessInput, KeyboardReadsOnlyWhileAcquired) {
  // A key set before the keyboard is acquired is kept and shows at the first read that succeeds.
  hin::set_key(0x1e, true);
  EXPECT_EQ(in::keyboard(state), plat::err_not_acquired);
  ASSERT_EQ(in::set_acquired(Device::keyboard, true), plat::ok);
  EXPECT_EQ(keys_down(), std::vector<int>{0x1e});
  // set_keys replaces the full state: 0xff has bit 7 and reads as down, while 0x7f lacks it, so
  // 0x1e is now up although it was pressed before.
  uint8_t all[256] = {};
  all[0x01] = 0xff;  // only bit 7 counts
  all[0x39] = 0x80;
  all[0x1e] = 0x7f;
  hin::set_keys(all);
  EXPECT_EQ(keys_down(), (std::vector<int>{0x01, 0x39}));
  // Losing the focus is not a read error: the call still succeeds but shows no keys, unlike the
  // release further down, which makes it fail.
  plat::window::headless::set_focus(false);
  EXPECT_EQ(keys_down(), std::vector<int>{});
  plat::window::headless::set_focus(true);
  ASSERT_EQ(in::set_acquired(Device::keyboard, false), plat::ok);
  EXPECT_EQ(in::keyboard(state), plat::err_not_acquired);
  // Acquired once more so that the check after close() shows that closing releases the device.
  in::set_acquired(Device::keyboard, true);
  in::close();
  EXPECT_FALSE(hin::acquired(Device::keyboard));
}

TEST_F(HeadlessInput, AsyncKeyStateAnswersEveryKeyOfAVirtualKey) {
  hin::set_key(0x36, true);  // right shift
  hin::set_key(0x9c, true);  // keypad enter
  struct Case {
    const char* name;
    int vk;
    bool down;
  };
  // A virtual key counts as down when one of its physical keys is: the right shift alone answers
  // 0x10, and Keypad Enter alone answers 0x0d. Zero and negative numbers name no key and give
  // false.
  const Case cases[] = {
      {"VK_SHIFT by the right shift", 0x10, true}, {"VK_RETURN by keypad enter", 0x0d, true},
      {"VK_CONTROL", 0x11, false},                 {"'A'", 'A', false},
      {"no virtual key", 0, false},                {"negative", -1, false},
  };
  // The system key state needs no acquired keyboard: it is the fallback while released.
  for (const Case& c : cases) EXPECT_EQ(in::async_key_down(c.vk), c.down) << c.name;
}

// One focus, the window service's: a focus event of the pump reaches the keyboard.
TEST_F(HeadlessInput, KeysReadUpWhileTheWindowHasNoFocus) {
  namespace pw = plat::window;
  pw::Window win = pw::no_window;
  ASSERT_EQ(pw::create("t", 0, 0, 10, 10, pw::Form::windowed, false, &win), plat::ok);
  ASSERT_EQ(in::set_acquired(Device::keyboard, true), plat::ok);
  hin::set_key(0x2a, true);  // left shift
  struct Step {
    pw::EventKind event;
    bool focus;
  };
  // The shift key stays pressed through both steps. It reads up while the focus is away and down
  // once it returns, without being set again, so focus masks the state and does not erase it.
  const Step steps[] = {{pw::EventKind::focus_lost, false}, {pw::EventKind::focus_gained, true}};
  for (const Step& st : steps) {
    pw::headless::queue_event({st.event, win, 0, 0});
    // The queued event takes effect when the pump delivers it, even with no callback given.
    pw::pump(nullptr, nullptr);
    EXPECT_EQ(pw::has_focus(), st.focus);
    EXPECT_EQ(keys_down(), st.focus ? std::vector<int>{0x2a} : std::vector<int>{}) << "focus " << st.focus;
    EXPECT_EQ(in::async_key_down(0x10), st.focus) << "focus " << st.focus;
  }
}

TEST_F(HeadlessInput, LostAndRefusedDevicesFailUntilAcquiredAgain) {
  // Mouse and joystick have to exist first, since an absent device cannot be acquired at all.
  hin::set_mouse_count(1);
  ASSERT_EQ(hin::add_joystick("Pad", 2, 4), 0);
  in::JoystickState js;
  in::MouseState ms;
  struct Case {
    const char* name;
    Device device;
    std::function<plat::Result()> read;
  };
  // The lambdas read into the locals above and give the three devices one signature, so a single
  // loop can take each through the same steps.
  const Case cases[] = {
      {"keyboard", Device::keyboard, [&] { return in::keyboard(state); }},
      {"mouse", Device::mouse, [&] { return in::mouse(ms); }},
      {"joystick 0", Device::joystick0, [&] { return in::joystick(0, js); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(), plat::err_not_acquired) << c.name;
    // A refused acquire has to leave the device unacquired, so the read afterwards reports the
    // same error as before the attempt.
    hin::set_acquire_result(c.device, plat::err_generic);
    EXPECT_EQ(in::set_acquired(c.device, true), plat::err_generic) << c.name;
    EXPECT_FALSE(hin::acquired(c.device)) << c.name;
    EXPECT_EQ(c.read(), plat::err_not_acquired) << c.name;
    hin::set_acquire_result(c.device, plat::ok);
    EXPECT_EQ(in::set_acquired(c.device, true), plat::ok) << c.name;
    EXPECT_EQ(c.read(), plat::ok) << c.name;
    hin::lose(c.device);
    EXPECT_EQ(c.read(), plat::err_input_lost) << c.name;
    // Releasing succeeds but does not clear the loss; reads keep reporting err_input_lost until
    // the device is acquired again.
    EXPECT_EQ(in::set_acquired(c.device, false), plat::ok) << c.name;
    EXPECT_EQ(c.read(), plat::err_input_lost) << c.name << ": released, still lost";
    EXPECT_EQ(in::set_acquired(c.device, true), plat::ok) << c.name;
    EXPECT_EQ(c.read(), plat::ok) << c.name;
  }
}

TEST_F(HeadlessInput, AbsentDevicesCannotBeAcquired) {
  EXPECT_EQ(in::mouse_count(), 0);
  EXPECT_EQ(in::set_acquired(Device::mouse, true), plat::err_generic);
  EXPECT_EQ(in::set_acquired(Device::joystick0, true), plat::err_generic);
  // The same acquire that failed a moment ago now succeeds, so presence is judged at the time of
  // the call. The second slot is still empty and is refused.
  hin::add_joystick("One", 3, 8);
  EXPECT_EQ(in::set_acquired(Device::joystick0, true), plat::ok);
  EXPECT_EQ(in::set_acquired(Device::joystick1, true), plat::err_generic);
  in::MouseState ms;
  in::JoystickState js;
  // An absent device, or an index out of range, gives err_generic, which callers can tell from
  // err_not_acquired on a device that exists.
  EXPECT_EQ(in::mouse(ms), plat::err_generic);
  EXPECT_EQ(in::joystick(1, js), plat::err_generic);
  EXPECT_EQ(in::joystick(-1, js), plat::err_generic);
}

TEST_F(HeadlessInput, JoysticksListAndState) {
  EXPECT_EQ(hin::add_joystick("Pad A", 2, 40), 0);  // buttons capped
  EXPECT_EQ(hin::add_joystick("Pad B", 3, 6), 1);
  EXPECT_EQ(hin::add_joystick("Pad C", 1, 1), 2);
  EXPECT_EQ(hin::add_joystick("Pad D", 0, 0), 3);
  // The return value is the new joystick's index. Four slots exist, so the fifth gets -1 and the
  // list stays at four.
  EXPECT_EQ(hin::add_joystick("Pad E", 2, 2), -1);
  const std::vector<in::JoystickInfo>& list = in::joysticks();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "Pad A");
  EXPECT_EQ(list[0].axes, 2);
  EXPECT_EQ(list[0].buttons, in::joystick_buttons);
  EXPECT_EQ(list[1].name, "Pad B");
  EXPECT_EQ(list[1].buttons, 6);

  in::JoystickState set{};
  set.axes[0] = in::axis_min;
  set.axes[1] = in::axis_max;
  set.axes[2] = 123;
  set.buttons[0] = 0x80;
  // Pad B was declared with 6 buttons, yet button 31 is read back as set: the state is handed over
  // whole and not trimmed to the declared count.
  set.buttons[31] = 0x80;
  hin::set_joystick(1, set);
  ASSERT_EQ(in::set_acquired(Device::joystick1, true), plat::ok);
  in::JoystickState got;
  ASSERT_EQ(in::joystick(1, got), plat::ok);
  EXPECT_EQ(got.axes[0], in::axis_min);
  EXPECT_EQ(got.axes[1], in::axis_max);
  EXPECT_EQ(got.axes[2], 123);
  EXPECT_EQ(got.buttons[0], 0x80);
  EXPECT_EQ(got.buttons[1], 0);
  EXPECT_EQ(got.buttons[31], 0x80);
  ASSERT_EQ(in::joystick(1, got), plat::ok);  // absolute state: read again, same answer
  EXPECT_EQ(got.axes[1], in::axis_max);
}

TEST_F(HeadlessInput, MouseMovementIsReadOnceButtonsStayHeld) {
  hin::set_mouse_count(3);  // SDL merges mice
  EXPECT_EQ(in::mouse_count(), 1);
  ASSERT_EQ(in::set_acquired(Device::mouse, true), plat::ok);
  hin::set_mouse(in::MouseState{5, -7, 0, {0x80, 0, 0x80, 0}});
  // Wheel notes add up until the next read: 2 - 1 leaves one notch, reported as 120.
  in::note_mouse_wheel(2);
  in::note_mouse_wheel(-1);
  in::MouseState got;
  ASSERT_EQ(in::mouse(got), plat::ok);
  EXPECT_EQ(got.dx, 5);
  EXPECT_EQ(got.dy, -7);
  EXPECT_EQ(got.wheel, 120);
  EXPECT_EQ(got.buttons[0], 0x80);
  EXPECT_EQ(got.buttons[1], 0);
  EXPECT_EQ(got.buttons[2], 0x80);
  // The first read used up the movement and the wheel, so they are now 0; the buttons are a held
  // state and remain.
  ASSERT_EQ(in::mouse(got), plat::ok);
  EXPECT_EQ(got.dx, 0);
  EXPECT_EQ(got.dy, 0);
  EXPECT_EQ(got.wheel, 0);
  EXPECT_EQ(got.buttons[0], 0x80);
}

// ---- the input script ----

class InputScript : public HeadlessInput {
 protected:
  // The process id is part of the name, so test programs running at the same time do not overwrite
  // each other's script.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("plen_input_script_" + std::to_string(getpid()) + ".txt")).string();

  void SetUp() override {
    // The base step comes first because it resets the devices and opens the layer, and the
    // keyboard is acquired after that.
    HeadlessInput::SetUp();
    ASSERT_EQ(in::set_acquired(Device::keyboard, true), plat::ok);
  }
  void TearDown() override {
    std::remove(path.c_str());
    HeadlessInput::TearDown();
  }
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Loads the script and returns what it printed on stderr.
  std::string load(const std::string& text) {
    write(text);
    ::testing::internal::CaptureStderr();
    plat::Result r = in::load_script(path.c_str());
    std::string err = ::testing::internal::GetCapturedStderr();
    // Loading counts as successful even when single lines are rejected; those show up just in the
    // returned text.
    EXPECT_EQ(r, plat::ok);
    return err;
  }
};

TEST_F(InputScript, EventsApplyWhenTheirFrameIsReached) {
  std::string err = load(
      "# start-up prompt\n"
      "0 return down   # names match in any case\n"
      "0 RETURN up\n"
      "2 Left Shift down\n"
      "2 a down\n"
      "3 A up\r\n"
      "5 \t left   shift  UP\n"
      "1 A down\n");  // out of order: sorted by frame
  // Comments, tabs, runs of blanks, a carriage return at the line end and any letter case must
  // pass without a report.
  EXPECT_EQ(err, "");
  struct Case {
    uint32_t frame;
    std::vector<int> down;
  };
  // At frame 0 Return goes down and up within one poll and leaves nothing. Frame 1 presses A,
  // whose line is last in the file. Frame 2 adds the left shift (0x2a), and A going down again
  // changes nothing. Frame 3 lifts A, and frame 5 lifts the shift.
  const Case cases[] = {
      {0, {}}, {1, {0x1e}}, {2, {0x1e, 0x2a}}, {3, {0x2a}}, {4, {0x2a}}, {5, {}}, {6, {}},
  };
  for (const Case& c : cases) {
    while (plat::frames_presented() < c.frame) plat::note_frame_presented();
    EXPECT_EQ(keys_down(), c.down) << "frame " << c.frame;
  }
}

TEST_F(InputScript, PollsThatSkipFramesApplyEverythingDue) {
  load("1 Space down\n2 Space up\n3 Escape down\n");
  // Three frames pass without a poll. The single poll then applies the events in order: Space goes
  // down and up again, and Escape (0x01) is what remains.
  for (int i = 0; i < 3; ++i) plat::note_frame_presented();
  EXPECT_EQ(keys_down(), std::vector<int>{0x01});
}

TEST_F(InputScript, EventsReachTheSystemKeyStateToo) {
  load("0 Right Ctrl down\n");
  // No keyboard read has happened yet, so async_key_down has to apply the due events itself.
  EXPECT_TRUE(in::async_key_down(0x11));
}

TEST_F(InputScript, BadLinesAreReportedOnceAndSkipped) {
  struct Case {
    std::string line;
    const char* report;  // expected text after "<file>:<line>: ", or null for a good line
  };
  // The text itself has 13 characters, so the padding brings the line exactly to the limit; the
  // later row with one more blank is the first length refused.
  const std::string longest = "1 Escape down" + std::string(in::headless::max_script_line - 13, ' ');
  // Position matters, as row i becomes line i + 1 of the file and the reports are matched by that
  // number. 4294967295 is the largest frame a 32-bit number holds and is accepted, while one more
  // is refused. "0 down" has no key name between its two words.
  const Case cases[] = {
      {"0 Space down", nullptr},
      {"x Escape down", "bad frame number \"x\""},
      {"-1 Escape down", "bad frame number \"-1\""},
      {"4294967296 Escape down", "bad frame number \"4294967296\""},
      {"0 Nokey down", "unknown key name \"Nokey\""},
      {"0 Escape sideways", "expected down or up, found \"sideways\""},
      {"0 down", "expected \"<frame> <key name> down|up\""},
      {"7", "expected \"<frame> <key name> down|up\""},
      {longest, nullptr},
      {longest + " ", "line longer than 255 characters"},
      {"   # only a comment", nullptr},
      {"", nullptr},
      {"4294967295 Escape down", nullptr},
  };
  std::string text;
  for (const Case& c : cases) text += c.line + "\n";
  text += "2 A down";  // last line without a line end
  std::string err = load(text);

  std::string expected;
  // Reports must follow file order, one line each, with nothing printed for the good rows.
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].report) expected += path + ":" + std::to_string(i + 1) + ": " + cases[i].report + "\n";
  EXPECT_EQ(err, expected);

  // The good lines still apply, the bad ones do nothing; polling reports nothing more.
  ::testing::internal::CaptureStderr();
  // Frame 0 gives Space (0x39) alone, so none of the bad Escape lines took effect. The line of
  // maximum length adds Escape at frame 1, and the last line, which has no line end, adds A at
  // frame 2.
  EXPECT_EQ(keys_down(), std::vector<int>{0x39});
  plat::note_frame_presented();
  EXPECT_EQ(keys_down(), (std::vector<int>{0x01, 0x39}));
  plat::note_frame_presented();
  EXPECT_EQ(keys_down(), (std::vector<int>{0x01, 0x1e, 0x39}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(InputScript, EventsBeyondTheLimitAreReportedAndIgnored) {
  std::string text;
  // Repeated presses change no key but still count, so these lines use up the limit exactly.
  for (int i = 0; i < in::headless::max_script_events; ++i) text += "0 A down\n";
  text += "0 B down\n0 C down\n";
  std::string err = load(text);
  // Two lines go over the limit, yet one report appears, at the first of them. The poll below
  // shows A and neither B nor C.
  EXPECT_EQ(err, path + ":" + std::to_string(in::headless::max_script_events + 1) + ": more than " +
                     std::to_string(in::headless::max_script_events) + " events; the rest is ignored\n");
  EXPECT_EQ(keys_down(), std::vector<int>{0x1e});
}

// A file that cannot be a script is refused whole, in one line, and leaves
// no script: a run would otherwise wait at its prompt for ever.
TEST_F(InputScript, WhatCannotBeAScriptIsRefusedWhole) {
  struct Case {
    const char* name;
    std::string file;
    std::string reason;
  };
  const std::string missing = path + ".missing";
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::string binary = path + ".bin";
  const std::string huge = path + ".huge";
  write("0 A down\n");
  std::filesystem::copy_file(path, binary, std::filesystem::copy_options::overwrite_existing);
  // a bad line before the binary byte: the refusal is still the only line
  std::ofstream(binary, std::ios::app) << "0 B sideways\n" << '\0' << "0 C down\n";
  std::ofstream(huge).flush();
  // Growing the file fills it with zero bytes, which would also fail the text check. The expected
  // message names the size, so the bound has to be tested before the content.
  std::filesystem::resize_file(huge, in::headless::max_script_bytes + 1);
  const Case cases[] = {
      {"missing", missing, "No such file or directory"},
      {"a folder", folder, "a folder, not a file"},
      {"a device that never ends", "/dev/zero", "not a regular file"},
      {"binary", binary, "line 3 is not text: not an input script"},
      {"over the size bound", huge,
       "more than " + std::to_string(in::headless::max_script_bytes) + " bytes: not an input script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good script is loaded first and not polled. If the refused load left it in place, the
    // check at the end would find A down.
    load("0 A down\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(in::load_script(c.file.c_str()), plat::err_generic);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "input script " + c.file + ": " + c.reason + "\n");
    EXPECT_EQ(keys_down(), std::vector<int>{});
  }
  EXPECT_EQ(in::load_script(nullptr), plat::err_generic);
  std::remove(binary.c_str());
  std::remove(huge.c_str());
}

TEST_F(InputScript, LoadsLazilyFromTheEnvironment) {
  write("0 Tab down\n");
  setenv("PLEN_INPUT_SCRIPT", path.c_str(), 1);
  // The reset makes the layer look for a script again, so the file and the variable must both be
  // in place before it. No load_script call follows; using the keyboard is enough to bring the
  // script in.
  hin::reset();
  in::set_acquired(Device::keyboard, true);
  EXPECT_EQ(keys_down(), std::vector<int>{0x0f});
  unsetenv("PLEN_INPUT_SCRIPT");
}

}  // namespace
