// The on-screen user interface: its drawing frame and the per-frame work.
//
// The UI font (uifont.h data decoded at a cell size chosen from the pixel
// shape and the UI area), the UI area (the host's visible area in UI
// coordinates), the UI orientation bracket, ui_put_string (the other drawing
// primitives are in uidraw.h), the pop-up text and the frame handler: the UI
// keys, the setup menu (setupmenu.h) and adjusters (adjusters.h), reset, snapshot, the
// state save and load prompt, pause and single-frame steps, the pop-up, and
// the developer tools' toggles. All UI drawing runs inside the bracket, in
// coordinates relative to the UI area's top left.
//
// The modal loops (the state prompt, the pause, the start-up screens of
// notices.h) present a frame a pass through ui_run_hooks while the machine
// stands still. Every pop-up text is also reported as a stand-in call of that
// name, so tests can read all that were raised, not only the last.
#pragma once

#include <cstdint>

struct Bitmap;
struct ElementSet;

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

// What the modal loops need of the run sequence, filled in from above
// (src/run/wiring.h): a frame handed to the host, the emulated frame drawn
// again. Null: nothing is done.
struct UiRunHooks {
  void (*present_frame)();
  void (*render_screen)();
};
extern UiRunHooks ui_run_hooks;

// The frame handler's state between frames.
struct UiFrameState {
  int setup_menu_state;    // 0 closed, -1 just opened, else the menu's own state
  int osd_state;           // adjusters: 0 closed, -1 just opened, else the selected one + 1
  int last_adjuster;       // the one selected when they were last shown
  int pause_forced;        // the pause runs because the setup menu is open
  int pause_stepping;      // the last pause ended with Shift held: one frame, then paused again
  int keyboard_emulation_partial;  // computers: 0 the keyboard is the machine's alone, 1 the UI's keys work
  int keyboard_status_frames;      // frames left to show the keyboard mode's box
  int profiler_shown;
  int colour_count_shown;
};

constexpr int UI_POPUP_TEXT_SIZE = 80;

// The UI's only mutable state besides the hooks above.
struct UiState {
  // Orientation bracket state: nesting depth (0 outside every bracket) and
  // the machine orientation the outermost bracket put aside.
  int ui_orientation_depth = 0;
  int32_t ui_saved_orientation = 0;
  // The pop-up being shown: its text (at most 79 characters) and the frames
  // left to show it, 0 for none. A new one replaces it and starts again.
  char popup_text[UI_POPUP_TEXT_SIZE] = "";
  int popup_frames = 0;
  UiFrameState ui_frame_state = {.setup_menu_state = 0,
                                 .osd_state = 0,
                                 .last_adjuster = 0,
                                 .pause_forced = 0,
                                 .pause_stepping = 0,
                                 .keyboard_emulation_partial = 0,
                                 .keyboard_status_frames = 240,
                                 .profiler_shown = 0,
                                 .colour_count_shown = 0};
};
extern UiState ui_state;
void ui_state_reset();  // as the program starts: no bracket, no pop-up, menus closed

// Before a run's main loop: snapshot numbers from 0, the menu and the
// adjusters built, both closed, no step pending, the bracket closed. The
// keyboard mode, the tools' toggles and a forced pause are kept.
void ui_session_init();
int ui_frame_handler(Bitmap* bitmap);   // 1 when the user asks to end the run
// Each byte of text as its glyph in colour 0, the i-th at (ui_x + x + i *
// ui_char_width, ui_y + y); no wrapping, no dirty marking.
void ui_put_string(Bitmap* bitmap, const char* text, int x, int y);
// The UI area from the visible area (inclusive, screen-bitmap coordinates):
// mirrored and transposed into UI coordinates on a raster screen, only
// transposed on a vector one.
void ui_area_from_screen(int min_x, int min_y, int max_x, int max_y);
// A one-line text shown on screen for two seconds of emulated frames: the
// core's pop-up hook (popup_text_hook, src/machine/popup.h). While the
// machine is paused it stays without counting down.
void ui_popup_show(const char* text);
// The same formatted like printf, shown for the given seconds.
void ui_popup_message_timed(int seconds, const char* format, ...) __attribute__((format(printf, 2, 3)));
