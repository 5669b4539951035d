#include "src/input/portconfig.h"

#include "src/machine/standin.h"

int port_config_load() { return standin_call("port_config_load"); }

void port_config_save() { standin_call("port_config_save"); }
