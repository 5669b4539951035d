// Every filled slot of blit_table, run on small pictures and compared byte for
// byte, guard bytes included, with a per-pixel model of what the routines
// write: which display pixels a source pixel covers, what each of them holds
// (on 2-byte displays the whole-entry stores put an entry's high half on some
// pixels; 3-byte displays take an entry's low three bytes, never its top one;
// a 32-bit direct-colour pixel is its own entry, repacked channel by channel
// for a 2-byte display), the scan rows, the dirty blocks and the bands of 16
// source rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/host/blit/blit.h"
#include "tests/support/hash_mix.h"

namespace {

// The colour shifts of a display (red, green, blue), which only 32-bit
// sources on 2-byte displays read.
struct Shifts {
  const char* name;
  int32_t reduce[3], pos16[3], pos32[3];
};
const Shifts xrgb555 = {"5-5-5", {3, 3, 3}, {10, 5, 0}, {16, 8, 0}};
const Shifts xbgr565 = {"5-6-5, blue high in the source", {3, 2, 3}, {11, 5, 0}, {0, 8, 16}};
// a 4-4-4 display whose source channels sit in bits 8-31
const Shifts rgbx444 = {"4-4-4 at the top", {4, 4, 4}, {8, 4, 0}, {24, 16, 8}};

struct Group {
  int src_bytes, dst_bytes;
  const Shifts* shifts = &xrgb555;
};
const Group groups[] = {{1, 1}, {1, 2}, {2, 2}, {4, 2}, {4, 2, &xbgr565}, {4, 2, &rgbx444}, {1, 3},
                        {2, 3}, {4, 3}, {1, 4}, {2, 4}, {4, 4}};

// The display pixel of a 32-bit source pixel on a 2-byte display: each
// channel's 8 bits, their low bits dropped, at the channel's place.
uint32_t repacked(uint32_t p, const Shifts& s) {
  uint32_t v = 0;
  for (int c = 0; c < 3; ++c)
    v |= ((p >> s.pos32[c]) & 0xff) >> s.reduce[c] << s.pos16[c];
  return v & 0xffff;
}

struct Picture {
  int width, rows;
};
// one group, a tail of 1 and of 15, two groups with no tail, two and a tail;
// one row, and 37 rows over three bands
const Picture pictures[] = {{16, 1}, {16, 37}, {17, 1}, {17, 37}, {31, 37}, {32, 1}, {32, 37}, {47, 37}};

constexpr int area_row = 5;  // the area starts at this bitmap row and column
constexpr int area_column = 3;
constexpr int map_pitch = 256;
constexpr uint8_t countdown_sentinel = 0xa5;

const char* const scan_names[] = {"none", "skip", "black"};

std::string member_name(const Group& g, int x, int y, int scan, int update) {
  char name[64];
  std::snprintf(name, sizeof name, "blit_%d_to_%d_x%d_y%d_%s_%s", g.src_bytes * 8, g.dst_bytes * 8, x, y,
                scan_names[scan], update ? "dirty" : "full");
  if (g.src_bytes == 4 && g.dst_bytes == 2)
    return std::string(name) + " (" + g.shifts->name + ")";
  return name;
}

using testsupport::mix;

// Entries with different halves and a set top byte, so that a store of the
// wrong half or width shows.
std::vector<uint32_t> make_lookup(int src_bytes) {
  std::vector<uint32_t> lookup(src_bytes == 1 ? 256 : 65536);
  for (uint32_t v = 0; v < lookup.size(); ++v)
    lookup[v] = mix(v + 1) | 0x01000000;
  return lookup;
}

// The source bitmap ends at the area's last pixel, so a read past it is
// caught by the sanitizer build.
struct Source {
  std::vector<uint8_t> bytes;
  int pitch;
  const uint8_t* area() const { return bytes.data() + area_row * pitch + area_column * src_bytes; }
  int src_bytes;
  uint32_t pen(int r, int c) const {
    const uint8_t* p = area() + r * pitch + c * src_bytes;
    uint32_t v = 0;
    std::memcpy(&v, p, src_bytes);  // little-endian
    return v;
  }
};

Source make_source(int src_bytes, const Picture& pic) {
  Source s;
  s.src_bytes = src_bytes;
  s.pitch = (pic.width + area_column + 6) * src_bytes;
  s.bytes.resize((area_row + pic.rows - 1) * s.pitch + (area_column + pic.width) * src_bytes);
  for (size_t i = 0; i < s.bytes.size(); ++i)
    s.bytes[i] = static_cast<uint8_t>(mix(static_cast<uint32_t>(i) * 3 + 7));
  // pens that a narrowed or sign-extended index would get wrong
  const uint32_t special[] = {0xff, 0x80, 0x100, 0x7fff, 0xffff, 0};
  for (int i = 0; i < 6 && i < pic.width; ++i) {
    uint8_t* p = s.bytes.data() + area_row * s.pitch + (area_column + i) * src_bytes;
    p[0] = static_cast<uint8_t>(special[i]);
    if (src_bytes >= 2)
      p[1] = static_cast<uint8_t>(special[i] >> 8);
  }
  return s;
}

// Block (i, j) is copied when i + j is odd: the tail's block and the last
// group's disagree in every band, and the bands alternate. Exactly as many
// bytes as the routines may read.
std::vector<uint8_t> make_map(const Picture& pic) {
  int bands = (pic.rows + 15) / 16;
  int columns = (pic.width >> 4) + 1;
  std::vector<uint8_t> map((bands - 1) * map_pitch + columns);
  for (int i = 0; i < bands; ++i)
    for (int j = 0; j < columns; ++j)
      map[i * map_pitch + j] = (i + j) % 2 ? static_cast<uint8_t>(0x80 >> j) : 0;
  return map;
}

// The display: guard rows above and below, guard bytes left and right, rows
// an odd number of bytes apart and the first pixel on an odd address.
struct Display {
  std::vector<uint8_t> bytes;
  int pitch, rows, lead;
  uint8_t* first() { return bytes.data() + lead; }
};

constexpr int guard_rows = 2;

Display make_display(const Picture& pic, int dst_bytes, int x, int y, int scan) {
  Display d;
  d.pitch = x * pic.width * dst_bytes + 13;
  d.rows = pic.rows * (y + (scan ? 1 : 0));
  d.lead = guard_rows * d.pitch + 7;
  // never 0, so that a black byte shows
  static const std::vector<uint8_t> fill = [] {
    // the widest display row (47 pixels at x3, 4 bytes) and the most rows
    std::vector<uint8_t> f((47 * 3 * 4 + 13) * (37 * 5 + 2 * guard_rows));
    for (size_t i = 0; i < f.size(); ++i)
      f[i] = static_cast<uint8_t>(0x80 | (i * 37 & 0x7f));
    return f;
  }();
  size_t size = static_cast<size_t>(d.rows + 2 * guard_rows) * d.pitch;
  EXPECT_LE(size, fill.size());
  d.bytes.assign(fill.begin(), fill.begin() + static_cast<ptrdiff_t>(size));
  return d;
}

// Display pixel q (of x) of source pixel c holding pen.
// A 4-byte source pixel is its own display pixel, or the entry of a 2-byte
// display that holds its repacked pixel in both halves.
uint32_t model_pixel(const Group& g, int x, int width, int c, int q, uint32_t pen,
                     const std::vector<uint32_t>& lut) {
  const int src_bytes = g.src_bytes, dst_bytes = g.dst_bytes;
  if (dst_bytes == 1)
    return pen;
  uint32_t entry = src_bytes != 4 ? lut[pen] : dst_bytes == 2 ? repacked(pen, *g.shifts) * 0x10001u : pen;
  if (dst_bytes >= 3)
    return entry;  // a 3-byte pixel keeps the low three bytes
  uint32_t low = entry & 0xffff, high = entry >> 16;
  bool in_group = c < (width & ~15);
  if (!in_group || x == 1)
    return low;  // tail pixels and x1: 16-bit stores of the low half
  if (x == 2)
    return q == 0 ? low : high;  // one whole entry per source pixel
  // x3, a pair (A, B): A whole, low of A, low of B, B whole
  bool left = c % 2 == 0;
  if (left)
    return q == 1 ? high : low;
  return q == 2 ? high : low;
}

void model(std::vector<uint8_t>& out, const Display& d, const Source& src, const Picture& pic,
           const std::vector<uint32_t>& lut, const std::vector<uint8_t>& map, const Group& g, int x, int y,
           int scan, int update) {
  const int dst_bytes = g.dst_bytes;
  int k = scan ? 1 : 0;
  for (int r = 0; r < pic.rows; ++r)
    for (int c = 0; c < pic.width; ++c) {
      if (update && !map[(r / 16) * map_pitch + c / 16])
        continue;
      // the pixel's bytes on its image rows, then zeros on a black scan row
      uint8_t bytes[12];
      uint32_t pen = src.pen(r, c);
      for (int q = 0; q < x; ++q) {
        uint32_t v = model_pixel(g, x, pic.width, c, q, pen, lut);
        for (int b = 0; b < dst_bytes; ++b)
          bytes[q * dst_bytes + b] = static_cast<uint8_t>(v >> 8 * b);
      }
      uint8_t* at = out.data() + d.lead + r * (y + k) * d.pitch + x * c * dst_bytes;
      for (int j = 0; j < y; ++j)
        std::memcpy(at + j * d.pitch, bytes, x * dst_bytes);
      if (scan == 2)
        std::memset(at + y * d.pitch, 0, x * dst_bytes);
    }
}

// "row r, byte b" of the first difference, rows counted from the area's
// first display row (negative: the guard rows above).
std::string first_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                             const Display& d) {
  if (got == want)
    return "";
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      long offset = static_cast<long>(i) - d.lead;
      long row = offset >= 0 ? offset / d.pitch : -((-offset + d.pitch - 1) / d.pitch);
      char text[96];
      std::snprintf(text, sizeof text, "display row %ld byte %ld: got %02x, want %02x", row,
                    offset - row * d.pitch, got[i], want[i]);
      return text;
    }
  return "";
}

