// The main CPU loop and its saved-state requests. Not built yet: stand-ins;
// the loop returns at once, as after a run that ended.
#pragma once

constexpr int STATE_REQUEST_SAVE = 1;
constexpr int STATE_REQUEST_LOAD = 2;

void cpu_main_loop();  // returns when the run ends
void machine_state_request(int kind, int slot);  // carried out between slices
void machine_state_request_clear();
