// The TMS9928A's sprites over a graphic 1 screen of colour 0: sizes and
// magnification, the vertical positions, early clock, the fifth sprite with
// and without the limit, collisions (transparent sprites too), the end of
// the list and all 32 sprites, the status they leave, and what the screen
// update and a dropped frame do with them. Sprite patterns live at 0x3800.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/chips/tms9928a.h"
#include "tests/chips/tms_vdp_support.h"

namespace {

using Picture = std::vector<std::string>;

// An 8 x 8 hollow box.
const std::initializer_list<int> box = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};

// Each pixel of p widened (and each row repeated) n times.
Picture magnified(const Picture& p, int n) {
  Picture out;
  for (const std::string& row : p) {
    std::string wide;
    for (char ch : row) wide += std::string(n, ch);
    for (int k = 0; k < n; ++k) out.push_back(wide);
  }
  return out;
}

// The rows of a picture with a border of colour 0 all round.
Picture framed(const Picture& p) {
  Picture out;
  out.push_back(std::string(p[0].size() + 2, '0'));
  for (const std::string& row : p) out.push_back("0" + row + "0");
  out.push_back(std::string(p[0].size() + 2, '0'));
  return out;
}

TEST_F(TmsVdp, SpriteSizesAndMagnification) {
  const Picture box8 = {"99999999", "90000009", "90000009", "90000009",
                        "90000009", "90000009", "90000009", "99999999"};
  // left column from the left half's bytes, right column from the right half's
  const Picture bars16(16, "9000000000000009");
  struct Case {
    const char* name;
    int r1;
    int name_byte;
    Picture expected;
  };
  const Case cases[] = {
      {"8 x 8", 0x40, 1, box8},
      {"8 x 8 magnified", 0x41, 1, magnified(box8, 2)},
      {"16 x 16: the name's low two bits are dropped", 0x42, 6, bars16},
      {"16 x 16 magnified", 0x43, 7, magnified(bars16, 2)},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    graphic1_layout(c.r1);
    poke(0x3808, box);              // name 1
    fill(0x3820, 16, 0x80);         // name 4, left half
    fill(0x3830, 16, 0x01);         // name 4, right half
    sprite(0, 15, 16, c.name_byte, 0x09);  // top line 16
    poke(0x1B04, {208});
    render();
    const int w = static_cast<int>(c.expected[0].size()), h = static_cast<int>(c.expected.size());
    EXPECT_EQ(picture(15, 15, w + 2, h + 2), framed(c.expected)) << c.name;
    EXPECT_EQ(chip().S, 0x81) << c.name;
  }
}

TEST_F(TmsVdp, ASpritesTopLineIsYPlusOneAndLargeYsStartAboveTheScreen) {
  struct Case {
    int y;
    int top;  // the line of pattern row 0
  };
  const Case cases[] = {{0, 1}, {255, 0}, {100, 101}, {190, 191}, {207, 208}, {250, -5}, {209, -46}, {240, -15}};
  for (const Case& c : cases) {
    power(1, 0x4000);
    graphic1_layout(0x42);  // 16 x 16: rows reach 15 lines down
    for (int r = 0; r < 16; ++r) poke(0x3800 + r, {r < 8 ? 0x80 >> r : 0});
    for (int r = 0; r < 16; ++r) poke(0x3810 + r, {r >= 8 ? 0x80 >> (r - 8) : 0});
    sprite(0, c.y, 40, 0, 0x05);
    poke(0x1B04, {208});
    render();
    // row r shows one pixel at x 40 + r
    for (int line = 0; line < 192; ++line) {
      const int r = line - c.top;
      std::string expected(16, '0');
      if (r >= 0 && r < 16)
        expected[r] = '5';
      ASSERT_EQ(picture(40, line, 16, 1)[0], expected) << "Y " << c.y << " line " << line;
    }
  }
}

