// The tile map manager. Not built yet: stand-ins that make no tile maps and no
// priority bitmap; the flip stand-in records "tilelayer_set_flip <flip>".
#pragma once

struct Tilemap;

constexpr int TLFLIP_X = 1;
constexpr int TLFLIP_Y = 2;

void tilelayer_init();   // after video open
void tilelayer_close();  // when the machine run ends or fails
// Combines a flip (TLFLIP_*) with the machine orientation; null: every tile map.
void tilelayer_set_flip(Tilemap* tilemap, int flip);
