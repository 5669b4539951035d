#include "systems/system.h"

#include "systems/coleco.h"

const SystemDriver root = {"system", nullptr, "root", nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, SYSFLAG_PLACEHOLDER};

// colecoa is defined but not listed.
const SystemDriver* system_list[] = {&coleco, nullptr};
