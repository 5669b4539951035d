// The TMS9928A's incremental screen update against its reference: from the
// same chip, background and screen, a frame drawn the incremental way (cells
// named since the last update, collisions by line masks, only changed lines
// copied) must leave the same screen and status as one drawn the plain way.
// Frames of random VRAM writes, register writes between frames (mode
// changes, moved tables, display off and on), sprite tables crowded onto a
// few lines (collisions, fifth sprites, early clock, the list end), full
// refreshes and status-only passes, on an upright and a turned screen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "chips/tms9928a.h"
#include "src/machine/machine.h"
#include "tests/chips/tms_vdp_support.h"

namespace {

// A bitmap's rows as bytes, to put back exactly.
std::vector<uint8_t> rows_of(const Bitmap* b) {
  const int bytes = b->width * (b->depth / 8);
  std::vector<uint8_t> out(static_cast<size_t>(bytes) * b->height);
  for (int y = 0; y < b->height; ++y)
    std::memcpy(out.data() + static_cast<size_t>(y) * bytes, b->line[y], bytes);
  return out;
}
void rows_back(Bitmap* b, const std::vector<uint8_t>& rows) {
  const int bytes = b->width * (b->depth / 8);
  for (int y = 0; y < b->height; ++y)
    std::memcpy(b->line[y], rows.data() + static_cast<size_t>(y) * bytes, bytes);
}

class TmsVdpIncremental : public TmsVdp {
 protected:
  void TearDown() override {
    tms_vdp_reference_set(0);
    TmsVdp::TearDown();
  }

  // Everything a frame starts from.
  struct Start {
    std::unique_ptr<VdpChipState> chip;
    std::vector<uint8_t> background, shown;
  };
  Start keep() const {
    return {std::make_unique<VdpChipState>(chip()), rows_of(chip().tmp_bitmap), rows_of(screen)};
  }
  void restore(const Start& s) {
    chip_mut() = *s.chip;
    rows_back(chip_mut().tmp_bitmap, s.background);
    rows_back(screen, s.shown);
  }

  // One update both ways from the same start; the incremental one goes on.
  void both(int full, const std::string& where) {
    const Start start = keep();
    tms_vdp_reference_set(1);
    render(full);
    const std::vector<uint32_t> expected = whole_screen();
    const uint8_t expected_s = chip().S;
    restore(start);
    tms_vdp_reference_set(0);
    render(full);
    ASSERT_EQ(chip().S, expected_s) << where;
    const std::vector<uint32_t> shown = whole_screen();
    for (size_t i = 0; i < shown.size(); ++i)
      ASSERT_EQ(shown[i], expected[i]) << where << " at " << i % 256 << ", " << i / 256;
  }
  // The status-only pass of a dropped frame, both ways.
  void status_both(const std::string& where) {
    const Start start = keep();
    tms_vdp_reference_set(1);
    tms_vdp_draw_sprites(nullptr);
    const uint8_t expected = chip().S;
    restore(start);
    tms_vdp_reference_set(0);
    tms_vdp_draw_sprites(nullptr);
    ASSERT_EQ(chip().S, expected) << where;
  }

  // Sprites crowded into a band of lines: overlaps, fifth sprites, both
  // edges, the early clock; now and then a list end part-way.
  static void crowd_sprites(std::mt19937& random, int attr) {
    const int band = static_cast<int>(random() % 200);
    const int end = random() % 3 == 0 ? static_cast<int>(random() % 32) : 32;
    for (int n = 0; n < 32; ++n) {
      int y = (band + static_cast<int>(random() % 24)) & 0xFF;
      if (y == 208)
        y = 207;
      if (n == end)
        y = 208;
      const int x = static_cast<int>(random() & 0xFF);
      const int colour = static_cast<int>(random() & 0x8F);  // early clock, colours 0-15
      poke(attr + 4 * n, {y, x, static_cast<int>(random() & 0xFF), colour});
    }
  }

