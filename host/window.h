// The main window: start-up, the keyboard lights and the window palette. The
// window itself opens with the display; until then start-up has nothing to
// create.
#pragma once

#include <cstdint>

int window_startup();                 // 0 ok, 1 failure
uint32_t read_keyboard_leds();        // bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock
void osd_keyboard_lights(uint32_t leds);  // same bits

// The window palette: the display colour of each pen of an 8-bit bitmap, in
// the byte order of a Windows RGBQUAD.
struct WindowColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};

extern WindowColour window_palette[256];
extern int palette_changed;  // set by every palette write; starts at 1

// One window palette colour; pens above 255 change no colour, but still set
// palette_changed.
void set_window_palette_entry(uint32_t pen, uint8_t red, uint8_t green, uint8_t blue);
