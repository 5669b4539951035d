// Input codes on the headless host: sequences with not and or over keys and
// joystick codes, pressed-once and auto-repeat tests, the interactive
// recording on the host's millisecond clock, codes made for host-only items,
// the stored form, labels, and the default table's lookup by type.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/input_fixture.h"

namespace {

using namespace inputtest;

class InputCodes : public InputMachine {};
// Starts the machine with a joystick opened. On the plain fixture a joystick code has no host item
// and its label reads n/a.
class InputCodesJoy : public InputMachine {
 protected:
  void SetUp() override { start(true); }
};

// The lookup result is dereferenced unchecked, so s must be a scan code the host knows.
std::string key_name(uint8_t s) { return plat::input::key_by_scan(s)->name; }

TEST_F(InputCodesJoy, SequencesCombineAndNotAndOr) {
  const InputCombo show_fps = *type_default_combo(IPT_UI_SHOW_FPS);
  const InputCombo ui_up = *type_default_combo(IPT_UI_UP);
  // Neighbouring codes must all be held and IC_OR starts an alternative, so this reads (A and B)
  // or C. Letter codes run on from A, which makes 1 the code of B.
  const InputCombo a_and_b_or_c = combo({IC_KEY_A, 1, IC_OR, IC_KEY_C});
  struct Case {
    const char* name;
    const InputCombo* combo;
    std::initializer_list<uint8_t> keys;
    int joy_y;  // joystick 1's Y axis
    int held;
  };
  // Full travel is 32768, so -20000 is well past a quarter of it (8192) and -8000 just short.
  // Negative y is up: +20000 with the down key held leaves ui up at 0.
  const Case cases[] = {
      {"show fps: F11 alone", &show_fps, {scan::f11}, 0, 1},
      {"show fps: F11 and left shift", &show_fps, {scan::f11, scan::lshift}, 0, 0},
      {"show fps: F11 and left control", &show_fps, {scan::f11, scan::lctrl}, 0, 0},
      {"show fps: nothing", &show_fps, {}, 0, 0},
      {"ui up: the key", &ui_up, {scan::up}, 0, 1},
      {"ui up: the joystick pushed up", &ui_up, {}, -20000, 1},
      {"ui up: the joystick inside its dead quarter", &ui_up, {}, -8000, 0},
      {"ui up: neither", &ui_up, {scan::down}, 20000, 0},
      {"a and b: a alone", &a_and_b_or_c, {scan::a}, 0, 0},
      {"a and b: both", &a_and_b_or_c, {scan::a, scan::b}, 0, 1},
      {"or c", &a_and_b_or_c, {0x2e}, 0, 1},
  };
  for (const Case& c : cases) {
    joystick(0, c.joy_y);
    hold(c.keys);
    EXPECT_EQ(combo_held(c.combo), c.held) << c.name;
  }
}

TEST_F(InputCodes, DownOnceReportsEachPressOnce) {
  const int want[] = {1, 0, 0, -1, 1, 0};  // -1: released before this call
  for (int i = 0; i < 6; ++i) {
    hold(want[i] < 0 ? std::initializer_list<uint8_t>{} : std::initializer_list<uint8_t>{scan::a});
    // Call 3 finds the key up and answers 0; call 4 sees a new press and answers 1 again, call 5 a
    // held key and 0.
    EXPECT_EQ(input_code_down_once(IC_KEY_A), want[i] < 0 ? 0 : want[i]) << "call " << i;
  }
  EXPECT_EQ(input_code_down_once(IC_NONE), 0);
}

TEST_F(InputCodes, AutoRepeatFollowsTheFrameRate) {
  struct Case {
    const char* name;
    float fps;
    int speed;
    const char* hits;  // one character per call while held
  };
  // The first character is the press itself. At 60 fps speed 1 repeats on calls 4, 6 and 8; at
  // half the frame rate the wait shrinks and repeats start on call 2. A larger speed repeats
  // later: speed 2 first on call 7.
  const Case cases[] = {
      {"60 fps, speed 1: the fourth call after the press, then every second", 60.0f, 1, "1000101010"},
      {"30 fps, speed 1", 30.0f, 1, "1011111111"},
      {"60 fps, speed 2", 60.0f, 2, "1000000100"},
  };
  for (const Case& c : cases) {
    setup.frame_rate = c.fps;
    hold({});
    // The previous case ended with the key held. This call, with the key up, lets the next one
    // start as a fresh press.
    EXPECT_EQ(input_code_down_repeat(IC_KEY_A, c.speed), 0) << c.name;
    hold({scan::a});
    std::string got;
    for (size_t i = 0; c.hits[i]; ++i)
      got += input_code_down_repeat(IC_KEY_A, c.speed) ? '1' : '0';
    EXPECT_EQ(got, c.hits) << c.name;
  }
}

TEST_F(InputCodes, UiKeyHitReportsTheTypeOncePerPress) {
  hold({scan::esc});
  EXPECT_EQ(ui_key_hit(IPT_UI_CANCEL), 1);
  EXPECT_EQ(ui_key_hit(IPT_UI_CANCEL), 0);
  hold({});
  EXPECT_EQ(ui_key_hit(IPT_UI_CANCEL), 0);
  hold({scan::esc});
  EXPECT_EQ(ui_key_hit(IPT_UI_CANCEL), 1);
}

// Drives the recording one step per frame. A step answers -1 while the recording goes on, 0 when
// it has finished and stored the sequence, 1 when it was cancelled.
class Recording : public InputCodes {
 protected:
  // One recording step per entry: the keys held for it; -1 then means the
  // recording must still go on.
  int record(InputCombo* c, int replace, std::initializer_list<std::initializer_list<uint8_t>> steps,
             uint32_t ms_between = 0) {
    combo_capture_begin();
    hold({});
    int r = combo_capture_step(c, replace);  // a frame between the begin and the first press
    for (auto keys : steps) {
      hold(keys);
      r = combo_capture_step(c, replace);
      if (r != -1)
        return r;
      // The clock takes microseconds. With the default of 0 it stands still, so the window cannot
      // close between steps.
      plat::clock::headless::advance(ms_between * 1000ull);
    }
    return r;
  }
  // The time window closes: one more step finishes.
  int finish(InputCombo* c, int replace) {
    // A press 666 ms after the last one is still taken, so 667 ms is just enough for the next step
    // to find the window closed.
    plat::clock::headless::advance(667 * 1000ull);
    return combo_capture_step(c, replace);
  }
};

TEST_F(Recording, PressesWithinTheWindowMakeOneSequence) {
  InputCombo c = combo({});
  EXPECT_EQ(record(&c, 1, {{scan::a}, {}, {scan::b}}), -1);
  EXPECT_EQ(finish(&c, 1), 0);
  EXPECT_EQ(label(c), label(combo({IC_KEY_A, 1})));
  EXPECT_EQ(c.codes[2], IC_NONE);
}

TEST_F(Recording, TheWindowIsMeasuredOnTheHostClock) {
  InputCombo c = combo({});
  // 666 ms after the press a further press still belongs to the recording
  EXPECT_EQ(record(&c, 1, {{scan::a}, {}, {scan::b}}, 333), -1);
  // with the host clock standing still, the recording goes on whatever the processor does
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(combo_capture_step(&c, 1), -1);
  EXPECT_EQ(finish(&c, 1), 0);
  InputCombo want = combo({IC_KEY_A, 1});
  EXPECT_EQ(combo_compare(&c, &want), 0) << label(c);
}

TEST_F(Recording, AKeyHeldAtTheBeginCountsOnlyAfterARelease) {
  // Written out instead of using record(), which lets go of all keys after the begin and so would
  // release A too early.
  hold({scan::a});
  InputCombo c = combo({});
  combo_capture_begin();
  EXPECT_EQ(combo_capture_step(&c, 1), -1);
  // Only B is new here; A has stayed down since before the begin and is still ignored.
  hold({scan::a, scan::b});
  EXPECT_EQ(combo_capture_step(&c, 1), -1);
  hold({});
  EXPECT_EQ(combo_capture_step(&c, 1), -1);
  hold({scan::a});
  EXPECT_EQ(combo_capture_step(&c, 1), -1);
  EXPECT_EQ(finish(&c, 1), 0);
  InputCombo want = combo({1, IC_KEY_A});  // B came first; A only after its release
  EXPECT_EQ(combo_compare(&c, &want), 0) << label(c);
}

TEST_F(Recording, TheSameKeyTwiceClearsTheSequence) {
  InputCombo c = combo({IC_KEY_C});
  // The result is neither the old C nor A twice but an empty sequence, which gives the user a way
  // to clear an assignment.
  EXPECT_EQ(record(&c, 1, {{scan::a}, {}, {scan::a}}), -1);
  EXPECT_EQ(finish(&c, 1), 0);
  InputCombo none = combo({});
  EXPECT_EQ(combo_compare(&c, &none), 0) << label(c);
}

TEST_F(Recording, AppendingJoinsWithOrWhenItFits) {
  struct Case {
    const char* name;
    int existing;  // codes already in the sequence (the key C repeated)
    int replace;
    int want_length;
    uint32_t want_first;
  };
  // A sequence holds 16 codes. 14 + or + 1 fills it exactly; 15 + or + 2 would need 18, so the
  // recording replaces what was there. With nothing to append to, no leading or is written, and A
  // and B give length 2.
  const Case cases[] = {
      {"14 + or + 1 fits: appended", 14, 0, 16, IC_KEY_C},
      {"15 + or + 2 does not fit: replaced", 15, 0, 2, IC_KEY_A},
      {"the replace flag replaces", 3, 1, 2, IC_KEY_A},
      {"an empty sequence takes the recording alone", 0, 0, 2, IC_KEY_A},
  };
  for (const Case& c : cases) {
    InputCombo seq = combo({});
    for (int i = 0; i < c.existing; ++i)
      seq.codes[i] = IC_KEY_C;
    bool two = c.existing != 14;
    std::initializer_list<std::initializer_list<uint8_t>> two_keys = {{scan::a}, {}, {scan::b}};
    std::initializer_list<std::initializer_list<uint8_t>> one_key = {{scan::a}};
    record(&seq, c.replace, two ? two_keys : one_key);
    EXPECT_EQ(finish(&seq, c.replace), 0) << c.name;
    int length = 0;
    // The bound matters: a full sequence of 16 has no IC_NONE to stop at.
    while (length < 16 && seq.codes[length] != IC_NONE)
      ++length;
    EXPECT_EQ(length, c.want_length) << c.name << ": " << label(seq);
    EXPECT_EQ(seq.codes[0], c.want_first) << c.name;
    if (c.existing == 14) {
      EXPECT_EQ(seq.codes[14], IC_OR);
      EXPECT_EQ(seq.codes[15], IC_KEY_A);
    }
  }
}

TEST_F(Recording, CancelLeavesTheSequenceAlone) {
  InputCombo c = combo({IC_KEY_C});
  // Esc ends the recording at once with 1, without waiting for the window. A was already pressed
  // and the replace flag is set, yet the stored C stays.
  EXPECT_EQ(record(&c, 1, {{scan::a}, {}, {scan::esc}}), 1);
  InputCombo want = combo({IC_KEY_C});
  EXPECT_EQ(combo_compare(&c, &want), 0);
}

TEST_F(InputCodes, NewPressScanAndHexDigits) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> keys;
    int digit;
  };
  const Case cases[] = {
      {"B", {scan::b}, 11},     {"A", {scan::a}, 10},  {"7", {scan::d7}, 7},
      {"0", {scan::d0}, 0},     {"G", {scan::g}, -1},  {"nothing new", {}, -1},
  };
  for (const Case& c : cases) {
    hold({});
    // A scan with nothing held clears the presses of the case before, so the digit read next can
    // only come from this case's keys.
    input_code_poll_new_press();
    hold(c.keys);
    EXPECT_EQ(input_code_poll_hex_digit(), c.digit) << c.name;
  }
  hold({scan::g, scan::a});
  input_code_poll_new_press();  // A, the lower code, first; G waits for the next scan
  EXPECT_EQ(input_code_poll_new_press(), IC_KEY_A + 6);
  EXPECT_EQ(input_code_poll_new_press(), IC_NONE);
}

