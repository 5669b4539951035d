// The scrolled copies against a per-pixel model: for each game pixel of the
// destination, the band it falls in gives its scroll value, and the source
// pixel it shows is its position less the scroll, wrapped once around the
// source's side. Every banded case under every orientation, with and without
// a clip, through both entries and the three copy modes they map.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/drawing/copy.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "tests/support/test_copy_support.h"

namespace {

class BandedCopies : public DrawingTest {};

struct Scroll {
  const char* name;
  std::vector<int32_t> rows, cols;
  int row_count, col_count;  // as passed
};

int norm(int64_t v, int size) { return static_cast<int>(v >= 0 ? v % size : size - (-v) % size); }

// The source position shown at u, v past its scroll, wrapped once; -1 when
// it falls outside the source.
int wrapped_once(int u, int size) {
  if (u < 0)
    u += size;
  return u >= 0 && u < size ? u : -1;
}

// The game source pixel (a, b) shown at game (x, y), or false when none is.
bool banded_source(const std::vector<int32_t>& row_scroll, int rows, const std::vector<int32_t>& col_scroll, int cols,
                   int sw, int sh, int x, int y, int& a, int& b) {
  if (rows == 0 && cols == 0) {
    a = x;
    b = y;
    return a < sw && b < sh;
  }
  if (rows == 0 && cols > 0) {
    const int bw = sw / cols;
    if (x >= cols * bw)
      return false;
    a = x;
    b = wrapped_once(y - norm(col_scroll[x / bw], sh), sh);
    return b >= 0;
  }
  if (cols == 0 && rows > 0) {
    const int bh = sh / rows;
    if (y >= rows * bh)
      return false;
    b = y;
    a = wrapped_once(x - norm(row_scroll[y / bh], sw), sw);
    return a >= 0;
  }
  if (rows == 1 && cols == 1) {
    a = norm(x - norm(row_scroll[0], sw), sw);
    b = norm(y - norm(col_scroll[0], sh), sh);
    return true;
  }
  if (rows == 1 && cols > 1) {
    const int bw = sw / cols;
    a = wrapped_once(x - norm(row_scroll[0], sw), sw);
    if (a < 0 || a >= cols * bw)
      return false;
    b = wrapped_once(y - norm(col_scroll[a / bw], sh), sh);
    return b >= 0;
  }
  if (rows > 1 && cols == 1) {
    const int bh = sh / rows;
    b = wrapped_once(y - norm(col_scroll[0], sh), sh);
    if (b < 0 || b >= rows * bh)
      return false;
    a = wrapped_once(x - norm(row_scroll[b / bh], sw), sw);
    return a >= 0;
  }
  return false;
}

TEST_F(BandedCopies, EveryCaseMatchesThePerPixelModel) {
  const Scroll scrolls[] = {
      {"no scroll", {}, {}, 0, 0},
      {"rows: runs {3, 3, 3, -1}", {3, 3, 3, -1}, {}, 4, 0},
      {"rows: one band each", {0, 5, -7, 300, 16}, {}, 5, 0},
      {"rows: count not dividing the height", {2, 4, 6, 1, 8}, {}, 5, 0},
      {"cols: minus the height and others", {}, {-12, 5, 5, 1}, 0, 4},
      {"cols: runs", {}, {7, 7, -1, -1, 3, 3, 3, 3}, 0, 8},
      {"cols: count not dividing the width", {}, {1, 2, 3}, 0, 3},
      {"one of each", {10}, {20}, 1, 1},
      {"one of each, negative", {-3}, {-50}, 1, 1},
      {"one row, several cols", {5}, {1, 1, -3, 7}, 1, 4},
      {"one row, several cols, count not dividing", {-9}, {2, 0, 4}, 1, 3},
      {"several rows, one col", {1, -2, -2, 9}, {4}, 4, 1},
      {"several rows, one col, count not dividing", {6, 0, -5, 2, 2}, {-7}, 5, 1},
      {"several of both", {1, 2}, {3, 4}, 2, 2},
      {"negative row count", {1}, {}, -1, 0},
      {"negative col count", {}, {1}, 0, -1},
  };
  struct ModeRow {
    const char* name;
    bool with_mode;
    int mode;
    uint32_t pen;
  };
  const ModeRow modes[] = {
      {"copy", false, PXMODE_COPY, 0},
      {"keyed", false, PXMODE_KEYED, 0x21},
      {"colour key", true, PXMODE_COLOUR_KEY, 9},
  };
  pens[9] = 0x21;
  for (const Scroll& sc : scrolls)
    for (const ModeRow& m : modes)
      for (int o = 0; o < 8; ++o)
        for (bool clipped : {false, true})
          for (int depth : {8, 32}) {
            const std::vector<int32_t>& rows_v = sc.rows;
            const std::vector<int32_t>& cols_v = sc.cols;
            const int rows = sc.row_count, cols = sc.col_count;
            Machine->orientation = o;
            // Game sides: source 16 x 12, destination 40 x 30.
            const bool t = o & ORIENT_TRANSPOSE;
            TestBitmap dest(t ? 30 : 40, t ? 40 : 30, depth, 5 + o);
            TestBitmap src(t ? 12 : 16, t ? 16 : 12, depth, 9);
            src.fill_noise(0x3f, 11 + o);  // 0x21 is often among them
            const Rect clip{3, 33, 2, 21};
            const Rect* c = clipped ? &clip : nullptr;

            TestBitmap expected = dest;
            for (int y = 0; y < 30; ++y)
              for (int x = 0; x < 40; ++x) {
                int a, b;
                if (clipped && (x < clip.min_x || x > clip.max_x || y < clip.min_y || y > clip.max_y))
                  continue;
                if (!banded_source(rows_v, rows, cols_v, cols, 16, 12, x, y, a, b))
                  continue;
                const Stored s = to_stored(o, src.width(), src.height(), a, b);
                const uint32_t v = src.get(s.col, s.row);
                if (m.mode != PXMODE_COPY && v == 0x21)
                  continue;
                const Stored d = to_stored(o, dest.width(), dest.height(), x, y);
                expected.set(d.col, d.row, v);
              }

            const int32_t* row_scroll = rows_v.empty() ? nullptr : rows_v.data();
            const int32_t* col_scroll = cols_v.empty() ? nullptr : cols_v.data();
            if (m.with_mode)
              copybitmap_banded_with_mode(dest.ptr(), src.ptr(), rows, row_scroll, cols, col_scroll, c, m.mode, m.pen);
            else
              copybitmap_banded(dest.ptr(), src.ptr(), rows, row_scroll, cols, col_scroll, c, m.mode, m.pen);
            ASSERT_EQ(dest.diff(expected), "") << sc.name << ", " << m.name << ", orientation " << o
                                               << (clipped ? ", clipped" : "") << ", depth " << depth;
          }
}

// The worked examples, read off the copies that reach the straight copy.
TEST_F(BandedCopies, WorkedExamples) {
  Machine->orientation = 0;
  TestBitmap src(256, 256, 8, 1);
  src.fill_noise(0xff, 2);

  // Rows {3, 3, 3, -1}: rows 0-191 at x = 3 (and -253), rows 192-255 at 255 (and -1).
  TestBitmap dest(256, 256, 8, 3);
  const int32_t row_scroll[] = {3, 3, 3, -1};
  copybitmap_banded(dest.ptr(), src.ptr(), 4, row_scroll, 0, nullptr, nullptr, PXMODE_COPY, 0);
  EXPECT_EQ(dest.get(3, 191), src.get(0, 191));
  EXPECT_EQ(dest.get(0, 191), src.get(253, 191));
  EXPECT_EQ(dest.get(255, 192), src.get(0, 192));
  EXPECT_EQ(dest.get(0, 255), src.get(1, 255));

  // One value each, 10 and 20: the source tiles the destination from (-246, -236).
  TestBitmap tiled(256, 256, 8, 4);
  const int32_t r1[] = {10}, c1[] = {20};
  copybitmap_banded(tiled.ptr(), src.ptr(), 1, r1, 1, c1, nullptr, PXMODE_COPY, 0);
  EXPECT_EQ(tiled.get(0, 0), src.get(246, 236));
  EXPECT_EQ(tiled.get(10, 20), src.get(0, 0));
  EXPECT_EQ(tiled.get(255, 255), src.get(245, 235));

  // A column value of minus the height is the height itself: an unscrolled picture.
  TestBitmap same(256, 256, 8, 5);
  const int32_t minus_h[] = {-256};
  copybitmap_banded(same.ptr(), src.ptr(), 0, nullptr, 1, minus_h, nullptr, PXMODE_COPY, 0);
  for (int y = 0; y < 256; y += 15)
    for (int x = 0; x < 256; x += 15)
      ASSERT_EQ(same.get(x, y), src.get(x, y)) << x << ", " << y;
}

}  // namespace
