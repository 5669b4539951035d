// The TMS9928A's screen update: tiny VRAM fixtures drawn in every mode and
// compared with pictures worked out from the mode rules, the display-off
// fill, frames with nothing to redraw, the visible area, the incremental
// redraw against a full one, the orientations, and the backdrop in pen 0.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/chips/tms9928a.h"
#include "src/video/palette.h"
#include "tests/chips/tms_vdp_support.h"

namespace {

using Picture = std::vector<std::string>;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A pattern bit picks the high nibble of the colour byte when set and the low nibble when clear.
// One colour byte serves eight names: 0x41 and 0x47 divide by 8 to 8 and share 0x2008, while 0x48
// gives 9 and reads 0x2009, still zero, so its cell shows colour 0.
TEST_F(TmsVdp, Graphic1DrawsEachNameWithItsPatternAndItsGroupsColours) {
  graphic1_layout();
  poke(0x2000, {0x1E});                                       // characters 0-7: 1 on E
  // Patterns take 8 bytes a name, so name 0x41 reads 0x41 * 8 = 0x0208 and name 0x47 reads 0x0238.
  poke(0x1800 + 3 * 32 + 5, {0x41, 0x47, 0x48});              // row 3, columns 5-7
  poke(0x0208, {0x80, 0x40, 0xF0, 0x0F, 0xFF, 0x00, 0xAA, 0x81});  // 0x41
  fill(0x0238, 8, 0xFF);                                       // 0x47
  poke(0x2008, {0xA3});                                        // characters 0x40-0x47: A on 3
  render();
  const std::string e = "E", right = "AAAAAAAA" "00000000" "E";
  const Picture expected = {
      std::string(26, 'E'),
      e + "A3333333" + right, e + "3A333333" + right, e + "AAAA3333" + right, e + "3333AAAA" + right,
      e + "AAAAAAAA" + right, e + "33333333" + right, e + "A3A3A3A3" + right, e + "A333333A" + right,
      std::string(26, 'E'),
  };
  EXPECT_EQ(picture(39, 23, 26, 10), expected);
  EXPECT_EQ(picture(0, 0, 256, 1)[0], std::string(256, 'E'));
}

// The same name, 5, stands in each third. Unfolded, its index gains 0x100 per third, so the
// pattern and colour offsets are 0x0028, 0x0828 and 0x1028. With masks of 0xFF the index 0x105
// falls back to 0x05, and all three cells show the first third's picture.
TEST_F(TmsVdp, Graphic2GivesEachThirdItsOwnTablesUnlessTheMasksFoldThem) {
  const Picture third0 = {"11112222", "33334444", "55556666", "77778888",
                          "9999AAAA", "BBBBCCCC", "DDDDEEEE", "FFFF1111"};
  const Picture third1 = {"4FFFFFF4", "F4FFFF4F", "FF4FF4FF", "FFF44FFF",
                          "FFF44FFF", "FF4FF4FF", "F4FFFF4F", "4FFFFFF4"};
  const Picture third2(8, "77777777");
  struct Case {
    const char* name;
    int r3, r4;
    Picture in_third1, in_third2;
  };
  const Case cases[] = {
      {"full tables", 0xFF, 0x03, third1, third2},
      {"masks 0xFF: every third uses the first's", 0x9F, 0x00, third0, third0},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    graphic2_layout();
    reg(3, c.r3);
    reg(4, c.r4);
    poke(0x1800, {0x05});             // row 0, column 0
    poke(0x1800 + 8 * 32 + 1, {0x05});   // row 8, column 1
    poke(0x1800 + 16 * 32 + 2, {0x05});  // row 16, column 2
    // Pattern 0xF0 with colour byte 0x12 gives 11112222. Each line has a colour byte of its own,
    // so the eight lines of this one cell show eight different pairs.
    fill(0x0028, 8, 0xF0);
    poke(0x2028, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1});
    poke(0x0828, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81});
    fill(0x2828, 8, 0x4F);
    fill(0x1028, 8, 0xFF);
    fill(0x3028, 8, 0x70);
    render();
    EXPECT_EQ(picture(0, 0, 8, 8), third0) << c.name;
    EXPECT_EQ(picture(8, 64, 8, 8), c.in_third1) << c.name;
    EXPECT_EQ(picture(16, 128, 8, 8), c.in_third2) << c.name;
    // The rest of row 0 holds name 0, whose pattern and colour bytes were left zero, so any digit
    // but 0 here would mean a write or a lookup landed in the wrong cell.
    EXPECT_EQ(picture(8, 0, 248, 1)[0], std::string(248, '0')) << c.name;
  }
}

