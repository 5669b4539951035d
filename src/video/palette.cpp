#include "src/video/palette.h"

#include "src/standin.h"

int palette_open() { return standin_call("palette_open"); }

int palette_build() { return standin_call("palette_build"); }

void palette_close() { standin_call("palette_close"); }

void palette_clear_changed_flags() { standin_call("palette_clear_changed_flags"); }
