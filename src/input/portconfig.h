// Input settings files: the running system's saved port settings. Not built
// yet: stand-ins that find and write no file.
#pragma once

int port_config_load();  // 1 when the system's own settings file existed
void port_config_save();
