// The system list's placeholder parent: the record "root" that every parentless
// system names as its parent. It is no runnable system and is not in the list.
#pragma once

#include "src/machine/machine.h"

extern const SystemDriver root;

// The compiled-in systems, ended by null; the wiring makes them the core's
// system_list.
extern const SystemDriver* system_drivers[];
