// The TMS9928A's incremental screen update against its reference: from the
// same chip, background and screen, a frame drawn the incremental way (cells
// named since the last update, collisions by line masks, only changed lines
// copied) must leave the same screen and status as one drawn the plain way.
// Frames of random VRAM writes, register writes between frames (mode
// changes, moved tables, display off and on), sprite tables crowded onto a
// few lines (collisions, fifth sprites, early clock, the list end), full
// refreshes and status-only passes, on an upright and a turned screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "src/chips/tms9928a.h"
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
  void run_frames(unsigned seed, int r0, int r1, const std::string& name, bool move_area = false, int r3 = 0xFF,
                  int r4 = 0x03) {
    power(1, 0x4000);
    tms_vdp_line_sprite_cap_set(seed & 1);
    graphic2_layout(r1);
    reg(0, r0);
    reg(3, r3);
    reg(4, r4);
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

// Graphic 2 with part of its tables in use: the cell index masked apart for
// the patterns and the colours, so that cells share one and not the other.
TEST_F(TmsVdpIncremental, GraphicTwoWithPartTablesMatchesTheReference) {
  struct Case {
    const char* name;
    int r3, r4;
  };
  const Case cases[] = {
      {"colours of one third, patterns of all three", 0x9F, 0x03},
      {"patterns of one third, colours of all three", 0xFF, 0x00},
      {"both of one third, the colours' low blocks masked too", 0x8F, 0x00},
      {"two thirds of patterns, colours at 0x0000", 0x7F, 0x05},
  };
  for (const Case& c : cases) {
    run_frames(5 + static_cast<unsigned>(c.r3), 0x02, 0x42, c.name, false, c.r3, c.r4);
    if (HasFatalFailure())
      return;
  }
}

// Sprites at every size and magnification, placed across both edges, the
// top and the bottom, over a background of many colours: one alone, an
// overlapping pair, a transparent sprite between two visible ones, six on
// one line with and without the limit, all drawn and status-only, on the
// screens of each writer (8 bits upright, stored 8 pixels at a time; 16 and
// 32 bits upright; turned, through pen_put).
TEST_F(TmsVdpIncremental, SpritePlacementsMatchTheReferenceAtEverySizeAndEdge) {
  struct Placed {
    int dx, dy, name, colour;  // from the scene's place; colour 0 is transparent
  };
  struct Scene {
    const char* name;
    int limit;
    std::vector<Placed> sprites;
  };
  const Scene scenes[] = {
      {"one sprite", 1, {{0, 0, 0, 9}}},
      {"an overlapping pair", 1, {{0, 0, 1, 2}, {3, 1, 0, 3}}},
      {"a transparent sprite between two visible ones", 1, {{0, 0, 2, 4}, {2, 0, 0, 0}, {4, 2, 0, 5}}},
      {"six on a line, limited", 1, {{0, 0, 0, 2}, {5, 0, 3, 3}, {9, 1, 0, 4}, {14, 0, 4, 5}, {1, 2, 0, 6}, {7, 0, 0, 7}}},
      {"six on a line, unlimited", 0, {{0, 0, 0, 2}, {5, 0, 3, 3}, {9, 1, 0, 4}, {14, 0, 4, 5}, {1, 2, 0, 6}, {7, 0, 0, 7}}},
  };
  struct Screen {
    const char* name;
    int depth, orientation;
  };
  const Screen screens[] = {{"8 bits", 8, 0}, {"16 bits", 16, 0}, {"32 bits", 32, 0},
                            {"turned", 8, ORIENT_TRANSPOSE | ORIENT_MIRROR_Y}};
  // screen x and top line of the scene's place: both edges, the early
  // clock's reach, across a group of 8 and off the top and bottom
  const int xs[] = {-32, -25, -9, -1, 0, 7, 100, 239, 241, 248, 255};
  const int tops[] = {-3, 90, 185};
  for (const Screen& screen_case : screens) {
    machine(screen_case.depth, screen_case.orientation);
    for (int r1 : {0x40, 0x41, 0x42, 0x43}) {
      for (const Scene& scene : scenes) {
        power(1, 0x4000);
        tms_vdp_line_sprite_cap_set(scene.limit);
        graphic1_layout(r1);
        std::mt19937 random(static_cast<unsigned>(r1));
        for (int a = 0; a < 0x300; ++a) poke(0x1800 + a, {static_cast<int>(random() & 0xFF)});
        for (int a = 0; a < 0x800; ++a) poke(a, {static_cast<int>(random() & 0xFF)});
        for (int a = 0; a < 32; ++a) poke(0x2000 + a, {static_cast<int>(random() & 0xFF)});
        // name 0 full, the rest noise with a few empty rows
        fill(0x3800, 32, 0xFF);
        for (int a = 32; a < 0x800; ++a) poke(0x3800 + a, {random() % 5 == 0 ? 0 : static_cast<int>(random() & 0xFF)});
        for (int top : tops) {
          for (int x : xs) {
            const std::string where = std::string(screen_case.name) + ", R1 " + std::to_string(r1) + ", " +
                                      scene.name + ", x " + std::to_string(x) + ", top " + std::to_string(top);
            int n = 0;
            for (const Placed& p : scene.sprites) {
              const int sx = std::min(x + p.dx, 255), line = top + p.dy;
              const bool early = sx < 0;
              sprite(n++, (line - 1) & 0xFF, early ? sx + 32 : sx, 4 * p.name, (early ? 0x80 : 0) | p.colour);
            }
            poke(0x1B00 + 4 * n, {208});
            status_both(where + " (status only)");
            if (HasFatalFailure())
              return;
            both(0, where);
            if (HasFatalFailure())
              return;
          }
        }
      }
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
