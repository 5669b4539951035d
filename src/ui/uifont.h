// The UI font's data: 256 glyphs of 6 x 8 pixels in the shapes of code page
// 437, one bit a pixel. Glyph n starts at byte 8n; byte r is its pixel row r,
// top row first; bit 7 is the leftmost column and only bits 7-2 are used.
// Four layouts decode the same data at the UI's four cell sizes: 6 x 8 as
// drawn, 12 x 8 with every column doubled, 6 x 16 with every row doubled,
// 12 x 16 with both. Glyphs 0x10, 0x11 and 0x18-0x1B are the UI's triangles
// and arrows.
#pragma once

#include <cstdint>

struct ElementLayout;

constexpr int UI_FONT_GLYPHS = 256;
constexpr int UI_FONT_BYTES = UI_FONT_GLYPHS * 8;

extern const uint8_t ui_font_data[UI_FONT_BYTES];

extern const ElementLayout ui_font_layout_6x8;
extern const ElementLayout ui_font_layout_12x8;
extern const ElementLayout ui_font_layout_6x16;
extern const ElementLayout ui_font_layout_12x16;

// The font's colour table, two colour codes of two pens: colour 0 is
// {background, foreground} (white text on black), colour 1 {foreground,
// background}. Zeroed when the font is built; the host fills it when it
// allocates its pens.
struct UiFontState {
  uint32_t ui_font_colortable[4] = {};
};
extern UiFontState ui_font_state;  // the font module's only mutable state
void ui_font_state_reset();         // as the program starts: the colours zero
