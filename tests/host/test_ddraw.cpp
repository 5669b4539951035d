// The display surfaces on the headless platform: the mode chosen for a mode
// list and the options, the colour shifts, the picture each path shows in
// every display depth, the borders, the palette, the beam wait and the
// recovery of lost surfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/host/blit/blit.h"
#include "src/host/ddraw.h"
#include "src/host/dirtymap.h"
#include "src/host/entry.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/display.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"
#include "tests/support/headless_display.h"
#include "tests/support/png_check.h"

namespace {

namespace pw = plat::window;
namespace pd = plat::display;
namespace hd = plat::display::headless;
using plat::DisplayMode;
using plat::PixelFormat;
using plat::Rect;
using testsupport::PathCase;
using testsupport::picture_colours;
using testsupport::picture_pen_at;

// The screen is itself 4:3, so a picture needs no correction on a 4:3 display. Doubled it is 512 x
// 384 and tripled 768 x 576, the sizes most cases below turn on.
constexpr int screen_w = 256, screen_h = 192;


// Each channel has to be below 256, as nothing is masked here.
uint32_t xrgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
// An 8-bit value kept in `bits` bits and widened back by repeating them.
uint32_t through_bits(uint32_t v, int bits) {
  uint32_t k = v >> (8 - bits), out = 0;
  // With 5 bits the shifts are 3 and -2, with 6 bits 2 and -4. For 200 in 5 bits k is 25, and 25
  // << 3 | 25 >> 2 gives 200 | 6 = 206. Repeating the top bits lets 255 come back as 255 and not
  // 248.
  for (int shift = 8 - bits; shift > -bits; shift -= bits) out |= shift >= 0 ? k << shift : k >> -shift;
  return out & 0xff;
}

// The colour a pen shows in a display of that format.
uint32_t shown_colour(int pen, const PixelFormat& f) {
  const uint8_t* c = picture_colours[pen];
  // Only this format loses colour bits. The 24-bit and 32-bit formats hold each channel whole, and
  // so do the palette entries of an 8-bit display, so those show the stored colour exactly.
  if (f == plat::format_rgb565) return xrgb(through_bits(c[0], 5), through_bits(c[1], 6), through_bits(c[2], 5));
  return xrgb(c[0], c[1], c[2]);
}

std::vector<DisplayMode> modes_of(std::initializer_list<DisplayMode> list) { return list; }
// The format comes before the refresh rate here, unlike in DisplayMode, so that the rate can be
// left out. In an expected mode a rate of 0 means that the rate is not compared.
DisplayMode mode(int32_t w, int32_t h, const PixelFormat& f, uint32_t refresh = 60) { return {w, h, refresh, f}; }

// The display code works on globals, so the fixture sets them up for each test and puts the
// options at full screen, stretched. Tests that loop over cases call fresh_display_state()
// themselves for every case; options set once before such a loop, as hwstretch or window are, stay
// in force through it.
class Ddraw : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::start_display_test(globals);
    testsupport::fresh_display_state();
    Machine->colour_depth = 8;
    // This is the rate that matchrefresh looks for in the mode list: with 50, 60 and 75 offered it
    // takes 60.
    machine.setup.frame_rate = 60;
    machine.setup.screen_width = screen_w;
    machine.setup.screen_height = screen_h;
    // full screen, stretched, the depth left to the mode choice
    host_options.window = 0;
    host_options.hwstretch = 1;
    host_options.scanlines = 0;
    // Zeros mean that no resolution is asked for and the score decides freely.
    host_options.resolution_width = host_options.resolution_height = host_options.resolution_depth = 0;
  }

  void TearDown() override { testsupport::end_display_test(bitmaps); }

  // The display opened for the 256 x 192 screen through the frame path, its
  // pens set and the whole screen visible.
  void open_display() {
    // A failed ASSERT leaves only this function, not the test that called it, which is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE. The window comes first because the display is
    // opened on it.
    ASSERT_EQ(window_startup(), 0);
    ASSERT_EQ(osd_open_display(screen_w, screen_h, 8, 60, 0, 0), 0);
    osd_display_gamma_level_set(1.0f);  // the colours as stored
    // Fills `pens`, which picture() draws with, so no picture can be made before the display is
    // open.
    ASSERT_EQ(osd_setup_colors(4, &picture_colours[0][0], pens, 0, nullptr, nullptr), 0);
    // The bounds are inclusive: 0 to 255 and 0 to 191 for the whole screen.
    osd_visible_rect_moved(0, screen_w - 1, 0, screen_h - 1);
  }

  // Needs the pens that open_display() sets. The bitmap goes into `bitmaps`, which TearDown hands
  // over at the end, so callers must not free it. The check is an EXPECT because ASSERT works only
  // in functions that return nothing.
  Bitmap* picture() {
    Bitmap* b = osd_alloc_bitmap(screen_w, screen_h, 8);
    EXPECT_NE(b, nullptr);
    bitmaps.push_back(b);
    testsupport::draw_picture(b, pens);
    return b;
  }

  // Can be null when nothing has been shown yet, so the big path test checks it before reading
  // pixels.
  const hd::Picture* shown() const { return hd::shown(window_state.main_window); }

  png_check::ShotMachine machine;
  testsupport::GlobalsGuard globals;
  std::vector<Bitmap*> bitmaps;
  uint32_t pens[4] = {};
};

