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

struct Bitmap;

// The main menu's entries for the running machine, once a run (the optional
// ones decided then); the remembered entry back to the first.
void ui_setup_menu_build();
int ui_setup_menu(Bitmap* bitmap, int state);

int ui_dip_switch_menu(Bitmap* bitmap, int state);
int ui_input_general_menu(Bitmap* bitmap, int state);  // the default table's sequences
int ui_input_machine_menu(Bitmap* bitmap, int state);  // the running machine's port rows
int ui_analog_menu(Bitmap* bitmap, int state);

// 1: the next recording replaces the row's sequence; 0: it is added after
// "or" (a second Select right after a recording on the same row).
extern int input_record_replace;