// The colour shifts as the test found them, put back at its end.
struct KeptShifts {
  int32_t reduce[3], pos16[3], pos32[3];
  KeptShifts() {
    std::copy(blit_state.reduce_shift, blit_state.reduce_shift + 3, reduce);
    std::copy(blit_state.pos16_shift, blit_state.pos16_shift + 3, pos16);
    std::copy(blit_state.pos32_shift, blit_state.pos32_shift + 3, pos32);
  }
  ~KeptShifts() {
    std::copy(reduce, reduce + 3, blit_state.reduce_shift);
    std::copy(pos16, pos16 + 3, blit_state.pos16_shift);
    std::copy(pos32, pos32 + 3, blit_state.pos32_shift);
  }
};

void use_shifts(const Shifts& s) {
  std::copy(s.reduce, s.reduce + 3, blit_state.reduce_shift);
  std::copy(s.pos16, s.pos16 + 3, blit_state.pos16_shift);
  std::copy(s.pos32, s.pos32 + 3, blit_state.pos32_shift);
}

TEST(BlitMembers, EveryFilledSlotMatchesThePixelModel) {
  KeptShifts kept;
  int members_run = 0;
  int failed_members = 0;  // the first ten are reported
  for (const Group& g : groups) {
    const std::vector<uint32_t> lut = make_lookup(g.src_bytes);
    for (const Picture& pic : pictures) {
      const Source src = make_source(g.src_bytes, pic);
      const std::vector<uint8_t> map = make_map(pic);
      for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 4; ++y)
          for (int scan = 0; scan < 3; ++scan)
            for (int update = 0; update < 2; ++update) {
              blitter routine = blit_table[g.src_bytes - 1][g.dst_bytes - 1][x - 1][y - 1][scan][update];
              std::string name = member_name(g, x, y, scan, update) + " width " + std::to_string(pic.width) +
                                 " rows " + std::to_string(pic.rows);
              ASSERT_NE(routine, nullptr) << name;
              Display d = make_display(pic, g.dst_bytes, x, y, scan);
              std::vector<uint8_t> want = d.bytes;
              model(want, d, src, pic, lut, map, g, x, y, scan, update);
              use_shifts(*g.shifts);

              blit_state.blit_width = static_cast<uint32_t>(pic.width);
              blit_state.blit_rows = pic.rows;
              blit_state.blit_src = src.area();
              blit_state.blit_src_pitch = src.pitch;
              blit_state.blit_dst = d.first();
              blit_state.blit_dst_pitch = d.pitch;
              blit_state.blit_lut = g.dst_bytes == 1 || g.src_bytes == 4 ? nullptr : lut.data();
              blit_state.blit_dirty_map = map.data();
              blit_state.blit_dirty_pitch = map_pitch;
              blit_state.blit_band_countdown = countdown_sentinel;
              routine();
              ++members_run;

              // full routines leave the countdown alone
              int band_end = update ? 16 - pic.rows % 16 : countdown_sentinel;
              std::string difference = first_difference(d.bytes, want, d);
              if (!difference.empty() || blit_state.blit_rows != 0 || blit_state.blit_band_countdown != band_end) {
                ADD_FAILURE() << name << ": " << difference << "; rows left " << blit_state.blit_rows << ", countdown "
                              << int(blit_state.blit_band_countdown) << " (want " << band_end << ")";
                if (++failed_members == 10)
                  return;
              }
            }
    }
  }
  EXPECT_EQ(members_run, int(std::size(groups)) * 72 * int(std::size(pictures)));
}

