#include "src/drawing/drawgfx.h"

#include "src/standin.h"

int direct_color_enabled = 0;

void blend_tables_build() { standin_call("blend_tables_build"); }
