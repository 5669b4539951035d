// The TMS9928A's screen update: the background of the display mode, redrawn
// cell by cell where the dirty maps say so into the chip's own bitmap, copied
// to the screen, and the 32 sprites drawn over the copy. Pixels go through
// the current pen_put, so the machine's orientation applies; when pen_put is
// the plain upright member of its depth the same pixels are stored straight
// into the rows instead, chosen once per call.
//
// Most frames change little, so the update does only that part: the cells
// whose name bytes were written since the last update are the only ones
// looked at, the sprites' collisions are found with a bit mask per line, and
// only the lines that differ from what the screen holds are copied. The
// plain forms of all three stay as the reference the incremental ones are
// tested against: every cell looked at and the whole copy here, behind the chip's reference flag;
// the sprite pass with a collision byte per pixel in tms9928a_reference.cpp.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "src/chips/tms9928a.h"
#include "src/chips/tms9928a_chip.h"
#include "src/drawing/accessors.h"
#include "src/drawing/copy.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/video/palette.h"

namespace {

VdpChipState& vdp = tms_chip;

constexpr uint8_t R1_DISPLAY = 0x40;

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
  static constexpr bool draws = true;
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
  // An 8 x 8 cell in two colours, line l from rows[l]: the rows of one
  // allocation lie a fixed step apart, so the cell needs one row look-up.
  static void cell8(Bitmap* b, int x, int y, const uint8_t* rows, uint32_t fg, uint32_t bg) {
    if constexpr (sizeof(T) == 1 && std::endian::native == std::endian::little) {
      constexpr uint64_t ones = 0x0101010101010101u;
      const uint64_t f = ones * (fg & 0xFF), g = ones * (bg & 0xFF);
      uint8_t* p = static_cast<uint8_t*>(b->line[y]) + x;
      const std::ptrdiff_t step = bitmap_row_bytes(b);
      for (int l = 0; l < 8; ++l, p += step) {
        const uint64_t m = byte_masks[rows[l]];
        const uint64_t v = (m & f) | (~m & g);
        std::memcpy(p, &v, 8);
      }
    } else {
      for (int l = 0; l < 8; ++l)
        bits(b, x, y + l, 8, rows[l], fg, bg);
    }
  }
};

struct Through {
  static constexpr bool draws = true;
  static void put(Bitmap* b, int x, int y, uint32_t pen) { pen_put(b, x, y, pen); }
  static void bits(Bitmap* b, int x, int y, int n, unsigned pattern, uint32_t fg, uint32_t bg) {
    for (int i = 0; i < n; ++i)
      pen_put(b, x + i, y, (pattern & (0x80u >> i)) ? fg : bg);
  }
  static void span(Bitmap* b, int x, int y, int n, uint32_t pen) {
    for (int i = 0; i < n; ++i)
      pen_put(b, x + i, y, pen);
  }
  static void cell8(Bitmap* b, int x, int y, const uint8_t* rows, uint32_t fg, uint32_t bg) {
    for (int l = 0; l < 8; ++l)
      bits(b, x, y + l, 8, rows[l], fg, bg);
  }
};

