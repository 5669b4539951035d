#include "src/cpuintrf.h"

#include "src/standin.h"

void cpu_setup_all() { standin_call("cpu_setup_all"); }
