#include "src/ui/uitools.h"

// Not built yet: the tools show nothing.
void profiler_draw(Bitmap*) {}
void ui_gfx_viewer(Bitmap*) {}
void ui_colour_count(Bitmap*) {}