TEST_F(InputCodesJoy, AHostOnlyJoystickItemGetsTheFirstAppendedCodeAndKeepsIt) {
  const uint32_t button7 = 0x206;  // joystick 0, button index 6: no standard code
  // Looking an item up does not append it; only the add does, and a second add returns the same
  // code instead of a duplicate.
  EXPECT_EQ(input_code_find_host(button7, IC_KIND_JOY), IC_NONE);
  EXPECT_EQ(input_code_add_joy(button7), 145u);
  EXPECT_EQ(input_code_add_joy(button7), 145u);
  EXPECT_EQ(input_code_find_host(button7, IC_KIND_JOY), 145u);
  EXPECT_STREQ(input_code_host_name(145), "J1 Button 6");
  joystick(0, 0, {6});
  EXPECT_EQ(input_code_down(145), 1);
  joystick(0, 0, {});
  EXPECT_EQ(input_code_down(145), 0);
  // a standard item answers its standard code and appends nothing
  EXPECT_EQ(input_code_add_joy(0x200), IC_JOY1_BUTTON1);
  input_code_add_host_codes();  // F13-F15, the keys outside the host table, the rest of the buttons
  EXPECT_EQ(input_code_find_host(button7, IC_KIND_JOY), 145u);
  uint32_t f13 = input_code_find_host(0x7c64, IC_KIND_KEY);
  EXPECT_GT(f13, 145u);
  EXPECT_EQ(input_code_label(f13), key_name(scan::f13));
}

