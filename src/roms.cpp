/*
 * Forwards the ROM loading call to standin_call and returns its answer.
 */
#include "src/roms.h"

#include "src/standin.h"

int readroms() { return standin_call("readroms"); }
