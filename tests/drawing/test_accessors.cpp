// The pixel accessors against the orientation mapping written the slow way:
// every pixel of a small non-square bitmap put and read back at every depth,
// orientation and marking choice; boxes; the reported dirty rectangles; the
// raw-mode table; and the worked examples of the mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "tests/support/test_copy_support.h"

namespace {

using Report = DirtyReport;
// The tests compare this whole vector, so a missing, doubled or reordered report fails as surely
// as a wrong rectangle.
std::vector<Report>& reports = dirty_reports;

class Accessors : public DrawingTest {
 protected:
  // Depth, orientation and flags must be set before the accessors are selected from them. The
  // reports are cleared last, so a test sees only those made after its own choice.
  void choose(int depth, int orientation, bool marking) {
    Machine->colour_depth = depth;
    Machine->orientation = orientation;
    setup.video_flags = marking ? VIDEO_DIRTY_MARKING : 0;
    select_pixel_accessors();
    reports.clear();
  }
};

std::string where(int depth, int o, bool marking) {
  return "depth " + std::to_string(depth) + " orientation " + std::to_string(o) + (marking ? " marking" : "");
}

// The stored rectangle of a game box: the bounding box of its corners' images.
Report stored_box(int o, int W, int H, int x1, int y1, int x2, int y2) {
  // Mirroring can swap the two corners, so each side is sorted. With orientation 1 and a width of
  // 256, columns 0 and 9 land on 255 and 246, and the box runs from 246 to 255.
  Stored a = to_stored(o, W, H, x1, y1), b = to_stored(o, W, H, x2, y2);
  return {std::min(a.col, b.col), std::min(a.row, b.row), std::max(a.col, b.col), std::max(a.row, b.row)};
}

TEST_F(Accessors, EveryPixelIsPutAndReadWhereTheOrientationPlacesIt) {
  for (int depth : {8, 15, 16, 32})
    for (int o = 0; o < 8; ++o)
      for (bool marking : {false, true}) {
        choose(depth, o, marking);
        // With unequal sides, a mapping that mixes up width and height cannot pass. The expected
        // copy is taken before any pixel is put, so a stray write anywhere shows up in the
        // comparison.
        TestBitmap bitmap(7, 5, depth, 10 + o);
        TestBitmap expected = bitmap;
        const int gw = game_width(o, bitmap.ptr()), gh = game_height(o, bitmap.ptr());
        std::vector<Report> expected_reports;
        for (int y = 0; y < gh; ++y)
          for (int x = 0; x < gw; ++x) {
            // The step of 0x10101 changes the low byte with every pixel, so no two of the 35 pens
            // look alike even at depth 8. The high bits are set to show that narrower depths drop
            // them.
            const uint32_t pen = 0x9abcde00u + static_cast<uint32_t>(y * gw + x) * 0x10101u;
            pen_put(bitmap.ptr(), x, y, pen);
            const Stored s = to_stored(o, bitmap.width(), bitmap.height(), x, y);
            expected.set(s.col, s.row, pen & depth_mask(depth));
            // Each put reports its own single pixel in stored coordinates. The reads in this loop
            // must add nothing, or the lists would differ in length.
            if (marking)
              expected_reports.push_back({s.col, s.row, s.col, s.row});
            ASSERT_EQ(pen_get(bitmap.ptr(), x, y), pen & depth_mask(depth)) << where(depth, o, marking);
          }
        EXPECT_EQ(bitmap.diff(expected), "") << where(depth, o, marking);
        EXPECT_EQ(reports, expected_reports) << where(depth, o, marking);
      }
}

TEST_F(Accessors, BoxesFillTheStoredImageOfTheGameBox) {
  struct Box {
    int x, y, w, h;
  };
  // The game picture is 5 wide and 7 high in every orientation, so the third box fills it
  // completely and the last one is its far corner.
  const Box boxes[] = {{0, 0, 1, 1}, {1, 2, 3, 2}, {0, 0, 5, 7}, {2, 1, 1, 4}, {4, 6, 1, 1}};
  for (int depth : {8, 16, 32})
    for (int o = 0; o < 8; ++o)
      for (bool marking : {false, true})
        for (const Box& box : boxes) {
          choose(depth, o, marking);
          // The stored sides are exchanged for the transposed orientations, which keeps the game
          // picture the same size and all the boxes inside it.
          TestBitmap bitmap(o & ORIENT_TRANSPOSE ? 7 : 5, o & ORIENT_TRANSPOSE ? 5 : 7, depth, 20 + o);
          TestBitmap expected = bitmap;
          const uint32_t pen = 0x8d7c6b5au;
          box_fill(bitmap.ptr(), box.x, box.y, box.w, box.h, pen);
          for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x) {
              const Stored s = to_stored(o, bitmap.width(), bitmap.height(), x, y);
              expected.set(s.col, s.row, pen & depth_mask(depth));
            }
          const std::string name = where(depth, o, marking) + " box " + std::to_string(box.x) + "," +
                                   std::to_string(box.y) + " " + std::to_string(box.w) + "x" + std::to_string(box.h);
          EXPECT_EQ(bitmap.diff(expected), "") << name;
          std::vector<Report> expected_reports;
          // A box makes one report for its whole area, not one for each pixel or row.
          if (marking)
            expected_reports.push_back(stored_box(o, bitmap.width(), bitmap.height(), box.x, box.y,
                                                  box.x + box.w - 1, box.y + box.h - 1));
          EXPECT_EQ(reports, expected_reports) << name;
        }
}

