// The debugger's text window manager: a desktop of up to 32 overlapping text
// windows on the debugger's cell grid, with frames, titles, drop shadows and a
// cursor block, over a shaded background. Each window keeps a text and an
// attribute buffer; a priority map tells which window shows at each cell and
// a shadow map which cells lie in shadow; a cell cache holds the glyph and the
// attribute last painted at each cell, so only cells that change reach the
// cell painter (debugger_draw_cell).
//
// Positions are cells. Attributes are foreground in the low four bits and
// background in the high four; a cell in shadow shows attribute a as a & 7
// when bit 3 is set, else as 8. Glyphs are code page 437 codes.
// Window numbers are 0-31; operations on other numbers, or on windows that
// are not open, do nothing and answer 0.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <vector>

constexpr int TEXT_WINDOWS = 32;

constexpr uint32_t TW_BORDER_LEFT = 0x001;    // a frame column left of the text area
constexpr uint32_t TW_BORDER_RIGHT = 0x002;   // a frame column right of it
constexpr uint32_t TW_BORDER_TOP = 0x004;     // a frame row above it, carrying the title
constexpr uint32_t TW_BORDER_BOTTOM = 0x008;  // a frame row below it
constexpr uint32_t TW_HIDDEN = 0x010;         // not shown, in neither map
constexpr uint32_t TW_CURSOR = 0x020;         // the cursor block is shown
constexpr uint32_t TW_NO_WRAP = 0x040;        // output runs on past the right edge, unshown
constexpr uint32_t TW_NO_SCROLL = 0x080;      // output at the bottom does not scroll
constexpr uint32_t TW_SHADOW = 0x100;         // the window casts a shadow

// The screen's own glyphs.
constexpr uint8_t TW_GLYPH_BACKGROUND = 176;  // light shade
constexpr uint8_t TW_GLYPH_TOP_LEFT = 218;
constexpr uint8_t TW_GLYPH_TOP_RIGHT = 191;
constexpr uint8_t TW_GLYPH_BOTTOM_LEFT = 192;
constexpr uint8_t TW_GLYPH_BOTTOM_RIGHT = 217;
constexpr uint8_t TW_GLYPH_VERTICAL = 179;
constexpr uint8_t TW_GLYPH_HORIZONTAL = 196;
constexpr uint8_t TW_GLYPH_TITLE_OPEN = 174;
constexpr uint8_t TW_GLYPH_TITLE_CLOSE = 175;
constexpr uint8_t TW_GLYPH_CURSOR = 219;      // full block

struct TextWindow;
using TextWindowOpened = void (*)(int number, TextWindow* window);
using TextWindowClosing = int (*)(int number, TextWindow* window);  // 0 refuses the close

struct TextWindow {
  uint8_t blank_char;   // the text buffer's fill at open
  uint8_t priority;     // 0 front-most; 255 unusable (marks empty cells)
  uint32_t left, top;   // outer top-left cell (the frame, when there is one)
  uint32_t width, height;  // text area inside the frame, 1 at least
  uint32_t cursor_col, cursor_row;
  uint32_t flags;       // TW_*
  uint8_t text_attr;    // of characters written from now on
  uint8_t frame_attr;   // frame, title marks and the rest of the title bar
  uint8_t title_attr;   // the title's letters
  uint8_t under_char, under_attr;  // the cell under the cursor block
  char* title;          // cols + 1 bytes
  uint8_t* chars;       // (height + frame rows) rows of cols bytes; null: not open
  uint8_t* attrs;
  TextWindowOpened on_open;
  TextWindowClosing on_close;
};

using TextCellPainter = void (*)(uint8_t glyph, uint8_t attribute, uint32_t column, uint32_t row);

// The manager's only mutable state. The table and the maps exist between
// win_init_engine and win_exit_engine (empty otherwise).
struct TextWindowState {
  uint32_t cols = 0, rows = 0;
  std::vector<TextWindow> windows;    // TEXT_WINDOWS records
  std::vector<uint8_t> priority_map;  // lowest priority of the windows entered at each cell, 255 none
  std::vector<uint8_t> shadow_map;    // lowest priority of a window shadowing each cell, 255 none
  std::vector<uint8_t> cache_glyph;   // what the painter last drew at each cell
  std::vector<uint8_t> cache_attr;
  char scratch[512] = {};             // formatted output, cut at its size
  TextCellPainter paint_cell = nullptr;  // null: debugger_draw_cell
};
extern TextWindowState text_window_state;
void text_window_state_reset();  // as the program starts: no engine (window buffers freed)

// Engine.
int win_init_engine(uint32_t cols, uint32_t rows);  // 1; every cell the background in attribute 7
void win_exit_engine();            // the screen blanked, everything freed
void debugger_screen_invalidate();  // every cell reaches the painter at its next paint

// Windows.
int win_open(int number, const TextWindow* tpl);  // 1 opened, 0 already open
void win_close(int number);        // unless on_close refuses
int win_exists(int number);
void win_conceal(int number);      // hidden
void win_reveal(int number);       // shown, and painted
void win_relocate(int number, uint32_t left, uint32_t top);
void win_change_width(int number, uint32_t width);
void win_change_priority(int number, uint8_t priority);
void win_set_h(int number, uint32_t height);
void win_recolor_text(int number, uint8_t attribute);  // later output only
void win_recolor_title(int number, uint8_t attribute);
void win_recolor_frame(int number, uint8_t attribute);
// The title bar's text; a tab puts what follows it at the right end. 0
// without a top frame.
int win_print_title(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Cursor.
void win_place_cursor(int number, uint32_t column, uint32_t row);
void win_cursor_visible(int number, int on);
void win_cursor_cell(int number, int show, int restore);  // the block drawn, or the cell under it put back

// Output. win_emit_raw answers the cursor's movement and leaves the block alone.
int win_emit_raw(int number, int character);
int win_emit(int number, int character);
int win_print(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));
int win_print_args(int number, const char* format, va_list args);
void win_fill_to_line_end(int number, int character);  // cursor and flags kept
int win_scroll_up(int number);  // 0 with TW_NO_SCROLL

// Queries.
uint32_t win_cursor_col(int number);
uint32_t win_cursor_row(int number);
uint32_t win_cursor_screen_col(int number);
uint32_t win_cursor_screen_row(int number);
uint32_t win_text_left(int number);
uint32_t win_text_top(int number);
uint32_t win_text_width(int number);
uint32_t win_text_height(int number);
int win_priority_of(int number);
