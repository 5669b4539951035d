// The TMS9928A's screen update: the background of the display mode, redrawn
// cell by cell where the dirty maps say so into the chip's own bitmap, copied
// to the screen, and the 32 sprites drawn over the copy. Pixels go through
// the current pen_put, so the machine's orientation applies; when pen_put is
// the plain upright member of its depth the same pixels are stored straight
// into the rows instead, chosen once per call.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "chips/tms9928a.h"
#include "chips/tms9928a_chip.h"
#include "src/drawing/accessors.h"
#include "src/drawing/copy.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/video/palette.h"

namespace {

VdpChipState& vdp = tms_chip;

constexpr uint8_t R1_DISPLAY = 0x40;
constexpr uint8_t R1_SPRITE16 = 0x02;
constexpr uint8_t R1_MAGNIFY = 0x01;
constexpr int SPRITE_LIST_END = 208;  // a Y of 0xD0 ends the attribute list

// Byte i of entry p is 0xFF when bit 7 - i of p is set: eight 8-bit pixels
// of a pattern byte chosen at once (pixel i at the i-th lowest address).
constexpr std::array<uint64_t, 256> make_byte_masks() {
  std::array<uint64_t, 256> t{};
  for (int p = 0; p < 256; ++p)
    for (int i = 0; i < 8; ++i)
      if (p & (0x80 >> i))
        t[p] |= uint64_t{0xFF} << (8 * i);
  return t;
}
constexpr auto byte_masks = make_byte_masks();
static_assert(byte_masks[0x80] == 0xFF && byte_masks[0x01] == uint64_t{0xFF} << 56);

// Pixel writers: straight into the rows of an upright bitmap, or through the
// accessor.
template <typename T>
struct Direct {
  static void put(Bitmap* b, int x, int y, uint32_t pen) { static_cast<T*>(b->line[y])[x] = static_cast<T>(pen); }
  // n pixels from bit 7 of pattern down: 1 fg, 0 bg.
  static void bits(Bitmap* b, int x, int y, int n, unsigned pattern, uint32_t fg, uint32_t bg) {
    T* p = static_cast<T*>(b->line[y]) + x;
    if constexpr (sizeof(T) == 1 && std::endian::native == std::endian::little) {
      if (n == 8) {
        constexpr uint64_t ones = 0x0101010101010101u;
        const uint64_t m = byte_masks[pattern & 0xFF];
        const uint64_t v = (m & (ones * (fg & 0xFF))) | (~m & (ones * (bg & 0xFF)));
        std::memcpy(p, &v, 8);
        return;
      }
    }
    const T f = static_cast<T>(fg), g = static_cast<T>(bg);
    for (int i = 0; i < n; ++i)
      p[i] = (pattern & (0x80u >> i)) ? f : g;
  }
  static void span(Bitmap* b, int x, int y, int n, uint32_t pen) {
    T* p = static_cast<T*>(b->line[y]) + x;
    std::fill(p, p + n, static_cast<T>(pen));
  }
};

struct Through {
  static void put(Bitmap* b, int x, int y, uint32_t pen) { pen_put(b, x, y, pen); }
  static void bits(Bitmap* b, int x, int y, int n, unsigned pattern, uint32_t fg, uint32_t bg) {
    for (int i = 0; i < n; ++i)
      pen_put(b, x + i, y, (pattern & (0x80u >> i)) ? fg : bg);
  }
  static void span(Bitmap* b, int x, int y, int n, uint32_t pen) {
    for (int i = 0; i < n; ++i)
      pen_put(b, x + i, y, pen);
  }
};

// A sprite pass that only computes the status.
struct NoDraw {
  static void put(Bitmap*, int, int, uint32_t) {}
};

enum class Writer { direct8, direct16, direct32, through };

Writer writer_for_pen_put() {
  if (pen_put == pixel_accessor_tables.pen_put[0][0])
    return Writer::direct8;
  if (pen_put == pixel_accessor_tables.pen_put[2][0])
    return Writer::direct16;
  if (pen_put == pixel_accessor_tables.pen_put[4][0])
    return Writer::direct32;
  return Writer::through;
}

// The background's pens: the pen table entry's low 8 bits.
uint32_t bg_pen(int colour) { return Machine->pen_table[colour] & 0xFF; }

void clear_maps() {
  tms_vdp_mark_dirty(0);
}

bool nothing_dirty() { return !vdp.colour_dirty_any && !vdp.name_dirty_any && !vdp.pattern_dirty_any; }

// The variation modes widen a cell's pattern index by its screen third, as
// graphic 2 does, within the pattern mask.
int widened_pattern(int row, int c) { return (((row >> 3) << 8) | c) & vdp.pattern_mask; }

template <class P>
void graphic1(Bitmap* b) {
  const int m = tms_vram_mask();
  const uint8_t* vram = vdp.vram;
  for (int row = 0, i = 0; row < 24; ++row) {
    for (int col = 0; col < 32; ++col, ++i) {
      const int c = vram[(vdp.name_base + i) & m];
      if (!(vdp.name_dirty[i] || vdp.pattern_dirty[c] || vdp.colour_dirty[c >> 6]))
        continue;
      const int colours = vram[(vdp.colour_base + (c >> 3)) & m];
      const uint32_t fg = bg_pen(colours >> 4), bg = bg_pen(colours & 15);
      const int pattern = vdp.pattern_base + c * 8;
      for (int l = 0; l < 8; ++l)
        P::bits(b, col * 8, row * 8 + l, 8, vram[(pattern + l) & m], fg, bg);
    }
  }
}

template <class P>
void graphic2(Bitmap* b) {
  const int m = tms_vram_mask();
  const uint8_t* vram = vdp.vram;
  for (int row = 0, i = 0; row < 24; ++row) {
    const int third = (row >> 3) << 8;
    for (int col = 0; col < 32; ++col, ++i) {
      const int t = third | vram[(vdp.name_base + i) & m];
      const int pt = t & vdp.pattern_mask, ct = t & vdp.colour_mask;
      if (!(vdp.name_dirty[i] || vdp.pattern_dirty[pt] || vdp.colour_dirty[ct]))
        continue;
      const int pattern = vdp.pattern_base + pt * 8, colour = vdp.colour_base + ct * 8;
      for (int l = 0; l < 8; ++l) {
        const int colours = vram[(colour + l) & m];
        P::bits(b, col * 8, row * 8 + l, 8, vram[(pattern + l) & m], bg_pen(colours >> 4), bg_pen(colours & 15));
      }
    }
  }
}

// Text 1 and its variation (the pattern index widened by the screen third).
template <class P, bool Variation>
void text1(Bitmap* b) {
  const int m = tms_vram_mask();
  const uint8_t* vram = vdp.vram;
  const uint32_t fg = bg_pen(vdp.R[7] >> 4), bg = bg_pen(vdp.R[7] & 15);
  if (vdp.colour_dirty_any) {
    const Rect left = {0, 7, 0, TMS_SCREEN_H - 1}, right = {248, 255, 0, TMS_SCREEN_H - 1};
    bitmap_clear_to_pen(b, bg, &left);
    bitmap_clear_to_pen(b, bg, &right);
  }
  for (int row = 0, i = 0; row < 24; ++row) {
    for (int col = 0; col < 40; ++col, ++i) {
      const int c = vram[(vdp.name_base + i) & m];
      const int p = Variation ? widened_pattern(row, c) : c;
      if (!(vdp.name_dirty[i] || vdp.pattern_dirty[p] || vdp.colour_dirty_any))
        continue;
      const int pattern = vdp.pattern_base + p * 8;
      for (int l = 0; l < 8; ++l)
        P::bits(b, 8 + col * 6, row * 8 + l, 6, vram[(pattern + l) & m], fg, bg);
    }
  }
}

// Multicolour and its variation: 2 x 2 blocks of 4 x 4 pixels a cell.
template <class P, bool Variation>
void multicolour(Bitmap* b) {
  const int m = tms_vram_mask();
  const uint8_t* vram = vdp.vram;
  for (int row = 0, i = 0; row < 24; ++row) {
    for (int col = 0; col < 32; ++col, ++i) {
      const int c = vram[(vdp.name_base + i) & m];
      // the variation's bytes lie in the widened block p, which a write marks
      const int p = Variation ? widened_pattern(row, c) : c;
      if (!(vdp.name_dirty[i] || vdp.pattern_dirty[p] || vdp.colour_dirty_any))
        continue;
      const int at = vdp.pattern_base + p * 8 + (row & 3) * 2;
      for (int k = 0; k < 2; ++k) {
        const int colours = vram[(at + k) & m];
        const uint32_t left = bg_pen(colours >> 4), right = bg_pen(colours & 15);
        for (int l = 4 * k; l < 4 * k + 4; ++l)
          P::bits(b, col * 8, row * 8 + l, 8, 0xF0, left, right);
      }
    }
  }
}

template <class P>
void bogus(Bitmap* b) {
  const uint32_t fg = bg_pen(vdp.R[7] >> 4), bg = bg_pen(vdp.R[7] & 15);
  for (int y = 0; y < TMS_SCREEN_H; ++y) {
    P::span(b, 0, y, 8, bg);
    for (int k = 0; k < 40; ++k)
      P::bits(b, 8 + 6 * k, y, 6, 0xF0, fg, bg);
    P::span(b, 248, y, 8, bg);
  }
}

template <class P>
void render_mode(Bitmap* b) {
  // Graphic 1 looks at its maps even when no flag is set.
  if (vdp.mode != 0 && nothing_dirty())
    return;
  switch (vdp.mode) {
    case 0: graphic1<P>(b); break;
    case 1: text1<P, false>(b); break;
    case 2: graphic2<P>(b); break;
    case 3: text1<P, true>(b); break;
    case 4: multicolour<P, false>(b); break;
    case 6: multicolour<P, true>(b); break;
    default: bogus<P>(b); break;
  }
  clear_maps();
}

template <class P>
void sprites(Bitmap* bitmap) {
  const int m = tms_vram_mask();
  const uint8_t* vram = vdp.vram;
  const int size = (vdp.R[1] & R1_SPRITE16) ? 16 : 8;
  const int shift = (vdp.R[1] & R1_MAGNIFY) ? 1 : 0;  // a magnified pattern bit covers two pixels
  const int scale = 1 << shift;
  vdp.S = 0x80;
  std::memset(vdp.collision_map, 0, sizeof vdp.collision_map);
  uint8_t free_slots[TMS_SCREEN_H];
  std::memset(free_slots, 4, sizeof free_slots);
  int fifth_line = 255, fifth_sprite = 0;
  uint8_t status = 0;

  int n = 0;
  for (; n < 32; ++n) {
    const int entry = vdp.sprite_attr_base + 4 * n;
    const int y = vram[entry & m];
    if (y == SPRITE_LIST_END)
      break;
    const int top = y < SPRITE_LIST_END ? y + 1 : y - 255;
    const int colour_byte = vram[(entry + 3) & m];
    const int x = vram[(entry + 1) & m] - ((colour_byte & 0x80) ? 32 : 0);  // early clock
    const int colour = colour_byte & 0x0F;
    int name = vram[(entry + 2) & m];
    if (size == 16)
      name &= ~3;
    const int pattern = vdp.sprite_pattern_base + name * 8;
    const uint32_t pen = colour ? Machine->pen_table[colour] : 0;
    // The pixels of the sprite that lie on the screen.
    const int first_px = std::max(0, -x), last_px = std::min(size * scale, TMS_SCREEN_W - x);

    for (int r = 0; r < size; ++r) {
      // An 8-pixel sprite has no right half: its byte r + 16 is never read.
      unsigned bits = vram[(pattern + r) & m] << 8;
      if (size == 16)
        bits |= vram[(pattern + r + 16) & m];
      for (int k = 0; k < scale; ++k) {
        const int line = top + r * scale + k;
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
          uint8_t& c = coll[x + px];
          if (c)
            status |= 0x20;
          else
            c = 1;
          if (colour && !(c & 2)) {
            c |= 2;
            P::put(bitmap, x + px, line, pen);
          }
        }
      }
    }
  }
  vdp.S |= status;
  if (fifth_line != 255)
    vdp.S |= static_cast<uint8_t>(0x40 | fifth_sprite);
  else
    vdp.S |= static_cast<uint8_t>(std::min(n, 31));
}

