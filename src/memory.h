// Memory and port maps, as machine preparation meets them. Not built yet:
// stand-ins that build no map.
#pragma once

int memory_init();      // 1 ok, 0 failure
void memory_release();
