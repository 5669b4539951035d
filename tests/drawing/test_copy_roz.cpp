// The rotate-and-zoom copy against a per-pixel model: game pixel (x, y) of
// the destination looks up the 16.16 source position start + x inc_x +
// y inc_y; under the orientation the position is transposed and mirrored in
// fixed point against the source's sides, like the destination pixel. With
// wraparound the position is masked, otherwise a position outside the source
// draws nothing. Each of the four loops (wrap, bounded, scaled, unit step)
// under every orientation and depth, clips inside, across and outside the
// destination, the priority marks and a missing or short priority map.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "src/drawing/copy.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/drawing/drawgfx.h"
#include "tests/support/test_copy_support.h"

namespace {

// The tests point drawgfx_state.pixel_rank_map at bitmaps that live for one loop pass, so the
// pointer must not be followed after the test. The state is handed to globals once the base
// fixture is set up.
class RozCopies : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    globals.keep(drawgfx_state);
  }
};

// A walk through the source in 16.16 fixed point. In the increments the first letter is the
// destination axis that steps and the second the source axis that moves: incxy is the change of
// the source row per destination column.
struct Roz {
  const char* name;
  int32_t startx, starty;
  int incxx, incxy, incyx, incyy;
  bool wrap;
};

// Turns pixels into 16.16, cutting any remainder towards zero: 2.75 gives 180224 and -3.5 gives
// -229376. The magnitude must stay below 32768 to fit.
constexpr int32_t fx(double v) { return static_cast<int32_t>(v * 65536); }

const Roz walks[] = {
    // unit step: one source column per destination column
    {"unit step", 0, 0, 0x10000, 0, 0, 0x10000, false},
    {"unit step from column -5", fx(-5), fx(2), 0x10000, 0, 0, 0x10000, false},
    {"unit step, rows from -3.5, columns from 2.75", fx(2.75), fx(-3.5), 0x10000, 0, 0, 0x10000, false},
    {"unit step, rows zoomed", fx(1), fx(-2), 0x10000, 0, 0, 0x6000, false},
    {"unit step from the source's width", fx(16), 0, 0x10000, 0, 0, 0x10000, false},
    // scaled
    {"scaled down", fx(-3), fx(1), 0x18000, 0, 0, 0x14000, false},
    {"scaled up", fx(2.5), fx(-1), 0x6000, 0, 0, 0x9000, false},
    {"scaled, mirrored", fx(15.5), fx(11.5), -0x10000, 0, 0, -0xc000, false},
    {"scaled, every column left of the source", fx(-40), 0, 0x8000, 0, 0, 0x10000, false},
    // bounded: cross terms without wraparound
    {"rotated 30 degrees", fx(4), fx(-3), 56756, 32768, -32768, 56756, false},
    {"sheared", fx(-2), fx(1), 0x10000, 0x100, 0, 0x10000, false},
    {"rotated and zoomed", fx(20), fx(-5), -40000, 30000, -30000, -40000, false},
    // wraparound
    {"wrapped from column -1", fx(-1), 0, 0x10000, 0, 0, 0x10000, true},
    {"wrapped, rotated", fx(7), fx(3), 50000, -20000, 20000, 50000, true},
    {"wrapped, zoomed", fx(-30), fx(-17), 0x7000, 0, 0, 0x23000, true},
};

struct Area {
  const char* name;
  bool has_clip;
  Rect clip;  // game coordinates of a 24 x 20 game destination
};

// Both ends of a clip are included, so the inside one covers 15 columns and 11 rows; the empty one
// has its maximum column below its minimum.
const Area areas[] = {
    {"whole", false, {}},
    {"clip inside", true, {3, 17, 2, 12}},
    {"clip across the edges", true, {-6, 40, -3, 9}},
    {"clip outside", true, {30, 50, 25, 40}},
    {"empty clip", true, {9, 8, 0, 19}},
};

