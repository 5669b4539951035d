// The row functions against a model that places every game pixel of the row
// on its own through the slow orientation mapping: every bitmap depth with
// every buffer width, with and without pens and a transparent element, the
// ranked form with its own orientation, rows of odd lengths reaching the
// bitmap's edges. The whole storage is compared, guards included.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "src/drawing/drawgfx.h"
#include "src/drawing/rowblit.h"
#include "tests/support/test_copy_support.h"

namespace {

// One buffer width's three functions, on buffers held as 32-bit values.
template <typename E>
struct Rows {
  // The values are cut to E as they are copied, so 0x1234 reaches an 8-bit buffer as 0x34; the
  // length is the vector's. The branches must be `if constexpr`, because buffer.data() has the
  // type that just one of the three functions takes.
  static void blit(Bitmap* b, int x, int y, const std::vector<uint32_t>& values, const uint32_t* pens, int pen) {
    const std::vector<E> buffer(values.begin(), values.end());
    if constexpr (sizeof(E) == 1)
      row_blit8(b, x, y, static_cast<uint32_t>(buffer.size()), buffer.data(), pens, pen);
    else if constexpr (sizeof(E) == 2)
      row_blit16(b, x, y, static_cast<uint32_t>(buffer.size()), buffer.data(), pens, pen);
    else
      row_blit32(b, x, y, static_cast<uint32_t>(buffer.size()), buffer.data(), pens, pen);
  }
  static void ranked(Bitmap* b, int x, int y, const std::vector<uint32_t>& values, const uint32_t* pens, int pen,
                     int orientation, uint8_t priority) {
    const std::vector<E> buffer(values.begin(), values.end());
    const auto n = static_cast<uint32_t>(buffer.size());
    if constexpr (sizeof(E) == 1)
      row_blit_ranked8(b, x, y, n, buffer.data(), pens, pen, orientation, priority);
    else if constexpr (sizeof(E) == 2)
      row_blit_ranked16(b, x, y, n, buffer.data(), pens, pen, orientation, priority);
    else
      row_blit_ranked32(b, x, y, n, buffer.data(), pens, pen, orientation, priority);
  }
  // count elements read into a buffer with two guard elements after them.
  static std::vector<uint32_t> fetch(Bitmap* b, int x, int y, uint32_t count) {
    // The fill is cut to the element's width: 0xa5, 0xa5a5 or 0xa5a5a5a5. The row function is told
    // only count, so a write into either of the last two elements shows in the result.
    std::vector<E> buffer(count + 2, static_cast<E>(0xa5a5a5a5u));
    if constexpr (sizeof(E) == 1)
      row_fetch8(b, x, y, count, buffer.data());
    else if constexpr (sizeof(E) == 2)
      row_fetch16(b, x, y, count, buffer.data());
    else
      row_fetch32(b, x, y, count, buffer.data());
    // Widened without sign extension and with the guards still attached, so one comparison type
    // serves the three widths.
    return std::vector<uint32_t>(buffer.begin(), buffer.end());
  }
};

// Plain function pointers hide the element type, which lets the tests loop over buffer widths at
// run time.
struct Width {
  int bits;
  void (*blit)(Bitmap*, int, int, const std::vector<uint32_t>&, const uint32_t*, int);
  void (*ranked)(Bitmap*, int, int, const std::vector<uint32_t>&, const uint32_t*, int, int, uint8_t);
  std::vector<uint32_t> (*fetch)(Bitmap*, int, int, uint32_t);
};
const Width widths[] = {
    {8, Rows<uint8_t>::blit, Rows<uint8_t>::ranked, Rows<uint8_t>::fetch},
    {16, Rows<uint16_t>::blit, Rows<uint16_t>::ranked, Rows<uint16_t>::fetch},
    {32, Rows<uint32_t>::blit, Rows<uint32_t>::ranked, Rows<uint32_t>::fetch},
};

// 32 is a case of its own because shifting a 32-bit value by 32 is undefined; 8 gives 0xff.
uint32_t element_mask(int bits) { return bits == 32 ? 0xffffffffu : (1u << bits) - 1; }

// Game pixel (x + i, y) in orientation o gets element i.
void model_row(TestBitmap& dest, TestBitmap* rank, int o, int x, int y, const std::vector<uint32_t>& values,
               const uint32_t* pens, int pen, uint8_t priority) {
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t s = values[i];
    // The transparent element is compared as it lies in the buffer, before any pens lookup. -1
    // needs its own test: cast to unsigned it is 0xffffffff, which a 32-bit buffer can hold as an
    // ordinary value.
    if (pen != -1 && s == static_cast<uint32_t>(pen))
      continue;
    const Stored b = to_stored(o, dest.width(), dest.height(), x + static_cast<int>(i), y);
    dest.set(b.col, b.row, (pens ? pens[s] : s) & depth_mask(dest.bitmap.depth));
    // Reached only for pixels that were drawn, so a transparent element leaves the old rank in
    // place as well as the old pixel.
    if (rank)
      rank->set(b.col, b.row, priority);
  }
}

