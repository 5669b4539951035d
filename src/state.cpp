/*
 * Both registry functions only hand their own name to standin_call; no item is recorded.
 */
#include "src/state.h"

#include "src/standin.h"

void state_item_u8(const char*, int, const char*, uint8_t*, int) { standin_call("state_item_u8"); }

void state_registry_clear() { standin_call("state_registry_clear"); }
