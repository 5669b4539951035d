// The public element drawing: pop-ups for unusable sets, wrapping of codes
// and colours, the machine orientation (against a model in game
// coordinates), the blend modes without direct colour, the used-pen
// shortcut, the two priority forms, the shade of wide pixels, the blend
// tables and the cross marker.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "src/drawing/drawgfx.h"
#include "src/cpu/mainloop.h"
#include "tests/drawing/test_drawgfx_support.h"

namespace {

// Fixture for the public entry points. Each test starts with direct colour off and a set of four
// 8x8 elements, one byte per pixel, 16 pens per colour. With total_colors at 8 the set spans the
// first 128 entries of pens.
class DrawGfx : public ElementDrawingTest {
 protected:
  void SetUp() override {
    ElementDrawingTest::SetUp();
    globals.keep(drawgfx_state);
    drawgfx_state.direct_color_enabled = 0;
    elements.set.colortable = pens.data();
    elements.set.total_colors = 8;
  }
  TestSet elements{8, 8, 4, 16, 0, 3};
};

// The null set is tested before the null colour table, and both before anything is drawn. A mode
// outside the known range, such as 13 or -1, still counts as one that needs the table;
// PXMODE_COPY_RAW does not, as it never looks a pen up.
TEST_F(DrawGfx, UnusableSetsShowTheirPopUpAndDrawNothing) {
  struct Case {
    const char* name;
    bool null_set, null_pens;
    int mode;
    const char* popup;  // or null: drawn
  };
  const Case cases[] = {
      {"no set", true, false, PXMODE_COPY, "drawgfx() gfx == 0"},
      {"no set, raw mode", true, false, PXMODE_COPY_RAW, "drawgfx() gfx == 0"},
      {"no colour table", false, true, PXMODE_COPY, "drawgfx() gfx->colortable == 0"},
      {"no colour table, per-pen mode", false, true, PXMODE_PER_PEN, "drawgfx() gfx->colortable == 0"},
      {"no colour table, mode past the table", false, true, 13, "drawgfx() gfx->colortable == 0"},
      {"no colour table, negative mode", false, true, -1, "drawgfx() gfx->colortable == 0"},
      {"no colour table, raw mode needs none", false, true, PXMODE_COPY_RAW, nullptr},
  };
  for (const Case& c : cases)
    for (bool priority : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (priority ? ", pdrawgfx" : ", drawgfx"));
      standin_reset();
      // Reset for each draw, so that the calls checked below belong to this draw alone.
      standin_record(true);
      TestBitmap dest(16, 16, 8, 4);
      const TestBitmap before = dest;
      // Set again each time round, because the case before may have left the table null.
      elements.set.colortable = c.null_pens ? nullptr : pens.data();
      const ElementSet* set = c.null_set ? nullptr : elements.ptr();
      if (priority)
        pdrawgfx(dest.ptr(), set, 0, 0, 0, 0, 2, 2, nullptr, c.mode, 0, 0);
      else
        drawgfx(dest.ptr(), set, 0, 0, 0, 0, 2, 2, nullptr, c.mode, 0);
      if (c.popup) {
        EXPECT_TRUE(popup_shown(c.popup));
        EXPECT_EQ(dest.diff(before), "");
      } else {
        EXPECT_TRUE(standin_calls().empty());
        // The raw case only has to prove that something was drawn; the exact pixels of each mode
        // are compared elsewhere against the model.
        EXPECT_NE(dest.diff(before), "");
      }
    }
}

