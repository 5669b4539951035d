// The on-screen user interface: its font and orientation bracket, the start-up
// screens and the per-frame work. Not built yet: these are stand-ins. There is
// no UI font, so ui_font_create answers null and a machine's video cannot
// start; the screens are passed over and the frame handler never ends a run.
// The pop-up text shows nothing yet: the stand-in records the formatted text as
// a stand-in call of that name, so tests can read what would be shown.
#pragma once

struct Bitmap;
struct ElementSet;

ElementSet* ui_font_create();           // the UI font, or null; sets the cell size
void ui_orientation_begin();            // drawing in the UI orientation (nests)
void ui_orientation_end();
int ui_legal_notice_screen(Bitmap* bitmap);  // 1 when the user cancelled
int ui_warnings_screen(Bitmap* bitmap);      // 1 when the user cancelled
void ui_session_init();                 // UI state reset before the main loop
int ui_frame_handler(Bitmap* bitmap);   // 1 when the user asks to end the run
// Text in the UI font at (x, y) of the UI area. Stand-in: records
// "ui_put_string <x> <y> <text>" and draws nothing.
void ui_put_string(Bitmap* bitmap, const char* text, int x, int y);
// The UI area follows the visible area (screen-bitmap coordinates). Stand-in:
// records the call; the UI area stays as it is.
void ui_area_from_screen(int min_x, int min_y, int max_x, int max_y);
// A one-line text shown on screen for two seconds, formatted like printf.
void ui_popup_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
