// The developer tools of the per-frame user interface: the profiler's table,
// the graphics viewer and the colour count.
#pragma once

struct Bitmap;

void profiler_draw(Bitmap* bitmap);    // the profiler's table, once per frame while it is shown
void ui_gfx_viewer(Bitmap* bitmap);    // modal: runs its own frame loop until the user leaves
void ui_colour_count(Bitmap* bitmap);  // counts the frame's colours and writes the count over it
