// The setup menu and the on-screen adjusters, as the per-frame user
// interface calls them. Not built yet, they stand in (src/machine/standin.h):
// the menu reports "ui_setup_menu <state in>" and answers its next state (0,
// closed at once, unless a test answers otherwise); there are as many
// adjusters as "ui_adjuster_count" answers (none in the program, at most
// four), and each reports "ui_adjuster <index> <step>" when it is drawn.
#pragma once

struct Bitmap;

// The menu's frame: state in (-1 just opened), state out (0 closed).
int ui_setup_menu(Bitmap* bitmap, int state);
void ui_setup_menu_build();  // the entries for the running machine, once a run

// One adjuster: draws itself after applying the step (-1, 0 or +1).
struct UiAdjuster {
  void (*adjust)(Bitmap* bitmap, int increment, int argument);
  int argument;
};
void ui_adjusters_build();  // the list for the running machine, once a run
int ui_adjuster_count();
const UiAdjuster& ui_adjuster(int index);  // 0 to ui_adjuster_count() - 1