// Forty columns of 6 pixels make 240, which leaves a border of 8 at each side in the low nibble of
// R7. Only the top six bits of a pattern byte are shown: 0x84 gives F4444F, and 0x03 gives an
// empty line because its set bits are the two dropped ones.
TEST_F(TmsVdp, Text1DrawsFortySixPixelColumnsInR7sColoursBetweenBorders) {
  reg(1, 0x50);
  reg(2, 0x02);  // names 0x0800
  reg(4, 0x02);  // patterns 0x1000
  reg(7, 0xF4);
  fill(0x1000, 8, 0xFC);  // character 0: foreground everywhere
  poke(0x0800 + 40, {0x41});  // row 1, column 0
  poke(0x1208, {0x84, 0x48, 0x30, 0x03, 0x00, 0xFC, 0x00, 0x00});
  render();
  const std::string border = "44444444";
  const Picture expected = {
      border + "F4444F" + "FF", border + "4F44F4" + "FF", border + "44FF44" + "FF", border + "444444" + "FF",
      border + "444444" + "FF", border + "FFFFFF" + "FF", border + "444444" + "FF", border + "444444" + "FF",
  };
  // Of the 16 pixels, 8 are border, 6 are column 0 and the last 2 belong to column 1, where
  // character 0 is solid foreground.
  EXPECT_EQ(picture(0, 8, 16, 8), expected);
  EXPECT_EQ(picture(0, 0, 10, 1)[0], "44444444FF");
  // The text ends at x 247, so this window takes the last two text pixels and the whole right
  // border.
  EXPECT_EQ(picture(246, 191, 10, 1)[0], "FF44444444");
  // new colours redraw the cells and the borders
  reg(7, 0x1C);
  render();
  EXPECT_EQ(picture(0, 8, 16, 1)[0], "CCCCCCCC" "1CCCC1" "11");
  EXPECT_EQ(picture(246, 100, 10, 1)[0], "11CCCCCCCC");
}

// Name 0x41 is put in rows 0 and 8. In row 8 the index becomes 0x141, whose pattern lies at 0x0A08
// (0x30, shown as 44FF44). A mask of 0xFF brings it back to 0x41 and 0x0208 (0x84, shown as
// F4444F). Row 0 must look the same under both masks.
TEST_F(TmsVdp, Text1VariationTakesThePatternOfTheScreenThirdUnderTheMask) {
  struct Case {
    const char* name;
    int r4;
    std::string row8;
  };
  const Case cases[] = {{"mask 0x3FF", 0x03, "44FF44"}, {"mask 0xFF", 0x00, "F4444F"}};
  for (const Case& c : cases) {
    power(1, 0x4000);
    reg(0, 0x02);
    reg(1, 0x50);
    reg(2, 0x0E);  // names 0x3800
    reg(4, 0x03);
    reg(4, c.r4);
    reg(7, 0xF4);
    poke(0x3800, {0x41});
    poke(0x3800 + 8 * 40, {0x41});
    fill(0x0208, 8, 0x84);
    fill(0x0A08, 8, 0x30);
    render();
    EXPECT_EQ(picture(8, 0, 6, 8), Picture(8, "F4444F")) << c.name;
    EXPECT_EQ(picture(8, 64, 6, 8), Picture(8, c.row8)) << c.name;
    EXPECT_EQ(picture(14, 64, 6, 1)[0], "444444") << c.name;
  }
}