// A sprite pass that only computes the status.
struct NoDraw {
  static constexpr bool draws = false;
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

// Sets of screen lines, bit y % 64 of word y / 64.
using LineSet = uint64_t[3];

void lines_add(LineSet& set, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, TMS_SCREEN_H - 1);
  for (int y = first; y <= last;) {
    const int word = y >> 6, bit = y & 63;
    const int n = std::min(64 - bit, last - y + 1);
    set[word] |= (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << bit;
    y += n;
  }
}
// The first line from y on that is in the set (value true) or out of it
// (false), or TMS_SCREEN_H.
int next_line(const LineSet& set, int y, bool value) {
  for (; y < TMS_SCREEN_H; y = (y | 63) + 1) {
    const uint64_t ahead = (value ? set[y >> 6] : ~set[y >> 6]) >> (y & 63);
    if (ahead)
      return std::min(y + std::countr_zero(ahead), TMS_SCREEN_H);
  }
  return TMS_SCREEN_H;
}
void cell_row_redrawn(int row) { vdp.redrawn_lines[row >> 3] |= uint64_t{0xFF} << ((row & 7) * 8); }
void all_lines_redrawn() { lines_add(vdp.redrawn_lines, 0, TMS_SCREEN_H - 1); }

// The variation modes widen a cell's pattern index by its screen third, as
// graphic 2 does, within the pattern mask.
int widened_pattern(int row, int c) { return (((row >> 3) << 8) | c) & vdp.pattern_mask; }

// Graphic 1's and graphic 2's cells as the upright 8-bit writer stores
// them: each decoded with its colours into 8 rows of 8 pens, kept from
// update to update. Graphic 1 has 256 (pattern c, colour byte c / 8),
// graphic 2 768, the 256 of each screen third (pattern t & pattern mask,
// colour block t & colour mask). A cell is decoded again after a write marks
// its pattern or colour block, and all of them after the mode, the tables or
// their masks change, the memory is replaced or the 16 colours get other
// pens. The reference update draws straight from the memory instead.
VdpDecodedCells& decoded = tms_chip.decoded;

// Before a walk: forget the cells the marks say changed; true when any may
// have been forgotten.
template <bool Graphic2>
bool decoded_cells_refresh() {
  uint8_t pens[16];
  for (int c = 0; c < 16; ++c)
    pens[c] = static_cast<uint8_t>(bg_pen(c));
  if (decoded.vram != vdp.vram || decoded.mode != vdp.mode || decoded.pattern_base != vdp.pattern_base ||
      decoded.colour_base != vdp.colour_base || decoded.pattern_mask != vdp.pattern_mask ||
      decoded.colour_mask != vdp.colour_mask || decoded.vram_mask != tms_vram_mask() ||
      std::memcmp(decoded.pens, pens, sizeof pens) != 0) {
    std::fill(std::begin(decoded.valid), std::end(decoded.valid), false);
    decoded.vram = vdp.vram;
    decoded.mode = vdp.mode;
    decoded.pattern_base = vdp.pattern_base;
    decoded.colour_base = vdp.colour_base;
    decoded.pattern_mask = vdp.pattern_mask;
    decoded.colour_mask = vdp.colour_mask;
    decoded.vram_mask = tms_vram_mask();
    std::memcpy(decoded.pens, pens, sizeof pens);
    return true;
  }
  if (!vdp.pattern_dirty_any && !vdp.colour_dirty_any)
    return false;
  if constexpr (Graphic2) {
    const int pm = vdp.pattern_mask, cm = vdp.colour_mask;
    for (int t = 0; t < 768; ++t)
      if (tms_pattern_marked(t & pm) || tms_colour_marked(t & cm))
        decoded.valid[t] = false;
  } else {
    for (int c = 0; c < 256; ++c)
      if (tms_pattern_marked(c) || tms_colour_marked(c >> 6))
        decoded.valid[c] = false;
  }
  return true;
}

template <bool Graphic2>
void decode_cell(int t) {
  const int m = tms_vram_mask();
  const uint8_t* vram = vdp.vram;
  constexpr uint64_t ones = 0x0101010101010101u;
  if constexpr (Graphic2) {
    const int pattern = vdp.pattern_base + (t & vdp.pattern_mask) * 8;
    const int colour = vdp.colour_base + (t & vdp.colour_mask) * 8;
    for (int l = 0; l < 8; ++l) {
      const int colours = vram[(colour + l) & m];
      const uint64_t mask = byte_masks[vram[(pattern + l) & m]];
      decoded.rows[t][l] = (mask & (ones * decoded.pens[colours >> 4])) | (~mask & (ones * decoded.pens[colours & 15]));
    }
  } else {
    const int colours = vram[(vdp.colour_base + (t >> 3)) & m];
    const uint64_t fg = ones * decoded.pens[colours >> 4], bg = ones * decoded.pens[colours & 15];
    const uint8_t* pattern = vram + ((vdp.pattern_base + t * 8) & m);
    for (int l = 0; l < 8; ++l) {
      const uint64_t mask = byte_masks[pattern[l]];
      decoded.rows[t][l] = (mask & fg) | (~mask & bg);
    }
  }
  decoded.valid[t] = true;
}

template <bool Graphic2>
const uint64_t* decoded_cell(int t) {
  // graphic 1's cells are all made before its walk (below)
  if (Graphic2 && !decoded.valid[t]) [[unlikely]]
    decode_cell<Graphic2>(t);
  return decoded.rows[t];
}

// One cell of each mode. With Check the cell is drawn only when its maps say
// it changed; the answer is whether it was drawn.
struct Graphic1 {
  static constexpr int columns = 32;
  template <class P, bool Check>
  static bool cell(Bitmap* b, int row, int col, int i) {
    const int m = tms_vram_mask();
    const uint8_t* vram = vdp.vram;
    const int c = vram[(vdp.name_base + i) & m];
    if (Check && !(tms_name_marked(i) || tms_pattern_marked(c) || tms_colour_marked(c >> 6)))
      return false;
    const int colours = vram[(vdp.colour_base + (c >> 3)) & m];
    // the pattern's 8 bytes never wrap: the table starts on a 2 KB boundary
    P::cell8(b, col * 8, row * 8, vram + ((vdp.pattern_base + c * 8) & m), bg_pen(colours >> 4), bg_pen(colours & 15));
    return true;
  }
};

struct Graphic2 {
  static constexpr int columns = 32;
  template <class P, bool Check>
  static bool cell(Bitmap* b, int row, int col, int i) {
    const int m = tms_vram_mask();
    const uint8_t* vram = vdp.vram;
    const int t = ((row >> 3) << 8) | vram[(vdp.name_base + i) & m];
    const int pt = t & vdp.pattern_mask, ct = t & vdp.colour_mask;
    if (Check && !(tms_name_marked(i) || tms_pattern_marked(pt) || tms_colour_marked(ct)))
      return false;
    const int pattern = vdp.pattern_base + pt * 8, colour = vdp.colour_base + ct * 8;
    for (int l = 0; l < 8; ++l) {
      const int colours = vram[(colour + l) & m];
      P::bits(b, col * 8, row * 8 + l, 8, vram[(pattern + l) & m], bg_pen(colours >> 4), bg_pen(colours & 15));
    }
    return true;
  }
};

// Text 1 and its variation (the pattern index widened by the screen third).
template <bool Variation>
struct Text1 {
  static constexpr int columns = 40;
  template <class P, bool Check>
  static bool cell(Bitmap* b, int row, int col, int i) {
    const int m = tms_vram_mask();
    const uint8_t* vram = vdp.vram;
    const int c = vram[(vdp.name_base + i) & m];
    const int p = Variation ? widened_pattern(row, c) : c;
    if (Check && !(tms_name_marked(i) || tms_pattern_marked(p) || vdp.colour_dirty_any))
      return false;
    const uint32_t fg = bg_pen(vdp.R[7] >> 4), bg = bg_pen(vdp.R[7] & 15);
    const int pattern = vdp.pattern_base + p * 8;
    for (int l = 0; l < 8; ++l)
      P::bits(b, 8 + col * 6, row * 8 + l, 6, vram[(pattern + l) & m], fg, bg);
    return true;
  }
  // the borders take the background colour, which only R7 changes
  template <class P>
  static void before(Bitmap* b) {
    if (!vdp.colour_dirty_any)
      return;
    const uint32_t bg = bg_pen(vdp.R[7] & 15);
    const Rect left = {0, 7, 0, TMS_SCREEN_H - 1}, right = {248, 255, 0, TMS_SCREEN_H - 1};
    bitmap_clear_to_pen(b, bg, &left);
    bitmap_clear_to_pen(b, bg, &right);
    all_lines_redrawn();
  }
};

// Multicolour and its variation: 2 x 2 blocks of 4 x 4 pixels a cell.
template <bool Variation>
struct Multicolour {
  static constexpr int columns = 32;
  template <class P, bool Check>
  static bool cell(Bitmap* b, int row, int col, int i) {
    const int m = tms_vram_mask();
    const uint8_t* vram = vdp.vram;
    const int c = vram[(vdp.name_base + i) & m];
    // the variation's bytes lie in the widened block p, which a write marks
    const int p = Variation ? widened_pattern(row, c) : c;
    if (Check && !(tms_name_marked(i) || tms_pattern_marked(p) || vdp.colour_dirty_any))
      return false;
    const int at = vdp.pattern_base + p * 8 + (row & 3) * 2;
    for (int k = 0; k < 2; ++k) {
      const int colours = vram[(at + k) & m];
      const uint32_t left = bg_pen(colours >> 4), right = bg_pen(colours & 15);
      for (int l = 4 * k; l < 4 * k + 4; ++l)
        P::bits(b, col * 8, row * 8 + l, 8, 0xF0, left, right);
    }
    return true;
  }
};

// fn(i) for each name cell i below cells whose byte was written, in order.
template <class Fn>
void for_written_names(int cells, Fn fn) {
  const uint64_t* const words = vdp.written + (vdp.name_base >> 6);
  for (int w = 0; w < cells / 64; ++w)
    for (uint64_t bits = words[w]; bits; bits &= bits - 1)
      fn(64 * w + std::countr_zero(bits));
}

template <class Mode, class P>
void walk_cells(Bitmap* b) {
  if constexpr (requires { Mode::template before<P>(b); })
    Mode::template before<P>(b);
  // Every cell is looked at when a whole map or a pattern or colour block
  // changed (a block can show in any cell); else just the cells named since.
  if (vdp.reference || vdp.name_dirty_all || vdp.pattern_dirty_any || vdp.colour_dirty_any) {
    for (int row = 0, i = 0; row < 24; ++row) {
      bool drawn = false;
      for (int col = 0; col < Mode::columns; ++col, ++i)
        drawn |= Mode::template cell<P, true>(b, row, col, i);
      if (drawn)
        cell_row_redrawn(row);
    }
    return;
  }
  for_written_names(TMS_NAME_CELLS, [b](int i) {
    const int row = i / Mode::columns;
    if (row >= 24)
      return;  // past the mode's screen (the graphic modes' last 192 entries)
    Mode::template cell<P, false>(b, row, i - row * Mode::columns, i);
    cell_row_redrawn(row);
  });
}

// Where each of the 768 cells' top left pixel lies in a bitmap, kept while
// the bitmap's rows stay where they are.
VdpCellPlaces& cell_places = tms_chip.cell_places;

const VdpCellPlaces& places_in(Bitmap* b) {
  const std::ptrdiff_t step = bitmap_row_bytes(b);
  if (cell_places.line0 != b->line[0] || cell_places.step != step) {
    cell_places.line0 = b->line[0];
    cell_places.step = step;
    cell_places.step3 = 3 * step;
    for (int i = 0; i < 768; ++i)
      cell_places.at[i] = static_cast<uint8_t*>(b->line[(i >> 5) * 8]) + (i & 31) * 8;
  }
  return cell_places;
}

// Graphic 1 or 2 on the upright 8-bit writer, from the decoded cells: the
// cells walk_cells would draw, 8 row stores each. What the walk reads is
// held in locals, since a store into the rows could alias any field.
template <bool Graphic2>
void walk_decoded(Bitmap* b) {
  // Graphic 1's 256 cells are few enough to make all of them again before
  // the walk, which then draws without looking at their state; graphic 2's
  // are made as the walk reaches them.
  if (decoded_cells_refresh<Graphic2>() && !Graphic2)
    for (int c = 0; c < 256; ++c)
      if (!decoded.valid[c])
        decode_cell<false>(c);
  // The name table never wraps: R2 places it on a 1 KB boundary below the
  // memory's end, and 960 entries fit in 1 KB.
  const int name_base = vdp.name_base;
  const uint8_t* const names = vdp.vram + name_base;
  const int pm = vdp.pattern_mask, cm = vdp.colour_mask;
  const VdpCellPlaces& places = places_in(b);
  const std::ptrdiff_t step = places.step;
  // the decoded cell of name entry i (i < 768)
  const auto index = [&](size_t i) {
    const int c = names[i];
    return Graphic2 ? static_cast<int>((i >> 8) << 8) | c : c;
  };
  // Rows 0-2 and 4 lie 0, 1, 2 and 4 steps from the cell's first, rows 3 and
  // 5-7 0, 2, 3 and 4 steps from row 3: one addressing form each. step3 is
  // read from the record so that the compiler keeps it rather than adding
  // the step row by row.
  const std::ptrdiff_t step3 = places.step3;
  const auto draw = [&](size_t i, int t) {
    const uint64_t* rows = decoded_cell<Graphic2>(t);
    uint8_t* const p = places.at[i];
    uint8_t* const q = p + step3;
    std::memcpy(p, &rows[0], 8);
    std::memcpy(p + step, &rows[1], 8);
    std::memcpy(p + 2 * step, &rows[2], 8);
    std::memcpy(q, &rows[3], 8);
    std::memcpy(p + 4 * step, &rows[4], 8);
    std::memcpy(q + 2 * step, &rows[5], 8);
    std::memcpy(q + step3, &rows[6], 8);
    std::memcpy(q + 4 * step, &rows[7], 8);
  };
  uint32_t rows_drawn = 0;  // bit row: a cell of that row was drawn
  if (vdp.name_dirty_all || vdp.pattern_dirty_any || vdp.colour_dirty_any) {
    for (int i = 0; i < 768; ++i) {
      const int t = index(i);
      const bool marked = Graphic2 ? tms_pattern_marked(t & pm) || tms_colour_marked(t & cm)
                                   : tms_pattern_marked(t) || tms_colour_marked(t >> 6);
      if (tms_name_marked(i) || marked) {
        draw(i, t);
        rows_drawn |= 1u << (i >> 5);
      }
    }
  } else {
    // the name table's last 192 entries lie past the screen; a word of
    // marks covers two cell rows
    const uint64_t* const words = vdp.written + (name_base >> 6);
    for (int w = 0; w < 768 / 64; ++w) {
      uint64_t bits = words[w];
      if (!bits)
        continue;
      rows_drawn |= (static_cast<uint32_t>(bits) ? 1u : 0u) << (2 * w) | ((bits >> 32) ? 2u : 0u) << (2 * w);
      for (; bits; bits &= bits - 1) {
        const size_t i = 64 * static_cast<size_t>(w) + static_cast<size_t>(std::countr_zero(bits));
        draw(i, index(i));
      }
    }
  }
  for (; rows_drawn; rows_drawn &= rows_drawn - 1)
    cell_row_redrawn(std::countr_zero(rows_drawn));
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
  all_lines_redrawn();
}

template <class P>
void render_mode(Bitmap* b) {
  tms_marks_collect();
  // Graphic 1 looks at its maps even when no flag is set.
  if (vdp.mode != 0 && nothing_dirty())
    return;
  constexpr bool decoded_writer = std::is_same_v<P, Direct<uint8_t>> && std::endian::native == std::endian::little;
  switch (vdp.mode) {
    case 0:
      if (decoded_writer && !vdp.reference)
        walk_decoded<false>(b);
      else
        walk_cells<Graphic1, P>(b);
      break;
    case 1: walk_cells<Text1<false>, P>(b); break;
    case 2:
      if (decoded_writer && !vdp.reference)
        walk_decoded<true>(b);
      else
        walk_cells<Graphic2, P>(b);
      break;
    case 3: walk_cells<Text1<true>, P>(b); break;
    case 4: walk_cells<Multicolour<false>, P>(b); break;
    case 6: walk_cells<Multicolour<true>, P>(b); break;
    default: bogus<P>(b); break;
  }
  clear_maps();
}

// A pattern byte in screen order: bit i is the pixel i places right of the
// byte's first, so that a shift left moves pixels right. Once, or with each
// pixel doubled (magnified).
constexpr std::array<uint8_t, 256> make_screen_order() {
  std::array<uint8_t, 256> t{};
  for (int p = 0; p < 256; ++p)
    for (int i = 0; i < 8; ++i)
      if (p & (0x80 >> i))
        t[p] |= static_cast<uint8_t>(1 << i);
  return t;
}
constexpr std::array<uint16_t, 256> make_screen_order_doubled() {
  std::array<uint16_t, 256> t{};
  for (int p = 0; p < 256; ++p)
    for (int i = 0; i < 8; ++i)
      if (p & (0x80 >> i))
        t[p] |= static_cast<uint16_t>(3 << (2 * i));
  return t;
}
constexpr auto screen_order = make_screen_order();
constexpr auto screen_order_doubled = make_screen_order_doubled();
static_assert(screen_order[0x80] == 0x01 && screen_order[0x01] == 0x80);
static_assert(screen_order_doubled[0x80] == 0x0003 && screen_order_doubled[0x01] == 0xC000);

// Byte i of entry p is 0xFF when bit i of p is set: the 8-bit pixels of 8
// screen-order bits, pixel i at the i-th lowest address.
constexpr std::array<uint64_t, 256> make_screen_byte_masks() {
  std::array<uint64_t, 256> t{};
  for (int p = 0; p < 256; ++p)
    for (int i = 0; i < 8; ++i)
      if (p & (1 << i))
        t[p] |= uint64_t{0xFF} << (8 * i);
  return t;
}
constexpr auto screen_byte_masks = make_screen_byte_masks();
static_assert(screen_byte_masks[0x01] == 0xFF && screen_byte_masks[0x80] == uint64_t{0xFF} << 56);

// A line's sprite pixels in screen order, 8 to a byte: byte MASK_LEFT + g
// holds pixels 8g to 8g + 7 (g from -4, the early clock's reach, to 31),
// and the bytes after them leave room for a 64-bit window at any group.
// covered: pixels of some sprite. drawn: pixels of a visible one, kept apart
// only once a transparent sprite has covered pixels on the line; till then
// it is covered itself. Scratch of one pass: a line's masks are cleared
// when its first sprite arrives.
constexpr int MASK_LEFT = 4;
static_assert(MASK_LEFT + TMS_SCREEN_W / 8 - 1 + 8 <= TMS_LINE_MASK_BYTES);
VdpLineMasks (&line_masks)[TMS_SCREEN_H] = tms_chip.line_masks;

uint64_t window_at(const uint8_t* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, 8);
  return w;
}
void window_put(uint8_t* bytes, uint64_t w) { std::memcpy(bytes, &w, 8); }