// A code is taken modulo the four elements and a colour modulo total_colors: code 4001 draws as 1
// and colour 621 as 5 (621 = 77 * 8 + 5). In a raw mode the colour is a plain number, not an index
// into the colour table, so 9 stays 9.
TEST_F(DrawGfx, CodesAndColoursWrapColoursNotInRawModes) {
  struct Case {
    const char* name;
    int mode;
    uint32_t code, colour;  // asked for
    uint32_t as_code, as_colour;  // drawn as
  };
  const Case cases[] = {
      {"code past the count", PXMODE_COPY, 4 + 3, 0, 3, 0},
      {"colour past the count", PXMODE_COPY, 1, 8 + 1, 1, 1},
      {"raw colour kept whole", PXMODE_COPY_RAW, 2, 8 + 1, 2, 9},
      {"both, far out", PXMODE_COPY, 4 * 1000 + 1, 8 * 77 + 5, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBitmap dest(16, 16, 16, 2);
    TestBitmap want = dest;
    // The model gets the values already wrapped, so the wrapping is tested in drawgfx() alone and
    // not repeated in the expectation.
    model_core({&elements, c.as_code, c.as_colour, 0, 0, 4, 5, nullptr, c.mode, 0, 0}, want, nullptr, 16);
    drawgfx(dest.ptr(), elements.ptr(), c.code, c.colour, 0, 0, 4, 5, nullptr, c.mode, 0);
    EXPECT_EQ(dest.diff(want), "");
  }
}

// Game pixel (gx, gy) of an element at game (sx, sy) shows its game pixel,
// flipped in game axes. The screen is seen through the orientation; the
// stored element only through its transposition (decoding mirrors nothing).
void model_game(const TestSet& ts, TestBitmap& dest, TestBitmap* rank, int o, uint32_t code, int flipx, int flipy,
                int sx, int sy, const Rect* clip, int depth, const uint32_t* pens) {
  const ElementSet& s = ts.set;
  // A transposed machine swaps the element's sides: the stored 6x10 set covers 10x6 game pixels.
  const int gw = o & ORIENT_TRANSPOSE ? s.height : s.width, gh = o & ORIENT_TRANSPOSE ? s.width : s.height;
  for (int gy = 0; gy < game_height(o, &dest.bitmap); ++gy)
    for (int gx = 0; gx < game_width(o, &dest.bitmap); ++gx) {
      int u = gx - sx, v = gy - sy;
      if (u < 0 || u >= gw || v < 0 || v >= gh)
        continue;
      // The clip is inclusive on all four sides and is compared in game coordinates, before the
      // pixel is mapped to storage.
      if (clip && (gx < clip->min_x || gx > clip->max_x || gy < clip->min_y || gy > clip->max_y))
        continue;
      // The flips come after the bounds test, so they mirror the picture within its rectangle and
      // do not move it: with gw = 10, u = 0 reads column 9.
      if (flipx)
        u = gw - 1 - u;
      if (flipy)
        v = gh - 1 - v;
      // Both calls take stored dimensions with a game position. The element passes only the
      // transpose bit, the bitmap the whole orientation.
      const Stored e = to_stored(o & ORIENT_TRANSPOSE, s.width, s.height, u, v);
      const Stored b = to_stored(o, dest.width(), dest.height(), gx, gy);
      if (rank) {
        // The old rank must be read before it is overwritten. A covered pixel is marked 31 even
        // when its old rank keeps the element from being drawn there.
        const uint32_t q = rank->get(b.col, b.row);
        rank->set(b.col, b.row, 31);
        if (q == 31)  // the mask of the test holds bit 31 only
          continue;
      }
      // pens must already point at the first pen of the wanted colour; only the element's pixel
      // value is added here.
      dest.set(b.col, b.row, pens[ts.stored(code, e.row, e.col)] & depth_mask(depth));
    }
}

TEST_F(DrawGfx, EveryOrientationPlacesFlipsAndClipsInGameCoordinates) {
  std::mt19937 rng(31);
  TestSet tall(6, 10, 2, 16, 0, 8);  // not square: the axes cannot be confused
  tall.set.colortable = pens.data();
  tall.set.total_colors = 4;
  for (int depth : {8, 15, 16, 32})
    for (int o = 0; o < 8; ++o)
      for (int trial = 0; trial < 12; ++trial) {
        // The draw calls take no orientation argument, so it reaches them through Machine, while
        // the model gets the same value as o.
        Machine->orientation = o;
        TestBitmap dest(28, 20, depth, rng()), rank(28, 20, 8, rng());
        claim_some(rank, rng);
        // pdrawgfx() has no parameter for the priority bitmap and finds it here. The bitmap lives
        // for one trial only, so the pointer is set anew each time.
        drawgfx_state.pixel_rank_map = rank.ptr();
        const int gw = game_width(o, &dest.bitmap), gh = game_height(o, &dest.bitmap);
        // From -8 to three past the far edge: with gw = 28, sx runs from -8 to 31, so elements
        // fall inside, across an edge and wholly outside.
        const int sx = static_cast<int>(rng() % (gw + 12)) - 8, sy = static_cast<int>(rng() % (gh + 12)) - 8;
        const int flipx = rng() % 2, flipy = rng() % 2;
        // The order is min_x, max_x, min_y, max_y. The minimum is at most 7 and the maximum at
        // least 8, so the clip is never empty, though it may reach past the bitmap.
        const Rect clip{static_cast<int>(rng() % 8), static_cast<int>(8 + rng() % gw), static_cast<int>(rng() % 8),
                        static_cast<int>(8 + rng() % gh)};
        // Every third trial is unclipped and every odd one uses priority, so twelve trials cover
        // all four combinations.
        const Rect* c = trial % 3 ? &clip : nullptr;
        const bool priority = trial % 2;
        const uint32_t code = rng() % 2;
        TestBitmap want = dest, want_rank = rank;
        // Colour 1 of a set with 16 pens per colour starts at entry 16.
        model_game(tall, want, priority ? &want_rank : nullptr, o, code, flipx, flipy, sx, sy, c, depth,
                   pens.data() + 16);
        if (priority)
          pdrawgfx(dest.ptr(), tall.ptr(), code, 1, flipx, flipy, sx, sy, c, PXMODE_COPY, 0, 0);
        else
          drawgfx(dest.ptr(), tall.ptr(), code, 1, flipx, flipy, sx, sy, c, PXMODE_COPY, 0);
        SCOPED_TRACE("depth " + std::to_string(depth) + " orientation " + std::to_string(o) + " at " +
                     std::to_string(sx) + "," + std::to_string(sy) + " flips " + std::to_string(flipx) +
                     std::to_string(flipy) + (c ? " clipped" : "") + (priority ? " pdrawgfx" : ""));
        ASSERT_EQ(dest.diff(want), "");
        // Checked for plain drawgfx() too, where want_rank is an untouched copy: that call must
        // leave the priority bitmap alone.
        ASSERT_EQ(rank.diff(want_rank), "");
      }
}

TEST_F(DrawGfx, BlendModesWithoutDirectColourDrawAsPenModes) {
  // A packed element of pens 0 and 3 only, in the pen-keyed mode's own loop.
  TestSet two_pens(8, 8, 1, 16, ELEMENT_PACKED4, 1);
  // Each byte holds two pixels, one per nibble, and its two low random bits choose 0 or 3 for
  // each: a byte ending in binary 10 becomes 0x30.
  for (auto& p : two_pens.pixels)
    p = static_cast<uint8_t>((p & 1 ? 3 : 0) | (p & 2 ? 0x30 : 0));
  // Bits 0 and 3, one mask word for the single element. It must agree with the pixels above, since
  // drawing may decide from the mask alone.
  two_pens.used = {0x9};
  two_pens.set.used_pen_mask = two_pens.used.data();
  two_pens.set.colortable = pens.data();
  two_pens.set.total_colors = 1;
  TestBitmap drawn(16, 16, 16, 6);
  TestBitmap keyed = drawn;
  drawgfx(keyed.ptr(), two_pens.ptr(), 0, 0, 0, 0, 1, 1, nullptr, PXMODE_KEYED, 0);

  // Even frames draw the blended pen opaque, odd ones hide it too.
  const bool odd = cpu_frame_number() & 1;
  const TestBitmap before = drawn;
  // The high byte, 3, is the blended pen and the low byte, 0, the transparent one. On an odd frame
  // both are hidden, and as the element has no other pens the bitmap stays as it was. The test
  // does not set the frame number, so it picks the expectation by parity.
  drawgfx(drawn.ptr(), two_pens.ptr(), 0, 0, 0, 0, 1, 1, nullptr, PXMODE_BLEND_PEN, 0x0300);
  EXPECT_EQ(drawn.diff(odd ? before : keyed), "") << "frame " << cpu_frame_number();

  struct Case {
    const char* name;
    int mode, pen, keyed_pen;
  };
  // Only the low byte counts in this mode: 0x0105 hides pen 5 and 0x7f00 hides pen 0, whatever the
  // high byte says.
  const Case cases[] = {
      {"blend: the low byte keyed", PXMODE_BLEND, 0x0105, 5},
      {"blend: pen 0", PXMODE_BLEND, 0x7f00, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSet packed(8, 8, 1, 16, ELEMENT_PACKED4, 2);
    packed.set.colortable = pens.data();
    packed.set.total_colors = 1;
    TestBitmap blend(16, 16, 8, 7);
    TestBitmap want = blend;
    drawgfx(want.ptr(), packed.ptr(), 0, 0, 1, 0, 3, 2, nullptr, PXMODE_KEYED, c.keyed_pen);
    drawgfx(blend.ptr(), packed.ptr(), 0, 0, 1, 0, 3, 2, nullptr, c.mode, c.pen);
    EXPECT_EQ(blend.diff(want), "");
  }
}

TEST_F(DrawGfx, BlendModesWithDirectColourBlendAt16And32BitsOnly) {
  drawgfx_state.direct_color_enabled = 1;
  blend_tables_build();
  struct Case {
    const char* name;
    int depth, mode, pen;
    int src_row, dst_row;
    uint8_t pixel;
    uint32_t colour, under, after;
  };
  // A row is a weight out of 256, applied to each component before the sum. In "halves of both",
  // 0xff, 0x40, 0x20 become 0x7f, 0x20, 0x10 and 0x20, 0x40, 0x80 become 0x10, 0x20, 0x40, which
  // add up to 0x8f, 0x40, 0x50. Sums are not limited: 31 + 31 = 62 in the top five bits gives
  // 0xf800. Where the transparent and blended pens are equal, transparency is decided first.
  const Case cases[] = {
      {"blend pen: bit 15 dropped, destination not mixed in", 16, PXMODE_BLEND_PEN, 0x0500, 256, 0, 5, 0xffff, 0x7c00,
       0x7fff},
      {"another pen drawn opaque, bit 15 kept", 16, PXMODE_BLEND_PEN, 0x0500, 256, 0, 7, 0x8000, 0x7c00, 0x8000},
      {"transparent pen", 16, PXMODE_BLEND_PEN, 0x0500, 256, 0, 0, 0x1234, 0x7c00, 0x7c00},
      {"both pens 3: skipped, not blended", 16, PXMODE_BLEND_PEN, 0x0303, 256, 0, 3, 0x001f, 0x7c00, 0x7c00},
      {"32 bits: bits 24-31 dropped", 32, PXMODE_BLEND, 0, 256, 0, 1, 0xffffffff, 0xff000000, 0x00ffffff},
      {"32 bits: transparent pen", 32, PXMODE_BLEND, 1, 256, 0, 1, 0xffffffff, 0xff000000, 0xff000000},
      {"no clamp: the low component carries", 16, PXMODE_BLEND, 0, 256, 256, 1, 0x001f, 0x001f, 0x003e},
      {"no clamp: the top component carries into bit 15", 16, PXMODE_BLEND, 0, 256, 256, 1, 0x7c00, 0x7c00, 0xf800},
      {"destination bit 15 unread", 16, PXMODE_BLEND, 0, 256, 256, 1, 0x0001, 0x8001, 0x0002},
      {"32 bits: the top component carries into bit 24", 32, PXMODE_BLEND, 0, 256, 256, 1, 0xff0000, 0xff0000,
       0x01fe0000},
      {"halves of both", 32, PXMODE_BLEND, 0, 128, 128, 1, 0x00ff4020, 0x00204080, 0x008f4050},
      {"8 bits: nothing drawn, nothing shown", 8, PXMODE_BLEND, 0, 256, 0, 1, 0xff, 0x12, 0x12},
      {"8 bits, blend pen: nothing drawn", 8, PXMODE_BLEND_PEN, 0x0100, 256, 0, 1, 0xff, 0x12, 0x12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standin_reset();
    standin_record(true);
    // This has to follow blend_tables_build(), which points both rows at its own defaults.
    drawgfx_state.alpha_src_row = alpha_table[c.src_row];
    drawgfx_state.alpha_dst_row = alpha_table[c.dst_row];
    TestSet one(1, 1, 1, 16, 0, 1);
    one.pixels[0] = c.pixel;
    // The pens the element does not use get a value that no case expects, so a lookup of the wrong
    // pen shows up.
    std::vector<uint32_t> colours(16, 0x5555);
    colours[c.pixel] = c.colour;
    one.set.colortable = colours.data();
    one.set.total_colors = 1;
    TestBitmap dest(4, 4, c.depth, 8);
    dest.set(1, 2, c.under);
    TestBitmap want = dest;
    want.set(1, 2, c.after);
    drawgfx(dest.ptr(), one.ptr(), 0, 0, 0, 0, 1, 2, nullptr, c.mode, c.pen);
    EXPECT_EQ(dest.diff(want), "");
    // At 8 bits the blend modes give up silently: no pop-up appears even though nothing is drawn.
    EXPECT_TRUE(standin_calls().empty());
  }
}

// When the used-pen mask shows that no used pen is hidden, the result must equal a plain copy;
// when all of them are hidden, the draw must end before it reports a dirty rectangle.
TEST_F(DrawGfx, UsedPensSkipHiddenElementsAndOpaqueOnesTakeTheCopy) {
  // Without this flag no dirty rectangles would be reported, and the counts below could not tell a
  // skipped draw from a finished one.
  setup.video_flags = VIDEO_DIRTY_MARKING;
  // Byte elements of pens 5 and 9 alone.
  TestSet ts(8, 8, 1, 16, 0, 4);
  for (auto& p : ts.pixels)
    p = static_cast<uint8_t>(p % 2 ? 5 : 9);
  ts.used = {1u << 5 | 1u << 9};
  ts.set.used_pen_mask = ts.used.data();
  ts.set.colortable = pens.data();
  ts.set.total_colors = 1;
  struct Case {
    const char* name;
    int mode, pen;
    bool drawn;  // as PXMODE_COPY; otherwise nothing, and no dirty report
  };
  // The used mask is 0x220. Pen 35 is tested as bit 3 (35 - 32), which is not in it. Key set 0x1
  // misses it as well, while 0x221 covers it whole.
  const Case cases[] = {
      {"keyed, no used pen hidden", PXMODE_KEYED, 3, true},
      {"keyed, pen modulo 32", PXMODE_KEYED, 32 + 3, true},
      {"key set, no used pen hidden", PXMODE_KEYSET, 0x1, true},
      {"key set hides every used pen", PXMODE_KEYSET, 1 << 5 | 1 << 9 | 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dirty_reports.clear();
    TestBitmap dest(16, 16, 32, 9);
    TestBitmap want = dest;
    if (c.drawn)
      model_core({&ts, 0, 0, 0, 0, 2, 3, nullptr, PXMODE_COPY, 0, 0}, want, nullptr, 32);
    drawgfx(dest.ptr(), ts.ptr(), 0, 0, 0, 0, 2, 3, nullptr, c.mode, c.pen);
    EXPECT_EQ(dest.diff(want), "");
    EXPECT_EQ(dirty_reports.size(), c.drawn ? 1u : 0u);
  }
  // The only used pen hidden: nothing at all, however the set is stored.
  ts.used = {1u << 9};
  dirty_reports.clear();
  TestBitmap dest(16, 16, 8, 10);
  const TestBitmap before = dest;
  drawgfx(dest.ptr(), ts.ptr(), 0, 0, 0, 0, 2, 3, nullptr, PXMODE_KEYED, 9);
  EXPECT_EQ(dest.diff(before), "");
  EXPECT_TRUE(dirty_reports.empty());
}

TEST_F(DrawGfx, PdrawgfxKeepsClaimedPixelsOverdrawDoesNot) {
  struct Case {
    const char* name;
    bool overdraw;
    uint32_t mask;
    int rank_value;
    bool drawn;
  };
  // pdrawgfx() behaves as if bit 31 were always set in the mask, so rank 31 blocks it even with
  // mask 0, while pdrawgfx_overdraw() uses the mask as given. A rank selects its bit modulo 32: 33
  // selects bit 1, which mask 0x2 holds, so the pixel is kept.
  const Case cases[] = {
      {"pdrawgfx, mask 0, claimed pixels", false, 0, 31, false},
      {"overdraw, mask 0, claimed pixels", true, 0, 31, true},
      {"pdrawgfx, mask 0, free pixels", false, 0, 0, true},
      {"pdrawgfx, bit 1, priority 33", false, 0x2, 33, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBitmap dest(16, 16, 16, 11), rank(16, 16, 8, 12);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        rank.set(x, y, c.rank_value);
    drawgfx_state.pixel_rank_map = rank.ptr();
    TestBitmap want = dest;
    if (c.drawn)
      model_core({&elements, 0, 0, 0, 0, 4, 4, nullptr, PXMODE_COPY, 0, 0}, want, nullptr, 16);
    if (c.overdraw)
      pdrawgfx_overdraw(dest.ptr(), elements.ptr(), 0, 0, 0, 0, 4, 4, nullptr, PXMODE_COPY, 0, c.mask);
    else
      pdrawgfx(dest.ptr(), elements.ptr(), 0, 0, 0, 0, 4, 4, nullptr, PXMODE_COPY, 0, c.mask);
    EXPECT_EQ(dest.diff(want), "");
    // The element's first pixel is claimed whether or not it was drawn, and its left neighbour,
    // just outside, keeps its rank.
    EXPECT_EQ(rank.get(4, 4), 31u);
    EXPECT_EQ(rank.get(3, 4), static_cast<uint32_t>(c.rank_value));
  }
}

// At 32 bits a pixel is wider than the shade table: only values with an
// entry are shaded, the others stay (the table is exactly 65536 entries, so a
// sanitizer sees any read past it).
TEST_F(DrawGfx, ShadingA32BitPixelStaysInsideTheShadeTable) {
  // With kind 2 for every pen, the element's own colours do not matter: each pixel replaces what
  // lies under it by its shade.
  std::fill(std::begin(drawgfx_state.pen_draw_kind_table), std::end(drawgfx_state.pen_draw_kind_table), 2);
  struct Case {
    const char* name;
    uint32_t under;
    uint32_t after;
  };
  // The table ends at index 65535, so 0x10000 is the first value that must be left as it is.
  const Case cases[] = {
      {"16-bit value shaded", 0x1234, shade[0x1234]},
      {"last entry", 0xffff, shade[0xffff]},
      {"first value past the table", 0x10000, 0x10000},
      {"direct colour", 0x00ff8040, 0x00ff8040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBitmap dest(8, 8, 32, 13);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        dest.set(x, y, c.under);
    // No pixel equals pen -1, so nothing is transparent and the 8x8 element covers the whole
    // bitmap.
    drawgfx(dest.ptr(), elements.ptr(), 0, 0, 0, 0, 0, 0, nullptr, PXMODE_PER_PEN, -1);
    EXPECT_EQ(dest.get(5, 6), c.after);
  }
}

TEST_F(DrawGfx, BlendTablesScaleByTheirRowAndStartAtIdentityAndZero) {
  blend_tables_build();
  struct Case {
    int row, v, value;
  };
  // An entry is v * row / 256, rounded down: 255 * 128 / 256 gives 127, 3 * 64 / 256 gives 0, and
  // 255 * 255 / 256 gives 254. Only row 256 returns its input unchanged.
  for (const Case& c : {Case{0, 255, 0}, Case{128, 255, 127}, Case{256, 200, 200}, Case{64, 3, 0}, Case{255, 255, 254}})
    EXPECT_EQ(alpha_table[c.row][c.v], c.value) << "row " << c.row << " entry " << c.v;
  // The addresses are compared, not the contents. Until a caller changes the rows, the source
  // counts in full and the destination not at all.
  EXPECT_EQ(drawgfx_state.alpha_src_row, alpha_table[256]);
  EXPECT_EQ(drawgfx_state.alpha_dst_row, alpha_table[0]);
}

TEST_F(DrawGfx, CrossMarkerPlotsArmsInsideTheClipOnly) {
  // The marker takes its colour from entry 1 of the user interface font's table.
  std::vector<uint32_t> font_pens = {0, 0x77};
  ElementSet font{};
  font.colortable = font_pens.data();
  Machine->ui_font = &font;
  TestBitmap dest(20, 20, 8, 14);
  TestBitmap want = dest;
  const Rect clip{5, 19, 0, 19};
  // Arms are five pixels long and leave out the centre: (5, 10) keeps its old value, and the
  // vertical arms cover rows 5 to 9 and 11 to 15.
  for (int i = 1; i <= 5; ++i) {
    want.set(5 + i, 10, 0x77);  // no left arm: x = 5 is the clip's edge
    want.set(5, 10 + i, 0x77);
    want.set(5, 10 - i, 0x77);
  }
  draw_cross_marker(dest.ptr(), 5, 10, &clip);
  EXPECT_EQ(dest.diff(want), "");
}

}  // namespace