TEST_F(Accessors, EmptyBoxesStoreNothingButAMarkingMemberReportsFirst) {
  struct Case {
    const char* name;
    int o, x, y, w, h;
    Report reported;  // by the marking member, on a 16 x 8 bitmap
  };
  // The far corner is start plus size minus 1, so an empty box reports its corners in reverse: x 2
  // with width 0 ends at 1. In the mirrored case columns 2 to 5 become 13 to 10, reported as 10 to
  // 13, while y runs from 3 back to 2. The values are written out because stored_box would sort
  // them.
  const Case cases[] = {
      {"width 0", 0, 2, 3, 0, 4, {2, 3, 1, 6}},
      {"height 0, mirror x", 1, 2, 3, 4, 0, {10, 3, 13, 2}},
      {"negative width, transposed", 4, 2, 3, -1, 2, {3, 2, 4, 0}},
  };
  for (const Case& c : cases)
    for (bool marking : {false, true}) {
      choose(16, c.o, marking);
      TestBitmap bitmap(16, 8, 16, 3);
      const TestBitmap before = bitmap;
      box_fill(bitmap.ptr(), c.x, c.y, c.w, c.h, 0x5555);
      EXPECT_EQ(bitmap.diff(before), "") << c.name;
      EXPECT_EQ(reports, marking ? std::vector<Report>{c.reported} : std::vector<Report>{}) << c.name;
    }
}

TEST_F(Accessors, DirtyRectanglesAreReportedInScreenCoordinatesWhateverTheFlags) {
  TestBitmap screen(256, 192, 8);
  // The report call takes no bitmap, so the mirroring is measured against this screen's 256 by
  // 192.
  Machine->screen_bitmap = screen.ptr();
  for (int o = 0; o < 8; ++o)
    for (bool marking : {false, true})
      for (int depth : {8, 32}) {
        choose(depth, o, marking);
        const int x1 = 3, y1 = 5, x2 = 40, y2 = 9;
        dirty_rect_report(x1, y1, x2, y2);
        // One report is expected with marking off too, unlike the pixel and box functions, which
        // then report nothing.
        EXPECT_EQ(reports, std::vector<Report>{stored_box(o, 256, 192, x1, y1, x2, y2)}) << where(depth, o, marking);
      }
}

TEST_F(Accessors, WorkedExamplesOfTheMapping) {
  TestBitmap screen(256, 192, 8);
  Machine->screen_bitmap = screen.ptr();

  // Transposing turns (10, 20) into column 20, row 10, and mirroring then gives column 255 - 20 =
  // 235.
  choose(8, 5, false);
  TestBitmap a(256, 192, 8);
  pen_put(a.ptr(), 10, 20, 7);
  EXPECT_EQ(a.get(235, 10), 7u) << "orientation 5: game (10, 20) is row 10, column 235";

  choose(16, 3, false);
  TestBitmap b(9, 4, 16);
  b.set(8, 3, 0xbeef);
  EXPECT_EQ(pen_get(b.ptr(), 0, 0), 0xbeefu) << "orientation 3: game (0, 0) is the bottom-right pixel";

  // The same pen at two depths: 8 bits keep only the low byte, 16 bits keep it all.
  choose(8, 0, false);
  TestBitmap c8(4, 4, 8);
  pen_put(c8.ptr(), 1, 1, 0x1234);
  EXPECT_EQ(c8.get(1, 1), 0x34u);
  choose(16, 0, false);
  TestBitmap c16(4, 4, 16);
  pen_put(c16.ptr(), 1, 1, 0x1234);
  EXPECT_EQ(c16.get(1, 1), 0x1234u);
  choose(32, 0, false);
  TestBitmap c32(4, 4, 32);
  pen_put(c32.ptr(), 1, 1, 0xfedcba98u);
  EXPECT_EQ(pen_get(c32.ptr(), 1, 1), 0xfedcba98u) << "32-bit pens come back whole";

  choose(8, 4, false);
  TestBitmap d(8, 8, 8);
  TestBitmap d_expected = d;
  box_fill(d.ptr(), 2, 3, 4, 1, 9);
  for (int row = 2; row <= 5; ++row)
    d_expected.set(3, row, 9);
  EXPECT_EQ(d.diff(d_expected), "") << "orientation 4: box (2, 3) 4 x 1 is rows 2-5 of column 3";

  choose(8, 1, false);
  dirty_rect_report(0, 0, 9, 9);
  EXPECT_EQ(reports, (std::vector<Report>{Report{246, 0, 255, 9}}));
}

TEST_F(Accessors, RawModeFlagsMarkExactlyTheRawModes) {
  choose(8, 0, false);
  // The loop covers every mode up to the count, so a new mode whose flag is set fails here until
  // it is added to this list.
  for (int mode = 0; mode < pixel_mode_count; ++mode) {
    const bool raw = mode == PXMODE_COPY_RAW || mode == PXMODE_KEYED_RAW || mode == PXMODE_KEYSET_RAW ||
                     mode == PXMODE_PER_PEN_RAW || mode == PXMODE_OR_RAW;
    EXPECT_EQ(accessor_state.raw_mode_flags[mode], raw ? 1 : 0) << "mode " << mode;
  }
}

}  // namespace
