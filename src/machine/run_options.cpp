/*
 * Holds the one options record; a reset overwrites it whole and frees nothing.
 */
#include "src/machine/run_options.h"

RunOptions run_options;

void run_options_reset() { run_options = RunOptions{}; }
