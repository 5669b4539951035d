// The cheat menus under the setup menu's "Cheat" entry: the top menu, the
// list that switches cheats on and off with its value, info and help pages
// (cheat_menus.cpp), the add/edit list with the editor of one cheat, and the
// watch list with the editor of one watch (cheat_editor.cpp). The search
// menus are in cheat_search.h.
//
// Every menu follows the setup menu's protocol (setupmenu.h): called once a
// frame with its row + 1, it answers the new row + 1, 0 to go back one level
// or -1 to close. A menu with sub-levels keeps the open one's row + 1 as its
// sub-state (0: its own rows shown); a sub-level's -1 sets it to 0 and closes
// the menus, except under the top menu, which then only shows itself again.
// Changes act at once on the cheats and watches in memory; only the save key
// of the add/edit list writes a cheat to the cheat file.
#pragma once

#include <cstdint>
#include <string>

#include "src/ui/cheat.h"

struct Bitmap;

constexpr int CHEAT_CANNED_NAMES = 34;
extern const char* const cheat_canned_names[CHEAT_CANNED_NAMES + 1];  // ended by an empty text

// The cheat menus' only mutable state; kept while the menus are closed.
struct CheatMenuState {
  int top_sub = 0;        // cheats_top_menu
  int list_sub = 0;       // cheat_list_menu: 1 the info page, 2 the value page
  int edit_list_sub = 0;  // cheat_edit_list_menu
  int watch_list_sub = 0; // watch_list_menu
  int value_page_cheat = 0;
  int value_page_value = -1;  // -1: taken from the cheat at the next showing
  int cheat_entry_mode = 0;   // the editor's Name, Description or Address row takes typed input
  int watch_entry_mode = 0;   // the watch editor's Address or Label row likewise
  int canned_name_index = 0;  // the canned name put in last, shared by all cheats
  static constexpr int row_room = MAX_CHEATS + 1;  // the longest menu: every cheat and the Return row
  char rows[row_room][80];    // row texts of the menu shown: 79 characters
  char values[row_room][40];
  std::string page_text;
};
extern CheatMenuState cheat_menu_state;
void cheat_menu_state_reset();  // as the program starts

int cheats_top_menu(Bitmap* bitmap, int state);
int cheat_list_menu(Bitmap* bitmap, int state);       // "Enable/Disable a Cheat"
int cheat_value_page(Bitmap* bitmap, int state, int cheat);  // chooses a user-value cheat's value, switches it on
int cheat_info_page(Bitmap* bitmap, int state, int cheat);   // a cheat's comment
int cheat_help_page(Bitmap* bitmap, int state);

int cheat_edit_list_menu(Bitmap* bitmap, int state);  // "Add/Edit a Cheat": add, delete, save, watch
int cheat_editor_menu(Bitmap* bitmap, int state, int cheat);
int watch_list_menu(Bitmap* bitmap, int state);       // "Configure Watchpoints"
int watch_editor_menu(Bitmap* bitmap, int state, int watch);
