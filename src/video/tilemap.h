// The tile map manager. Not built yet: stand-ins that make no tile maps and no
// priority bitmap.
#pragma once

void tilelayer_init();   // after video open
void tilelayer_close();  // when the machine run ends or fails
