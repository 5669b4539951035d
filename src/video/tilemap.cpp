#include "src/video/tilemap.h"

#include "src/standin.h"

void tilelayer_init() { standin_call("tilelayer_init"); }

void tilelayer_close() { standin_call("tilelayer_close"); }
