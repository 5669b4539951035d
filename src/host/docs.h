// The documentation writer: the front-end commands that make material for
// users. -listtext prints the manual (title block, notes, the table of the
// systems with their emulation status, a usage guide with examples, the
// keys); -listdevices the devices of every system with the file extensions
// each takes; -createdir makes the folder for software images of every
// system, "SOFTWARE/<name>", printing each step as the folder command it
// stands for ("md SOFTWARE\<name>"). Folders that exist already are left as
// they are without a word.
#pragma once

#include "src/host/listings.h"

// command is "-listdevices", "-listtext" or "-createdir" in any case; any
// other text prints nothing. The pattern selects the systems of the manual's
// table and of the device table; show_clones is the clone filter of the table.
void write_documentation(const char* pattern, const char* command, int show_clones);
void write_documentation(DriverList list, const char* pattern, const char* command, int show_clones);
