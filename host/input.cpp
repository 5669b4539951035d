#include "host/input.h"

#include "src/standin.h"

// The keyboard, mice and joysticks are opened with the input device layer;
// nothing is held until then.
int dinput_open_all() { return standin_call("dinput_open_all"); }

void dinput_close_all() { standin_call("dinput_close_all"); }
