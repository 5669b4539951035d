// The system list's placeholder parent: the record "root" that every parentless
// system names as its parent. It is no runnable system and is not in the list.
#pragma once

#include "src/machine/machine.h"

extern const SystemDriver root;