TEST_F(InputCodesJoy, StoredFormsRoundTripAndDamagedOnesGiveNone) {
  uint32_t appended = input_code_add_joy(0x206);
  struct Case {
    const char* name;
    uint32_t code;
    uint32_t stored;
  };
  // The top digit tells the form: 1 for a standard code, stored as its number, 2 for a host key
  // and 3 for a joystick item, both stored by the host's code. An appended number such as 145
  // depends on the order of adding, so it could mean another item in another run.
  const Case cases[] = {
      {"standard key", IC_KEY_C, 0x10000002},
      {"standard joystick code", IC_JOY1_UP, 0x1000006b},
      {"or", IC_OR, 0x10008005},
      {"appended joystick item", appended, 0x30000206},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_code_pack_stored(c.code), c.stored) << c.name;
    EXPECT_EQ(input_code_unpack_stored(c.stored), c.code) << c.name;
  }
  EXPECT_EQ(input_code_unpack_stored(0x10000400), IC_NONE) << "a code no table holds";
  EXPECT_EQ(input_code_unpack_stored(0x40000002), IC_NONE) << "an unknown form";
  uint32_t f13 = input_code_unpack_stored(0x20007c64);
  EXPECT_EQ(f13, appended + 1) << "a host key seen first in a file is appended";
  EXPECT_EQ(input_code_pack_stored(f13), 0x20007c64u);
}

