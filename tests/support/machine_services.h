// A machine for the tests of the machine's screen services: a fresh machine
// record with a 256 x 192 system named "coleco" and its screen bitmap, plus
// pixel helpers for the bitmaps these services make and copy. The fixture
// keeps the machine record, the coin counters and the stand-ins; a test of a
// layer above keeps what its layer changes too.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/standin.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace testsupport {

inline uint32_t pixel(const Bitmap* b, int x, int y) {
  switch (b->depth) {
    case 8: return static_cast<const uint8_t*>(b->line[y])[x];
    case 15:
    case 16: return static_cast<const uint16_t*>(b->line[y])[x];
    default: return static_cast<const uint32_t*>(b->line[y])[x];
  }
}

inline void fill_pattern(Bitmap* b) {
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      uint32_t v = static_cast<uint32_t>(x * 7 + y * 131 + 1);
      switch (b->depth) {
        case 8: static_cast<uint8_t*>(b->line[y])[x] = static_cast<uint8_t>(v); break;
        case 15:
        case 16: static_cast<uint16_t*>(b->line[y])[x] = static_cast<uint16_t>(v); break;
        default: static_cast<uint32_t*>(b->line[y])[x] = v * 65599u; break;
      }
    }
}

class MachineServices : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, coin_state).keep_standins();
    *Machine = MachineState{};
    setup.screen_width = 256;
    setup.screen_height = 192;
    setup.default_visible_rect = {0, 255, 0, 191};
    driver.name = "coleco";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    standin_record(true);
  }
  void TearDown() override {
    osd_release_bitmap(Machine->screen_bitmap);
    for (RegionSlot& slot : Machine->regions)
      std::free(slot.base);
  }
  void screen(int width, int height, int depth = 8) {
    osd_release_bitmap(Machine->screen_bitmap);
    Machine->screen_bitmap = osd_alloc_bitmap(width, height, depth);
    ASSERT_NE(Machine->screen_bitmap, nullptr);
  }

  GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
};

inline void expect_rect(const Rect& got, const Rect& want) {
  EXPECT_EQ(got.min_x, want.min_x);
  EXPECT_EQ(got.max_x, want.max_x);
  EXPECT_EQ(got.min_y, want.min_y);
  EXPECT_EQ(got.max_y, want.max_y);
}

}  // namespace testsupport
