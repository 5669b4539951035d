// The straight bitmap copies and the fills against slow per-pixel models of
// the mapping: the source is seen through the machine orientation like the
// destination, placed at a game position with game flips, cut by the
// destination and the game clip. Every orientation, depth, mode, flip and a
// placement off every edge; guard pixels around every destination catch
// writes outside the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/drawing/copy.h"
#include "src/drawing/copycore.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/machine/standin.h"
#include "tests/support/test_copy_support.h"

namespace {

using Report = DirtyReport;
std::vector<Report>& reports = dirty_reports;

class Copies : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    pens[9] = 0x5a;  // the colour keyed in the copies
  }
};

bool inside(const Rect* clip, int x, int y) {
  return !clip || (x >= clip->min_x && x <= clip->max_x && y >= clip->min_y && y <= clip->max_y);
}

// What the copy core's mode makes of source pixel s over destination pixel d;
// false: d stays.
bool model_pixel(int mode, uint32_t pen, const uint32_t* pens, uint32_t mask, uint32_t s, uint32_t& d) {
  switch (mode) {
    case PXMODE_COPY: d = pens[s] & mask; return true;
    case PXMODE_COPY_RAW: d = s; return true;
    case PXMODE_KEYED_RAW:
      if (s == pen)
        return false;
      d = s;
      return true;
    case PXMODE_OR_REMAP: d = pens[d | (s << (pen & 31))] & mask; return true;
    case PXMODE_OR_RAW: d = (d | (s << (pen & 31))) & mask; return true;
    default: return false;
  }
}

// copybitmap's mapping for copies between bitmaps of host pens.
void map_for_copybitmap(int& mode, uint32_t& pen, const uint32_t* pens) {
  if (mode == PXMODE_COPY)
    mode = PXMODE_COPY_RAW;
  else if (mode == PXMODE_KEYED)
    mode = PXMODE_KEYED_RAW;
  else if (mode == PXMODE_COLOUR_KEY) {
    mode = PXMODE_KEYED_RAW;
    pen = pens[pen];
  }
}

// The straight copy (copybitmap_with_mode), pixel by pixel in game coordinates.
void model_copy(TestBitmap& dest, const TestBitmap& src, int o, int flipx, int flipy, int sx, int sy,
                const Rect* clip, int mode, uint32_t pen, const uint32_t* pens) {
  const int gw = game_width(o, &dest.bitmap), gh = game_height(o, &dest.bitmap);
  const int gsw = game_width(o, &src.bitmap), gsh = game_height(o, &src.bitmap);
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      int a = x - sx, b = y - sy;
      if (!inside(clip, x, y) || a < 0 || a >= gsw || b < 0 || b >= gsh)
        continue;
      if (flipx)
        a = gsw - 1 - a;
      if (flipy)
        b = gsh - 1 - b;
      const Stored s = to_stored(o, src.width(), src.height(), a, b);
      const Stored d = to_stored(o, dest.width(), dest.height(), x, y);
      uint32_t value = dest.get(d.col, d.row);
      if (model_pixel(mode, pen, pens, depth_mask(dest.bitmap.depth), src.get(s.col, s.row), value))
        dest.set(d.col, d.row, value);
    }
}

struct Placement {
  const char* name;
  int sx, sy;  // game position; far + n: the source's far edge n pixels past the destination's
  bool has_clip;
  Rect clip;
};

constexpr int far = -1000000;

const Placement placements[] = {
    {"inside", 3, 4, false, {}},
    {"off the left", -4, 2, false, {}},
    {"off the top", 5, -3, false, {}},
    {"off the right", far + 2, 1, false, {}},
    {"off the bottom", 2, far + 3, false, {}},
    {"over every edge (large source)", -20, -20, false, {}},
    {"clipped inside", -2, 1, true, {2, 12, 3, 9}},
    {"clip beyond the bitmap", far + 4, far - 2, true, {-5, 100, -7, 100}},
    {"empty clip", 3, 3, true, {6, 5, 0, 20}},
    {"clip outside the bitmap", 3, 3, true, {40, 60, 0, 20}},
    {"nowhere", 200, 200, false, {}},
};

struct ModeRow {
  const char* name;
  bool plain_entry;  // copybitmap instead of copybitmap_with_mode
  int mode;
  uint32_t pen;  // at 8 bits; other depths use their own (below)
};

const ModeRow mode_rows[] = {
    {"remap", false, PXMODE_COPY, 0},
    {"raw", false, PXMODE_COPY_RAW, 0},
    {"keyed", false, PXMODE_KEYED_RAW, 0x5a},
    {"or remap, shift 4", false, PXMODE_OR_REMAP, 4},
    {"or, shift 3", false, PXMODE_OR_RAW, 3},
    {"or, shift 33", false, PXMODE_OR_RAW, 33},
    {"copybitmap copy", true, PXMODE_COPY, 0},
    {"copybitmap keyed", true, PXMODE_KEYED, 0x5a},
    {"copybitmap colour key", true, PXMODE_COLOUR_KEY, 9},
    {"unsupported 2", false, PXMODE_KEYED, 0},
    {"unsupported 13", false, 13, 0},
};