// A cell shows two bytes of its name's eight, each byte being two 4 x 4 blocks with the high
// nibble on the left. The pair is chosen by the row modulo 4: row 5 takes pair 1, so name 2 reads
// 0xAB and 0xCD at 0x0012 and not the 0xFF bytes before them.
TEST_F(TmsVdp, MulticolourDrawsFourByFourBlocksFromTheRowsBytePair) {
  reg(1, 0x48);
  reg(2, 0x06);
  poke(0x1800, {0x01});           // row 0: bytes 0 and 1
  poke(0x1800 + 32, {0x01});      // row 1: bytes 2 and 3
  poke(0x1800 + 5 * 32 + 3, {0x02});  // row 5: bytes 2 and 3
  poke(0x0008, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
  poke(0x0010, {0xFF, 0xFF, 0xAB, 0xCD});
  render();
  Picture expected;
  for (const char* row : {"11112222", "33334444", "55556666", "77778888"})
    for (int k = 0; k < 4; ++k) expected.push_back(std::string(row) + "0");
  // The ninth pixel of each line belongs to column 1, where name 0 has only zero bytes, so it
  // shows that the blocks stop at the cell's edge.
  EXPECT_EQ(picture(0, 0, 9, 16), expected);
  expected.clear();
  for (const char* row : {"AAAABBBB", "CCCCDDDD"})
    for (int k = 0; k < 4; ++k) expected.push_back(row);
  EXPECT_EQ(picture(24, 40, 8, 8), expected);
}

// Row 8 is in the second third, so name 1 becomes 0x101 and reads from 0x101 * 8 = 0x0808. Row 8
// modulo 4 is 0, which selects the first byte pair, as in row 0.
TEST_F(TmsVdp, MulticolourVariationWidensTheNameByTheScreenThird) {
  reg(0, 0x02);
  reg(1, 0x48);
  reg(2, 0x0E);  // names 0x3800
  reg(4, 0x03);  // patterns 0, mask 0x3FF
  poke(0x3800, {0x01});
  poke(0x3800 + 8 * 32, {0x01});
  poke(0x0008, {0x12, 0x34});
  poke(0x0808, {0x9A, 0xBC});
  render();
  Picture top, third1;
  for (int k = 0; k < 8; ++k) top.push_back(k < 4 ? "11112222" : "33334444");
  for (int k = 0; k < 8; ++k) third1.push_back(k < 4 ? "9999AAAA" : "BBBBCCCC");
  EXPECT_EQ(picture(0, 0, 8, 8), top);
  EXPECT_EQ(picture(0, 64, 8, 8), third1);
}

// The variations' cells below the first third take their bytes from a wider
// pattern table: a byte changed there alone redraws the cell that shows it.
// Colours at 0x2000 and names at 0x3800 lie outside the patterns (0-0x17FF).
TEST_F(TmsVdp, AVariationsCellIsRedrawnWhenItsWidenedPatternChanges) {
  struct Case {
    const char* name;
    int r1, name_at;
    std::initializer_list<int> bytes;  // at 0x0808, block 0x101 (third 1, name 1)
    int x, w;
    std::string line64;  // x .. x + w - 1 of line 64
  };
  const Case cases[] = {
      {"text 1 variation", 0x50, 0x3800 + 8 * 40, {0xFC}, 8, 6, "FFFFFF"},
      {"multicolour variation", 0x48, 0x3800 + 8 * 32, {0x9A}, 0, 8, "9999AAAA"},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    reg(0, 0x02);
    reg(1, c.r1);
    reg(2, 0x0E);  // names 0x3800
    reg(3, 0x80);  // colours 0x2000
    reg(4, 0x03);  // patterns 0, mask 0x3FF
    reg(7, 0xF4);
    poke(c.name_at, {0x01});  // row 8, column 0
    // This first update uses up the changes made by the setup. Without it the next one would
    // redraw the cell anyway, and the test would pass even if the write to 0x0808 marked nothing.
    render();
    poke(0x0808, c.bytes);
    render(0);
    EXPECT_EQ(picture(c.x, 64, c.w, 1)[0], c.line64) << c.name;
  }
}

// Display bit aside, R1 0x58 sets the text and multicolour bits together. The line is 8 border
// pixels, 40 columns of four foreground and two background pixels, and 8 more of border, 256 in
// all, whatever the VRAM holds.
TEST_F(TmsVdp, TheBogusModesDrawStripesInR7sColours) {
  for (int r0 : {0x00, 0x02}) {
    power(1, 0x4000);
    reg(0, r0);
    reg(1, 0x58);
    reg(7, 0xF4);
    render();
    const std::string line = "44444444" + repeat("FFFF44", 40) + "44444444";
    for (int y : {0, 100, 191}) EXPECT_EQ(picture(0, y, 256, 1)[0], line) << "R0 " << r0 << " line " << y;
  }
}

TEST_F(TmsVdp, WithTheDisplayOffTheScreenIsTheBackdropsWholePenAndTheStatusStays) {
  struct Case {
    int r7;
    int colour;
  };
  const Case cases[] = {{0x07, 7}, {0x00, 1}, {0xF0, 1}, {0x4F, 15}};
  for (const Case& c : cases) {
    machine(16, 0);
    power(1, 0x4000);
    graphic2_layout(0x00);
    sprite(0, 10, 10, 0, 0x0F);
    poke(0x1B04, {208});
    fill(0x3800, 8, 0xFF);
    reg(7, c.r7);
    tms_vdp_status_r(0);
    render();
    EXPECT_EQ(chip().backdrop, c.colour) << "R7 " << c.r7;
    for (int y : {0, 11, 191})
      for (int x : {0, 11, 255})
        EXPECT_EQ(pixel(x, y), tms_test_pen(c.colour) & 0xFFFF) << "R7 " << c.r7 << " at " << x << ", " << y;
    // In 0x1F the frame, fifth sprite and collision bits are all clear, so an update that set one
    // of them would show here.
    EXPECT_EQ(chip().S, 0x1F) << "R7 " << c.r7;
  }
}

TEST_F(TmsVdp, AtSixteenBitsTheBackgroundKeepsThePensLowByteAndSpritesTheWholePen) {
  machine(16, 0);
  power(1, 0x4000);
  graphic2_layout();
  poke(0x2000, {0xA0});
  fill(0x0000, 1, 0xFF);  // character 0, line 0: colour A
  // A sprite appears one line below its Y byte, so Y 99 puts its top line at 100, where the pixel
  // is read below.
  sprite(0, 99, 50, 0, 0x03);
  poke(0x1B04, {208});
  fill(0x3800, 8, 0xFF);
  render();
  EXPECT_EQ(pixel(0, 0), tms_test_pen(10) & 0xFF);
  EXPECT_EQ(pixel(0, 1), tms_test_pen(0) & 0xFF);
  EXPECT_EQ(pixel(50, 100), tms_test_pen(3) & 0xFFFF);
}

TEST_F(TmsVdp, AFrameWithNothingChangedDrawsNothingAndRestoresTheStatus) {
  graphic2_layout();
  fill(0x2000, 0x1800, 0x20);
  fill(0x0000, 0x1800, 0xFF);  // colour 2 everywhere
  render();
  ASSERT_EQ(chip().S, 0x80);
  // The marked pixel lies in the middle of a cell: if the next update copied its line, the mark
  // would be replaced by colour 2. The status read clears the frame bit, so finding 0x80 again
  // proves that the update still sets it when no line changes.
  set_pixel(10, 10, 0x77);
  tms_vdp_status_r(0);
  render(0);
  EXPECT_EQ(pixel(10, 10), 0x77u);
  EXPECT_EQ(chip().S, 0x80);
  // a full refresh copies the kept background again
  render(1);
  EXPECT_EQ(pixel(10, 10), tms_test_pen(2) & 0xFF);
}

TEST_F(TmsVdp, TheCopyCoversTheVisibleAreaOnly) {
  graphic2_layout();
  fill(0x2000, 0x1800, 0x20);
  fill(0x0000, 0x1800, 0xFF);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) set_pixel(x, y, 0x77);
  // The bounds are inclusive and run left, right, top, bottom. The samples below take two opposite
  // corners inside, then one pixel just left of the area and one just below it, which must keep
  // the 0x77 written beforehand.
  Machine->visible_rect = {8, 247, 16, 175};
  render();
  EXPECT_EQ(pixel(7, 100), 0x77u);
  EXPECT_EQ(pixel(8, 16), tms_test_pen(2) & 0xFF);
  EXPECT_EQ(pixel(247, 175), tms_test_pen(2) & 0xFF);
  EXPECT_EQ(pixel(100, 176), 0x77u);
}

