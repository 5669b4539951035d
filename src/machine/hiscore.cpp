#include "src/machine/hiscore.h"

#include "src/machine/standin.h"

void hiscore_read_definitions(const char*) { standin_call("hiscore_read_definitions"); }

void hiscore_mark_memory() { standin_call("hiscore_mark_memory"); }

void hiscore_poll() { standin_call("hiscore_poll"); }

void hiscore_finish() { standin_call("hiscore_finish"); }