// ---- the mode choice ----

TEST_F(Ddraw, TheModeScorePicksTheModeForTheListAndTheOptions) {
  struct Case {
    const char* name;
    std::vector<DisplayMode> modes;
    bool hwstretch, scanlines;
    int depth;  // of the bitmap
    uint32_t attributes;
    int res_w, res_h, res_d;
    bool switchres, switchbpp;
    int refresh;
    bool matchrefresh;
    DisplayMode chosen;  // width 0: no mode set
    double correction;
    // The default is a 4:3 desktop, so every 4:3 mode has a correction of 1.0 and only the cases
    // about shape need other numbers.
    DisplayMode desktop = {1600, 1200, 60, plat::format_xrgb8888};  // a 4:3 screen
  };
  const PixelFormat i8 = plat::format_indexed8, c16 = plat::format_rgb565, c24 = plat::format_rgb888,
                    c32 = plat::format_xrgb8888;
  // Stretching aims at 512 x 384, so that mode beats 640 x 480; without stretching the target is
  // 256 x 192 and 320 x 240 is nearest. 520 and 504 are both 8 away from 512, and the first in the
  // list wins. The correction is the mode's shape over the desktop's: 1680 / 1050 is 1.6, and 1.6
  // over 4/3 is 1.2; 1280 / 1024 is 1.25, which gives 0.9375. The 1920 x 1080 mode has its
  // desktop's shape, hence 1.0.
  const Case cases[] = {
      {"stretching: the doubled size, never 8 bits",
       modes_of({mode(320, 240, i8), mode(512, 384, c16), mode(640, 480, c16)}), true, false, 8, 0, 0, 0, 0, true,
       true, 0, false, mode(512, 384, c16, 0), 1.0},
      {"one to one: the nearest size",
       modes_of({mode(320, 240, i8), mode(640, 480, i8)}), false, false, 8, 0, 0, 0, 0, true, true, 0, false,
       mode(320, 240, i8, 0), 1.0},
      {"scan lines double the target too",
       modes_of({mode(320, 240, i8), mode(512, 384, i8)}), false, true, 8, 0, 0, 0, 0, true, true, 0, false,
       mode(512, 384, i8, 0), 1.0},
      {"tall pixels double the height only",
       modes_of({mode(512, 384, c32), mode(256, 384, c32)}), true, false, 8, VIDEO_PIXEL_TALL, 0, 0, 0, true, true,
       0, false, mode(256, 384, c32, 0), 1.0},
      {"an 8-bit bitmap: 8 before 16, 32 and 24 bits",
       modes_of({mode(320, 240, c24), mode(320, 240, c32), mode(320, 240, c16), mode(320, 240, i8)}), false, false,
       8, 0, 0, 0, 0, true, true, 0, false, mode(320, 240, i8, 0), 1.0},
      {"an 8-bit bitmap without 8-bit modes: 16 bits",
       modes_of({mode(320, 240, c24), mode(320, 240, c32), mode(320, 240, c16)}), false, false, 8, 0, 0, 0, 0, true,
       true, 0, false, mode(320, 240, c16, 0), 1.0},
      {"a deep-colour 16-bit bitmap: 32 bits",
       modes_of({mode(320, 240, c16), mode(320, 240, c24), mode(320, 240, c32)}), false, false, 16,
       VIDEO_DEEP_COLOUR, 0, 0, 0, true, true, 0, false, mode(320, 240, c32, 0), 1.0},
      {"smaller than the bitmap: unusable", modes_of({mode(200, 150, c32), mode(1600, 1200, c32)}), true, false, 8, 0,
       0, 0, 0, true, true, 0, false, mode(1600, 1200, c32, 0), 1.0},
      {"equal scores: the first offered", modes_of({mode(520, 384, c32), mode(504, 384, c32)}), true, false, 8, 0, 0,
       0, 0, true, true, 0, false, mode(520, 384, c32, 0), 520.0 / 384 / (4.0 / 3)},
      {"resolution 800x600x16 offered", modes_of({mode(512, 384, c16), mode(800, 600, c32), mode(800, 600, c16)}),
       true, false, 8, 0, 800, 600, 16, true, true, 0, false, mode(800, 600, c16, 0), 1.0},
      {"resolution 800x600x16 not offered: no switch", modes_of({mode(512, 384, c16), mode(800, 600, c32)}), true,
       false, 8, 0, 800, 600, 16, true, true, 0, false, {}, 1.0},
      {"a resolution allows a mode smaller than the bitmap", modes_of({mode(200, 150, c32)}), true, false, 8, 0, 200,
       150, 0, true, true, 0, false, mode(200, 150, c32, 0), 1.0},
      {"switchres off: the desktop's size only", modes_of({mode(512, 384, c32), mode(1920, 1080, c16),
                                                          mode(1920, 1080, c32)}),
       true, false, 8, 0, 0, 0, 0, false, true, 0, false, mode(1920, 1080, c16, 0), 1.0, mode(1920, 1080, c32)},
      {"switchbpp off: the desktop's depth only", modes_of({mode(512, 384, c16), mode(640, 480, c32)}), true, false, 8,
       0, 0, 0, 0, true, false, 0, false, mode(640, 480, c32, 0), 1.0},
      {"both off: no switch", modes_of({mode(512, 384, c16)}), true, false, 8, 0, 0, 0, 0, false, false, 0, false, {},
       1.0},
      {"matchrefresh: the machine's rate", modes_of({mode(512, 384, c32, 50), mode(512, 384, c32, 60),
                                                    mode(512, 384, c32, 75)}),
       true, false, 8, 0, 0, 0, 0, true, true, 0, true, mode(512, 384, c32, 60), 1.0},
      {"refresh 75 asked", modes_of({mode(512, 384, c32, 60), mode(512, 384, c32, 75)}), true, false, 8, 0, 0, 0, 0,
       true, true, 75, false, mode(512, 384, c32, 75), 1.0},
      {"1680 x 1050 corrects the aspect by 1.2", modes_of({mode(1680, 1050, c32)}), true, false, 8, 0, 0, 0, 0, true,
       true, 0, false, mode(1680, 1050, c32, 0), 1.2},
      {"1280 x 1024 by 0.9375", modes_of({mode(1280, 1024, c32)}), true, false, 8, 0, 0, 0, 0, true, true, 0, false,
       mode(1280, 1024, c32, 0), 0.9375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters compared below, such as set_mode_calls, are expected to start from 0 in every
    // case.
    testsupport::fresh_display_state();
    // Modes, desktop and options have to stand before window_size_for_game(), which makes the
    // choice; a change after it would come too late for the case.
    hd::set_modes(c.modes);
    pw::headless::set_desktop_mode(c.desktop);
    host_options.hwstretch = c.hwstretch;
    host_options.scanlines = c.scanlines;
    host_options.resolution_width = c.res_w;
    host_options.resolution_height = c.res_h;
    host_options.resolution_depth = c.res_d;
    host_options.switchres = c.switchres;
    host_options.switchbpp = c.switchbpp;
    host_options.refresh = c.refresh;
    host_options.matchrefresh = c.matchrefresh;
    ASSERT_EQ(window_startup(), 0);
    ASSERT_EQ(window_size_for_game(screen_w, screen_h, c.depth, c.attributes, 0), 0);
    ASSERT_TRUE(ddraw_running());
    const hd::State& s = hd::state();
    // Without a suitable mode the surfaces still run, on the desktop's own mode; no call to set a
    // mode may be made and no best mode may be left behind.
    if (c.chosen.width == 0) {
      EXPECT_EQ(s.set_mode_calls, 0u);
      EXPECT_FALSE(ddraw_state.mode_switched);
      EXPECT_EQ(ddraw_state.best_mode.width, 0);
    } else {
      EXPECT_EQ(s.set_mode_calls, 1u);
      EXPECT_EQ(s.mode.width, c.chosen.width);
      EXPECT_EQ(s.mode.height, c.chosen.height);
      EXPECT_EQ(s.mode.format, c.chosen.format);
      // Most cases leave the rate open. Only the matchrefresh and refresh 75 cases name one.
      if (c.chosen.refresh) {
        EXPECT_EQ(s.mode.refresh, c.chosen.refresh);
      }
      EXPECT_TRUE(ddraw_state.mode_switched);
      EXPECT_EQ(ddraw_state.current_display_mode.width, c.chosen.width);
      EXPECT_EQ(ddraw_state.current_display_mode.bits, int32_t(c.chosen.format.bits));
    }
    EXPECT_DOUBLE_EQ(ddraw_state.display_aspect_correction, c.correction);
    // Closing the window inside the loop tests the way back as well: the desktop's mode returns
    // even after a switch, and the next case starts with nothing open.
    window_shutdown();
    EXPECT_FALSE(hd::state().mode_switched) << "the desktop's mode is back";
    EXPECT_FALSE(hd::state().open);
  }
}

// The desktop's pixels are square: a mode of another shape stretched over
// the same screen has its pictures' widths corrected by the ratio of the two
// shapes, and the 4:3 screen keeps its shape on every desktop: 4:3 on the
// display, in full screen and in a window.
TEST_F(Ddraw, TheAspectCorrectionIsTheModesShapeOverTheDesktops) {
  struct Case {
    const char* name;
    DisplayMode desktop;
    bool windowed;
    DisplayMode offered;  // the one full-screen mode
    double correction;
    int32_t picture_w, picture_h;  // the largest: of the whole display, or of the work area in a window
  };
  const PixelFormat c32 = plat::format_xrgb8888;
  // On a 1280 x 1024 desktop with square pixels the 4:3 picture is 1280 x 960. The same mode on a
  // 4:3 screen has narrow pixels, and 4/3 x 0.9375 = 1.25 makes the picture fill all 1280 x 1024.
  // On a 16:9 screen the factor is 1.25 / 1.7778 = 0.703, so 1024 lines need 1024 x 4/3 x 0.703 =
  // 960 columns.
  const Case cases[] = {
      {"1280 x 1024 desktop, its own mode", mode(1280, 1024, c32), false, mode(1280, 1024, c32), 1.0, 1280, 960},
      {"1280 x 1024 desktop, windowed", mode(1280, 1024, c32), true, {}, 1.0, 1280, 960},
      {"4:3 screen, 1280 x 1024 mode", mode(1600, 1200, c32), false, mode(1280, 1024, c32), 0.9375, 1280, 1024},
      {"16:9 screen, 1280 x 1024 mode", mode(1920, 1080, c32), false, mode(1280, 1024, c32), 1.25 / (16.0 / 9.0), 960,
       1024},
      {"16:9 screen, its own mode: too wide to correct", mode(1920, 1080, c32), false, mode(1920, 1080, c32), 1.0,
       1440, 1080},
      {"16:10 desktop, windowed", mode(1680, 1050, c32), true, {}, 1.0, 1400, 1050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::fresh_display_state();
    pw::headless::set_desktop_mode(c.desktop);
    // The whole desktop is free for the window, so the largest picture depends on the desktop's
    // shape alone and on no reserved strip.
    pw::headless::set_work_area({0, 0, c.desktop.width, c.desktop.height});
    host_options.window = c.windowed;
    if (!c.windowed) hd::set_modes(modes_of({c.offered}));
    ASSERT_NO_FATAL_FAILURE(open_display());
    ASSERT_TRUE(ddraw_running());
    EXPECT_DOUBLE_EQ(ddraw_state.display_aspect_correction, c.correction);
    Rect r = {0, 0, ddraw_state.current_display_mode.width, ddraw_state.current_display_mode.height};
    // Starts from the whole display and lets the sizing code shrink it, as if the lower right
    // corner were dragged; what is left is the largest picture with the right shape.
    aspect_lock_sizing(&r, EDGE_BOTTOM_RIGHT);
    EXPECT_EQ(plat::rect_width(r), c.picture_w);
    EXPECT_EQ(plat::rect_height(r), c.picture_h);
    if (!c.windowed) {
      // back in a window, the desktop's mode: nothing is left over
      fullscreen_flip();
      EXPECT_TRUE(ddraw_running());
      // The correction belongs to the full-screen mode. If the 0.9375 of that mode outlived the
      // flip, the windowed picture would be too narrow.
      EXPECT_DOUBLE_EQ(ddraw_state.display_aspect_correction, 1.0);
    }
    osd_end_display();
  }
}

TEST_F(Ddraw, ColourShiftsFollowTheFormatsMasks) {
  struct Case {
    const char* name;
    DisplayModeInUse desc;
    int32_t reduce[3], pos16[3], pos32[3];
  };
  // For 5-6-5 the red mask 0xf800 has 5 bits with the lowest at bit 11: an 8-bit value is reduced
  // by 8 - 5 = 3 and moved up by 11. Green has 6 bits from bit 5, so 2 and 5. The deeper formats
  // set only the 32-bit positions, which for BGR run 0, 8, 16.
  const Case cases[] = {
      {"5-6-5", {0, 0, 16, 0xf800, 0x07e0, 0x001f}, {3, 2, 3}, {11, 5, 0}, {1, 2, 3}},
      {"5-5-5", {0, 0, 16, 0x7c00, 0x03e0, 0x001f}, {3, 3, 3}, {10, 5, 0}, {1, 2, 3}},
      {"32-bit", {0, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff}, {7, 7, 7}, {9, 9, 9}, {16, 8, 0}},
      {"24-bit BGR", {0, 0, 24, 0x0000ff, 0x00ff00, 0xff0000}, {7, 7, 7}, {9, 9, 9}, {0, 8, 16}},
      {"8-bit changes nothing", {0, 0, 8, 0, 0, 0}, {7, 7, 7}, {9, 9, 9}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Marker values go in first, so a shift that must stay untouched can be told from one that was
    // set: 7 and 9 are not among the results, and 1, 2, 3 are not what a 24-bit or 32-bit format
    // gives.
    for (int i = 0; i < 3; ++i) {
      blit_state.reduce_shift[i] = 7;
      blit_state.pos16_shift[i] = 9;
      blit_state.pos32_shift[i] = i + 1;
    }
    compute_color_shifts(c.desc);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(blit_state.reduce_shift[i], c.reduce[i]) << "channel " << i;
      EXPECT_EQ(blit_state.pos16_shift[i], c.pos16[i]) << "channel " << i;
      EXPECT_EQ(blit_state.pos32_shift[i], c.pos32[i]) << "channel " << i;
    }
  }
}

// ---- the picture ----

// What a pixel of the display shows: the stretched path samples the visible
// area with its black frame (nearest neighbour), the direct path shows whole
// multiples centred; -1 for a pixel that must be black.
int expected_pen(const PathCase& c, const Rect& client, int x, int y) {
  if (c.hwstretch) {
    const int cw = plat::rect_width(client), ch = plat::rect_height(client);
    // the 4:3 picture fills these displays and windows exactly
    int sx = x * (screen_w + 2) / cw, sy = y * (screen_h + 2) / ch;
    // The source is 258 x 194, the screen plus one black pixel on every side. On a display 640
    // wide, x = 2 gives 516 / 640 = 0, still the frame, and x = 3 gives 774 / 640 = 1, the first
    // column of the picture. At the right, x = 638 reaches 257 and is black again.
    if (sx == 0 || sy == 0 || sx == screen_w + 1 || sy == screen_h + 1) return -1;
    return picture_pen_at(sx - 1, sy - 1);
  }
  // The largest whole multiple that fits both ways, at most 3. For 640 x 480 that is 2, a picture
  // of 512 x 384 at (64, 48); for 800 x 600 it is 3.
  const int m = std::min(std::min(plat::rect_width(client) / screen_w, plat::rect_height(client) / screen_h), 3);
  const int left = (plat::rect_width(client) - screen_w * m) / 2, top = (plat::rect_height(client) - screen_h * m) / 2;
  const int px = x - left, py = y - top;
  if (px < 0 || py < 0 || px >= screen_w * m || py >= screen_h * m) return -1;
  // The last of every m display rows is dark: with m = 2 every second one. The test needs m of at
  // least 2, since with m = 1 each row would count as a dark one.
  if (c.scanlines && py % m == m - 1) return -1;
  return picture_pen_at(px / m, py / m);
}

// Counts the pixels of the shown picture that differ from the model.
int wrong_pixels(const PathCase& c, const hd::Picture& p) {
  const Rect client = {0, 0, p.width, p.height};
  int wrong = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int pen = expected_pen(c, client, x, y);
      uint32_t want = pen < 0 ? 0 : shown_colour(pen, c.format);
      uint32_t got = p.pixels[size_t(y) * p.width + x];
      // The count rises only on a mismatch, and only the first three are described; a picture that
      // is wrong throughout would otherwise print over 300,000 failures. The caller still gets the
      // full number.
      if (got != want && ++wrong <= 3)
        ADD_FAILURE() << "at (" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
    }
  return wrong;
}

// The fields are windowed, hwstretch, scanlines and format. No stretched case has 8 bits, because
// the mode choice never takes such a mode for stretching. The last case also turns scan lines on,
// so the dark rows are checked in a window too.
const PathCase path_cases[] = {
    {"full screen, stretched, 16 bits", false, true, false, plat::format_rgb565},
    {"full screen, stretched, 24 bits", false, true, false, plat::format_rgb888},
    {"full screen, stretched, 32 bits", false, true, false, plat::format_xrgb8888},
    {"full screen, direct, 8 bits", false, false, false, plat::format_indexed8},
    {"full screen, direct, 16 bits", false, false, false, plat::format_rgb565},
    {"full screen, direct, 24 bits", false, false, false, plat::format_rgb888},
    {"full screen, direct, 32 bits", false, false, false, plat::format_xrgb8888},
    {"full screen, scan lines, 8 bits", false, false, true, plat::format_indexed8},
    {"full screen, scan lines, 16 bits", false, false, true, plat::format_rgb565},
    {"full screen, scan lines, 24 bits", false, false, true, plat::format_rgb888},
    {"full screen, scan lines, 32 bits", false, false, true, plat::format_xrgb8888},
    {"window, stretched, 16-bit desktop", true, true, false, plat::format_rgb565},
    {"window, stretched, 24-bit desktop", true, true, false, plat::format_rgb888},
    {"window, stretched, 32-bit desktop", true, true, false, plat::format_xrgb8888},
    {"window, direct, 16-bit desktop", true, false, false, plat::format_rgb565},
    {"window, direct, 32-bit desktop", true, false, true, plat::format_xrgb8888},
};

// The display a case runs on: full screen, 640 x 480 in every depth, the
// depth asked by resolution; windowed, a desktop of that format and a
// 640 x 480 client.
void set_up_display(const PathCase& c) {
  testsupport::use_display_path(c);
  if (!c.windowed) {
    // Every depth is offered at the same size, and the resolution options below pick the one the
    // case is about. Left to the score, an 8-bit bitmap would lead to the same depth in each case.
    hd::set_modes(modes_of({mode(640, 480, plat::format_indexed8), mode(640, 480, plat::format_rgb565),
                            mode(640, 480, plat::format_rgb888), mode(640, 480, plat::format_xrgb8888),
                            mode(1024, 768, plat::format_xrgb8888)}));
    host_options.resolution_width = 640;
    host_options.resolution_height = 480;
    host_options.resolution_depth = int(c.format.bits);
  }
}

TEST_F(Ddraw, EveryPathShowsThePictureInEveryDepthWithTheSameColours) {
  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.name);
    testsupport::fresh_display_state();
    // Has to come before open_display(), since opening the display is what chooses the mode and
    // makes the surfaces.
    set_up_display(c);
    ASSERT_NO_FATAL_FAILURE(open_display());
    ASSERT_TRUE(ddraw_running());
    // The window opens at a size of its own. Setting the client to 640 x 480 gives both kinds of
    // display the same size, so the checks below hold for all cases.
    if (c.windowed) pw::headless::set_client_size(window_state.main_window, 640, 480);
    EXPECT_EQ(ddraw_state.current_display_mode.bits, int32_t(c.format.bits));
    // Only the stretched path draws through a surface of its own; the direct path writes straight
    // to the primary one.
    EXPECT_EQ(ddraw_state.blit_surface != pd::no_surface, c.hwstretch);

    Bitmap* b = picture();
    // The counter is compared with its value before the frame, so anything presented while opening
    // does not matter.
    const uint32_t before = hd::state().presents;
    osd_present_frame(b, nullptr, 0);
    EXPECT_EQ(hd::state().presents, before + 1) << "the surfaces drew the frame, the window did not";
    EXPECT_EQ(hd::state().last_vsync, false);
    const hd::Picture* p = shown();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->width, 640);
    ASSERT_EQ(p->height, 480);
    EXPECT_EQ(wrong_pixels(c, *p), 0);

    // a lost surface: the next frame makes the surfaces again and draws on them
    const uint32_t live = hd::state().live_surfaces;
    hd::lose_surfaces();
    osd_present_frame(b, nullptr, 0);
    // One loss leads to exactly one recovery, and the same call still presents the frame, which is
    // why the count of presents rises by one only.
    EXPECT_EQ(ddraw_state.recoveries, 1u);
    EXPECT_EQ(hd::state().live_surfaces, live);
    EXPECT_EQ(hd::state().presents, before + 2);
    EXPECT_EQ(wrong_pixels(c, *shown()), 0) << shown()->width << " x " << shown()->height;
    osd_end_display();
    EXPECT_EQ(hd::state().live_surfaces, 0u);
  }
}