// Where rows start and how long they are, along a game row of gw pixels.
struct Span {
  // count may be 0; x + count never exceeds the row's length.
  int x, count;
};
std::vector<Span> spans_of(int gw, std::mt19937& rng) {
  // For gw 23 this gives 1 to 21 and for gw 13 it gives 1 to 11, so gw - odd below stays positive.
  // gw must be at least 2, or the modulus is zero.
  const int odd = 1 + 2 * static_cast<int>(rng() % (gw / 2));
  // In order: the whole row, one from the left edge, one up to the right edge, the last pixel, the
  // first pixel, an empty row and a random one. With gw 23 and x 20 the random row has 1 to 3
  // pixels.
  return {{0, gw},          {0, odd},        {gw - odd, odd}, {gw - 1, 1},
          {0, 1},           {static_cast<int>(rng() % gw), 0}, [&] {
            const int x = static_cast<int>(rng() % gw);
            return Span{x, 1 + static_cast<int>(rng() % (gw - x))};
          }()};
}

class RowFunctions : public DrawingTest {
 protected:
  // The state is kept because the test points pixel_rank_map at a bitmap that lives for just one
  // pass of its loop.
  void SetUp() override {
    DrawingTest::SetUp();
    globals.keep(drawgfx_state);
  }
};

TEST_F(RowFunctions, EveryDepthWidthAndOrientationPlacesRowsWhereItsGamePixelsLie) {
  std::mt19937 rng(112);
  for (int depth : {8, 15, 16, 32})
    for (const Width& width : widths)
      for (int o = 0; o < 8; ++o)
        for (bool ranked : {false, true})
          for (int form = 0; form < 4; ++form) {
            // Bit 0 of form turns the pens on and bit 1 the transparent element, so 0 to 3 cover
            // the four combinations.
            const bool with_pens = form & 1, keyed = form & 2;
            Machine->orientation = o;
            // Used only for its dimensions, which differ so that swapped axes show.
            TestBitmap probe(23, 13, depth);
            const int gw = game_width(o, &probe.bitmap), gh = game_height(o, &probe.bitmap);
            // The ranked form's coordinates are in its own orientation: the
            // machine's (no transform) or another.
            const int given = rng() % 2 ? o : static_cast<int>(rng() % 8);
            // The model places a ranked row by the bits in which its orientation differs from the
            // machine's. If both are 5 the result is 0 and the coordinates are already the stored
            // ones; 3 against 5 gives 6.
            const int placed = ranked ? given ^ o : o;
            // Ranked rows are bounded by these dimensions, not by gw and gh: when placed and o
            // differ in transposition, the row length changes between 23 and 13.
            const int pw = game_width(placed, &probe.bitmap), ph = game_height(placed, &probe.bitmap);
            for (const Span& span : spans_of(ranked ? pw : gw, rng)) {
              const int y = static_cast<int>(rng() % (ranked ? ph : gh));
              TestBitmap dest(23, 13, depth, rng()), rank(23, 13, 8, rng());
              // Set for the plain form too, so that a plain row which touched the ranks would fail
              // the second comparison below.
              drawgfx_state.pixel_rank_map = rank.ptr();
              // Values up to the buffer's top bit; with pens, indexes into them.
              const uint32_t limit = with_pens ? static_cast<uint32_t>(pens.size()) - 1 : 0xffffffffu;
              // Masking with limit can never give more than limit, so with pens each value is a
              // valid index into them.
              std::vector<uint32_t> values(span.count);
              for (auto& v : values)
                v = static_cast<uint32_t>(rng()) & element_mask(width.bits) & limit;
              int pen = -1;
              // An empty row has no value to choose from, and the modulus would be zero; pen then
              // stays -1.
              if (keyed && span.count > 0) {
                pen = static_cast<int>(values[rng() % span.count]);
                // Starts at element 0, so a keyed row of one pixel must draw nothing.
                for (size_t i = 0; i < values.size(); i += 3)
                  values[i] = static_cast<uint32_t>(pen);  // often enough to show
              }
              const uint8_t priority = static_cast<uint8_t>(rng());
              const uint32_t* p = with_pens ? pens.data() : nullptr;
              // Copied before the call, so that the model and the row function start from the same
              // pixels and ranks.
              TestBitmap want = dest, want_rank = rank;
              model_row(want, ranked ? &want_rank : nullptr, placed, span.x, y, values, p, pen, priority);
              // The function is given the row's own orientation and has to combine it with
              // Machine->orientation itself; the model above got the combined one.
              if (ranked)
                width.ranked(dest.ptr(), span.x, y, values, p, pen, given, priority);
              else
                width.blit(dest.ptr(), span.x, y, values, p, pen);
              SCOPED_TRACE("depth " + std::to_string(depth) + " buffer " + std::to_string(width.bits) +
                           " orientation " + std::to_string(o) + (ranked ? " ranked in " + std::to_string(given) : "") +
                           (with_pens ? " pens" : "") + (keyed ? " pen " + std::to_string(pen) : "") + " row " +
                           std::to_string(span.x) + "+" + std::to_string(span.count) + " at " + std::to_string(y));
              ASSERT_EQ(dest.diff(want), "");
              ASSERT_EQ(rank.diff(want_rank), "");
            }
          }
}

