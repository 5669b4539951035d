// The main window: start-up, and the keyboard lights. The window itself opens
// with the display; until then start-up has nothing to create.
#pragma once

#include <cstdint>

int window_startup();                 // 0 ok, 1 failure
uint32_t read_keyboard_leds();        // bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock
void osd_keyboard_lights(uint32_t leds);  // same bits