TEST_F(TmsVdp, EarlyClockMovesASprite32PixelsLeftAndOnlyItsVisiblePartIsDrawn) {
  graphic1_layout(0x41);  // 8 x 8 magnified: 16 pixels wide
  fill(0x3800, 8, 0xFF);
  sprite(0, 49, 20, 0, 0x85);  // x = 20 - 32 = -12: pixels 12-15 at x 0-3
  sprite(1, 79, 250, 0, 0x05);  // x 250: pixels 0-5 at x 250-255, nothing wraps
  poke(0x1B08, {208});
  render();
  EXPECT_EQ(picture(0, 50, 8, 1)[0], "55550000");
  EXPECT_EQ(picture(0, 65, 8, 1)[0], "55550000");
  EXPECT_EQ(picture(0, 66, 8, 1)[0], "00000000");
  EXPECT_EQ(picture(248, 80, 8, 1)[0], "00555555");
  EXPECT_EQ(picture(0, 80, 8, 1)[0], "00000000");
}

TEST_F(TmsVdp, TheFifthSpriteOnALine) {
  struct Case {
    const char* name;
    int limit;
    std::vector<int> ys;  // sprite n at Y ys[n], x 20n, colour 2 + n % 12
    int status;
    std::string line51;   // x 0-99 of line 51, one digit every 20 pixels
  };
  const Case cases[] = {
      {"four on a line", 1, {50, 50, 50, 50}, 0x84, "23450"},
      {"five with the limit: the fifth is not drawn", 1, {50, 50, 50, 50, 50}, 0xC4, "23450"},
      {"five without the limit", 0, {50, 50, 50, 50, 50}, 0xC4, "23456"},
      {"an earlier line's fifth wins", 1, {60, 60, 60, 60, 60, 30, 30, 30, 30, 30}, 0xC9, "00000"},
      {"only the lines shared count", 1, {50, 50, 50, 50, 54}, 0xC4, "23450"},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    tms_vdp_line_sprite_cap_set(c.limit);
    graphic1_layout(0x40);
    fill(0x3800, 8, 0xFF);
    for (size_t n = 0; n < c.ys.size(); ++n)
      sprite(static_cast<int>(n), c.ys[n], 20 * static_cast<int>(n), 0, 2 + static_cast<int>(n) % 12);
    poke(0x1B00 + 4 * static_cast<int>(c.ys.size()), {208});
    render();
    EXPECT_EQ(chip().S, c.status) << c.name;
    std::string line51;
    for (int k = 0; k < 5; ++k) line51 += digit(pixel(20 * k, 51));
    EXPECT_EQ(line51, c.line51) << c.name;
  }
  // the fifth of five at Y 50 and 54 is drawn on the lines it has alone
  power(1, 0x4000);
  graphic1_layout(0x40);
  fill(0x3800, 8, 0xFF);
  for (int n = 0; n < 5; ++n) sprite(n, n == 4 ? 54 : 50, 20 * n, 0, 2 + n);
  poke(0x1B14, {208});
  render();
  EXPECT_EQ(digit(pixel(80, 58)), '0');  // shares line 58 with four others
  EXPECT_EQ(digit(pixel(80, 59)), '6');
  EXPECT_EQ(digit(pixel(80, 62)), '6');
}

TEST_F(TmsVdp, TheListEndsAtY208AndTheStatusCountsTheSpritesSeen) {
  struct Case {
    const char* name;
    int end;  // entry holding 208, 32 = none
    int status;
  };
  const Case cases[] = {{"end at entry 0", 0, 0x80}, {"end at entry 5", 5, 0x85},
                        {"end at entry 31", 31, 0x9F}, {"all 32 sprites", 32, 0x9F}};
  for (const Case& c : cases) {
    power(1, 0x4000);
    graphic1_layout(0x40);
    fill(0x3800, 8, 0xFF);
    // four a band of lines, eight bands: never five on a line
    for (int n = 0; n < 32; ++n) sprite(n, 10 + 20 * (n / 4), 40 * (n % 4), 0, 2 + n % 14);
    if (c.end < 32)
      poke(0x1B00 + 4 * c.end, {208});
    render();
    EXPECT_EQ(chip().S, c.status) << c.name;
    // the last sprite before the end is drawn, the one after it is not
    if (c.end > 0) {
      const int n = c.end - 1;
      EXPECT_EQ(digit(pixel(40 * (n % 4), 11 + 20 * (n / 4))), "0123456789ABCDEF"[2 + n % 14]) << c.name;
    }
    if (c.end < 31) {
      const int n = c.end + 1;
      EXPECT_EQ(digit(pixel(40 * (n % 4), 11 + 20 * (n / 4))), '0') << c.name;
    }
  }
}

