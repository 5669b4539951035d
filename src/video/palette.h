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
// managers mark what the coming frame draws in colour_use_flags (modes
// indexed8 to one_pen) and palette_update brings the pens up to date before
// drawing. State save: module "palette", instance 0, item "colors" (the game
// palette), with a post-load function that re-applies it to the pens.
#pragma once

#include <cstdint>

#include "src/drawing/drawgfx.h"

// Usage bits of colour_use_flags, one byte per game colour.
constexpr uint8_t COLOUR_USED = 1;         // drawn in the coming frame; needs a pen
constexpr uint8_t COLOUR_PRERENDERED = 2;  // its pen is kept in prerendered pixels
constexpr uint8_t COLOUR_SPECIAL_PEN = 4;  // drawn with the shared black special pen

// Usage flags of the coming frame; null unless VIDEO_MODIFIES_PALETTE in
// modes indexed8 to one_pen. They start at COLOUR_USED | COLOUR_PRERENDERED.
extern uint8_t* colour_use_flags;
// One byte per game colour, set for each colour whose prerendered pen changed;
// what palette_update returns. Null when there is no refresh to report.
extern uint8_t* just_remapped;
// The shade of every pen: shade_lookup (src/drawing/drawgfx.h), made here.
// The host pens the palette was given; direct modes: pure red, green, blue.
extern uint32_t* host_pens;

int palette_open();   // before element decoding: 0 ok, 1 out of memory (all freed again)
int palette_build();  // after the display opened: 0 ok, 1 when the host cannot set up its pens
void palette_close(); // frees everything; a partly opened palette closes too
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