TEST_F(Ddraw, RecoveryIsReportedWithVerbose) {
  entry_state.verbose_switch = 1;
  host_options.hwstretch = 0;
  ASSERT_NO_FATAL_FAILURE(open_display());
  Bitmap* b = picture();
  // One frame goes through before the capture starts, so the text caught below belongs to the
  // recovery and not to the first drawing.
  osd_present_frame(b, nullptr, 0);
  hd::lose_surfaces();
  testing::internal::CaptureStderr();
  osd_present_frame(b, nullptr, 0);
  std::string err = testing::internal::GetCapturedStderr();
  // The message and its line end take 20 characters; the 21st shows only that another line
  // beginning with P follows, whose details are left open.
  EXPECT_EQ(err.substr(0, 21), "Recreating surfaces\nP") << err;

}

TEST_F(Ddraw, AForcedFramePaintsTheBordersBlackAndOthersLeaveThem) {
  host_options.hwstretch = 0;
  hd::set_modes(modes_of({mode(800, 600, plat::format_xrgb8888)}));
  ASSERT_NO_FATAL_FAILURE(open_display());
  Bitmap* b = picture();
  // 800 x 600 holds the screen 3 times: 768 x 576 at (16, 12)
  for (int force : {0, 1}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    // Opening the display may leave forced frames pending. Without clearing them the unforced case
    // could paint its borders too.
    window_state.forced_refresh_countdown = 0;
    pd::Locked l;
    ASSERT_TRUE(hd::view(ddraw_state.primary_surface, &l));
    // Fills the primary surface with a colour that the borders never get by themselves, so a
    // border pixel tells whether the frame wrote to it. Rows are stepped by the pitch, which
    // counts bytes and need not equal four times the width.
    for (int y = 0; y < l.height; ++y)
      for (int x = 0; x < l.width; ++x) reinterpret_cast<uint32_t*>(l.base + size_t(y) * l.pitch)[x] = 0x123456;
    ASSERT_EQ(ddraw_draw_frame(b, force), 1);
    const hd::Picture* p = shown();
    const uint32_t border = force ? 0 : 0x123456;
    // The points lie just outside the picture on each side: columns 15 and 784 = 16 + 768, rows 11
    // and 588 = 12 + 576, and two corners of the display. An error of one pixel in the placing
    // would show here.
    for (auto [x, y] : {std::pair{0, 0}, {15, 300}, {784, 300}, {400, 11}, {400, 588}, {799, 599}})
      EXPECT_EQ(p->pixels[size_t(y) * 800 + x], border) << "at " << x << ", " << y;
    // The picture's first pixel is drawn in both cases, so an unchanged border cannot come from a
    // frame that drew nothing.
    EXPECT_EQ(p->pixels[size_t(12) * 800 + 16], shown_colour(picture_pen_at(0, 0), plat::format_xrgb8888));
  }
}

