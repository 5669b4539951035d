// The TMS9928A's record and colours, shared by its two halves: the ports,
// registers and interrupt (tms9928a.cpp) and the screen update
// (tms9928a_render.cpp). Nothing outside the chip includes this.
#pragma once

#include <cstdint>

#include "src/chips/tms9928a.h"

extern VdpChipState tms_chip;  // the chip's only mutable state

// Every address wraps at the model's memory size.
inline int tms_vram_mask() { return tms_chip.vram_size - 1; }
// Sprites are shown with the display on (R1 bit 6) outside the text modes (R1 bit 4).
inline bool tms_sprites_shown() { return (tms_chip.R[1] & 0x50) == 0x40; }

// The 16 colours' RGB; colour 0 is transparent and shows the backdrop.
extern const uint8_t tms_palette[16 * 3];