// The dirty maps at work: after any run of writes the incrementally drawn
// screen equals a redraw of everything.
TEST_F(TmsVdp, RedrawingOnlyWhatChangedGivesTheSamePictureAsRedrawingAll) {
  struct Case {
    const char* name;
    int r0, r1;
  };
  const Case cases[] = {{"graphic 1", 0x00, 0x40}, {"graphic 2", 0x02, 0x40}, {"text 1", 0x00, 0x50},
                        {"text 1 variation", 0x02, 0x50}, {"multicolour", 0x00, 0x48},
                        {"multicolour variation", 0x02, 0x48}};
  for (const Case& c : cases) {
    power(1, 0x4000);
    graphic2_layout(c.r1);
    reg(0, c.r0);
    std::mt19937 random(7);
    for (int a = 0; a < 0x4000; a += 3) poke(a, {static_cast<int>(random() & 0xFF)});
    // A Y of 208 in the first entry ends the sprite list at once, so only the background is
    // compared. The random writes below skip this address to keep it so.
    poke(0x1B00, {208});
    render();
    for (int step = 0; step < 60; ++step) {
      const int writes = 1 + static_cast<int>(random() % 12);
      for (int w = 0; w < writes; ++w) {
        int a = static_cast<int>(random() & 0x3FFF);
        if (a == 0x1B00)
          continue;
        poke(a, {static_cast<int>(random() & 0xFF)});
      }
      if (step % 10 == 9) {
        const int r = 2 + static_cast<int>(random() % 6);  // R2-R7: the tables and colours move
        reg(r, static_cast<int>(random() & 0xFF));
        // The register picked above may be R5, which would move the sprite table away from its end
        // mark. Writing 0x36 puts it back at 0x36 * 0x80 = 0x1B00.
        reg(5, 0x36);
      }
      render(0);
      const std::vector<uint32_t> incremental = whole_screen();
      // The incremental picture is already copied when everything is marked dirty. The full redraw
      // also gives the next step a correct start, so a difference is reported at the step that
      // caused it and doesn't build up.
      tms_vdp_after_state_load();  // everything dirty
      render(0);
      ASSERT_EQ(incremental, whole_screen()) << c.name << " step " << step;
    }
  }
}

