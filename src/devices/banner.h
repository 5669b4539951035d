// The program's banner and usage text, shown when no system is named or help
// is asked for, and the notice about ROM and software dumps on its own. Both
// go through the device layer's console (silent while quiet_host is set).
#pragma once

void print_banner_and_usage();  // name and version, notice, usage with pointers to -list, -listdevices, -showusage
void print_disclaimer();        // the notice about dumps alone
