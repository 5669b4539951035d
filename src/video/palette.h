// Palette management: game colours to host pens. Not built yet: these are
// stand-ins that hold no pens; the machine's pen tables stay null.
#pragma once

int palette_open();                  // 0 ok; allocates the palette buffers
int palette_build();                 // 0 ok; the initial palette (the driver's palette init)
void palette_close();                // frees what palette_open allocated
void palette_clear_changed_flags();  // end of every drawn frame