TEST_F(RowFunctions, FetchesCutOrWidenEachPixelToTheBuffer) {
  std::mt19937 rng(113);
  for (int depth : {8, 15, 16, 32})
    for (const Width& width : widths)
      for (int o = 0; o < 8; ++o) {
        Machine->orientation = o;
        TestBitmap dest(23, 13, depth, rng());
        const TestBitmap before = dest;
        const int gw = game_width(o, &dest.bitmap), gh = game_height(o, &dest.bitmap);
        for (const Span& span : spans_of(gw, rng)) {
          const int y = static_cast<int>(rng() % gh);
          // Starts as all guards, cut to the buffer's width as in fetch; the loop overwrites the
          // first count, and an empty row leaves just the two guards.
          std::vector<uint32_t> want(span.count + 2, 0xa5a5a5a5u & element_mask(width.bits));
          for (int i = 0; i < span.count; ++i) {
            const Stored b = to_stored(o, dest.width(), dest.height(), span.x + i, y);
            // A 32-bit pixel 0x123456 is expected as 0x56 in an 8-bit buffer, while a pixel
            // narrower than the buffer keeps its value with zeros above.
            want[i] = dest.get(b.col, b.row) & element_mask(width.bits);
          }
          SCOPED_TRACE("depth " + std::to_string(depth) + " buffer " + std::to_string(width.bits) + " orientation " +
                       std::to_string(o) + " row " + std::to_string(span.x) + "+" + std::to_string(span.count) +
                       " at " + std::to_string(y));
          EXPECT_EQ(width.fetch(dest.ptr(), span.x, y, span.count), want);
          // Fetching must leave the bitmap as it was.
          EXPECT_EQ(dest.diff(before), "");
        }
      }
}

// Four values at game (10, 20) of a 16-bit bitmap 256 wide, and where they
// land.
TEST_F(RowFunctions, AFewPlacementsByHand) {
  struct Case {
    const char* name;
    int orientation;
    Stored first, last;
  };
  // Mirrored, game column 10 of 256 is stored at 255 - 10 = 245 and column 13 at 242.
  const Case cases[] = {
      {"upright: row 20, columns 10-13", 0, {10, 20}, {13, 20}},
      {"transposed: column 20, rows 10-13 downwards", ORIENT_TRANSPOSE, {20, 10}, {20, 13}},
      {"mirrored: row 20 from column 245 leftwards", ORIENT_MIRROR_X, {245, 20}, {242, 20}},
  };
  // Four different values, so that a row written backwards shows.
  const std::vector<uint16_t> row = {0x1111, 0x2222, 0x3333, 0x4444};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine->orientation = c.orientation;
    TestBitmap dest(256, 32, 16, 1);
    TestBitmap want = dest;
    // Four pixels are three steps apart: the mirrored case gives dx = (242 - 245) / 3 = -1 and dy
    // = 0, the transposed one dx = 0 and dy = 1.
    const int dx = (c.last.col - c.first.col) / 3, dy = (c.last.row - c.first.row) / 3;
    for (int i = 0; i < 4; ++i)
      want.set(c.first.col + i * dx, c.first.row + i * dy, row[i]);
    // No pens and no transparent element: the four values are stored as they are.
    row_blit16(dest.ptr(), 10, 20, 4, row.data(), nullptr, -1);
    EXPECT_EQ(dest.diff(want), "");
  }
}

}  // namespace
