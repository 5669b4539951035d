// The sprite manager. Not built yet: stand-ins that keep no sprite groups.
#pragma once

void spritegroup_init();   // takes the screen bitmap and visible area
void spritegroup_close();  // frees every sprite group
