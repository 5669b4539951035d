// The tile map manager. Not built yet: stand-ins that make no tile maps and no
// priority bitmap; the flip stand-in records "tilelayer_set_flip <flip>".
#pragma once

#include <cstdint>

#include "src/drawing/drawgfx.h"

struct Tilemap;

// The priority byte of every screen pixel: pixel_rank_map
// (src/drawing/drawgfx.h), made here.

constexpr int TLFLIP_X = 1;
constexpr int TLFLIP_Y = 2;

void tilelayer_init();   // after video open
void tilelayer_close();  // when the machine run ends or fails
// Combines a flip (TLFLIP_*) with the machine orientation; null: every tile map.
void tilelayer_set_flip(Tilemap* tilemap, int flip);
// The palette moved the pens of the colours marked in just_remapped (one byte
// per game colour): their prerendered pixels are redrawn.
void tilelayer_dirty_palette(const uint8_t* just_remapped);