TEST_F(TmsVdp, EveryOrientationAndMarkingShowsTheSamePicture) {
  // graphic 2 with sprites, and the text variation with its border fills
  auto draw = [this](int r1) {
    graphic2_layout(r1);
    reg(7, 0x4C);
    std::mt19937 random(3);
    for (int a = 0; a < 0x1800; ++a) poke(a, {static_cast<int>(random() & 0xFF)});
    for (int a = 0x2000; a < 0x3800; ++a) poke(a, {static_cast<int>(random() & 0xFF)});
    for (int n = 0; n < 8; ++n) sprite(n, 20 * n, 30 * n, 4 * n, n + 2);
    // Eight sprites of 4 bytes end at 0x1B20, where the list is closed. At 16 x 16 their names, 0
    // to 28 in steps of 4, use 32 bytes each, exactly the 0x100 bytes filled at 0x3800.
    poke(0x1B20, {208});
    for (int a = 0x3800; a < 0x3900; ++a) poke(a, {static_cast<int>(random() & 0xFF)});
    render();
    return whole_screen();
  };
  struct Case {
    const char* name;
    int depth, orientation;
    uint32_t video_flags;
  };
  const Case cases[] = {
      {"swapped and mirrored", 8, ORIENT_TRANSPOSE | ORIENT_MIRROR_X, 0},
      {"mirrored in y", 8, ORIENT_MIRROR_Y, 0},
      {"upright with dirty marking", 8, 0, VIDEO_DIRTY_MARKING},
      {"sixteen bits, rotated", 16, ORIENT_TRANSPOSE | ORIENT_MIRROR_Y, 0},
  };
  for (int r1 : {0x42, 0x50}) {
    setup.video_flags = 0;
    machine(8, 0);
    power(1, 0x4000);
    const std::vector<uint32_t> upright = draw(r1);
    for (const Case& c : cases) {
      setup.video_flags = c.video_flags;
      machine(c.depth, c.orientation);
      power(1, 0x4000);
      const std::vector<uint32_t> shown = draw(r1);
      ASSERT_EQ(shown.size(), upright.size());
      for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(digit(shown[i]), digit(upright[i])) << c.name << ", R1 " << r1 << " at " << i % 256 << ", " << i / 256;
    }
  }
}

