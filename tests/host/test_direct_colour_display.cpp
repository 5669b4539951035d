// A machine with a 32-bit direct-colour screen on the headless platform: its
// frames reach 15-, 16-, 24- and 32-bit displays through every DirectDraw
// path (full screen and windowed, direct and stretched, with scan lines)
// with each pixel's own colour, as the display's format keeps it, and with
// dirty marking only the marked blocks of a later frame change.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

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

constexpr int screen_w = 256, screen_h = 192;

// The screen's colour at (x, y): every red level across, every green level
// down, blue between them; frame 1 of the dirty case inverts them.
struct Rgb {
  uint32_t r, g, b;
};
Rgb colour_at(int x, int y, int frame) {
  Rgb c = {uint32_t(x), uint32_t(y), uint32_t(x * 3 + y * 5) & 0xff};
  if (frame)
    c = {255 - c.r, 255 - c.g, 255 - c.b};
  return c;
}

// A channel of the display keeps the top bits of its 8, as many as its mask
// has; the platform shows them widened back by repeating them.
uint32_t kept(uint32_t v, uint32_t mask) {
  const int width = std::popcount(mask);
  const uint32_t k = v >> (8 - width);
  uint32_t out = 0;
  for (int shift = 8 - width; shift > -width; shift -= width)
    out |= shift >= 0 ? k << shift : k >> -shift;
  return out & 0xff;
}
uint32_t shown_colour(const Rgb& c, const PixelFormat& f) {
  return kept(c.r, f.red_mask) << 16 | kept(c.g, f.green_mask) << 8 | kept(c.b, f.blue_mask);
}

const PathCase path_cases[] = {
    {"full screen, direct, 15 bits", false, false, false, plat::format_rgb555},
    {"full screen, direct, 16 bits", false, false, false, plat::format_rgb565},
    {"full screen, direct, 24 bits", false, false, false, plat::format_rgb888},
    {"full screen, direct, 32 bits", false, false, false, plat::format_xrgb8888},
    {"full screen, stretched, 16 bits", false, true, false, plat::format_rgb565},
    {"full screen, stretched, 24 bits", false, true, false, plat::format_rgb888},
    {"full screen, stretched, 32 bits", false, true, false, plat::format_xrgb8888},
    {"full screen, scan lines, 16 bits", false, false, true, plat::format_rgb565},
    {"full screen, scan lines, 24 bits", false, false, true, plat::format_rgb888},
    {"full screen, scan lines, 32 bits", false, false, true, plat::format_xrgb8888},
    {"window, direct, 16-bit desktop", true, false, false, plat::format_rgb565},
    {"window, stretched, 24-bit desktop", true, true, false, plat::format_rgb888},
    {"window, direct, 32-bit desktop, scan lines", true, false, true, plat::format_xrgb8888},
};

class DirectColourDisplay : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::start_display_test(globals);
    // the machine: a 32-bit direct-colour screen that marks its changes
    machine.setup.frame_rate = 60;
    machine.setup.screen_width = screen_w;
    machine.setup.screen_height = screen_h;
    machine.setup.video_flags = VIDEO_DIRECT_COLOUR | VIDEO_DIRTY_MARKING;
    Machine->colour_depth = 32;
  }

  void TearDown() override { testsupport::end_display_test({&screen, 1}); }

  // A fresh platform and host display for the case: full screen 640 x 480 in
  // the case's format, or a window with a 640 x 480 client on a desktop of it.
  void open_display(const PathCase& c) {
    testsupport::fresh_display_state();
    testsupport::use_display_path(c);
    if (!c.windowed) {
      hd::set_modes({{640, 480, 60, c.format}, {1024, 768, 60, plat::format_xrgb8888}});
      host_options.resolution_width = 640;
      host_options.resolution_height = 480;
      host_options.resolution_depth = int(c.format.bits);
    }
    ASSERT_EQ(window_startup(), 0);
    ASSERT_EQ(osd_open_display(screen_w, screen_h, 32, 60, machine.setup.video_flags, 0), 0);
    uint32_t pens[1];
    const uint8_t black[3] = {0, 0, 0};
    ASSERT_EQ(osd_setup_colors(1, black, pens, 0, nullptr, nullptr), 0);
    osd_visible_rect_moved(0, screen_w - 1, 0, screen_h - 1);
    ASSERT_TRUE(ddraw_running());
    if (c.windowed)
      pw::headless::set_client_size(window_state.main_window, 640, 480);
    ASSERT_EQ(ddraw_state.current_display_mode.bits, int32_t(c.format.bits));
  }

  // The screen holds display pixels at the channel positions the host uses,
  // with a top byte that must never show.
  void draw_screen(int frame) {
    if (!screen)
      screen = osd_alloc_bitmap(screen_w, screen_h, 32);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->depth, 32);
    for (int y = 0; y < screen_h; ++y)
      for (int x = 0; x < screen_w; ++x) {
        Rgb c = colour_at(x, y, frame);
        static_cast<uint32_t*>(screen->line[y])[x] = 0xa5000000u | c.r << blit_state.pos32_shift[CHANNEL_RED] |
                                                     c.g << blit_state.pos32_shift[CHANNEL_GREEN] |
                                                     c.b << blit_state.pos32_shift[CHANNEL_BLUE];
      }
  }

  png_check::ShotMachine machine;
  testsupport::GlobalsGuard globals;
  Bitmap* screen = nullptr;
};

