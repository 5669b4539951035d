#include "src/run/validity.h"

#include "src/machine/standin.h"

int check_driver_tables() { return standin_call("check_driver_tables"); }
