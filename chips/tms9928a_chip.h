// The TMS9928A's record and colours, shared by its two halves: the ports,
// registers and interrupt (tms9928a.cpp) and the screen update
// (tms9928a_render.cpp). Nothing outside the chip includes this.
#pragma once

#include <cstdint>

#include "chips/tms9928a.h"

extern VdpChipState tms_chip;  // the chip's only mutable state

// The 16 colours' RGB; colour 0 is transparent and shows the backdrop.
extern const uint8_t tms_palette[16 * 3];
