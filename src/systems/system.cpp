/*
 * Defines the parentless root record, which coleco names as its parent, and the null-ended table
 * that decides which systems are listed.
 */
#include "src/systems/system.h"

#include "src/systems/coleco.h"

const SystemDriver root = {
    .source_path = "system",
    .parent = nullptr,
    .name = "root",
    .description = nullptr,
    .year = nullptr,
    .maker = nullptr,
    .config = nullptr,
    .port_defs = nullptr,
    .init_cb = nullptr,
    .rom_list = nullptr,
    .device_list = nullptr,
    .flags = SYSFLAG_PLACEHOLDER,
};

// colecoa is defined but not listed.
const SystemDriver* system_drivers[] = {&coleco, nullptr};
