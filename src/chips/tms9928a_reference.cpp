// The TMS9928A's reference sprite pass: the plain statement of the hardware's
// sprites that the screen update's fast pass (tms9928a_render.cpp) is tested
// against. Sprites in list order, four slots a line (the fifth and later
// sprites of a line counted, and not drawn while the limit is on), a
// collision byte per screen pixel, each pixel through pen_put. Kept plain on
// purpose: it runs only while the chip's reference flag is set.
#include <algorithm>
#include <cstring>

#include "src/chips/tms9928a.h"
#include "src/chips/tms9928a_chip.h"
#include "src/drawing/accessors.h"
#include "src/machine/machine.h"

void tms_vdp_sprites_reference(Bitmap* bitmap) {
  VdpChipState& vdp = tms_chip;
  const int m = tms_vram_mask();
  const uint8_t* vram = vdp.vram;
  const TmsSpriteShape shape = tms_sprite_shape();
  const int size = shape.size, shift = shape.shift, scale = 1 << shift;
  std::memset(vdp.collision_map, 0, sizeof vdp.collision_map);
  uint8_t free_slots[TMS_SCREEN_H];
  std::memset(free_slots, 4, sizeof free_slots);
  int fifth_line = 255, fifth_sprite = 0;
  uint8_t status = 0;

  int n = 0;
  TmsSpriteEntry e;
  for (; n < 32 && tms_sprite_entry(n, shape, e); ++n) {
    const uint32_t pen = e.colour ? Machine->pen_table[e.colour] : 0;
    // The pixels of the sprite that lie on the screen.
    const int first_px = std::max(0, -e.x), last_px = std::min(size * scale, TMS_SCREEN_W - e.x);

    for (int r = 0; r < size; ++r) {
      // An 8-pixel sprite has no right half: its byte r + 16 is never read.
      unsigned bits = vram[(e.pattern + r) & m] << 8;
      if (size == 16)
        bits |= vram[(e.pattern + r + 16) & m];
      for (int k = 0; k < scale; ++k) {
        const int line = e.top + r * scale + k;
        if (line < 0 || line >= TMS_SCREEN_H)
          continue;
        if (free_slots[line] > 0) {
          --free_slots[line];
        } else {
          if (line < fifth_line) {
            fifth_line = line;
            fifth_sprite = n;
          }
          if (vdp.sprite_limit)
            continue;
        }
        if (!bits)
          continue;
        uint8_t* coll = vdp.collision_map + line * TMS_SCREEN_W;
        for (int px = first_px; px < last_px; ++px) {
          if (!(bits & (0x8000u >> (px >> shift))))
            continue;
          uint8_t& c = coll[e.x + px];
          if (c)
            status |= 0x20;
          else
            c = 1;
          if (e.colour && !(c & 2)) {
            c |= 2;
            if (bitmap)
              pen_put(bitmap, e.x + px, line, pen);
          }
        }
      }
    }
  }
  vdp.S = tms_sprite_status(status, fifth_line, fifth_sprite, n);
}
