// The setup menu: the main on-screen menu (Tab while a machine runs; the
// per-frame UI runs it inside its pause, so the machine stands still) and its
// settings sub-menus: the input assignments of the default table and of the
// running machine (with key recording), the DIP switches, the analog
// controls and joystick calibration. Its other entries open the devices
// layer's image information, file manager and tape control, the history
// screen and the cheat menus.
//
// Every menu is a function (bitmap, state) -> state called once a frame
// while it is shown: state 0 not shown (or go back), else the selected row +
// 1; a menu answers 0 to go back and -1 to close every menu. Bits 12 and up
// of a selection carry a menu's own mode. The main menu's state is (sub-menu
// state << 12 | entry) + 1 while an entry's sub-menu is shown; -1 opens it at
// the remembered entry, which is the sub-menu and row left with Tab.
//
// Sub-menus rebuild their rows every frame, so changes by other code show at
// once. Changed sequences are those the UI keys and the ports use; the input
// settings files keep them at the end of the run.
#pragma once

#include <array>
#include <cstdint>

struct Bitmap;
struct InputCombo;

// The main menu's entries for the running machine, once a run (the optional
// ones decided then); the remembered entry back to the first.
void ui_setup_menu_build();
int ui_setup_menu(Bitmap* bitmap, int state);

int ui_dip_switch_menu(Bitmap* bitmap, int state);
int ui_input_general_menu(Bitmap* bitmap, int state);  // the default table's sequences
int ui_input_machine_menu(Bitmap* bitmap, int state);  // the running machine's port rows
int ui_analog_menu(Bitmap* bitmap, int state);

// The setup menu's only mutable state, of both its files: the main menu and
// the calibration dialog (setupmenu.cpp), the settings menus' rows, labels
// and recording mode (settingsmenus.cpp).
struct SetupMenuState {
  static constexpr int entry_room = 20;
  static constexpr int input_room = 400;       // assignable rows, each with a sequence label
  static constexpr int label_size = 96;
  static constexpr int analog_room = 10;       // controls, three value rows each
  static constexpr int analog_text_size = 40;  // 39 characters and the terminator

  // 1: the next recording replaces the row's sequence; 0: it is added after
  // "or" (a second Select right after a recording on the same row).
  int input_record_replace = 1;

  struct MenuEntry {
    int kind;
    int (*open)(Bitmap* bitmap, int state);  // null: the entry closes the menu
  };
  struct SetupMenu {
    const char* texts[entry_room + 1];  // null-terminated for the renderer
    MenuEntry entries[entry_room];
    int count;
    int remembered;  // the selection the next opening starts from, sub-menu state included
  };
  SetupMenu menu;

  // The joystick calibration dialog between frames.
  struct Calibration {
    bool running;
    char text[2048];
  };
  Calibration calibration;

  // Rows plus the Return row plus the null end of the item list.
  std::array<const char*, input_room + 2> items;
  std::array<const char*, input_room + 2> subitems;
  std::array<uint8_t, input_room + 1> highlight;
  // The labels of both input menus share one area: only one menu is shown.
  char labels[input_room][label_size];

  // What the general and the machine menu differ in.
  struct InputRows {
    InputCombo* combo[input_room];  // the sequence a recording writes
    int count;
    uint32_t cleared;  // a cancelled or empty recording leaves the sequence this code alone
  };
  InputRows input_rows;

  char analog_texts[analog_room * 3][2][analog_text_size];  // each value row's label and value
};
extern SetupMenuState setup_menu_state;
void setup_menu_state_reset();  // as the program starts: no menu built, the next recording replaces