TEST_F(TmsVdp, SpritesCollideOnCoveredPixelsTransparentOnesToo) {
  struct Case {
    const char* name;
    int colour0, colour1;
    int x1;
    bool collision;
    std::string row;  // x 10-25 of line 11
  };
  const Case cases[] = {
      {"overlapping: the earlier covers the later", 2, 3, 14, true, "2222222233330000"},
      {"touching only", 2, 3, 18, false, "2222222233333333"},
      {"two transparent sprites", 0, 0, 14, true, "0000000000000000"},
      {"a transparent sprite over a visible one", 0, 3, 14, true, "0000333333330000"},
      {"apart and transparent", 0, 0, 30, false, "0000000000000000"},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    graphic1_layout(0x40);
    fill(0x3800, 8, 0xFF);
    sprite(0, 10, 10, 0, c.colour0);
    sprite(1, 10, c.x1, 0, c.colour1);
    poke(0x1B08, {208});
    render();
    EXPECT_EQ((chip().S & 0x20) != 0, c.collision) << c.name;
    EXPECT_EQ(chip().S & 0x1F, 2) << c.name;
    EXPECT_EQ(picture(10, 11, 16, 1)[0], c.row) << c.name;
  }
}

TEST_F(TmsVdp, AnEightPixelSpriteNeverUsesARightHalf) {
  graphic1_layout(0x40);
  // name 0xFF: the pattern fills the last 8 bytes; 16 bytes on lies past
  // the memory's end, wrapped to 0x0008
  fill(0x3FF8, 8, 0xFF);
  fill(0x0008, 8, 0xFF);
  sprite(0, 99, 100, 0xFF, 0x07);
  poke(0x1B04, {208});
  render();
  EXPECT_EQ(picture(98, 100, 20, 1)[0], "00777777770000000000");
}

TEST_F(TmsVdp, SpritesAreDrawnOverTheCopyAndNeverKeptInTheBackground) {
  graphic1_layout(0x40);
  poke(0x2000, {0x0E});
  fill(0x3800, 8, 0xFF);
  sprite(0, 9, 10, 0, 0x04);
  poke(0x1B04, {208});
  render();
  EXPECT_EQ(digit(pixel(10, 10)), '4');
  sprite(0, 59, 10, 0, 0x04);
  render(0);
  EXPECT_EQ(digit(pixel(10, 10)), 'E');
  EXPECT_EQ(digit(pixel(10, 60)), '4');
}

TEST_F(TmsVdp, TextModesDrawNoSpritesAndLeaveTheStatus) {
  for (int r1 : {0x50, 0x58}) {
    power(1, 0x4000);
    graphic1_layout(r1);
    reg(7, 0x40);  // text 4 on 0
    fill(0x3800, 8, 0xFF);
    sprite(0, 9, 10, 0, 0x0F);
    poke(0x1B04, {208});
    tms_vdp_vblank();
    tms_vdp_status_r(0);
    tms_vdp_vblank();  // S 0x9F
    render();
    EXPECT_EQ(chip().S, 0x9F) << r1;
    EXPECT_NE(digit(pixel(12, 12)), 'F') << r1;
  }
}

// A dropped frame has no screen update: the vertical blank evaluates the
// sprites for the status instead, drawing nothing.
TEST_F(TmsVdp, ADroppedFrameUpdatesTheSpriteStatusWithoutDrawing) {
  graphic1_layout(0x40);
  fill(0x3800, 8, 0xFF);
  render();
  for (int n = 0; n < 5; ++n) sprite(n, 50, 20 * n, 0, 0x03);
  poke(0x1B14, {208});
  set_pixel(0, 51, 0x77);
  osd_stub.frame_dropped = 1;
  ASSERT_NE(osd_frame_dropped(), 0);
  tms_vdp_vblank();
  EXPECT_EQ(chip().S, 0xC4);
  EXPECT_EQ(pixel(0, 51), 0x77u);
  // nothing changed since: the status of the last update comes back
  render();
  tms_vdp_status_r(0);
  tms_vdp_vblank();
  EXPECT_EQ(chip().S, 0xC4);
}

}  // namespace
