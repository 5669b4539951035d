/*
 * Passes the driver table check on and returns its result unchanged.
 */
#include "src/validity.h"

#include "src/standin.h"

int check_driver_tables() { return standin_call("check_driver_tables"); }
