// The palette manager: turns the game colours of the running system (RGB
// triplets the driver sets, and may change while it runs) into the pens the
// drawing operations write and the host shows. It owns the game palette, the
// pen of every game colour (Machine->pen_table), the colour table and its pens
// (Machine->colortable, Machine->pen_colortable), the debugger's pens, the host
// pens and shade_lookup. One of five modes is chosen at open from the colour
// depth, the driver's flags and its colour count:
//   indexed8   depth 8: a shared 256-pen palette; with VIDEO_MODIFIES_PALETTE
//              254 pens allocated frame by frame (palette_dynamic.cpp)
//   fixed_rgb  depth 16 (or SYSFLAG_NEEDS_16BIT) with more than 65532 colours,
//              or SYSFLAG_NEEDS_16BIT at depth 8: a fixed RGB pen set
//   one_pen    depth 16 (or SYSFLAG_NEEDS_16BIT) otherwise: a pen per colour
//   direct15, direct32  depth 15 or 32: pens are the colours themselves
// With VIDEO_MODIFIES_PALETTE colours may change at run time: the drawing
// managers mark what the coming frame draws in palette.colour_use_flags (modes
// indexed8 to one_pen) and palette_update brings the pens up to date before
// drawing. State save: module "palette", instance 0, item "colors" (the game
// palette), with a post-load function that re-applies it to the pens.
#pragma once

#include <cstdint>

#include "src/drawing/drawgfx.h"

// Usage bits of palette.colour_use_flags, one byte per game colour.
constexpr uint8_t COLOUR_USED = 1;         // drawn in the coming frame; needs a pen
constexpr uint8_t COLOUR_PRERENDERED = 2;  // its pen is kept in prerendered pixels
constexpr uint8_t COLOUR_SPECIAL_PEN = 4;  // drawn with the shared black special pen

enum PaletteMode {
  PALETTE_MODE_INDEXED8 = 0,
  PALETTE_MODE_FIXED_RGB = 1,
  PALETTE_MODE_ONE_PEN = 2,
  PALETTE_MODE_DIRECT15 = 3,
  PALETTE_MODE_DIRECT32 = 4,
};

constexpr int DYNAMIC_PENS = 254;  // palette pens 0-253 of the dynamic allocator

// The palette's state (the pen cube of the dynamic allocator aside);
// palette_close frees what it holds and puts it back as at start.
struct PaletteState {
  // Usage flags of the coming frame; null unless VIDEO_MODIFIES_PALETTE in
  // modes indexed8 to one_pen. They start at COLOUR_USED | COLOUR_PRERENDERED.
  uint8_t* colour_use_flags;
  // One byte per game colour, set for each colour whose prerendered pen
  // changed; what palette_update returns. Null when there is no refresh to
  // report.
  uint8_t* just_remapped;
  // The host pens the palette was given; direct modes: pure red, green, blue.
  // (The shade of every pen is shade_lookup, src/drawing/drawgfx.h, made here.)
  uint32_t* host_pens;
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

int palette_open();   // before element decoding: 0 ok, 1 out of memory (all freed again)
int palette_build();  // after the display opened: 0 ok, 1 when the host cannot set up its pens
void palette_close(); // frees everything and resets the record; a partly opened palette closes too
// Sets game colour `colour` (low 8 bits of r, g, b); takes effect at once or
// at the next palette_update, by mode. Needs VIDEO_MODIFIES_PALETTE.
void palette_change_color(uint32_t colour, int r, int g, int b);
// The per-frame refresh, before drawing: just_remapped when prerendered pens
// changed (tile maps and artwork are told already), else null.
uint8_t* palette_update();
void palette_clear_changed_flags();  // after every drawn frame

// Usage counting for the tile maps: first is a colour-table index, which bit
// 0 counts drawn users, bit 1 prerendered users of colortable[first + pen].
void palette_usage_add_mask(int first, uint32_t mask, int which);  // pens of the set bits
void palette_usage_sub_mask(int first, uint32_t mask, int which);
// Each distinct value of count pixel bytes counted once.
void palette_usage_add_pixels(int first, int count, const uint8_t* pixels, int which);
void palette_usage_sub_pixels(int first, int count, const uint8_t* pixels, int which);
void palette_usage_to_flags();  // colour_use_flags from the counters
