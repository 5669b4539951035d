/*
 * Each sprite manager call only hands its own name to standin_call.
 */
#include "src/video/sprite.h"

#include "src/machine/standin.h"

void spritegroup_init() { standin_call("spritegroup_init"); }

void spritegroup_close() { standin_call("spritegroup_close"); }
