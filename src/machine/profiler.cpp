#include "src/machine/profiler.h"

void profiler_category_switch(int) {}
void profiler_switch_on() {}
void profiler_switch_off() {}