TEST_F(InputCodes, LabelsNameEachCodeAndFitTheBuffer) {
  char text[5];
  const InputCombo empty = combo({});
  // "None" needs five bytes with its terminator. In four it is dropped whole, not cut short.
  combo_label(&empty, text, 5);
  EXPECT_STREQ(text, "None");
  combo_label(&empty, text, 4);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(label(*type_default_combo(IPT_UI_SHOW_FPS)),
            "F11 not " + key_name(scan::lctrl) + " not " + key_name(scan::lshift));
  EXPECT_EQ(label(*type_default_combo(IPT_UI_UP)), key_name(scan::up) + " or n/a");  // no joystick opened
  char small[8];
  const InputCombo two = combo({IC_KEY_A, IC_OR, 1});
  combo_label(&two, small, sizeof small);
  EXPECT_STREQ(small, "A or B");
  const InputCombo long_name = combo({IC_KEY_A, IC_KEY_LCONTROL});
  // The separator after A is already written when the long name turns out not to fit, hence the
  // trailing space.
  combo_label(&long_name, small, sizeof small);
  EXPECT_STREQ(small, "A ") << "a name that does not fit is left out";
}

// The combination of a type is its own row's; a type the table lacks gets
// the end row's empty one.
TEST(DefaultInputTable, ATypeFindsItsRowAndAnUnknownTypeTheEmptyEndRow) {
  const DefaultInputRow& save_state = default_input_table[25];
  ASSERT_EQ(save_state.type, IPT_UI_SAVE_STATE);
  // Addresses are compared, not contents: the caller gets the table's own row, so a change to the
  // table shows through the pointer.
  EXPECT_EQ(type_default_combo(IPT_UI_SAVE_STATE), &save_state.combo);
  const InputCombo* unknown = type_default_combo(0x1234);
  EXPECT_EQ(unknown, &default_input_table[DEFAULT_INPUT_ROWS - 1].combo);
  EXPECT_EQ(default_input_table[DEFAULT_INPUT_ROWS - 1].type, IPT_TERMINATOR);
  const InputCombo none = combo({});
  EXPECT_EQ(combo_compare(unknown, &none), 0) << label(*unknown);
}

}  // namespace
