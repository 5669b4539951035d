// The palette manager's own state, shared by its source files (palette*.cpp)
// and nothing else; the public contract is src/video/palette.h.
#pragma once

#include <cstdint>

enum PaletteMode {
  PALETTE_MODE_INDEXED8 = 0,
  PALETTE_MODE_FIXED_RGB = 1,
  PALETTE_MODE_ONE_PEN = 2,
  PALETTE_MODE_DIRECT15 = 3,
  PALETTE_MODE_DIRECT32 = 4,
};

// In applied_use_flags only: the colour's RGB changed while it held a pen, so
// the flags differ from colour_use_flags and the next refresh looks at it.
constexpr uint8_t COLOUR_RGB_CHANGED = 0x80;

constexpr int DYNAMIC_PENS = 254;     // palette pens 0-253 of the dynamic allocator
constexpr uint8_t CUBE_NO_PEN = 254;  // an rgb_cube cell that names no pen

struct PaletteState {
  PaletteMode mode;
  int pen_count;               // host pens requested
  uint8_t* game_palette;       // 3 bytes per colour; the state-save item
  uint16_t* palette_map;       // indexed8: the palette pen of each colour
  uint8_t* pen_rgb;            // the colour of each palette pen, as handed to the host
  uint8_t* usage_block;        // 7 bytes per colour: use, applied, remapped, pending rgb, dirty
  uint8_t* applied_use_flags;  // what the last refresh acted on, plus COLOUR_RGB_CHANGED
  uint8_t* pending_rgb;        // indexed8: a change waiting for the next refresh
  uint8_t* pending_dirty;      // 1 while pending_rgb holds an unapplied change
  uint32_t* counter_block;     // 8 bytes per colour: the two counters
  uint32_t* use_count;         // drawn users of each colour
  uint32_t* prerender_count;   // prerendered users of each colour
  uint8_t* own_just_remapped;  // direct colour: just_remapped allocated alone
  uint32_t* debug_pairs;       // 256 pen pairs of the debugger's attribute bytes
  uint16_t pen_users[DYNAMIC_PENS];  // indexed8 dynamic: colours holding each pen
  uint16_t special_pen;        // the black pen of COLOUR_SPECIAL_PEN colours (modes 1, 2)
  int fixed_rgb_wide;          // fixed_rgb on a 16-bit screen: 32768 pens, else 256
  uint32_t direct_unit[3];     // direct modes: the pen step of one red, green, blue level
  int direct_palette_changed;  // direct modes: a colour changed since the last frame
};

extern PaletteState palette;

// Helpers of the modes, in palette_change.cpp.
uint32_t palette_direct_pen(int r, int g, int b);  // the pen of an RGB in a direct mode
uint32_t palette_fixed_pen(const uint8_t* rgb);    // the fixed pen of an RGB (fixed_rgb)
// pen_colortable from pen_table; report: show each entry naming no colour
void palette_rebuild_pen_colortable(bool report);

// The dynamic allocator of indexed8 with VIDEO_MODIFIES_PALETTE, in palette_dynamic.cpp.
uint8_t* palette_refresh_indexed8();
void palette_postload_indexed8();