// Fills the model's destination and priority map.
void model_roz(TestBitmap& dest, TestBitmap* rank, const TestBitmap& src, int o, const Roz& k, const Rect* clip,
               uint32_t pen, int priority) {
  // The sides in 16.16, a width of 16 being 0x100000. They belong to the stored source, so they
  // are compared only with a position already transposed and mirrored.
  const uint32_t xlimit = uint32_t(src.width()) << 16, ylimit = uint32_t(src.height()) << 16;
  const int gw = game_width(o, &dest.bitmap), gh = game_height(o, &dest.bitmap);
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      if (clip && (x < clip->min_x || x > clip->max_x || y < clip->min_y || y > clip->max_y))
        continue;
      // Unsigned arithmetic wraps modulo 2^32, which keeps negative starts and steps well defined.
      // A start of -5 is 0xfffb0000, and five unit steps bring it to exactly 0.
      uint32_t cx = uint32_t(k.startx) + uint32_t(x) * uint32_t(k.incxx) + uint32_t(y) * uint32_t(k.incyx);
      uint32_t cy = uint32_t(k.starty) + uint32_t(x) * uint32_t(k.incxy) + uint32_t(y) * uint32_t(k.incyy);
      // The swap comes before the mirrors, because each mirror uses the limit of a stored axis.
      if (o & ORIENT_TRANSPOSE)
        std::swap(cx, cy);
      // The 1 taken off is the smallest fixed-point step, not a pixel. At width 16, position 0
      // becomes 0xfffff, which is column 15; without it the result would be 0x100000, just outside
      // the source.
      if (o & ORIENT_MIRROR_X)
        cx = xlimit - 1 - cx;
      if (o & ORIENT_MIRROR_Y)
        cy = ylimit - 1 - cy;
      int col, row;
      if (k.wrap) {
        // The mask equals a modulo only for a side that is a power of two. Position -1 at width 16
        // gives column 15, but the 12-row source has mask 11, binary 1011, so row 12 gives 8 and
        // row 4 gives 0.
        col = (cx >> 16) & (src.width() - 1);
        row = (cy >> 16) & (src.height() - 1);
      } else {
        // A negative position is a huge unsigned number, so one comparison per axis rejects both
        // sides of the source.
        if (cx >= xlimit || cy >= ylimit)
          continue;
        col = cx >> 16;
        row = cy >> 16;
      }
      // A transparent pixel leaves the priority map alone as well as the destination.
      const uint32_t v = src.get(col, row);
      if (v == pen)
        continue;
      const Stored d = to_stored(o, dest.width(), dest.height(), x, y);
      dest.set(d.col, d.row, v);
      // Only the low byte counts and it is added to the marks already there: 0x104 sets bit 2 and
      // must not disturb the others. rank is used only with a nonzero priority.
      if (priority)
        rank->set(d.col, d.row, rank->get(d.col, d.row) | (priority & 0xff));
    }
}

TEST_F(RozCopies, EveryPathMatchesThePerPixelModel) {
  for (const Roz& k : walks)
    for (const Area& a : areas)
      for (int o = 0; o < 8; ++o)
        for (int depth : {8, 16, 32})
          for (int priority : {0, 0x104}) {
            Machine->orientation = o;
            const bool t = o & ORIENT_TRANSPOSE;
            // Game destination 24 x 20; the source is 16 x 12 in screen axes
            // (masked with wraparound: rows 0-11, columns 0-15).
            TestBitmap dest(t ? 20 : 24, t ? 24 : 20, depth, 3 + o);
            TestBitmap src(16, 12, depth, 4);
            TestBitmap rank(dest.width(), dest.height(), 8, 5);
            const uint32_t pen = depth == 8 ? 0x11 : depth == 16 ? 0x1111 : 0x11111111u;
            // Dividing the depth mask by 0xff gives a 1 in every byte, so the noise mask is 0x1f,
            // 0x1f1f or 0x1f1f1f1f. The loop below then places the pen at known spots such as (3,
            // 3) and (12, 0), the remainder by 12 keeping the row inside the source.
            src.fill_noise(0x1f * (depth_mask(depth) / 0xff) & depth_mask(depth), 6);
            for (int x = 0; x < 16; x += 3)
              src.set(x, x % 12, pen);
            // The map is set for priority 0 too, which lets the comparison show that such a copy
            // leaves it unmarked.
            drawgfx_state.pixel_rank_map = rank.ptr();
            const Rect* clip = a.has_clip ? &a.clip : nullptr;

            TestBitmap expected = dest, expected_rank = rank;
            model_roz(expected, &expected_rank, src, o, k, clip, pen, priority);
            copyrozbitmap(dest.ptr(), src.ptr(), uint32_t(k.startx), uint32_t(k.starty), k.incxx, k.incxy, k.incyx,
                          k.incyy, k.wrap, clip, PXMODE_KEYED, pen, priority);
            const std::string name = std::string(k.name) + ", " + a.name + ", orientation " + std::to_string(o) +
                                     ", depth " + std::to_string(depth) + ", priority " + std::to_string(priority);
            ASSERT_EQ(dest.diff(expected), "") << name;
            ASSERT_EQ(rank.diff(expected_rank), "") << name << " (priority map)";
          }
}

