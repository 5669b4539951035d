#include "host/window.h"

#include "host/platform/console.h"
#include "src/standin.h"

int window_startup() { return standin_call("window_startup"); }

uint32_t read_keyboard_leds() { return plat::console::leds_read(); }

void osd_keyboard_lights(uint32_t leds) { plat::console::leds_set(leds); }
