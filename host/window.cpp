#include "host/window.h"

#include "host/platform/console.h"

int window_startup() { return 0; }

uint32_t read_keyboard_leds() { return plat::console::leds_read(); }

void osd_keyboard_lights(uint32_t leds) { plat::console::leds_set(leds); }
