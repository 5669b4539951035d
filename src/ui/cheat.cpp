#include "src/ui/cheat.h"

#include "src/machine/standin.h"

CheatState cheat_state;

void cheat_state_reset() { cheat_state = CheatState{}; }

void cheats_begin_run() {
  standin_call("cheats_begin_run");
  cheat_state.cheat_used = 0;
}

void cheats_end_run() { standin_call("cheats_end_run"); }

void cheat_apply_frame(Bitmap*) { standin_call("cheat_apply_frame"); }

int cheats_top_menu(Bitmap*, int) { return standin_call("cheats_top_menu"); }
