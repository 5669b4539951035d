// Host pens: the pen choice for each bitmap depth, the direct-colour set-ups,
// pen changes and read-back, the gamma table and dimming, and how dirty pens
// reach the window palette and the lookup tables on a drawn frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "src/host/blit/blit.h"
#include "src/host/dirtymap.h"
#include "src/host/entry.h"
#include "src/host/frame.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/window.h"
#include "src/drawing/element.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"
#include "tests/support/hash_mix.h"

namespace {

// Defaulted equality lets the EXPECT_EQ and ASSERT_EQ checks below compare whole colours instead
// of three channels each.
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// GoogleTest finds this through the namespace of Rgb and uses it to print a failed comparison. The
// casts to int matter, because a uint8_t sent to a stream prints as a character, not a number.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// Reads the pen table directly, three bytes per pen, so a test can see the stored colour without
// going through osd_query_pen_rgb. The pen must lie below pen_state.pen_count, as nothing here
// checks it.
Rgb stored(uint32_t pen) {
  const uint8_t* p = pen_state.pen_rgb + 3 * pen;
  return {p[0], p[1], p[2]};
}

// Asks through the public call, which also answers for direct-colour pens that are pixel values
// rather than numbers in the table.
Rgb queried(uint32_t pen) {
  Rgb c{};
  osd_query_pen_rgb(static_cast<int>(pen), &c.r, &c.g, &c.b);
  return c;
}

// A test fills rgb through grey_palette() and colour(), then calls setup(), which opens the pens
// for a depth and gets the pen numbers back in pens. draw_frame() then carries pending changes to
// the tables or the window palette. The order matters: setup() passes the two vectors' storage, so
// they must be sized first.
struct Pens : testing::Test {
  ElementSet font{};
  // Colour set-up writes the UI's pens here through the font. No case expects 99, so a leftover 99
  // shows an entry that was not written.
  uint32_t ui_table[4] = {99, 99, 99, 99};
  // The program always has the machine's set-up when it opens the display:
  // the UI area is taken from its screen size.
  MachineSetup machine_setup{};
  testsupport::GlobalsGuard globals;
  std::vector<uint8_t> rgb;      // the colours handed to osd_setup_colors
  std::vector<uint32_t> pens;    // the pens it hands back

  void SetUp() override {
    // An opened display also sets the pacing and the skip level.
    globals.keep(*Machine, pen_state, blit_state, window_state)
        .keep(host_options, entry_state, dirty_map_state, frame_state);
    font.colortable = ui_table;
    Machine->ui_font = &font;
    machine_setup.frame_rate = 60;
    machine_setup.screen_width = 100;
    machine_setup.screen_height = 100;
    Machine->config = &machine_setup;
    // With gamma 1 and full brightness a level equals its channel value, so tests that do not set
    // them can expect plain colours.
    host_options.gamma = 1.0f;
    host_options.dirty = 0;
  }
  void TearDown() override { pens_close_display(); }

  // count colours, all mid grey unless set later with colour().
  void grey_palette(int count) {
    rgb.assign(3 * count, 100);
    // There is room for at least three pens because a direct 15-bit set-up hands back red, green
    // and blue pens even for a count of 0. The filler value makes a pen that was never written
    // stand out.
    pens.assign(count < 3 ? 3 : count, 0xdeadbeef);
  }
  void colour(int k, Rgb c) {
    rgb[3 * k] = c.r;
    rgb[3 * k + 1] = c.g;
    rgb[3 * k + 2] = c.b;
  }
  Rgb colour(int k) const { return {rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]}; }

  // Opens the pens anew on each call, so a test can go through several depths in turn. Levels that
  // must be in force at set-up cannot be set before this call and a test has to make the two calls
  // itself.
  int setup(int depth, int count, bool modifiable = false, uint32_t flags = 0) {
    pens_open_display(depth, flags);
    return osd_setup_colors(count, rgb.data(), pens.data(), modifiable, nullptr, nullptr);
  }
  // A drawn frame's colour steps.
  void draw_frame(int depth) {
    // The bitmap has no pixels, since only its depth counts here: 16 leads to the lookup tables, 8
    // to the window palette. The gamma table is rebuilt first because pen changes are turned into
    // levels through it.
    Bitmap frame{16, 16, depth, nullptr, nullptr};
    rebuild_gamma_table();
    apply_pen_changes(&frame);
  }
};

