// The debugger's screen cells: its font, 256 glyphs of 8 x 13 pixels in the
// shapes of code page 437, and the painting of one cell, a glyph in a colour
// attribute, into the debugger bitmap (Machine->debug_bitmap).
//
// An attribute is foreground + 16 x background over the debugger's 16
// colours: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8 dark grey, 9 light blue, 10 light green, 11 light cyan,
// 12 light red, 13 light magenta, 14 yellow, 15 white (the palette gives the
// host their colours). The font's colour table is Machine->debug_colortable
// with 256 colour codes, so an attribute is the colour code it is drawn with.
#pragma once

#include <cstdint>

struct ElementSet;

constexpr int DEBUG_FONT_WIDTH = 8;
constexpr int DEBUG_FONT_HEIGHT = 13;
constexpr int DEBUG_FONT_GLYPHS = 256;

// The glyph table: 13 bytes a glyph, one a row, top row first, bit 7 the
// leftmost pixel; glyph c at byte 13c.
struct DebugFontGlyphs {
  uint8_t bytes[DEBUG_FONT_GLYPHS * DEBUG_FONT_HEIGHT];
};
void debugger_font_glyphs(DebugFontGlyphs* table);

ElementSet* debugger_font_create();  // the debugger font, or null when it cannot be built
// Glyph in attribute at (column, row) of the cell grid, opaque, clipped to the bitmap.
void debugger_draw_cell(uint8_t glyph, uint8_t attribute, uint32_t column, uint32_t row);
