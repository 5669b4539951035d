// The on-screen user interface: its drawing frame and the per-frame work.
//
// Real: the UI font (uifont.h data decoded at a cell size chosen from the
// pixel shape and the UI area), the UI area (the host's visible area in UI
// coordinates), the UI orientation bracket, ui_put_string (the other drawing
// primitives are in uidraw.h) and the pop-up text, drawn in a message box by
// the frame handler for as many frames as it lasts. All UI drawing runs
// inside the bracket, in coordinates relative to the UI area's top left.
//
// Not built yet, stand-ins: the start-up screens are passed over, the frame
// handler's menus, prompts and pause are missing and ui_session_init resets
// only the bracket. Every pop-up text is also reported as a stand-in call of
// that name, so tests can read all that were raised, not only the last.
#pragma once

#include <cstdint>

struct Bitmap;
struct ElementSet;

// Orientation bracket state: nesting depth (0 outside every bracket) and the
// machine orientation the outermost bracket put aside.
extern int ui_orientation_depth;
extern int32_t ui_saved_orientation;

// The UI font decoded for the UI orientation, or null when memory runs out.
// Sets ui_char_width and ui_char_height: 6 x 16 or 12 x 8 for tall pixels
// (6 x 16 when the driver's screen is transposed), else 12 x 16 when the UI
// area is at least 420 both ways, else 6 x 8. Its colours: ui_font_colortable.
ElementSet* ui_font_create();
// Only the outermost pair switches the machine to Machine->ui_orientation and
// back, selecting the pixel accessors again. An end without a begin drives
// the depth below 0 and does nothing else.
void ui_orientation_begin();
void ui_orientation_end();
int ui_legal_notice_screen(Bitmap* bitmap);  // 1 when the user cancelled
int ui_warnings_screen(Bitmap* bitmap);      // 1 when the user cancelled
void ui_session_init();                 // UI state reset before the main loop
int ui_frame_handler(Bitmap* bitmap);   // 1 when the user asks to end the run
// Each byte of text as its glyph in colour 0, the i-th at (ui_x + x + i *
// ui_char_width, ui_y + y); no wrapping, no dirty marking.
void ui_put_string(Bitmap* bitmap, const char* text, int x, int y);
// The UI area from the visible area (inclusive, screen-bitmap coordinates):
// mirrored and transposed into UI coordinates on a raster screen, only
// transposed on a vector one.
void ui_area_from_screen(int min_x, int min_y, int max_x, int max_y);
// The pop-up being shown: its text (at most 79 characters) and the frames
// left to show it, 0 for none. A new one replaces it and starts again.
constexpr int UI_POPUP_TEXT_SIZE = 80;
extern char popup_text[UI_POPUP_TEXT_SIZE];
extern int popup_frames;

// A one-line text shown on screen for two seconds of emulated frames: the
// core's pop-up hook (popup_text_hook, src/machine/popup.h).
void ui_popup_show(const char* text);
// The same formatted like printf, shown for the given seconds.
void ui_popup_message_timed(int seconds, const char* format, ...) __attribute__((format(printf, 2, 3)));