// One set-up and the pens it must give. With two pens to spare, colour k gets pen_count - 1 - k
// and pens 0 and 1 go to the UI; otherwise colours keep their own numbers, except that the darkest
// trades places with colour 0.
struct PenChoiceCase {
  const char* name;
  int depth, count;
  int darkest, brightest;  // colours made black and white (-1: none)
  bool all_white;
  int pen_count;
  uint32_t pen_of_first, pen_of_last, pen_of_7;
  uint32_t ui_background, ui_foreground;
};

// Worked rows: 16 colours on 8-bit give 255 - 15 = 240 for the last, and 254 colours give 255 -
// 253 = 2, just above the UI's pair. With 255 colours only one pen would be left over, so the
// numbering changes. On 16-bit the table grows instead: 32768 + 2 pens, the first colour on 32769.
const PenChoiceCase pen_choice_cases[] = {
    {"16 on 8-bit: top down", 8, 16, -1, -1, false, 256, 255, 240, 248, 0, 1},
    {"254 on 8-bit: still top down", 8, 254, 7, 9, false, 256, 255, 2, 248, 0, 1},
    {"15-bit counts as 16-bit", 15, 16, -1, -1, false, 18, 17, 2, 10, 0, 1},
    {"255 on 8-bit: own numbers, darkest 7 swaps with 0", 8, 255, 7, 9, false, 256, 7, 254, 0, 0, 9},
    {"256, colour 7 darkest", 8, 256, 7, 200, false, 256, 7, 255, 0, 0, 200},
    {"256, colour 0 brightest: its pen is 7", 8, 256, 7, 0, false, 256, 7, 255, 0, 0, 7},
    {"256 all white: colour 0 is darkest and brightest", 8, 256, -1, -1, true, 256, 0, 255, 7, 0, 0},
    {"32768 on 16-bit", 16, 32768, -1, -1, false, 32770, 32769, 2, 32762, 0, 1},
};

TEST_F(Pens, PenChoiceForEachDepthAndCount) {
  for (const PenChoiceCase& c : pen_choice_cases) {
    SCOPED_TRACE(c.name);
    grey_palette(c.count);
    // Red runs from 40 to 189, so the black and white set below are the clear extremes and the
    // choice of darkest and brightest cannot depend on a tie. The all-white case makes it a full
    // tie, which colour 0 wins both ways.
    for (int k = 0; k < c.count; ++k)
      colour(k, c.all_white ? Rgb{255, 255, 255} : Rgb{uint8_t(40 + k % 150), 100, 100});
    if (c.darkest >= 0)
      colour(c.darkest, {0, 0, 1});
    if (c.brightest >= 0)
      colour(c.brightest, {250, 250, 250});
    // Refilled for each case, or the UI pens of the case before could pass for this one's.
    std::fill(std::begin(ui_table), std::end(ui_table), 99u);

    ASSERT_EQ(setup(c.depth, c.count), 0);
    EXPECT_EQ(pen_state.pen_count, c.pen_count);
    EXPECT_EQ(pens[0], c.pen_of_first);
    EXPECT_EQ(pens[c.count - 1], c.pen_of_last);
    EXPECT_EQ(pens[7], c.pen_of_7);
    // The four entries are two pairs, background then foreground and the same pair reversed, so
    // text can be drawn normally or inverted.
    EXPECT_EQ(ui_table[0], c.ui_background);
    EXPECT_EQ(ui_table[1], c.ui_foreground);
    EXPECT_EQ(ui_table[2], c.ui_foreground);
    EXPECT_EQ(ui_table[3], c.ui_background);
    for (int k = 0; k < c.count; ++k)
      ASSERT_EQ(stored(pens[k]), colour(k)) << "colour " << k;
    if (c.pen_of_first != 0 && c.pen_of_first != 7) {  // top down: pens 0 and 1 kept for the UI
      EXPECT_EQ(stored(0), (Rgb{0, 0, 0}));
      EXPECT_EQ(stored(1), (Rgb{255, 255, 255}));
    }
    EXPECT_TRUE(pen_state.pens_changed);
    // Every pen must start dirty, the UI's and unused ones included, so that the first drawn frame
    // fills the whole table or palette.
    int clean = 0;
    for (int p = 0; p < pen_state.pen_count; ++p)
      clean += pen_state.pen_dirty[p] == 0;
    EXPECT_EQ(clean, 0);
  }
}