TEST_F(Ddraw, APaletteChangeReloadsAnEightBitPaletteOrMarksTheWholeDirtyMap) {
  struct Case {
    const char* name;
    PixelFormat format;
    bool palette_loaded;
  };
  // On an 8-bit display the pixels are palette indexes, so a reloaded palette recolours the
  // picture by itself. On a 16-bit display the pixels hold finished colours, and each has to be
  // drawn again.
  const Case cases[] = {{"8-bit display", plat::format_indexed8, true}, {"16-bit display", plat::format_rgb565, false}};
  host_options.hwstretch = 0;  // which chooses no 8-bit mode
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::fresh_display_state();
    hd::set_modes(modes_of({mode(640, 480, c.format)}));
    ASSERT_NO_FATAL_FAILURE(open_display());
    Bitmap* b = picture();
    window_state.forced_refresh_countdown = 0;
    // This frame uses up the palette change that setting the pens has left waiting, so that the
    // next frame sees only the one entry changed below.
    ASSERT_EQ(ddraw_draw_frame(b, 0), 1);
    // From here on a marked cell can come only from the palette change, not from the drawing
    // before it.
    dirty_map_clear();
    const uint32_t loads = hd::state().palette_calls;
    set_window_palette_entry(pens[1], 1, 2, 3);
    ASSERT_EQ(ddraw_draw_frame(b, 0), 1);
    EXPECT_EQ(window_state.palette_changed, 0);
    EXPECT_EQ(hd::state().palette_calls, loads + (c.palette_loaded ? 1u : 0u));
    if (c.palette_loaded) {
      EXPECT_EQ(hd::state().palette[pens[1]].blue, 3);
    }
    int marked = 0;
    for (uint8_t m : dirty_map_state.dirty_map) marked += m != 0;
    // The map is marked completely or not at all; a partly marked one fails in both cases.
    EXPECT_EQ(marked, c.palette_loaded ? 0 : dirty_map_pitch * dirty_map_rows);
    osd_end_display();
  }
}