// A sprite row's pixels in screen order, pixel 0 at bit 0, from the
// sprite's pattern. A pattern never wraps: R6 places the table on a 2 KB
// boundary below the memory's end, and its 256 patterns fill the 2 KB.
template <int Size, bool Magnify>
uint64_t sprite_row(const uint8_t* pattern, int r) {
  const int left = pattern[r];
  // An 8-pixel sprite has no right half: its byte r + 16 is never read.
  const int right = Size == 16 ? pattern[r + 16] : 0;
  if constexpr (Magnify)
    return uint64_t{screen_order_doubled[left]} | uint64_t{screen_order_doubled[right]} << 16;
  else
    return uint64_t{screen_order[left]} | uint64_t{screen_order[right]} << 8;
}

// The new pixels of a sprite on a line, window bit j at pixel
// 8 * (group + j / 8) + j % 8, in one pen; the window spans Groups groups.
// On the upright 8-bit screen a group of 8 is one masked 8-byte store: the
// groups lie on 8-pixel bounds, wholly on the screen or wholly off it, and
// the clipped window has no bits in those off it.
// An 8-pixel sprite's two groups take one 16-byte masked store: a window
// with pixels on the screen starts at group -1 or later and ends by group
// 32, inside the row's 16 spare pixels either side, whose bytes the masks
// leave as they are.
template <class P, int Groups>
void put_window(Bitmap* b, int group, int y, uint64_t fresh, uint32_t pen) {
#if defined(__SSE2__)
  if constexpr (std::is_same_v<P, Direct<uint8_t>> && Groups == 2) {
    uint8_t* const p = static_cast<uint8_t*>(b->line[y]) + 8 * group;
    const auto group_mask = [](uint64_t bits) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&screen_byte_masks[bits & 0xFF]));
    };
    const __m128i mask = _mm_unpacklo_epi64(group_mask(fresh), group_mask(fresh >> 8));
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i pens = _mm_set1_epi8(static_cast<char>(pen & 0xFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_or_si128(_mm_andnot_si128(mask, under), _mm_and_si128(mask, pens)));
    return;
  }
