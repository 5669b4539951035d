// Snapshots' pictures: the copied visible area (pixel doubling,
// transposition, visible-area offset) written as PNG and decoded again.
#include <gtest/gtest.h>

#include <cstdint>

#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/video/snapshot.h"
#include "tests/support/machine_services.h"
#include "tests/support/png_check.h"

namespace {

using testsupport::fill_pattern;
using testsupport::MachineServices;
using testsupport::pixel;

// The snapshot copy, written as PNG and decoded again: every pixel's colour
// against the colour of the source pixel it must come from.
TEST_F(MachineServices, SnapshotsCopyTheVisibleAreaWithDoubledPixels) {
  struct Case {
    const char* name;
    int depth;
    uint32_t video_flags;
    int orientation;
    int width, height;  // the screen bitmap
    // Given in the game's own axes, before orientation: under transposition the bitmap is 192 x
    // 256 while this still spans 256 x 192.
    Rect game;
    int shot_width, shot_height;
    // With a step of 2, two neighbouring destination columns or rows show the same source pixel.
    // Transposition moves the doubling from columns to rows, so a pixel-wide game then has xm 1
    // and ym 2.
    int xm, ym;  // source step per destination column and row
  };
  // In the last case 8..247 gives 240 and 16..183 gives 168; transposed, that is 168 columns and
  // 240 rows, and doubling the rows makes 480.
  const Case cases[] = {
      {"8-bit, pixel wide", 8, VIDEO_PIXEL_WIDE, 0, 256, 192, {0, 255, 0, 191}, 512, 192, 2, 1},
      {"16-bit, pixel tall", 16, VIDEO_PIXEL_TALL, 0, 256, 192, {0, 255, 0, 191}, 256, 384, 1, 2},
      {"32-bit, part of the screen", 32, 0, 0, 256, 192, {8, 247, 16, 183}, 240, 168, 1, 1},
      {"wide under transpose doubles rows", 8, VIDEO_PIXEL_WIDE, 4, 192, 256, {0, 255, 0, 191}, 192, 512, 1, 2},
      {"wide, 90 degrees, offset", 15, VIDEO_PIXEL_WIDE, 5, 192, 256, {8, 247, 16, 183}, 168, 480, 1, 2},
  };
  setup.total_colors = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup.video_flags = c.video_flags;
    Machine->orientation = c.orientation;
    Machine->colour_depth = c.depth;
    png_check::ShotPens pens(c.depth);
    screen(c.width, c.height, c.depth);
    fill_pattern(Machine->screen_bitmap);
    viewport_change(c.game.min_x, c.game.max_x, c.game.min_y, c.game.max_y);
    png_check::TempFile file;
    snapshot_store_image(&file.handle, Machine->screen_bitmap);
    png_check::Decoded shot = png_check::decode(file.bytes());
    ASSERT_EQ(shot.error, "");
    // A wrong size must end the test here, as the loop below takes its bounds from the decoded
    // picture and would read source pixels outside the visible area.
    ASSERT_EQ(shot.width, static_cast<uint32_t>(c.shot_width));
    ASSERT_EQ(shot.height, static_cast<uint32_t>(c.shot_height));
    // PNG colour type 3 is a palette picture, 2 is direct RGB.
    EXPECT_EQ(shot.colour_type, c.depth == 8 ? 3 : 2);
    // Read after viewport_change and used directly as bitmap coordinates, so the loop needs no
    // orientation arithmetic.
    const Rect& from = Machine->screen_visible_rect;
    int wrong = 0;
    for (uint32_t i = 0; i < shot.height; ++i)
      for (uint32_t j = 0; j < shot.width; ++j) {
        // The division truncates: with xm 2, columns 0 and 1 both read min_x, columns 2 and 3 read
        // min_x + 1.
        uint32_t source = pixel(Machine->screen_bitmap, from.min_x + j / c.xm, from.min_y + i / c.ym);
        png_check::Rgb want = png_check::expected_colour(c.depth, source);
        // The count rises only on a mismatch and covers them all, but just the first three are
        // printed.
        if (shot.at(j, i) != want && wrong++ < 3)
          ADD_FAILURE() << "row " << i << " column " << j << ": " << shot.at(j, i) << ", expected " << want
                        << " (pixel " << source << ")";
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(MachineServices, AVectorSnapshotIsTheBitmapUnchanged) {
  setup.video_flags = VIDEO_VECTOR_DISPLAY;
  Machine->colour_depth = 16;
  png_check::ShotPens pens(16);
  screen(320, 240, 16);
  fill_pattern(Machine->screen_bitmap);
  // Deliberately smaller than the bitmap: a copy limited to this area would be 100 x 100, not 320
  // x 240.
  viewport_change(0, 99, 0, 99);
  png_check::TempFile file;
  snapshot_store_image(&file.handle, Machine->screen_bitmap);
  png_check::Decoded shot = png_check::decode(file.bytes());
  ASSERT_EQ(shot.error, "");
  EXPECT_EQ(shot.width, 320u);
  EXPECT_EQ(shot.height, 240u);
  EXPECT_EQ(shot.at(1, 1), png_check::expected_colour(16, pixel(Machine->screen_bitmap, 1, 1)));
  // The far corner lies outside the 0..99 viewport.
  EXPECT_EQ(shot.at(319, 239), png_check::expected_colour(16, pixel(Machine->screen_bitmap, 319, 239)));
}

}  // namespace