TEST_F(Pens, DebuggerPensAreTheirOwnNumbersAndItsPaletteIsKept) {
  grey_palette(16);
  // 16 colours of three bytes. The check at the end compares addresses: the pen state keeps the
  // caller's pointer, not a copy of the colours.
  uint8_t debug_palette[48] = {};
  uint32_t debug_pens[16];
  pens_open_display(8, 0);
  ASSERT_EQ(osd_setup_colors(16, rgb.data(), pens.data(), 0, debug_palette, debug_pens), 0);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(debug_pens[i], i);
  EXPECT_EQ(pen_state.debugger_palette, debug_palette);
}

TEST_F(Pens, WithoutUiFontThePensAreStillChosen) {
  // Without a font there is no UI table to write, but the numbering must stay the same: four
  // colours make six pens, so colour 0 is on 5 and the UI foreground on 1.
  Machine->ui_font = nullptr;
  grey_palette(4);
  ASSERT_EQ(setup(16, 4), 0);
  EXPECT_EQ(pens[0], 5u);
  EXPECT_EQ(pen_state.ui_foreground_pen, 1u);
}

TEST_F(Pens, Direct15PensAreTheirOwn555Colours) {
  // No colours are handed over: the pen is itself the 5-5-5 pixel, so all 32768 values have an
  // entry in the pen table.
  grey_palette(0);
  ASSERT_EQ(setup(15, 0, false, VIDEO_DIRECT_COLOUR), 0);
  EXPECT_EQ(pen_state.pen_count, 32768);
  EXPECT_EQ(pens[0], 0x7c00u);
  EXPECT_EQ(pens[1], 0x03e0u);
  EXPECT_EQ(pens[2], 0x001fu);
  EXPECT_EQ(ui_table[0], 0u);
  EXPECT_EQ(ui_table[1], 0x7fffu);
  EXPECT_EQ(stored(0x7fff), (Rgb{255, 255, 255}));
  EXPECT_EQ(stored(0x4210), (Rgb{132, 132, 132}));  // 16 of 31 in each channel
  EXPECT_EQ(stored(0x0401), (Rgb{8, 0, 8}));
  EXPECT_NE(pen_state.blit_lookup16, nullptr);
  EXPECT_NE(pen_state.blit_lookup32, nullptr);
  EXPECT_TRUE(pen_state.pens_changed);
}

