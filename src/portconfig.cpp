/*
 * Passes both port configuration calls to standin_call, returning its answer only for loading.
 */
#include "src/portconfig.h"

#include "src/standin.h"

int port_config_load() { return standin_call("port_config_load"); }

void port_config_save() { standin_call("port_config_save"); }
