// The start-up notices and the information screens. Before a machine runs,
// the run shows the legal notice (only while the system has no saved input
// settings), the known-problem warnings (only for a driver whose flags
// announce problems), the system information and the image information;
// each waits for the user, and the first two can end the run with the UI's
// cancel key. The notice and the warnings wait for O and then K typed (or
// the UI's left and then right keys); the information screens for any key.
// A screen that no key can ever answer (osd_key_wait_unanswerable) ends
// the run as a cancel does.
// All texts come from the UI text table, so a language file translates them.
//
// The history screen shows the system's history and information texts
// (datafile.h) in a scrolling box, from the setup menu.
#pragma once

struct Bitmap;

int ui_legal_notice_screen(Bitmap* bitmap);          // 1 when the user cancelled, or no key can come
int ui_warnings_screen(Bitmap* bitmap);              // 1 when cancelled or no key can come; then the information screens
int ui_system_info_screen(Bitmap* bitmap, int state);  // 1 while waiting, 0 once a key was pressed
// The attached images with their database fields: state 0 (at start-up) 1
// while waiting, 0 after any key; from the menu the menu's protocol (state
// kept, 0 back, -1 every menu closed).
int image_info_screen(Bitmap* bitmap, int state);
int ui_history_screen(Bitmap* bitmap, int state);    // menu protocol as above
// A text already broken into lines, rows of it from the scroll position on,
// in a centred box columns + 1 cells wide; an arrow row stands for the lines
// above and below. The position is corrected to what the text allows (0 the
// top; 1 is never used: the first step down is 2, the arrow taking the top
// row).
void ui_scroll_text_box(Bitmap* bitmap, int* scroll, int columns, int rows, const char* text);

// The texts, built as the screens show them (buffers of the sizes given).
constexpr int UI_NOTICE_SIZE = 1280;
constexpr int UI_INFO_SIZE = 2048;
void ui_legal_notice_text(char* text, int size);
void ui_warnings_text(char* text, int size);  // "" for a driver without problem flags
void ui_system_info_text(char* text, int size);
