// The host's input devices: one keyboard, the mice (with the option mouse;
// SDL merges them into one) and up to four joysticks (with the option
// joystick), read through the platform layer and offered to the core's input
// codes as the key list and the joystick list (osd_keyboard_items,
// osd_stick_items in src/osd.h) and their queries.
//
// Host key code = DirectInput scan code | virtual key << 8 | ASCII << 16 (a
// key outside the host key table has its scan code alone). Host joystick
// code = device << 12 | kind << 8 | item: kind 0 an axis pushed negative, 1
// positive, 2 a joystick button, 3 a mouse button.
//
// The devices are polled once per frame (poll_input_devices, at the end of
// the frame's presentation); a key query polls again when a quarter of a
// second passed without one. A key change reaches the reported state on the
// first poll without a further change; a press that began and ended between
// two polls is still reported once. Without the keyboard focus every key
// reads up. While the main window is not on screen, each poll reads at most
// one console key press and the first key query after it takes it: that key
// then counts as the one asked for, and the poll's other queries answer up.
// Mice are read once mouse capture is on, which the first request for stick
// positions or mouse movement switches on for the run.
#pragma once

#include <cstdint>

int dinput_open_all();   // 0 ok, 1 failure: devices found, both lists built
void dinput_close_all(); // every device released; the lists emptied
void input_set_released(int released);  // 1 unacquires every device, 0 acquires them again
void poll_input_devices();              // reads all devices
int mouse_grab_active();                // not released, capture on and a mouse found
void input_answers_epoch_set_for_tests(uint32_t epoch);  // osd_key_answers_epoch's count from here

// What the window module reports for key queries: whether the main window
// exists and is visible (until a report, it is not). While the window
// module's window_state.host_quit_requested is set (the window was destroyed, or the
// frames to run are done), queries of Esc answer 0, 1, 0, 1... so the user
// interface sees it pressed and released.
void input_main_window_report(bool on_screen);

void host_input_state_reset();  // as the program starts: no devices open, the answers' number 1 (nothing closed)