TEST_F(Pens, Direct32PensAreDisplayPixelsLevelledAtSetUp) {
  grey_palette(3);
  // One primary per colour shows which byte each channel lands in. The 128 in green is a middle
  // level, which gamma changes while it leaves 0 and 255 alone.
  colour(0, {255, 0, 0});
  colour(1, {0, 128, 0});
  colour(2, {0, 0, 255});
  ASSERT_EQ(setup(32, 3, false, VIDEO_DIRECT_COLOUR), 0);
  EXPECT_EQ(pen_state.pen_count, 2);
  EXPECT_EQ(pen_state.blit_lookup16, nullptr);
  EXPECT_EQ(pen_state.blit_lookup32, nullptr);
  EXPECT_EQ(pens[0], 0x00ff0000u);
  EXPECT_EQ(pens[1], 0x00008000u);
  EXPECT_EQ(pens[2], 0x000000ffu);
  EXPECT_EQ(ui_table[0], 0u);
  EXPECT_EQ(ui_table[1], 0x00ffffffu);

  // Gamma 2 and half brightness apply to the levels, at set-up only.
  pens_open_display(32, VIDEO_DIRECT_COLOUR);
  // The levels are set between opening and colour set-up, since the 32-bit pens take them in when
  // they are made. Calling setup() here would open the display again after the levels were set.
  osd_display_gamma_level_set(2.0f);
  osd_display_brightness_level_set(50);
  ASSERT_EQ(osd_setup_colors(3, rgb.data(), pens.data(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(pens[0], 0x007f0000u);  // trunc(1 x 127.5)
  EXPECT_EQ(pens[1], 0x00005a00u);  // trunc(sqrt(128 / 255) x 127.5) = 90
}

// A change offered to colour 2, which starts as (1, 2, 3), and whether the pen must become dirty.
struct ModifyCase {
  const char* name;
  bool modifiable;
  Rgb colour;
  bool changes;
};

const ModifyCase modify_cases[] = {
    {"same colour", true, {1, 2, 3}, false},
    {"new blue", true, {1, 2, 4}, true},
    {"new red", true, {0, 2, 3}, true},
    {"static palette", false, {9, 9, 9}, false},
};

TEST_F(Pens, ModifyPen) {
  entry_state.log_switch = 1;
  for (const ModifyCase& c : modify_cases) {
    SCOPED_TRACE(c.name);
    grey_palette(4);
    colour(2, {1, 2, 3});
    ASSERT_EQ(setup(16, 4, c.modifiable), 0);
    // Drawing clears the dirty marks that set-up leaves on every pen. Without it the checks below
    // could not tell whether osd_modify_pen() set them.
    draw_frame(16);
    ASSERT_FALSE(pen_state.pens_changed);

    testing::internal::CaptureStderr();
    osd_modify_pen(pens[2], c.colour.r, c.colour.g, c.colour.b);
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(pen_state.pens_changed, c.changes);
    EXPECT_EQ(pen_state.pen_dirty[pens[2]] != 0, c.changes);
    EXPECT_EQ(stored(pens[2]), c.modifiable ? c.colour : (Rgb{1, 2, 3}));
    bool logged = err.find("error: osd_modify_pen() called with modifiable_palette == 0\n") != std::string::npos;
    EXPECT_EQ(logged, !c.modifiable) << err;
  }
  // A pen past the table changes nothing (a sanitizer build sees any write).
  grey_palette(4);
  ASSERT_EQ(setup(16, 4, true), 0);
  draw_frame(16);
  // The table holds six pens, four colours and the UI's two, so pen_count is the first number past
  // the end and -1 the last before the start.
  osd_modify_pen(pen_state.pen_count, 1, 2, 3);
  osd_modify_pen(-1, 1, 2, 3);
  EXPECT_FALSE(pen_state.pens_changed);
}

struct GammaCase {
  float gamma;
  int brightness;
  float dim;
  int index;
  int32_t level;
};

// An entry is trunc(255 x (i / 255)^(1 / gamma) x brightness / 100 x dim). Entry 128 at gamma 2
// gives 180.66, so 180; at gamma 0.5 it gives 64.25, so 64. Entry 255 dimmed by 0.65 gives 165.75,
// so 165.
const GammaCase gamma_cases[] = {
    {1.0f, 100, 1.0f, 0, 0},    {1.0f, 100, 1.0f, 255, 255}, {1.0f, 100, 1.0f, 128, 128},
    {1.0f, 50, 1.0f, 255, 127}, {2.0f, 100, 1.0f, 128, 180}, {0.5f, 100, 1.0f, 128, 64},
    {1.0f, 100, 0.65f, 255, 165},
};

TEST_F(Pens, GammaTable) {
  for (const GammaCase& c : gamma_cases) {
    SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << ", brightness " << c.brightness
                                    << " %, dim " << c.dim << ", entry " << c.index);
    pens_open_display(8, 0);
    osd_display_gamma_level_set(c.gamma);
    osd_display_brightness_level_set(c.brightness);
    display_dim_factor_set(c.dim);
    ASSERT_TRUE(pen_state.gamma_table_dirty);
    rebuild_gamma_table();
    EXPECT_FALSE(pen_state.gamma_table_dirty);
    EXPECT_EQ(pen_state.gamma_table[c.index], c.level);
  }
  // Not due: left alone.
  pen_state.gamma_table[3] = -7;
  // The planted -7 is a level no rebuild produces, so finding it afterwards proves that the table
  // was not written.
  rebuild_gamma_table();
  EXPECT_EQ(pen_state.gamma_table[3], -7);
}

TEST_F(Pens, GammaAndBrightnessReadBackWhatWasSet) {
  pens_open_display(8, 0);
  EXPECT_EQ(osd_display_gamma_level(), 1.0f);
  EXPECT_EQ(osd_display_brightness_level(), 100);
  osd_display_gamma_level_set(1.7f);
  EXPECT_EQ(osd_display_gamma_level(), 1.7f);
  // Every whole percentage must come back exactly, also above 100. A conversion that truncated
  // could return a value one short.
  for (int percent = 0; percent <= 200; ++percent) {
    osd_display_brightness_level_set(percent);
    ASSERT_EQ(osd_display_brightness_level(), percent);
  }
}

TEST_F(Pens, DimmingRecomputesEveryPenButTheUiForeground) {
  grey_palette(3);
  colour(0, {255, 255, 255});
  colour(1, {0, 0, 0});
  colour(2, {255, 0, 0});
  // Three colours on 16-bit take pens 4, 3 and 2, leaving pen 1 as the UI foreground.
  ASSERT_EQ(setup(16, 3), 0);
  draw_frame(16);
  EXPECT_EQ(pen_state.blit_lookup32[pens[0]], 0x00ffffffu);

  // No pen is modified between these frames, so the new factor alone must cause the recomputing.
  // 255 x 0.65 truncates to 165, which is 0xa5; black stays 0.
  display_dim_factor_set(0.65f);  // frozen
  draw_frame(16);
  EXPECT_EQ(pen_state.blit_lookup32[pens[0]], 0x00a5a5a5u);
  EXPECT_EQ(pen_state.blit_lookup32[pens[1]], 0u);
  EXPECT_EQ(pen_state.blit_lookup32[pens[2]], 0x00a50000u);
  EXPECT_EQ(pen_state.blit_lookup32[1], 0x00ffffffu) << "UI foreground";

  display_dim_factor_set(1.0f);  // resumed
  draw_frame(16);
  EXPECT_EQ(pen_state.blit_lookup32[pens[0]], 0x00ffffffu);
  EXPECT_EQ(pen_state.blit_lookup32[pens[2]], 0x00ff0000u);
}

enum class Table { none, lookup8, lookup16, lookup32 };

// The table a blit must use for a source and display depth. None means a null pointer: the pixels
// need no lookup.
struct LookupCase {
  const char* name;
  int src_depth, dst_depth;
  Table table;
  uint32_t entry5;  // for lookup8: window palette entry 5 = (255, 0, 0)
};

// A 16-bit entry holds its pixel twice, so full red, 0x7c00, reads 0x7c007c00. Depth 15 counts as
// 16 on the source side, and a 24-bit display shares the tables of a 32-bit one.
const LookupCase lookup_cases[] = {
    {"8 on 16", 8, 16, Table::lookup8, 0x7c007c00},
    {"8 on 24", 8, 24, Table::lookup8, 0x00ff0000},
    {"8 on 32", 8, 32, Table::lookup8, 0x00ff0000},
    {"8 on 8", 8, 8, Table::none, 0},
    {"16 on 8", 16, 8, Table::none, 0},
    {"16 on 16", 16, 16, Table::lookup16, 0},
    {"15 on 16", 15, 16, Table::lookup16, 0},
    {"15 on 32", 15, 32, Table::lookup32, 0},
    {"16 on 24", 16, 24, Table::lookup32, 0},
    {"32 on 32", 32, 32, Table::none, 0},
};

TEST_F(Pens, BlitLookupForEachPairOfDepths) {
  grey_palette(4);
  ASSERT_EQ(setup(16, 4), 0);
  set_window_palette_entry(5, 255, 0, 0);
  for (const LookupCase& c : lookup_cases) {
    SCOPED_TRACE(c.name);
    BlitJob job{};
    job.dst_depth = c.dst_depth;
    job.src_depth = c.src_depth;
    const uint32_t* lookup = blit_lookup_for(&job);
    const uint32_t* want = c.table == Table::lookup8    ? pen_state.blit_lookup8
                           : c.table == Table::lookup16 ? pen_state.blit_lookup16
                           : c.table == Table::lookup32 ? pen_state.blit_lookup32
                                                        : nullptr;
    EXPECT_EQ(lookup, want);
    if (c.table == Table::lookup8) {
      EXPECT_EQ(lookup[5], c.entry5) << std::hex << lookup[5];
    }
  }
  // A 5-6-5 display takes six bits of green.
  blit_state.reduce_shift[CHANNEL_GREEN] = 2;
  // Red moves up one bit to make room for the sixth green bit. Yellow then becomes 31 << 11 | 63
  // << 5 = 0xffe0, again stored twice. The table must notice the new shifts as well as the new
  // palette entry.
  blit_state.pos16_shift[CHANNEL_RED] = 11;
  set_window_palette_entry(5, 255, 255, 0);
  BlitJob job{};
  job.dst_depth = 16;
  job.src_depth = 8;
  EXPECT_EQ(blit_lookup_for(&job)[5], 0xffe0ffe0u);
}

using testsupport::mix;

// The 8-bit lookup is kept between calls and made again only when its
// sources change: after every change of a random sequence (palette entries,
// written through the window or into its palette directly, colour shifts,
// display depths) it holds what a table made afresh holds, and says it was
// made again exactly when it was.
TEST_F(Pens, BlitLookup8IsKeptUntilThePaletteOrThePixelFormatChanges) {
  grey_palette(4);
  ASSERT_EQ(setup(16, 4), 0);
  enum class Change { none, entry, same_entry, palette_bytes, shift, depth };
  int remakes = 0;
  int dst_depth = 16;
  BlitJob first{};
  first.dst_depth = dst_depth;
  first.src_depth = 8;
  // Makes the table once before the loop, so that a first step without a change already has a
  // current table to keep.
  blit_lookup_for(&first);
  for (uint32_t step = 0; step < 400; ++step) {
    const uint32_t r = mix(step + 7);
    // The low part of the number picks the change, bits 8 to 15 the palette entry and higher bits
    // the details. The sequence is the same on every run, so a failing step can be repeated.
    const Change change = static_cast<Change>(r % 6);
    const uint32_t pen = r >> 8 & 0xff;
    const WindowColour was = window_state.window_palette[pen];
    switch (change) {
      case Change::none:
        break;
      case Change::entry:
        // Inverting green guarantees that the entry differs from before, so this change must
        // always cause a remake.
        set_window_palette_entry(pen, static_cast<uint8_t>(r >> 16), static_cast<uint8_t>(~was.green),
                                 static_cast<uint8_t>(r >> 24));
        break;
      case Change::same_entry:
        set_window_palette_entry(pen, was.red, was.green, was.blue);
        break;
      case Change::palette_bytes:
        // Bypasses the setter, so a table that relied on being told of changes would go stale
        // here. Adding one, with wrap-around at 255, always alters the byte.
        window_state.window_palette[pen].blue = static_cast<uint8_t>(was.blue + 1);
        break;
      case Change::shift: {
        int32_t* shifts[] = {blit_state.reduce_shift, blit_state.pos16_shift, blit_state.pos32_shift};
        // Bit 16 picks the 32-bit positions; otherwise bit 17 picks between the reduce shifts and
        // the 16-bit positions. Flipping only the lowest bit keeps each shift within one of its
        // starting value over all the steps.
        shifts[r >> 16 & 1 ? 2 : r >> 17 & 1][r >> 20 & 1 ? CHANNEL_GREEN : CHANNEL_BLUE] ^= 1;
        break;
      }
      case Change::depth:
        dst_depth = dst_depth == 16 ? 32 : 16;
        break;
    }
    SCOPED_TRACE(testing::Message() << "step " << step << ", change " << static_cast<int>(change));
    BlitJob job{};
    job.dst_depth = dst_depth;
    job.src_depth = 8;
    bool remade = false;
    const uint32_t* kept = blit_lookup_for(&job, &remade);
    // A copy is needed because the fresh table is built in the same storage: without it the
    // comparison below would be of the table with itself.
    const std::vector<uint32_t> entries(kept, kept + 256);
    remakes += remade;
    // a shift that only the other depth reads may remake the table; any other change must
    const bool must = change == Change::entry || change == Change::palette_bytes || change == Change::depth;
    const bool may = must || change == Change::shift;
    if (must) {
      EXPECT_TRUE(remade);
    }
    if (!may) {
      EXPECT_FALSE(remade);
    }
    // Forces a remake from the present sources. It also leaves the table current for the next
    // step, so that step is judged on its own change alone.
    pen_state.lookup8_source.made = false;
    bool fresh_remade = false;
    const uint32_t* fresh = blit_lookup_for(&job, &fresh_remade);
    EXPECT_TRUE(fresh_remade);
    EXPECT_EQ(fresh, kept);
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), fresh)) << "the kept table differs from a fresh one";
  }
  // Three of the six changes must remake and one may, so about 200 to 267 of 400 steps are
  // expected. The bounds catch a sequence that hardly exercises either outcome.
  EXPECT_GT(remakes, 100);
  EXPECT_LT(remakes, 300);
}

