#include "src/machine/profiler.h"

void profiler_category_switch(int) {}
