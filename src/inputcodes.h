// Input codes: the table of host keys and joystick items as input codes. Not
// built yet: stand-ins that build no table, and the two key tests the ROM
// report's prompt uses, answering through the stand-in recorder.
#pragma once

#include <cstdint>

// Standard key codes: 0-25 the letters A-Z, ... 95 left control.
constexpr uint32_t IC_KEY_A = 0;
constexpr uint32_t IC_KEY_C = 2;
constexpr uint32_t IC_KEY_LCONTROL = 95;
constexpr uint32_t IC_NONE = 0x8000;  // no code

int code_init();          // 0 ok
void input_codes_free();

// The first code newly pressed since the last scan, or IC_NONE. Stand-in:
// answers "input_code_poll_new_press", IC_KEY_A unless a test set another,
// so that a wait for a key ends.
uint32_t input_code_poll_new_press();
// 1 when the code is held now. Stand-in: answers "input_code_down <code>"
// (the code in decimal), 0 unless a test set another.
int input_code_down(uint32_t code);