// The screen pixel that a display pixel shows, or false where the display
// must be black: the stretched path samples the visible area with its black
// frame (nearest neighbour, the 4:3 picture fills the 640 x 480 area), the
// direct path shows a whole multiple centred, a scan row below each row.
bool source_of(const PathCase& c, int x, int y, int* sx, int* sy) {
  const int cw = 640, ch = 480;
  if (c.hwstretch) {
    *sx = x * (screen_w + 2) / cw - 1;
    *sy = y * (screen_h + 2) / ch - 1;
    return *sx >= 0 && *sy >= 0 && *sx < screen_w && *sy < screen_h;
  }
  const int m = std::min(std::min(cw / screen_w, ch / screen_h), 3);
  const int px = x - (cw - screen_w * m) / 2, py = y - (ch - screen_h * m) / 2;
  if (px < 0 || py < 0 || px >= screen_w * m || py >= screen_h * m)
    return false;
  if (c.scanlines && py % m == m - 1)
    return false;
  *sx = px / m;
  *sy = py / m;
  return true;
}

// The display pixels that differ from the screen's colours, each screen
// pixel in the frame frame_of(x, y) gives; the first three are reported.
template <class FrameOf>
int wrong_pixels(const PathCase& c, const hd::Picture& p, FrameOf frame_of) {
  int wrong = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int sx, sy;
      uint32_t want = source_of(c, x, y, &sx, &sy) ? shown_colour(colour_at(sx, sy, frame_of(sx, sy)), c.format) : 0;
      uint32_t got = p.pixels[size_t(y) * p.width + x] & 0xffffff;
      if (got != want && ++wrong <= 3)
        ADD_FAILURE() << "at (" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
    }
  return wrong;
}

TEST_F(DirectColourDisplay, EveryPathShowsEachPixelsColourInEveryDepth) {
  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_display(c));
    EXPECT_EQ(ddraw_state.blit_surface != pd::no_surface, c.hwstretch);
    ASSERT_NO_FATAL_FAILURE(draw_screen(0));

    const uint32_t before = hd::state().presents;
    osd_present_frame(screen, nullptr, 0);
    EXPECT_EQ(hd::state().presents, before + 1) << "the surfaces drew the frame, the window did not";
    const hd::Picture* p = hd::shown(window_state.main_window);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->width, 640);
    ASSERT_EQ(p->height, 480);
    EXPECT_EQ(wrong_pixels(c, *p, [](int, int) { return 0; }), 0);
    osd_end_display();
  }
}

// With dirty marking, a frame after the first copies only the marked 16 x 16
// blocks: the others keep the first frame's colours on the display.
TEST_F(DirectColourDisplay, ADirtyFrameCopiesOnlyTheMarkedBlocks) {
  const PathCase cases[] = {
      {"full screen, direct, 16 bits", false, false, false, plat::format_rgb565},
      {"full screen, direct, 24 bits", false, false, false, plat::format_rgb888},
      {"window, direct, 32-bit desktop", true, false, false, plat::format_xrgb8888},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_options.dirty = 1;
    ASSERT_NO_FATAL_FAILURE(open_display(c));
    ASSERT_EQ(host_options.dirty, 1) << "the machine marks its changes";
    ASSERT_NO_FATAL_FAILURE(draw_screen(0));
    // the first frames after a display opens are drawn whole
    for (int frame = 0; frame < 8 && window_state.forced_refresh_countdown > 0; ++frame)
      osd_present_frame(screen, nullptr, 0);
    ASSERT_EQ(window_state.forced_refresh_countdown, 0);
    ASSERT_EQ(wrong_pixels(c, *hd::shown(window_state.main_window), [](int, int) { return 0; }), 0);

    // the whole screen changes, two areas are marked: block (0, 0) by its
    // first pixel, and blocks (2, 1) to (4, 2) by a rectangle that starts on
    // their last column and row (one that started earlier in its block than
    // it ends would also mark the next block)
    ASSERT_NO_FATAL_FAILURE(draw_screen(1));
    osd_dirty_rect(0, 0, 0, 0);
    osd_dirty_rect(47, 31, 64, 47);
    osd_present_frame(screen, nullptr, 0);
    auto marked = [](int x, int y) {
      const int bx = x / 16, by = y / 16;
      return (bx == 0 && by == 0) || (bx >= 2 && bx <= 4 && by >= 1 && by <= 2) ? 1 : 0;
    };
    EXPECT_EQ(wrong_pixels(c, *hd::shown(window_state.main_window), marked), 0);
    osd_end_display();
  }
}

}  // namespace