#endif
  if constexpr (std::is_same_v<P, Direct<uint8_t>> && std::endian::native == std::endian::little) {
    uint8_t* const row = static_cast<uint8_t*>(b->line[y]);
    const uint64_t pens = 0x0101010101010101u * (pen & 0xFF);
    for (int k = 0; k < Groups; ++k) {
      if (const unsigned bits = (fresh >> (8 * k)) & 0xFF) {
        uint8_t* const p = row + 8 * (group + k);
        const uint64_t mask = screen_byte_masks[bits];
        window_put(p, (window_at(p) & ~mask) | (pens & mask));
      }
    }
  } else {
    for (; fresh; fresh &= fresh - 1)
      P::put(b, 8 * group + std::countr_zero(fresh), y, pen);
  }
}

// The fast pass: the same sprites, slots and order as the reference pass
// (tms9928a_reference.cpp), each row placed once in a 64-bit window of its
// line's masks, so that the collision test and the pixels a sprite may still
// draw take a few word operations. One loop for each sprite size and
// magnification.
template <class P, int Size, bool Magnify>
void sprites_by_line(Bitmap* bitmap) {
  constexpr int height = Size << (Magnify ? 1 : 0);
  constexpr int width = height;
  constexpr int groups = width / 8 + 1;  // the groups a row can reach from any bit of its first
  const uint8_t* vram = vdp.vram;
  const TmsSpriteShape shape = tms_sprite_shape();
  const bool limit = vdp.sprite_limit != 0;
  const uint32_t* const pen_table = Machine->pen_table;
  uint8_t free_slots[TMS_SCREEN_H];
  std::memset(free_slots, 4, sizeof free_slots);
  int fifth_line = 255, fifth_sprite = 0;
  uint8_t status = 0;

  int n = 0;
  TmsSpriteEntry e;
  for (; n < 32 && tms_sprite_entry(n, shape, e); ++n) {
    const uint8_t* const pattern = vram + e.pattern;
    const uint32_t pen = e.colour ? pen_table[e.colour] : 0;
    const bool visible = P::draws && e.colour != 0;
    // The window starts at group first_group = (x >> 3) (x >= -32), o pixels
    // before the sprite; its bits off the screen are cleared.
    const int first_group = (e.x + 8 * MASK_LEFT) >> 3, o = (e.x + 8 * MASK_LEFT) & 7;
    const int lo = std::max(0, 8 * (MASK_LEFT - first_group));
    const int hi = std::min(64, 8 * (MASK_LEFT + TMS_SCREEN_W / 8 - first_group));
    const uint64_t clip = (hi == 64 ? ~uint64_t{0} : (uint64_t{1} << hi) - 1) & ~((uint64_t{1} << lo) - 1);
    const int group = first_group - MASK_LEFT;
    const int first = std::max(e.top, 0), last = std::min(e.top + height - 1, TMS_SCREEN_H - 1);

    // one loop for the sprites that draw and one for those that only cover
    const auto on_lines = [&]<bool Visible>() {
      for (int line = first; line <= last; ++line) {
        VdpLineMasks& lm = line_masks[line];
        uint8_t& slots = free_slots[line];
        if (slots == 4) {
          std::memset(lm.covered, 0, sizeof lm.covered);
          lm.drawn_apart = false;
        }
        if (slots > 0) [[likely]] {
          --slots;
        } else {
          if (line < fifth_line) {
            fifth_line = line;
            fifth_sprite = n;
          }
          if (limit)
            continue;
        }
        const uint64_t px = (sprite_row<Size, Magnify>(pattern, (line - e.top) >> (Magnify ? 1 : 0)) << o) & clip;
        if (!px)
          continue;
        uint8_t* const covered = lm.covered + first_group;
        const uint64_t before = window_at(covered);
        if (before & px)
          status |= 0x20;
        if constexpr (!Visible) {
          if (P::draws && !lm.drawn_apart) {
            std::memcpy(lm.drawn, lm.covered, sizeof lm.drawn);
            lm.drawn_apart = true;
          }
          window_put(covered, before | px);
        } else {
          window_put(covered, before | px);
          uint64_t fresh = px & ~before;
          if (lm.drawn_apart) {
            uint8_t* const drawn = lm.drawn + first_group;
            const uint64_t drawn_before = window_at(drawn);
            window_put(drawn, drawn_before | px);
            fresh = px & ~drawn_before;
          }
          if (fresh)
            put_window<P, groups>(bitmap, group, line, fresh, pen);
        }
      }
    };
    if (visible)
      on_lines.template operator()<true>();
    else
      on_lines.template operator()<false>();
  }
  vdp.S = tms_sprite_status(status, fifth_line, fifth_sprite, n);
}