// Every pen answers the colour it stands for, whatever the display's 16-bit
// format: palette pens their stored colour, 5-5-5 direct pens their colour.
TEST_F(Pens, QueryPenAnswersItsColour) {
  grey_palette(3);
  colour(0, {10, 20, 30});
  colour(2, {200, 0, 7});
  ASSERT_EQ(setup(16, 3), 0);
  EXPECT_EQ(queried(pens[0]), (Rgb{10, 20, 30}));
  EXPECT_EQ(queried(pens[2]), (Rgb{200, 0, 7}));
  EXPECT_EQ(queried(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(queried(1), (Rgb{255, 255, 255}));

  struct {
    uint32_t pen;
    Rgb colour;
  } const direct15[] = {{0x7fff, {255, 255, 255}}, {0x03e0, {0, 255, 0}}, {0x7c00, {255, 0, 0}}, {0x0421, {8, 8, 8}}};
  ASSERT_EQ(setup(16, 0, false, VIDEO_DIRECT_COLOUR), 0);
  // The same pens are asked under both display formats. The answer must not move with the shifts,
  // because a direct pen is 5-5-5 whatever the display takes.
  for (bool five_six_five : {false, true}) {
    if (five_six_five) {
      blit_state.reduce_shift[CHANNEL_GREEN] = 2;
      blit_state.pos16_shift[CHANNEL_RED] = 11;
    }
    for (const auto& row : direct15)
      EXPECT_EQ(queried(row.pen), row.colour) << std::hex << row.pen << (five_six_five ? " 5-6-5" : " 5-5-5");
  }

  ASSERT_EQ(setup(32, 0, false, VIDEO_DIRECT_COLOUR), 0);
  EXPECT_EQ(queried(0x00ff8001), (Rgb{255, 128, 1}));

  grey_palette(16);
  colour(3, {1, 2, 3});
  ASSERT_EQ(setup(8, 16), 0);
  EXPECT_EQ(queried(pens[3]), (Rgb{1, 2, 3}));
}

TEST_F(Pens, PenChangeReachesTheLookupTablesOnA16BitFrame) {
  host_options.dirty = 1;
  grey_palette(4);
  ASSERT_EQ(setup(16, 4, true), 0);
  // Cleared so that marks found later come from the drawn frame. A pen's colour may appear
  // anywhere on the screen, so a change has to mark the map from its first byte to its last.
  std::memset(dirty_map_state.dirty_map, 0, sizeof dirty_map_state.dirty_map);
  draw_frame(16);
  EXPECT_EQ(pen_state.blit_lookup32[pens[3]], 0x00646464u);
  // Grey 100 is 0x64; reduced to five bits it is 12, and 12 << 10 | 12 << 5 | 12 = 0x318c, stored
  // twice.
  EXPECT_EQ(pen_state.blit_lookup16[pens[3]], 0x318c318cu);
  EXPECT_EQ(pen_state.blit_lookup16[1], 0x7fff7fffu);
  EXPECT_FALSE(pen_state.pens_changed);
  EXPECT_EQ(dirty_map_state.dirty_map[0], 1);
  EXPECT_EQ(dirty_map_state.dirty_map[sizeof dirty_map_state.dirty_map - 1], 1);

  std::memset(dirty_map_state.dirty_map, 0, sizeof dirty_map_state.dirty_map);
  osd_modify_pen(pens[3], 255, 0, 0);
  EXPECT_EQ(pen_state.blit_lookup16[pens[3]], 0x318c318cu) << "not before the frame is drawn";
  pen_state.blit_lookup16[pens[2]] = 0x1234;  // clean pens are not recomputed
  draw_frame(16);
  EXPECT_EQ(pen_state.blit_lookup16[pens[3]], 0x7c007c00u);
  EXPECT_EQ(pen_state.blit_lookup32[pens[3]], 0x00ff0000u);
  EXPECT_EQ(pen_state.blit_lookup16[pens[2]], 0x1234u);
  EXPECT_EQ(dirty_map_state.dirty_map[75 * 256 / 2], 1);
}

TEST_F(Pens, PenChangeReachesTheWindowPaletteOnAn8BitFrame) {
  grey_palette(4);
  colour(0, {10, 20, 30});
  ASSERT_EQ(setup(8, 4, true), 0);
  // Reset so that the flag seen after the frame was raised by the pushed pens.
  window_state.palette_changed = 0;
  draw_frame(8);
  EXPECT_EQ(window_state.palette_changed, 1);
  WindowColour c = window_state.window_palette[pens[0]];
  EXPECT_EQ((Rgb{c.red, c.green, c.blue}), (Rgb{10, 20, 30}));
  // Pen 1 is the UI foreground, which set-up makes white and which must reach the window palette
  // along with the game's colours.
  c = window_state.window_palette[1];
  EXPECT_EQ((Rgb{c.red, c.green, c.blue}), (Rgb{255, 255, 255}));

  osd_modify_pen(pens[0], 0, 255, 0);
  window_state.window_palette[pens[1]] = {};  // clean pens are not pushed again
  draw_frame(8);
  c = window_state.window_palette[pens[0]];
  EXPECT_EQ((Rgb{c.red, c.green, c.blue}), (Rgb{0, 255, 0}));
  c = window_state.window_palette[pens[1]];
  EXPECT_EQ((Rgb{c.red, c.green, c.blue}), (Rgb{0, 0, 0}));
}

TEST_F(Pens, DisplayOpenAndCloseSetUpAndFreeThePenState) {
  host_options.gamma = 1.5f;
  // Goes through the full display open, unlike the other tests: depth 15 becomes a 16-bit bitmap,
  // and the gamma comes from the host options.
  osd_open_display(100, 100, 15, 60, VIDEO_DIRECT_COLOUR, 0);
  EXPECT_EQ(pen_state.bitmap_depth, 16);
  EXPECT_TRUE(pen_state.direct_colour);
  EXPECT_EQ(osd_display_gamma_level(), 1.5f);
  EXPECT_TRUE(pen_state.gamma_table_dirty);
  grey_palette(0);
  ASSERT_EQ(osd_setup_colors(0, rgb.data(), pens.data(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(pen_state.pen_count, 32768);
  osd_end_display();
  // After the close the count is 0 and the pointers are null, so nothing refers to the freed
  // tables. TearDown() closes the pens once more, which must therefore work on a state that is
  // already closed.
  EXPECT_EQ(pen_state.pen_count, 0);
  EXPECT_EQ(pen_state.pen_rgb, nullptr);
  EXPECT_EQ(pen_state.pen_dirty, nullptr);
  EXPECT_EQ(pen_state.blit_lookup16, nullptr);
  EXPECT_EQ(pen_state.blit_lookup32, nullptr);
}

}  // namespace
