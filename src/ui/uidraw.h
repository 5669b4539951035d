// The UI's drawing primitives: a list of positioned texts, a framed box, an
// adjuster bar, word-wrapped lines, the menu, the word-wrapped text box and
// the one-line message box. Each draws at once into the bitmap it is given,
// inside the UI orientation bracket (ui.h), in coordinates relative to the UI
// area's top left, with the UI font: cw and ch below are its cell width and
// height, W and H the UI area's size. Nothing is kept between calls.
//
// Texts go through drawgfx, boxes through the current box_fill accessor in
// the pens of ui_font_colortable (entry 0 the background, 1 the foreground),
// both clipped to the bitmap. A text list reports the whole UI area dirty.
//
// Fixed room: a built list holds 254 texts, so a menu shows at most 125 rows
// (two texts a row and the selected row's marks) and a wrapped box at most
// 254 lines; the wrapped box breaks its text into 2048 bytes and leaves out
// the lines that would not fit whole.
#pragma once

#include <cstdint>

struct Bitmap;

// One positioned text of a list; a list ends with an entry whose text is
// null. Colour 0 is white text on black, 1 black on white.
struct UiTextItem {
  const char* text;
  int colour;
  int x, y;  // the first character cell
};

constexpr int UI_TEXT_LIST_ROOM = 255;  // entries of a built list, its terminator included

// A box in the current box_fill accessor's pen, cut to the bitmap; in bitmap
// coordinates, not the UI area's.
void ui_fill_clipped(Bitmap* bitmap, int x, int y, int width, int height, uint32_t pen);
constexpr int UI_WRAP_ROOM = 2048;      // bytes of a broken text, its NUL included

// Every entry from its position, a cell a character. A line feed ends the
// entry; so does a blank (not the entry's first cell) when the next word
// would reach past W.
void ui_draw_text_list(Bitmap* bitmap, const UiTextItem* list);
// A foreground frame around a background interior. Negative x and y become
// 0, width and height are limited to W and H; the box is not otherwise cut.
void ui_frame_rect(Bitmap* bitmap, int x, int y, int width, int height);
// The adjuster bar in the foreground pen: two rules height / 8 inside the top
// and bottom, the part up to percent filled between them, and a tick above
// and below at the default percent. Placed and limited as ui_frame_rect.
void ui_draw_bar(Bitmap* bitmap, int x, int y, int width, int height, int percent, int default_percent);
// The size of the box that holds [start, end) broken into lines of at most
// columns characters: width (longest + 1) * cw, height 2 ch plus 1.5 ch for
// each line after the first.
void ui_wrapped_extent(int* width, int* height, const char* start, const char* end, int columns);
// The same lines drawn from (x, y) in the colour, 1.5 ch apart; returns where
// the last line stopped.
const char* ui_draw_wrapped_lines(Bitmap* bitmap, const char* start, const char* end, int columns, int x, int y,
                                  int colour);
// A centred box of items, scrolled to keep the selected row in the middle
// with arrow rows where more items lie beyond. Items is null-terminated;
// sub-items (or null) runs beside it, each null or shown right-aligned ("..."
// when too long, the whole text then wrapped in a box by the selected row);
// highlight (or null) non-zero draws that row's sub-item in colour 1. Arrow
// flags: bit 0 a left triangle before the selected sub-item, bit 1 a right
// one after it.
void ui_menu_render(Bitmap* bitmap, const char* const* items, const char* const* subitems, const uint8_t* highlight,
                    int selected, int arrow_flags);
// The text broken at blanks into lines of W / cw - 1 characters, in a centred
// box of as many lines as fit; a line starting with a tab is centred.
void ui_wrapped_text_box(Bitmap* bitmap, const char* text);
// One line in a box near the bottom of the UI area; a text wider than W goes
// to ui_wrapped_text_box.
void ui_message_box(Bitmap* bitmap, const char* text);