TEST_F(RozCopies, WorkedExamplesOfTheLoops) {
  Machine->orientation = 0;
  TestBitmap src(16, 16, 8, 1);
  src.fill_noise(0xff, 2);
  src.set(0, 0, 0x77);
  src.set(15, 0, 0x78);

  TestBitmap a(24, 4, 8, 3);
  const TestBitmap a_before = a;
  copyrozbitmap(a.ptr(), src.ptr(), uint32_t(fx(-5)), 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PXMODE_COPY, 0, 0);
  for (int x = 0; x < 5; ++x)
    EXPECT_EQ(a.get(x, 0), a_before.get(x, 0)) << "column " << x << " lies left of the source";
  EXPECT_EQ(a.get(5, 0), 0x77u) << "the sixth column shows source column 0";

  TestBitmap b(24, 4, 8, 4);
  const TestBitmap b_before = b;
  // The start, 0x100000, equals the limit, and each step moves further right.
  copyrozbitmap(b.ptr(), src.ptr(), uint32_t(fx(16)), 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PXMODE_COPY, 0, 0);
  EXPECT_EQ(b.diff(b_before), "") << "a start at the source's width draws nothing";

  TestBitmap c(24, 4, 8, 5);
  copyrozbitmap(c.ptr(), src.ptr(), uint32_t(fx(-1)), 0, 0x10000, 0, 0, 0x10000, 1, nullptr, PXMODE_COPY, 0, 0);
  EXPECT_EQ(c.get(0, 0), 0x78u) << "wrapped: the first column shows the last source column";

  // A same-size unit-step copy gives the source back with or without a mirror.
  for (int o : {0, ORIENT_MIRROR_X}) {
    // The mirror applies to source and destination alike and cancels out: game column 0 is stored
    // in column 15 and shows source column 15.
    Machine->orientation = o;
    TestBitmap d(16, 16, 8, 6);
    copyrozbitmap(d.ptr(), src.ptr(), 0, 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PXMODE_COPY, 0, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(d.get(x, y), src.get(x, y)) << "orientation " << o << " at " << x << ", " << y;
  }
}

TEST_F(RozCopies, ModesAndTheirTransparentPens) {
  Machine->orientation = 0;
  pens[9] = 0x4444;
  TestBitmap src(8, 8, 16, 1);
  src.fill_noise(0xffff, 2);
  // These two pixels are the probes: each case states which of them must reach the destination.
  src.set(1, 1, 0xffff);
  src.set(2, 1, 0x4444);
  struct Case {
    const char* name;
    int mode;
    uint32_t pen;
    bool draws_ffff, draws_4444;
    const char* refusal;  // the pop-up text, or null
  };
  const Case cases[] = {
      {"copy: pen -1 hides no 16-bit pixel", PXMODE_COPY, 0, true, true, nullptr},
      {"keyed", PXMODE_KEYED, 0xffff, false, true, nullptr},
      {"colour key through the pen table", PXMODE_COLOUR_KEY, 9, true, false, nullptr},
      {"keyed raw is refused", PXMODE_KEYED_RAW, 0, false, false, "copyrozbitmap unsupported trans 03"},
      {"blend is refused", PXMODE_BLEND, 0, false, false, "copyrozbitmap unsupported trans 0c"},
  };
  for (const Case& c : cases) {
    // Recording starts afresh for each case, so the pop-up or the silence checked below belongs to
    // this copy.
    standin_reset();
    standin_record(true);
    TestBitmap dest(8, 8, 16, 3);
    const TestBitmap before = dest;
    copyrozbitmap(dest.ptr(), src.ptr(), 0, 0, 0x10000, 0, 0, 0x10000, 0, nullptr, c.mode, c.pen, 0);
    // This tells drawn from hidden only as long as the destination's own noise does not hold the
    // probe value at that pixel.
    EXPECT_EQ(dest.get(1, 1) == 0xffff, c.draws_ffff) << c.name;
    EXPECT_EQ(dest.get(2, 1) == 0x4444, c.draws_4444) << c.name;
    if (c.refusal) {
      EXPECT_EQ(dest.diff(before), "") << c.name;
      EXPECT_TRUE(popup_shown(c.refusal)) << c.name << ": " << c.refusal;
    } else {
      EXPECT_TRUE(standin_calls().empty()) << c.name;
    }
  }
}

TEST_F(RozCopies, APriorityWithoutAMapThatCoversTheRectangleDrawsNothing) {
  struct Case {
    const char* name;
    // Sides in game coordinates, exchanged below for transposed orientations like those of the
    // destination.
    int map_w, map_h;  // 0: no map
  };
  // Each short map lacks a single column or row of the 24 x 20 destination, so width and height
  // are tested apart.
  const Case cases[] = {{"no map", 0, 0}, {"map too narrow", 23, 20}, {"map too short", 24, 19}};
  for (const Case& c : cases)
    for (int o = 0; o < 8; ++o) {
      Machine->orientation = o;
      const bool t = o & ORIENT_TRANSPOSE;
      TestBitmap dest(t ? 20 : 24, t ? 24 : 20, 8, 1), src(16, 16, 8, 2);
      TestBitmap map(t ? c.map_h : c.map_w, t ? c.map_w : c.map_h, 8, 3);
      const TestBitmap before = dest, map_before = map;
      drawgfx_state.pixel_rank_map = c.map_w ? map.ptr() : nullptr;
      // With wraparound and 16 x 16 pixels every destination pixel has a source pixel, so an
      // unchanged destination means the whole copy was dropped, not just the part the map fails to
      // cover.
      copyrozbitmap(dest.ptr(), src.ptr(), 0, 0, 0x10000, 0, 0, 0x10000, 1, nullptr, PXMODE_COPY, 0, 0x10);
      EXPECT_EQ(dest.diff(before), "") << c.name << ", orientation " << o;
      EXPECT_EQ(map.diff(map_before), "") << c.name << ", orientation " << o;
    }
}

}  // namespace