// Sources where the keyed pen comes in runs, singly and not at all, so the
// grouped test of the 8-bit copy meets every kind of group.
void fill_keyed_source(TestBitmap& src, uint32_t pen, uint32_t mask, uint32_t seed) {
  std::mt19937 noise(seed);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      const unsigned percent_pen = y % 3 == 0 ? 90 : y % 3 == 1 ? 5 : 50;
      src.set(x, y, noise() % 100 < percent_pen ? pen : noise() & mask);
    }
}

TEST_F(Copies, StraightCopiesMatchThePerPixelModel) {
  int checked = 0;
  for (int depth : {8, 15, 16, 32})
    for (int o = 0; o < 8; ++o)
      for (const ModeRow& row : mode_rows)
        for (const Placement& p : placements)
          for (int flips = 0; flips < 4; ++flips) {
            Machine->orientation = o;
            const bool large = p.sx == -20;
            const int dw = 23, dh = 17;  // stored sides
            const int sw = large ? 60 : 11, sh = large ? 50 : 6;
            TestBitmap dest(dw, dh, depth, 100 + flips);
            TestBitmap src(sw, sh, depth, 200 + o);
            const uint32_t mask = depth_mask(depth);
            int mode = row.mode;
            uint32_t pen = row.pen;
            if (mode == PXMODE_KEYED_RAW || (row.plain_entry && mode == PXMODE_KEYED))
              pen = depth == 8 ? 0x5a : depth == 32 ? 0x5a5a5a5au : 0x5a5a;
            // Remapping modes index the 4096-entry pen table.
            const bool remaps = (mode == PXMODE_COPY && !row.plain_entry) || mode == PXMODE_OR_REMAP;
            dest.fill_noise(remaps ? 0xf : mask, 300 + o);
            if (mode == PXMODE_KEYED_RAW || (row.plain_entry && mode != PXMODE_COPY))
              fill_keyed_source(src, row.plain_entry && mode == PXMODE_COLOUR_KEY ? pens[pen] & mask : pen, mask, o);
            else
              src.fill_noise(remaps ? 0xf : mask, 400 + flips);
            const TestBitmap src_before = src;

            const int gw = game_width(o, &dest.bitmap), gh = game_height(o, &dest.bitmap);
            const int gsw = game_width(o, &src.bitmap), gsh = game_height(o, &src.bitmap);
            const int sx = p.sx <= far + 100 ? gw - gsw + (p.sx - far) : p.sx;
            const int sy = p.sy <= far + 100 ? gh - gsh + (p.sy - far) : p.sy;
            const Rect* clip = p.has_clip ? &p.clip : nullptr;
            const int flipx = flips & 1, flipy = flips >> 1;

            TestBitmap expected = dest;
            int model_mode = mode;
            uint32_t model_pen = pen;
            if (row.plain_entry)
              map_for_copybitmap(model_mode, model_pen, pens.data());
            model_copy(expected, src, o, flipx, flipy, sx, sy, clip, model_mode, model_pen, pens.data());

            standin_reset();
            standin_record(true);
            if (row.plain_entry)
              copybitmap(dest.ptr(), src.ptr(), flipx, flipy, sx, sy, clip, mode, pen);
            else
              copybitmap_with_mode(dest.ptr(), src.ptr(), flipx, flipy, sx, sy, clip, mode, pen);

            const std::string name = std::string(row.name) + ", " + p.name + ", depth " + std::to_string(depth) +
                                     ", orientation " + std::to_string(o) + ", flipx " + std::to_string(flipx) +
                                     ", flipy " + std::to_string(flipy);
            ASSERT_EQ(dest.diff(expected), "") << name;
            ASSERT_EQ(src.diff(src_before), "") << name << ": the source changed";
            const bool unsupported = model_mode == PXMODE_KEYED || model_mode == 13;
            // The text comes once the clipped rectangle is known not to be empty.
            if (unsupported && p.sx == 3 && !p.has_clip) {
              ASSERT_TRUE(popup_shown("copybitmap pen mode not supported")) << name;
            }
            if (!unsupported) {
              ASSERT_EQ(standin_calls().size(), 0u) << name;
            }
            ASSERT_TRUE(reports.empty()) << name << ": copies report no dirty area";
            ++checked;
          }
  EXPECT_GT(checked, 0);
}