  // Frames of random traffic from a random start in the given mode; with
  // move_area the visible area shrinks after the first half.
  void run_frames(unsigned seed, int r0, int r1, const std::string& name, bool move_area = false) {
    power(1, 0x4000);
    tms_vdp_line_sprite_cap_set(seed & 1);
    graphic2_layout(r1);
    reg(0, r0);
    std::mt19937 random(seed);
    for (int a = 0; a < 0x4000; ++a) poke(a, {static_cast<int>(random() & 0xFF)});
    crowd_sprites(random, 0x1B00);
    both(0, name + " first frame");
    for (int frame = 0; frame < 40; ++frame) {
      const std::string where = name + " frame " + std::to_string(frame);
      if (move_area && frame == 20)
        Machine->visible_rect = {8, 247, 16, 175};
      const int attr = chip().sprite_attr_base;
      switch (random() % 8) {
        case 0:  // the whole name table rewritten
          for (int i = 0; i < 960; ++i) poke(chip().name_base + i, {static_cast<int>(random() & 0xFF)});
          break;
        case 1:  // the sprites move
          crowd_sprites(random, attr);
          break;
        case 2:  // a register between frames
          reg(static_cast<int>(random() % 8), static_cast<int>(random() & 0xFF));
          break;
        case 3:  // a mode change, keeping the display on
          reg(0, static_cast<int>(random() & 2));
          reg(1, 0x40 | static_cast<int>(random() & 0x1B));
          break;
        case 4:  // nothing at all
          break;
        default:  // a few bytes anywhere, some in the sprite tables
          for (int w = static_cast<int>(random() % 20); w >= 0; --w) {
            const int a = random() % 4 == 0 ? attr + static_cast<int>(random() % 128)
                                            : static_cast<int>(random() & 0x3FFF);
            poke(a, {static_cast<int>(random() & 0xFF)});
          }
          break;
      }
      if (random() % 6 == 0) {
        status_both(where + " (dropped)");
        if (HasFatalFailure())
          return;
      }
      both(random() % 10 == 0 ? 1 : 0, where);
      if (HasFatalFailure())
        return;
    }
  }
};

TEST_F(TmsVdpIncremental, EveryFrameMatchesTheReferenceUpdate) {
  struct Case {
    const char* name;
    int r0, r1;
  };
  const Case cases[] = {
      {"graphic 1, 8 x 8 sprites", 0x00, 0x40},          {"graphic 1, 16 x 16 magnified", 0x00, 0x43},
      {"graphic 2, 16 x 16 sprites", 0x02, 0x42},        {"graphic 2, 8 x 8 magnified", 0x02, 0x41},
      {"text 1", 0x00, 0x50},                            {"text 1 variation", 0x02, 0x50},
      {"multicolour", 0x00, 0x48},                       {"multicolour variation", 0x02, 0x4A},
      {"the bogus modes", 0x00, 0x58},                   {"display off, then traffic", 0x02, 0x02},
  };
  for (unsigned seed : {1u, 2u}) {
    for (const Case& c : cases) {
      run_frames(seed * 31 + static_cast<unsigned>(c.r1), c.r0, c.r1, std::string(c.name) + " seed " + std::to_string(seed));
      if (HasFatalFailure())
        return;
    }
  }
}

// The turned screen puts every pixel through pen_put, 16 bits wide; the
// screen's own visible area moves part-way.
TEST_F(TmsVdpIncremental, ATurnedScreenAndAMovedVisibleAreaMatchTheReferenceToo) {
  struct Case {
    const char* name;
    int depth, orientation;
  };
  const Case cases[] = {{"swapped and mirrored", 8, ORIENT_TRANSPOSE | ORIENT_MIRROR_X},
                        {"sixteen bits, mirrored in y", 16, ORIENT_MIRROR_Y}};
  for (const Case& c : cases) {
    machine(c.depth, c.orientation);
    for (int r1 : {0x42, 0x41}) {
      Machine->visible_rect = {0, 255, 0, 191};
      run_frames(77 + static_cast<unsigned>(r1), 0x02, r1, c.name, true);
      if (HasFatalFailure())
        return;
    }
  }
}

}  // namespace
