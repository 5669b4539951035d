// TMS9928A video display processor, as a machine configuration names it: its
// palette init, screen update and power-down callbacks. Not built yet: these
// are stand-ins that draw nothing.
#pragma once

#include <cstdint>

struct Bitmap;

void tms_vdp_palette_init(uint8_t* palette, uint16_t* colortable, const uint8_t* color_prom);
void tms_vdp_render(Bitmap* bitmap, int full_refresh);  // the screen update
void tms_vdp_power_down();                              // frees everything (video stop)
