// Host bitmaps: row stride, margins, row table and zero fill at every depth,
// and the refusal of an unknown depth, whose null answer releases as
// nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "src/host/entry.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace {

struct LayoutCase {
  const char* name;
  int width, height, depth;
  int stride_pixels;  // width up to a multiple of 8, plus 16 either side
  int bytes_per_pixel;
};

const LayoutCase layout_cases[] = {
    {"1x1 at 8", 1, 1, 8, 40, 1},
    {"8x2 at 8 (already aligned)", 8, 2, 8, 40, 1},
    {"100x50 at 16", 100, 50, 16, 136, 2},
    {"9x3 at 15", 9, 3, 15, 48, 2},
    {"7x2 at 32", 7, 2, 32, 40, 4},
    {"0x0 at 8", 0, 0, 8, 32, 1},
};

TEST(Bitmap, LayoutAtEveryDepth) {
  for (const LayoutCase& c : layout_cases) {
    SCOPED_TRACE(c.name);
    Bitmap* bitmap = osd_alloc_bitmap(c.width, c.height, c.depth);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, c.width);
    EXPECT_EQ(bitmap->height, c.height);
    EXPECT_EQ(bitmap->depth, c.depth);

    auto* base = static_cast<uint8_t*>(bitmap->base);
    ptrdiff_t pitch = static_cast<uint8_t*>(bitmap->line[1]) - static_cast<uint8_t*>(bitmap->line[0]);
    EXPECT_EQ(pitch, c.stride_pixels * c.bytes_per_pixel);

    // Rows -16 .. height + 15 follow each other, each entry 16 pixels in.
    for (int y = -16; y <= c.height + 15; ++y) {
      ptrdiff_t offset = static_cast<uint8_t*>(bitmap->line[y]) - base;
      ASSERT_EQ(offset, ((y + 16) * c.stride_pixels + 16) * c.bytes_per_pixel) << "row " << y;
    }

    size_t bytes = static_cast<size_t>(c.height + 32) * c.stride_pixels * c.bytes_per_pixel;
    size_t nonzero = 0;
    for (size_t i = 0; i < bytes; ++i)
      nonzero += base[i] != 0;
    EXPECT_EQ(nonzero, 0u);

    // The margins are real memory: the first and the last byte of the
    // allocation, reached through the row table (a sanitizer build sees any
    // shortfall).
    static_cast<uint8_t*>(bitmap->line[-16])[-16 * c.bytes_per_pixel] = 0xaa;
    static_cast<uint8_t*>(bitmap->line[c.height + 15])[(c.stride_pixels - 16) * c.bytes_per_pixel - 1] = 0x55;
    EXPECT_EQ(base[0], 0xaa);
    EXPECT_EQ(base[bytes - 1], 0x55);
    osd_release_bitmap(bitmap);
  }
}

TEST(Bitmap, UnknownDepthIsLoggedAndRefused) {
  testsupport::GlobalsGuard globals;
  globals.keep(entry_state);
  entry_state.log_switch = 1;  // no log file open: the line reaches stderr
  testing::internal::CaptureStderr();
  Bitmap* bitmap = osd_alloc_bitmap(10, 10, 24);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_NE(err.find("osd_alloc_bitmap() unknown depth 24\n"), std::string::npos) << err;
  osd_release_bitmap(bitmap);  // callers release what they were given, the refusal too
}

}  // namespace
