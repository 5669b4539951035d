// The TMS9928A's record and colours, shared by its parts: the ports,
// registers and interrupt (tms9928a.cpp), the screen update
// (tms9928a_render.cpp) and the reference sprite pass the update's fast one
// is tested against (tms9928a_reference.cpp). Nothing outside the chip
// includes this.
#pragma once

#include <algorithm>
#include <cstdint>

#include "src/chips/tms9928a.h"

extern VdpChipState tms_chip;  // the chip's only mutable state

// Every address wraps at the model's memory size.
inline int tms_vram_mask() { return tms_chip.vram_mask; }
// Sprites are shown with the display on (R1 bit 6) outside the text modes (R1 bit 4).
inline bool tms_sprites_shown() { return (tms_chip.R[1] & 0x50) == 0x40; }

// ---- the marks (see VdpChipState::written) ----

inline bool tms_byte_written(int a) { return (tms_chip.written[a >> 6] >> (a & 63)) & 1; }
// the 8 bytes from a, a multiple of 8
inline bool tms_block_written(int a) { return (tms_chip.written[a >> 6] >> (a & 56)) & 0xFF; }
// Name cell i (below 960); pattern or colour block k (below 768), the 8 bytes at base + 8k.
inline bool tms_name_marked(int i) { return tms_chip.name_dirty_all || tms_byte_written(tms_chip.name_base + i); }
inline bool tms_pattern_marked(int k) {
  return tms_chip.pattern_dirty_all || tms_block_written(tms_chip.pattern_base + 8 * k);
}
inline bool tms_colour_marked(int k) {
  return tms_chip.colour_dirty_all || tms_block_written(tms_chip.colour_base + 8 * k);
}
// The any-flags from the marks; the update calls it before it reads them.
void tms_marks_collect();

// The 16 colours' RGB; colour 0 is transparent and shows the backdrop.
extern const uint8_t tms_palette[16 * 3];

// ---- what both sprite passes read ----

constexpr uint8_t TMS_R1_SPRITE16 = 0x02;
constexpr uint8_t TMS_R1_MAGNIFY = 0x01;
constexpr int TMS_SPRITE_LIST_END = 208;  // a Y of 0xD0 ends the attribute list

// One sprite attribute entry as the sprite passes read it.
struct TmsSpriteEntry {
  int top;      // line of pattern row 0
  int x;        // after the early clock
  int colour;
  int pattern;  // address of pattern row 0
};

struct TmsSpriteShape {
  int size;   // 8 or 16 pattern bits a row
  int shift;  // 1: magnified, a pattern bit covers two pixels and a row two lines
};

inline TmsSpriteShape tms_sprite_shape() {
  return {(tms_chip.R[1] & TMS_R1_SPRITE16) ? 16 : 8, (tms_chip.R[1] & TMS_R1_MAGNIFY) ? 1 : 0};
}

// Entry n, or false at the end of the list (a Y of 208).
inline bool tms_sprite_entry(int n, const TmsSpriteShape& shape, TmsSpriteEntry& e) {
  const int m = tms_vram_mask();
  const uint8_t* vram = tms_chip.vram;
  const int entry = tms_chip.sprite_attr_base + 4 * n;
  const int y = vram[entry & m];
  if (y == TMS_SPRITE_LIST_END)
    return false;
  e.top = y < TMS_SPRITE_LIST_END ? y + 1 : y - 255;
  const int colour_byte = vram[(entry + 3) & m];
  e.x = vram[(entry + 1) & m] - ((colour_byte & 0x80) ? 32 : 0);  // early clock
  e.colour = colour_byte & 0x0F;
  int name = vram[(entry + 2) & m];
  if (shape.size == 16)
    name &= ~3;
  e.pattern = tms_chip.sprite_pattern_base + name * 8;
  return true;
}

// The status a pass leaves: the fifth sprite of the first line that had
// one, else the number of sprites before the end (at most 31).
inline uint8_t tms_sprite_status(uint8_t collision, int fifth_line, int fifth_sprite, int sprites_seen) {
  if (fifth_line != 255)
    return static_cast<uint8_t>(0x80 | collision | 0x40 | fifth_sprite);
  return static_cast<uint8_t>(0x80 | collision | std::min(sprites_seen, 31));
}

// The reference sprite pass: draws through pen_put onto bitmap (game
// coordinates) and sets S; with a null bitmap it only sets S.
void tms_vdp_sprites_reference(Bitmap* bitmap);
