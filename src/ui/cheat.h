// The cheat engine, as a run meets it. Not built yet: stand-ins that load no
// cheats.
#pragma once

struct Bitmap;

// The cheat engine's only mutable state.
struct CheatState {
  int cheat_used = 0;  // a cheat was applied in this run
};
extern CheatState cheat_state;
void cheat_state_reset();  // as the program starts: no cheat applied

void cheats_begin_run();  // loads the cheats, clears cheat_used
void cheats_end_run();    // frees them
void cheat_apply_frame(Bitmap* bitmap);  // once a frame: the active cheats written, the watches drawn
// The cheat menus under the setup menu's "Cheat" entry (menu protocol of
// setupmenu.h); with no cheat engine, back at once.
int cheats_top_menu(Bitmap* bitmap, int state);
