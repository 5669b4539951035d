// The main CPU loop and its saved-state requests. The loop itself is not
// built yet: cpu_main_loop is a stand-in that returns at once, as after a run
// that ended. Saved-state requests are kept until the loop carries them out
// between slices with machine_state_request_service: the file of the
// system's saved-state kind named by the slot character, the machine's items
// (tag 0) and then each CPU's (tag cpu + 1) with that CPU made active.
#pragma once

constexpr int STATE_REQUEST_SAVE = 1;
constexpr int STATE_REQUEST_LOAD = 2;

void cpu_main_loop();  // returns when the run ends
void machine_state_request(int kind, int slot);  // STATE_REQUEST_*, slot a character
void machine_state_request_clear();
// Carries out a pending request, then clears it; between slices only. A file
// that cannot be opened, or a load that is refused, changes nothing.
void machine_state_request_service();
