#include "host/input.h"

// The keyboard, mice and joysticks are opened with the input device layer;
// nothing is held until then.
int dinput_open_all() { return 0; }

void dinput_close_all() {}
