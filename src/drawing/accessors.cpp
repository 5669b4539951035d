#include "src/drawing/accessors.h"

#include "src/standin.h"

void select_pixel_accessors() { standin_call("select_pixel_accessors"); }