template <class P>
void sprites(Bitmap* bitmap) {
  switch (vdp.R[1] & (TMS_R1_SPRITE16 | TMS_R1_MAGNIFY)) {
    case 0: sprites_by_line<P, 8, false>(bitmap); break;
    case TMS_R1_MAGNIFY: sprites_by_line<P, 8, true>(bitmap); break;
    case TMS_R1_SPRITE16: sprites_by_line<P, 16, false>(bitmap); break;
    default: sprites_by_line<P, 16, true>(bitmap); break;
  }
}

// The lines the sprite pass may draw on: every sprite before the end of the
// list, whatever its pattern.
void sprite_line_span(LineSet& lines) {
  const TmsSpriteShape shape = tms_sprite_shape();
  const int height = shape.size << shape.shift;
  TmsSpriteEntry e;
  for (int n = 0; n < 32 && tms_sprite_entry(n, shape, e); ++n)
    lines_add(lines, e.top, e.top + height - 1);
}

// The background onto the screen: the whole visible area, or only the given
// lines of it, in runs.
void copy_background(Bitmap* screen, const LineSet* lines) {
  const Rect& v = Machine->visible_rect;
  if (!lines) {
    copybitmap(screen, vdp.tmp_bitmap, 0, 0, 0, 0, &v, PXMODE_COPY, 0);
    return;
  }
  for (int first = next_line(*lines, 0, true); first < TMS_SCREEN_H;) {
    const int end = next_line(*lines, first, false);
    const Rect run = {v.min_x, v.max_x, std::max(first, v.min_y), std::min(end - 1, v.max_y)};
    if (run.min_y <= run.max_y)
      copybitmap(screen, vdp.tmp_bitmap, 0, 0, 0, 0, &run, PXMODE_COPY, 0);
    first = next_line(*lines, end, true);
  }
}