template <template <class> class Fn>
void with_writer(Bitmap* b) {
  switch (writer_for_pen_put()) {
    case Writer::direct8: Fn<Direct<uint8_t>>::run(b); break;
    case Writer::direct16: Fn<Direct<uint16_t>>::run(b); break;
    case Writer::direct32: Fn<Direct<uint32_t>>::run(b); break;
    case Writer::through: Fn<Through>::run(b); break;
  }
}

template <class P>
struct RenderMode {
  static void run(Bitmap* b) { render_mode<P>(b); }
};
template <class P>
struct Sprites {
  static void run(Bitmap* b) { sprites<P>(b); }
};

}  // namespace

void tms_vdp_draw_sprites(Bitmap* bitmap) {
  if (!bitmap)
    sprites<NoDraw>(nullptr);
  else
    with_writer<Sprites>(bitmap);
}

void tms_vdp_render(Bitmap* bitmap, int full_refresh) {
  if (!vdp.tmp_bitmap)
    return;  // powered down
  if (vdp.changed) {
    int b = vdp.R[7] & 0x0F;
    if (b == 0)
      b = 1;
    if (b != vdp.backdrop) {
      vdp.backdrop = b;
      const uint8_t* rgb = tms_palette + 3 * b;
      palette_change_color(0, rgb[0], rgb[1], rgb[2]);
    }
  }
  if (palette_update()) {
    tms_vdp_mark_dirty(1);
    vdp.changed = 1;
  }
  if (!vdp.changed && !full_refresh) {
    vdp.S = vdp.kept_status;
    return;
  }
  if (!(vdp.R[1] & R1_DISPLAY)) {
    bitmap_clear_to_pen(bitmap, Machine->pen_table[vdp.backdrop], &Machine->visible_rect);
  } else {
    if (vdp.changed)
      with_writer<RenderMode>(vdp.tmp_bitmap);
    copybitmap(bitmap, vdp.tmp_bitmap, 0, 0, 0, 0, &Machine->visible_rect, PXMODE_COPY, 0);
    if (tms_sprites_shown())
      tms_vdp_draw_sprites(bitmap);
  }
  vdp.kept_status = vdp.S;
  vdp.changed = 0;
}
