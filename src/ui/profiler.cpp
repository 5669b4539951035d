/*
 * An empty definition, so profiler_draw's category marks record nothing.
 */
#include "src/ui/profiler.h"

void profiler_category_switch(int) {}
