#include "host/window.h"

#include "host/platform/console.h"
#include "src/standin.h"

WindowColour window_palette[256];
int palette_changed = 1;
uint8_t host_quit_requested = 0;

int window_startup() { return standin_call("window_startup"); }

uint32_t read_keyboard_leds() { return plat::console::leds_read(); }

void osd_keyboard_lights(uint32_t leds) { plat::console::leds_set(leds); }

void set_window_palette_entry(uint32_t pen, uint8_t red, uint8_t green, uint8_t blue) {
  if (pen <= 255)
    window_palette[pen] = {blue, green, red, window_palette[pen].reserved};
  palette_changed = 1;
}

int window_size_for_game(int, int, int, uint32_t, int) { return standin_call("window_size_for_game"); }

void resize_for_visible_area(int, int, int, int) { standin_call("resize_for_visible_area"); }

void redraw_window(Bitmap*) { standin_call("redraw_window"); }

void draw_debugger_bitmap(Bitmap*) { standin_call("draw_debugger_bitmap"); }

void pump_messages() { standin_call("pump_messages"); }

void fullscreen_flip() { standin_call("fullscreen_flip"); }

void window_shutdown() { standin_call("window_shutdown"); }