TEST_F(Ddraw, TheStretchedFrameWaitsForTheRefreshOnlyWhileTheEmulationKeepsUp) {
  struct Case {
    const char* name;
    bool waitvsync, syncrefresh, throttle;
    int speed;
    bool vsync;
  };
  // The wait needs the throttle, one of the two options and a speed above 95 %: 96 waits and 95
  // does not. Waiting while the emulation is already behind would slow it further. With the
  // throttle off, even both options together do not wait.
  const Case cases[] = {
      {"waitvsync at 96 %", true, false, true, 96, true},
      {"waitvsync at 95 %", true, false, true, 95, false},
      {"syncrefresh at 100 %", false, true, true, 100, true},
      {"no throttle", true, true, false, 100, false},
      {"neither option", false, false, true, 100, false},
  };
  // One display serves all cases, because the options and the speed are looked at for every frame
  // and not only on opening.
  ASSERT_NO_FATAL_FAILURE(open_display());
  Bitmap* b = picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_options.waitvsync = c.waitvsync;
    host_options.syncrefresh = c.syncrefresh;
    host_options.throttle = c.throttle;
    frame_state.speed_percent = c.speed;
    ASSERT_EQ(ddraw_draw_frame(b, 0), 1);
    EXPECT_EQ(hd::state().last_vsync, c.vsync);
  }
}

