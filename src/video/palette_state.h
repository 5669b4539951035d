// The palette manager's own helpers, shared by its source files (palette*.cpp)
// and nothing else; the public contract and the record are in src/video/palette.h.
#pragma once

#include <cstdint>

#include "src/video/palette.h"

// In applied_use_flags only: the colour's RGB changed while it held a pen, so
// the flags differ from palette.colour_use_flags and the next refresh looks at it.
constexpr uint8_t COLOUR_RGB_CHANGED = 0x80;

constexpr uint8_t CUBE_NO_PEN = 254;  // an rgb_cube cell that names no pen

// Helpers of the modes, in palette_change.cpp.
uint32_t palette_direct_pen(int r, int g, int b);  // the pen of an RGB in a direct mode
uint32_t palette_fixed_pen(const uint8_t* rgb);    // the fixed pen of an RGB (fixed_rgb)
// pen_colortable from pen_table; report: show each entry naming no colour
void palette_rebuild_pen_colortable(bool report);

// The dynamic allocator of indexed8 with VIDEO_MODIFIES_PALETTE, in palette_dynamic.cpp.
uint8_t* palette_refresh_indexed8();
void palette_postload_indexed8();