// Known colours on a 15-bit and a 16-bit display, through the first 32-bit to
// 2-byte member: the channels keep their top bits at their own places, and
// the source's top byte never shows.
TEST(BlitMembers, DirectColourReachesTwoByteDisplaysRepacked) {
  KeptShifts kept;
  const Shifts rgb565 = {"5-6-5", {3, 2, 3}, {11, 5, 0}, {16, 8, 0}};
  struct Colour {
    const Shifts* display;
    uint32_t source, want;
  };
  const Colour colours[] = {
      {&xrgb555, 0xff0000, 0x7c00}, {&xrgb555, 0x00ff00, 0x03e0}, {&xrgb555, 0x0000ff, 0x001f},
      {&xrgb555, 0xffffff, 0x7fff}, {&xrgb555, 0x808080, 0x4210}, {&xrgb555, 0x070707, 0x0000},
      {&xrgb555, 0x080808, 0x0421}, {&xrgb555, 0xff000000, 0x0000}, {&rgb565, 0xff0000, 0xf800},
      {&rgb565, 0x00ff00, 0x07e0}, {&rgb565, 0x0000ff, 0x001f}, {&rgb565, 0x808080, 0x8410},
      {&rgb565, 0x070707, 0x0020}, {&rgb565, 0xffffff, 0xffff}, {&rgb565, 0xff123456, 0x11aa},
  };
  for (const Colour& c : colours) {
    use_shifts(*c.display);
    std::vector<uint32_t> row(16, c.source);
    std::vector<uint16_t> display(18, 0xbeef);
    blit_state.blit_width = 16;
    blit_state.blit_rows = 1;
    blit_state.blit_src = reinterpret_cast<const uint8_t*>(row.data());
    blit_state.blit_src_pitch = 64;
    blit_state.blit_dst = reinterpret_cast<uint8_t*>(display.data() + 1);
    blit_state.blit_dst_pitch = 32;
    blit_state.blit_lut = nullptr;
    blit_table[3][1][0][0][0][0]();
    std::vector<uint16_t> want(18, c.want);
    want.front() = want.back() = 0xbeef;
    EXPECT_EQ(display, want) << c.display->name << ", source " << std::hex << c.source;
  }
}

// The slots that hold no routine: x multiplier 4 everywhere, and sources of
// more than one byte on 1-byte displays.
TEST(BlitMembers, EmptySlots) {
  int filled = 0;
  for (int sb = 1; sb <= 4; ++sb)
    for (int db = 1; db <= 4; ++db)
      for (int x = 1; x <= 4; ++x)
        for (int y = 1; y <= 4; ++y)
          for (int scan = 0; scan < 3; ++scan)
            for (int update = 0; update < 2; ++update) {
              bool in_group = false;
              for (const Group& g : groups)
                in_group |= g.src_bytes == sb && g.dst_bytes == db;
              bool want = in_group && x <= 3;
              bool got = blit_table[sb - 1][db - 1][x - 1][y - 1][scan][update] != nullptr;
              EXPECT_EQ(got, want) << "slot [" << sb - 1 << "][" << db - 1 << "][" << x - 1 << "][" << y - 1
                                   << "][" << scan << "][" << update << "]";
              filled += got;
            }
  EXPECT_EQ(filled, 720);
}

}  // namespace