TEST_F(Ddraw, AVisibleAreaLargerThanTheBlitSurfaceGetsALargerOne) {
  ASSERT_NO_FATAL_FAILURE(open_display());
  // The surface has room for the one-pixel black frame around the visible area: 256 + 2 here, and
  // later 320 + 2 by 240 + 2.
  EXPECT_EQ(ddraw_state.blit_surface_desc.width, screen_w + 2);
  Bitmap* big = osd_alloc_bitmap(320, 240, 8);
  bitmaps.push_back(big);
  // Moves the visible area beyond what the surface can hold; the surface is still the old one
  // until the next frame is drawn.
  osd_visible_rect_moved(0, 319, 0, 239);
  ASSERT_EQ(ddraw_draw_frame(big, 0), 1);
  EXPECT_EQ(ddraw_state.blit_surface_desc.width, 322);
  EXPECT_EQ(ddraw_state.blit_surface_desc.height, 242);
  // The primary surface and the new, larger one: the surface that became too small must not stay
  // behind.
  EXPECT_EQ(hd::state().live_surfaces, 2u);
}

TEST_F(Ddraw, StartUpFailuresPrintTheirTextAndLeaveTheWindowToPaint) {
  struct Case {
    const char* name;
    void (*arrange)();
    const char* text;
  };
  // The first case fails before anything is open. In the second the display does open and a
  // desktop of size 0 makes the primary surface fail, so what was opened has to be closed again.
  const Case cases[] = {
      {"the display does not open", [] { hd::set_open_fails(true); }, "Error creating DirectDraw: 80004005\n"},
      {"no primary surface", [] { pw::headless::set_desktop_mode({0, 0, 60, plat::format_xrgb8888}); },
       "Error creating primary surface: 80004005\n"},
  };
  host_options.window = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::fresh_display_state();
    // Comes after the fresh state, which would otherwise wipe the failure out, and before the
    // window starts.
    c.arrange();
    ASSERT_EQ(window_startup(), 0);
    testing::internal::CaptureStderr();
    // Still returns 0: missing surfaces are reported but do not stop the program, and the window
    // stays usable.
    ASSERT_EQ(window_size_for_game(screen_w, screen_h, 8, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    EXPECT_FALSE(ddraw_running());
    EXPECT_FALSE(hd::state().open);
    EXPECT_EQ(hd::state().live_surfaces, 0u);
    window_shutdown();
  }
}

TEST_F(Ddraw, FullScreenBrightnessSetsTheGammaRampOrWarns) {
  struct Case {
    const char* name;
    float brightness;
    bool supported;
    uint32_t ramps_set;
    uint16_t at_128, at_255;
    const char* text;
  };
  // A straight ramp is i x 257: 128 gives 32896 and 255 gives 65535. Brightness 2.0 would make
  // 65792 at 128, which is held at 65535; 0.5 gives 16448, and 32767.5 at the top, cut to 32767. A
  // brightness of 0.0 sets no ramp at all, and without gamma support a warning is printed and the
  // display opens all the same.
  const Case cases[] = {
      {"0.0: the ramp untouched", 0.0f, true, 0, 0, 0, ""},
      {"1.0: the straight ramp", 1.0f, true, 1, 32896, 65535, ""},
      {"2.0: full from 128 on", 2.0f, true, 1, 65535, 65535, ""},
      {"0.5: half at the top", 0.5f, true, 1, 16448, 32767, ""},
      {"no gamma control", 1.0f, false, 0, 0, 0,
       "Warning: could not create gamma control to change brightness: 80004005\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::fresh_display_state();
    hd::set_gamma_supported(c.supported);
    host_options.full_screen_brightness = c.brightness;
    ASSERT_EQ(window_startup(), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(window_size_for_game(screen_w, screen_h, 8, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    EXPECT_EQ(hd::state().gamma_calls, c.ramps_set);
    // Without a ramp there is nothing to compare. Otherwise each sample is taken from another
    // channel, red at 0, green at 128 and blue at 255, so a ramp that fills only one of them
    // fails.
    if (c.ramps_set) {
      EXPECT_EQ(hd::state().gamma.red[0], 0);
      EXPECT_EQ(hd::state().gamma.green[128], c.at_128);
      EXPECT_EQ(hd::state().gamma.blue[255], c.at_255);
    }
    window_shutdown();
  }
}

}  // namespace
