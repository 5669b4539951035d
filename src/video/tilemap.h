// The tile map manager. Not built yet: stand-ins that make no tile maps and no
// priority bitmap; the flip stand-in records "tilelayer_set_flip <flip>".
#pragma once

#include <cstdint>

struct Bitmap;
struct Tilemap;

// The priority byte of every screen pixel (an 8-bit bitmap of the screen's
// size), or null while the tile map manager has not made it.
extern Bitmap* pixel_rank_map;

constexpr int TLFLIP_X = 1;
constexpr int TLFLIP_Y = 2;

void tilelayer_init();   // after video open
void tilelayer_close();  // when the machine run ends or fails
// Combines a flip (TLFLIP_*) with the machine orientation; null: every tile map.
void tilelayer_set_flip(Tilemap* tilemap, int flip);
// The palette moved the pens of the colours marked in just_remapped (one byte
// per game colour): their prerendered pixels are redrawn.
void tilelayer_dirty_palette(const uint8_t* just_remapped);