// Whether the visible area of screen still holds what the last drawing
// update left there.
bool screen_kept(const Bitmap* screen, int full_refresh) {
  const Rect& v = Machine->visible_rect;
  return !full_refresh && !vdp.reference && vdp.shown_on == screen && vdp.shown_orientation == Machine->orientation &&
         vdp.shown_min_x == v.min_x && vdp.shown_max_x == v.max_x && vdp.shown_min_y == v.min_y &&
         vdp.shown_max_y == v.max_y;
}

void screen_shown(const Bitmap* screen) {
  const Rect& v = Machine->visible_rect;
  vdp.shown_on = screen;
  vdp.shown_orientation = Machine->orientation;
  vdp.shown_min_x = v.min_x;
  vdp.shown_max_x = v.max_x;
  vdp.shown_min_y = v.min_y;
  vdp.shown_max_y = v.max_y;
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
  if (vdp.reference)
    tms_vdp_sprites_reference(bitmap);
  else if (!bitmap)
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
    vdp.shown_on = nullptr;
  } else {
    if (vdp.changed)
      with_writer<RenderMode>(vdp.tmp_bitmap);
    // Lines to copy: the redrawn ones, those the last sprites were drawn on
    // (to wipe them) and those this frame's sprites will be drawn on.
    LineSet sprite_lines = {0, 0, 0};
    if (tms_sprites_shown())
      sprite_line_span(sprite_lines);
    if (screen_kept(bitmap, full_refresh)) {
      LineSet lines;
      for (int w = 0; w < 3; ++w)
        lines[w] = vdp.redrawn_lines[w] | vdp.sprite_lines[w] | sprite_lines[w];
      copy_background(bitmap, &lines);
    } else {
      copy_background(bitmap, nullptr);
    }
    screen_shown(bitmap);
    std::copy(std::begin(sprite_lines), std::end(sprite_lines), vdp.sprite_lines);
    std::fill(std::begin(vdp.redrawn_lines), std::end(vdp.redrawn_lines), 0);
    if (tms_sprites_shown())
      tms_vdp_draw_sprites(bitmap);
  }
  vdp.kept_status = vdp.S;
  vdp.changed = 0;
}
