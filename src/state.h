// The state save registry, as the run sequence meets it. Not built yet:
// stand-ins that keep nothing.
#pragma once

#include <cstdint>

// Registers count bytes at data as item name of module, instance 0-24.
void state_item_u8(const char* module, int instance, const char* name, uint8_t* data, int count);
void state_registry_clear();  // forgets every item and function (machine shutdown)
