#include "host/dirtymap.h"

#include <cstring>

uint8_t dirty_map[dirty_map_pitch * dirty_map_rows];

void dirty_map_mark_all() { std::memset(dirty_map, 1, sizeof dirty_map); }
