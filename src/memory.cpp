#include "src/memory.h"

#include "src/standin.h"

// Answer non-zero: the maps could not be built.
int memory_init() { return standin_call("memory_init") != 0 ? 0 : 1; }

void memory_release() { standin_call("memory_release"); }