TEST_F(Copies, WorkedExamplesOfTheStraightCopy) {
  // A mirrored machine puts a copy at game column 0 of a 64-pixel source at
  // column 192 of a 256-pixel destination, with its own flip unchanged.
  Machine->orientation = ORIENT_MIRROR_X;
  TestBitmap dest(256, 4, 8, 1), src(64, 4, 8, 2);
  dest.fill_noise(0xff, 3);
  src.fill_noise(0xff, 4);
  copybitmap(dest.ptr(), src.ptr(), 0, 0, 0, 0, nullptr, PXMODE_COPY, 0);
  for (int x = 0; x < 64; ++x)
    ASSERT_EQ(dest.get(192 + x, 2), src.get(x, 2)) << "column " << x;

  // An 8 x 8 source at -3 with flipx: columns 0-4 take source columns 4 to 0.
  Machine->orientation = 0;
  TestBitmap d2(16, 8, 16, 5), s2(8, 8, 16, 6);
  copybitmap_with_mode(d2.ptr(), s2.ptr(), 1, 0, -3, 0, nullptr, PXMODE_COPY_RAW, 0);
  for (int x = 0; x <= 4; ++x)
    ASSERT_EQ(d2.get(x, 0), s2.get(4 - x, 0)) << "column " << x;

  // copybitmap with mode 6 and colour 5 skips pixels equal to pen_table[5].
  TestBitmap d3(4, 1, 32, 7), s3(4, 1, 32, 8);
  s3.set(1, 0, pens[5]);
  const TestBitmap d3_before = d3;
  copybitmap(d3.ptr(), s3.ptr(), 0, 0, 0, 0, nullptr, PXMODE_COLOUR_KEY, 5);
  EXPECT_EQ(d3.get(1, 0), d3_before.get(1, 0));
  EXPECT_EQ(d3.get(2, 0), s3.get(2, 0));
}

TEST_F(Copies, AnEightBitKeyWiderThanAPixelHidesNothing) {
  // Pixels are compared with the whole pen, grouped or not.
  TestBitmap dest(32, 2, 8, 1), src(32, 2, 8, 2);
  for (int x = 0; x < 32; ++x) {
    src.set(x, 0, 0x05);
    src.set(x, 1, 0x05);
  }
  copybitmap_with_mode(dest.ptr(), src.ptr(), 0, 0, 0, 0, nullptr, PXMODE_KEYED_RAW, 0x105);
  for (int x = 0; x < 32; ++x)
    ASSERT_EQ(dest.get(x, 1), 0x05u) << "column " << x;
}

// Fills: the game clip, cut to the bitmap, in the machine orientation.
TEST_F(Copies, FillsMatchTheModelAndReportTheirArea) {
  struct Fill {
    const char* name;
    int depth;
    uint32_t pen;
  };
  const Fill fills[] = {
      {"8 bits", 8, 0x1234},
      {"15 bits, equal bytes", 15, 0x4242},
      {"16 bits, equal bytes", 16, 0x0101},
      {"16 bits, pixel by pixel", 16, 0x0102},
      {"16 bits, pen above 16 bits", 16, 0x1ff01},
      {"32 bits, pen 0", 32, 0},
      {"32 bits", 32, 0x12345678},
  };
  struct Area {
    const char* name;
    bool has_clip;
    Rect clip;
  };
  const Area areas[] = {
      {"whole", false, {}},
      {"inside", true, {1, 5, 2, 4}},
      {"over the edges", true, {-3, 9, 5, 60}},
      {"outside", true, {30, 40, 2, 3}},
      {"empty", true, {4, 3, 1, 2}},
  };
  for (const Fill& f : fills)
    for (const Area& a : areas)
      for (int o = 0; o < 8; ++o)
        for (bool marking : {false, true}) {
          Machine->orientation = o;
          setup.video_flags = marking ? VIDEO_DIRTY_MARKING : 0;
          TestBitmap dest(13, 9, f.depth, 9 + o);
          TestBitmap expected = dest;
          const Rect* clip = a.has_clip ? &a.clip : nullptr;
          int min_col = 1 << 20, min_row = 1 << 20, max_col = -1, max_row = -1;
          const int gw = game_width(o, &dest.bitmap), gh = game_height(o, &dest.bitmap);
          for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
              if (!inside(clip, x, y))
                continue;
              const Stored s = to_stored(o, dest.width(), dest.height(), x, y);
              expected.set(s.col, s.row, f.pen & depth_mask(f.depth));
              min_col = std::min(min_col, s.col);
              max_col = std::max(max_col, s.col);
              min_row = std::min(min_row, s.row);
              max_row = std::max(max_row, s.row);
            }
          reports.clear();
          bitmap_clear_to_pen(dest.ptr(), f.pen, clip);
          const std::string name = std::string(f.name) + ", " + a.name + ", orientation " + std::to_string(o) +
                                   (marking ? ", marking" : "");
          ASSERT_EQ(dest.diff(expected), "") << name;
          std::vector<Report> expected_reports;
          if (marking && max_col >= 0)
            expected_reports.push_back({min_col, min_row, max_col, max_row});
          ASSERT_EQ(reports, expected_reports) << name;
        }
}

TEST_F(Copies, TheCoresAreChosenByDepth) {
  // A 15-bit bitmap takes the 16-bit core: 2-byte pixels, nothing beyond.
  Machine->orientation = 0;
  for (int depth : {8, 15, 16, 32}) {
    TestBitmap dest(9, 3, depth, 1), src(9, 3, depth, 2);
    TestBitmap expected = dest;
    model_copy(expected, src, 0, 0, 0, 0, 0, nullptr, PXMODE_COPY_RAW, 0, pens.data());
    copybitmap(dest.ptr(), src.ptr(), 0, 0, 0, 0, nullptr, PXMODE_COPY, 0);
    EXPECT_EQ(dest.diff(expected), "") << "depth " << depth;
  }
}

}  // namespace
