/*
 * Each call only passes its name to standin_call; the Tilemap pointer and the palette marks go
 * unread.
 */
#include "src/video/tilemap.h"

#include <cstdio>

#include "src/machine/standin.h"

void tilelayer_init() { standin_call("tilelayer_init"); }

void tilelayer_close() { standin_call("tilelayer_close"); }

void tilelayer_set_flip(Tilemap*, int flip) {
  // Room for the longest text: 19 characters, an int of up to 11 and the terminator make 31.
  char name[32];
  std::snprintf(name, sizeof name, "tilelayer_set_flip %d", flip);
  standin_call(name);
}

void tilelayer_dirty_palette(const uint8_t*) { standin_call("tilelayer_dirty_palette"); }