// The backdrop in pen 0, on a real palette (one pen per colour, 16 bits).
TEST_F(TmsVdp, TheBackdropColourIsLoadedIntoPenZeroAndZeroMeansBlack) {
  SystemDriver driver{};
  driver.name = "coleco";
  driver.config = &setup;
  Machine->system = &driver;
  setup.video_flags = VIDEO_MODIFIES_PALETTE;
  setup.palette_init_cb = tms_vdp_palette_init;
  machine(16, 0);
  ASSERT_EQ(osd_open_display(256, 192, 16, 60, 0, 0), 0);
  osd_display_gamma_level_set(1.0f);
  ASSERT_EQ(palette_open(), 0);
  ASSERT_EQ(palette_build(), 0);
  power(1, 0x4000);
  // Reads the colour back from the display through the pen that stands for colour 0, so the test
  // sees what was really loaded and not just the chip's own note of the backdrop.
  auto pen0 = [] {
    uint8_t rgb[3];
    osd_query_pen_rgb(static_cast<int>(Machine->pen_table[0]), &rgb[0], &rgb[1], &rgb[2]);
    return std::vector<int>{rgb[0], rgb[1], rgb[2]};
  };
  uint8_t colours[16 * 3];
  uint16_t colortable[16];
  tms_vdp_palette_init(colours, colortable, nullptr);
  graphic2_layout();
  // Every backdrop, each with a foreground nibble that must not matter; 0
  // (transparent) shows colour 1, black.
  for (int r7 = 0; r7 < 16; ++r7) {
    // The high nibble is the complement of the low one: r7 3 writes 0xC3 and r7 0 writes 0xF0. The
    // two nibbles are never equal, so taking the wrong one would give a different backdrop.
    reg(7, (15 - r7) << 4 | r7);
    render();
    palette_clear_changed_flags();
    const int backdrop = r7 == 0 ? 1 : r7;
    EXPECT_EQ(chip().backdrop, backdrop) << "R7 " << r7;
    const uint8_t* rgb = colours + 3 * backdrop;
    EXPECT_EQ(pen0(), (std::vector<int>{rgb[0], rgb[1], rgb[2]})) << "R7 " << r7;
  }
  EXPECT_EQ(std::vector<int>(colours + 3, colours + 6), (std::vector<int>{0, 0, 0})) << "colour 1 is black";
  // Closed in the reverse of the order they were opened: the chip, then the palette, then the
  // display.
  tms_vdp_power_down();
  palette_close();
  osd_end_display();
}

}  // namespace
