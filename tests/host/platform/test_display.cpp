/*
 * Checks the display calls on the headless backend, where surfaces are plain memory and each shown
 * picture can be read back as 0xRRGGBB values. A test makes surfaces, writes pixels through lock
 * or view, draws them into the frame being composed and calls present, which publishes that frame
 * as the window's picture. paint_image takes a shorter path and shows its picture at once. The
 * fixture opens one display on a 64 x 32 window, because surfaces and draws need an open display.
 * The later fixture keeps its own simple model of the frame and compares it with the shown one
 * after every present or paint.
 */
#include "src/host/platform/display.h"

#include "src/host/platform/backend.h"
#include "src/host/platform/window.h"

#include <gtest/gtest.h>

#include "tests/host/platform/print_geometry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

namespace pd = plat::display;
namespace hd = plat::display::headless;
namespace pw = plat::window;
using plat::PixelFormat;
using plat::Rect;

// Gives every test a fresh 64 x 32 window with an open display on it. A failed ASSERT in SetUp
// keeps the test body from running without them.
class HeadlessDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    pw::headless::reset();
    hd::reset();
    ASSERT_EQ(pw::create("PLEN: test [t]", 0, 0, 64, 32, pw::Form::windowed, false, &win), plat::ok);
    ASSERT_EQ(pd::open(win, pw::Form::windowed), plat::ok);
  }
  void TearDown() override {
    hd::reset();
    pw::headless::reset();
  }

  // Uses EXPECT because a gtest ASSERT can't stand in a function that returns a value. On failure
  // the caller gets no_surface, unless the call wrote something else.
  pd::Surface make(int32_t w, int32_t h, const PixelFormat& f = plat::format_xrgb8888) {
    pd::Surface s = pd::no_surface;
    EXPECT_EQ(pd::create_surface(w, h, f, &s), plat::ok);
    return s;
  }

  // Locks, sets one 32-bit pixel, unlocks.
  static void put32(pd::Surface s, int32_t x, int32_t y, uint32_t v) {
    // The surface must have 4-byte pixels, as x is scaled by 4. Rows are found by the pitch, which
    // may exceed the width in bytes.
    pd::Locked l;
    ASSERT_EQ(pd::lock(s, &l), plat::ok);
    std::memcpy(l.base + y * l.pitch + x * 4, &v, 4);
    pd::unlock(s);
  }

  // Picture rows have no padding, so the index uses the width and not a pitch. The caller must
  // pass a non-null picture and a position inside it.
  static uint32_t pixel(const hd::Picture* p, int32_t x, int32_t y) { return p->pixels[size_t(y) * p->width + x]; }

  pw::Window win = pw::no_window;
};

TEST_F(HeadlessDisplay, SurfacesHaveTheirFormatAndPaddedPitchAndStartBlack) {
  struct Case {
    const char* name;
    int32_t w, h;
    PixelFormat format;
    int32_t pitch;
  };
  // A row's bytes are rounded up to a multiple of 16: 250 pixels of 2 bytes are 500, so the pitch
  // is 512, and 258 of 4 bytes are 1032, so it is 1040.
  const Case cases[] = {
      {"8-bit, a multiple of 16", 256, 192, plat::format_indexed8, 256},
      {"8-bit, padded", 258, 194, plat::format_indexed8, 272},
      {"RGB555", 250, 3, plat::format_rgb555, 512},
      {"RGB565, one pixel", 1, 1, plat::format_rgb565, 16},
      {"RGB888", 5, 2, plat::format_rgb888, 16},
      {"XRGB8888", 258, 194, plat::format_xrgb8888, 1040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pd::Surface s = make(c.w, c.h, c.format);
    pd::Locked l;
    ASSERT_EQ(pd::lock(s, &l), plat::ok);
    EXPECT_TRUE(hd::is_locked(s));
    EXPECT_EQ(l.pitch, c.pitch);
    EXPECT_EQ(l.width, c.w);
    EXPECT_EQ(l.height, c.h);
    EXPECT_EQ(l.format, c.format);
    // Compares pitch times height bytes, so the row padding must start as zero too.
    std::vector<uint8_t> zero(size_t(l.pitch) * l.height, 0);
    EXPECT_EQ(std::memcmp(l.base, zero.data(), zero.size()), 0);
    pd::unlock(s);
    EXPECT_FALSE(hd::is_locked(s));
  }
  // The loop releases nothing, so every surface it made still counts as live.
  EXPECT_EQ(hd::state().live_surfaces, std::size(cases));
}

TEST_F(HeadlessDisplay, AbsurdSizesAndBadFormatsAreRefused) {
  struct Case {
    const char* name;
    int32_t w, h;
    PixelFormat format;
  };
  // The limits are separate: a surface with both sides at the maximum passes the side limit but is
  // refused for its total bytes. The last three rows have an acceptable size and fail on the
  // format alone.
  const Case cases[] = {
      {"zero width", 0, 10, plat::format_xrgb8888},
      {"negative height", 10, -1, plat::format_xrgb8888},
      {"too wide", pd::max_surface_side + 1, 1, plat::format_indexed8},
      {"too many bytes", pd::max_surface_side, pd::max_surface_side, plat::format_xrgb8888},
      {"absurd", 0x7fffffff, 0x7fffffff, plat::format_xrgb8888},
      {"five bytes", 4, 4, {5, 40, 0, 0, 0}},
      {"no bytes", 4, 4, {0, 0, 0, 0, 0}},
      {"15 bits reported", 4, 4, {2, 15, 0x7c00, 0x03e0, 0x001f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An arbitrary handle value, there to show that a refused call leaves the caller's variable
    // untouched.
    pd::Surface s = 77;
    EXPECT_EQ(pd::create_surface(c.w, c.h, c.format, &s), plat::err_generic);
    EXPECT_EQ(s, 77u);
  }
  EXPECT_EQ(hd::state().live_surfaces, 0u);
}

TEST_F(HeadlessDisplay, ContentsPersistAcrossPresentsAndSurfacesAreSeparate) {
  pd::Surface a = make(8, 4);
  pd::Surface b = make(8, 4);
  put32(a, 3, 2, 0x123456);
  ASSERT_EQ(pd::present_1to1(a, 0, 0), plat::ok);
  ASSERT_EQ(pd::present(false), plat::ok);
  ASSERT_EQ(pd::present(true), plat::ok);
  pd::Locked l;
  ASSERT_EQ(pd::lock(a, &l), plat::ok);
  uint32_t v;
  // Byte 12 of row 2 is the pixel at x = 3, 4 bytes each, where put32 wrote.
  std::memcpy(&v, l.base + 2 * l.pitch + 12, 4);
  EXPECT_EQ(v, 0x123456u);
  pd::unlock(a);
  // view reaches the memory without taking a lock, which is enough to see that b did not pick up
  // a's pixel.
  ASSERT_TRUE(hd::view(b, &l));
  std::memcpy(&v, l.base + 2 * l.pitch + 12, 4);
  EXPECT_EQ(v, 0u);
}

TEST_F(HeadlessDisplay, LostSurfaceIsReportedOnceThenLocksRecover) {
  pd::Surface s = make(4, 4);
  put32(s, 1, 1, 0xabcdef);
  hd::lose_surfaces();
  pd::Locked l;
  EXPECT_EQ(pd::lock(s, &l), plat::err_surface_lost);
  EXPECT_FALSE(hd::is_locked(s));
  // The host's recovery: release everything, make it again.
  pd::release_surface(s);
  EXPECT_EQ(pd::lock(s, &l), plat::err_generic);  // a released surface is gone
  pd::Surface again = make(4, 4);
  // The new surface must not reuse the handle just released, or an old copy of that handle would
  // reach the new surface.
  EXPECT_NE(again, s);
  EXPECT_EQ(pd::lock(again, &l), plat::ok);
  pd::unlock(again);
  EXPECT_EQ(hd::state().live_surfaces, 1u);
}

TEST_F(HeadlessDisplay, FillBlackIsClippedToTheSurfaceAndLeavesRowPadding) {
  struct Case {
    const char* name;
    Rect asked;
    Rect filled;  // what must turn black
  };
  // Right and bottom edges are exclusive. An empty {} expectation is the rectangle 0, 0, 0, 0,
  // which contains no pixel, so nothing may turn black.
  const Case cases[] = {
      {"inside", {2, 1, 5, 3}, {2, 1, 5, 3}},
      {"past the left and top", {-3, -2, 2, 2}, {0, 0, 2, 2}},
      {"past the right and bottom", {6, 4, 100, 100}, {6, 4, 10, 6}},
      {"the whole surface and more", {-1000, -1000, 1000, 1000}, {0, 0, 10, 6}},
      {"empty", {3, 3, 3, 5}, {}},
      {"inverted", {5, 5, 2, 2}, {}},
      {"outside", {20, 0, 30, 6}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pd::Surface s = make(10, 6, plat::format_rgb565);
    pd::Locked l;
    ASSERT_EQ(pd::lock(s, &l), plat::ok);
    // A non-zero pattern in every byte makes both an unfilled pixel and a wrongly filled padding
    // byte visible.
    std::memset(l.base, 0xAA, size_t(l.pitch) * l.height);  // padding too
    pd::unlock(s);
    ASSERT_EQ(pd::fill_black(s, c.asked), plat::ok);
    for (int32_t y = 0; y < l.height; ++y) {
      // Runs over the pitch and not the width: 10 pixels take 20 bytes, padded to 32, so x = 10 to
      // 15 are padding and must keep 0xAAAA.
      for (int32_t x = 0; x < l.pitch / 2; ++x) {
        bool black = x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
        uint16_t v;
        std::memcpy(&v, l.base + y * l.pitch + x * 2, 2);
        ASSERT_EQ(v, black ? 0 : 0xAAAA) << "at " << x << "," << y;
      }
    }
    // Comes after the loop because the loop still reads the surface's memory through l.base.
    pd::release_surface(s);
  }
}

TEST_F(HeadlessDisplay, PresentShowsTheComposedPictureAndStartsTheNextBlack) {
  pd::Surface s = make(4, 2, plat::format_indexed8);
  std::array<pd::PaletteEntry, 256> pal{};
  pal[1] = {255, 0, 0, 0};
  pal[2] = {0, 0, 255, 0};
  ASSERT_EQ(pd::set_palette(pal), plat::ok);
  pd::Locked l;
  ASSERT_EQ(pd::lock(s, &l), plat::ok);
  // Row 0 becomes palette index 1, red, and row 1 index 2, blue, so a probe tells which source row
  // it sees.
  std::memset(l.base, 1, 4);
  std::memset(l.base + l.pitch, 2, 4);
  pd::unlock(s);

  ASSERT_EQ(pd::present_1to1(s, 10, 5), plat::ok);
  ASSERT_EQ(pd::present_1to1(s, -2, -1), plat::ok);  // clipped at the top-left corner
  ASSERT_EQ(pd::present_1to1(s, 62, 31), plat::ok);  // clipped at the bottom-right corner
  EXPECT_EQ(hd::shown(win), nullptr);  // nothing shown before present
  ASSERT_EQ(pd::present(true), plat::ok);
  const hd::Picture* p = hd::shown(win);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 64);
  EXPECT_EQ(p->height, 32);
  struct Probe {
    int32_t x, y;
    uint32_t rgb;
  };
  // The draw at (-2, -1) leaves only columns 2 and 3 of the blue row, at (0, 0) and (1, 0). The
  // draw at (62, 31) leaves the first two pixels of the red row.
  const Probe probes[] = {{10, 5, 0xff0000}, {13, 5, 0xff0000}, {10, 6, 0x0000ff}, {14, 5, 0},
                          {9, 5, 0},         {0, 0, 0x0000ff}, {1, 0, 0x0000ff},  {2, 0, 0},
                          {62, 31, 0xff0000}, {63, 31, 0xff0000}, {61, 31, 0}};
  for (const Probe& pr : probes) EXPECT_EQ(pixel(p, pr.x, pr.y), pr.rgb) << "at " << pr.x << "," << pr.y;
  EXPECT_EQ(hd::state().presents, 1u);
  EXPECT_TRUE(hd::state().last_vsync);

  ASSERT_EQ(pd::present(false), plat::ok);  // nothing drawn since: a black picture
  p = hd::shown(win);
  for (uint32_t v : p->pixels) ASSERT_EQ(v, 0u);
  EXPECT_EQ(p->presents, 2u);
  EXPECT_EQ(hd::state().presents, 2u);
  EXPECT_FALSE(hd::state().last_vsync);

  // The picture follows the client size.
  pw::headless::set_client_size(win, 20, 10);
  // The new picture has 20 * 10 = 200 pixels, with no call to reopen the display after the size
  // change.
  ASSERT_EQ(pd::present(false), plat::ok);
  EXPECT_EQ(hd::shown(win)->pixels.size(), 200u);
}

TEST_F(HeadlessDisplay, StretchIsNearestNeighbourFromTheSourceRectangle) {
  pd::Surface s = make(3, 3);
  // Source: the 2 x 2 block at (1, 1); (0, *) and (*, 0) hold a colour that must not show.
  const uint32_t colours[3][3] = {{0x999999, 0x999999, 0x999999},
                                  {0x999999, 0x110000, 0x220000},
                                  {0x999999, 0x330000, 0x440000}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) put32(s, x, y, colours[y][x]);
  // Two source pixels cover six, so window columns 8 to 10 show source column 1 and columns 11 to
  // 13 show column 2. Rows work the same way.
  ASSERT_EQ(pd::present_stretch(s, {1, 1, 3, 3}, {8, 4, 14, 10}), plat::ok);  // x3 each way
  ASSERT_EQ(pd::present(false), plat::ok);
  const hd::Picture* p = hd::shown(win);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      ASSERT_EQ(pixel(p, 8 + x, 4 + y), colours[1 + y / 3][1 + x / 3]) << "at " << x << "," << y;
  // Just left of the destination, and on its exclusive right edge: both must stay black.
  EXPECT_EQ(pixel(p, 7, 4), 0u);
  EXPECT_EQ(pixel(p, 14, 9), 0u);

  struct Bad {
    const char* name;
    Rect src;
  };
  // A source rectangle must lie inside the 3 x 3 surface and hold at least one pixel; it is
  // refused, not clipped.
  const Bad bad[] = {{"past the right", {1, 0, 4, 3}}, {"negative", {-1, 0, 2, 2}}, {"empty", {1, 1, 1, 3}}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(pd::present_stretch(s, b.src, {0, 0, 10, 10}), plat::err_generic);
  }
  // A destination off the window, or huge, is clipped, not refused.
  EXPECT_EQ(pd::present_stretch(s, {0, 0, 3, 3}, {-100000, -100000, 100000, 100000}), plat::ok);
  // A destination wholly outside the 64 x 32 window still succeeds, with nothing to draw.
  EXPECT_EQ(pd::present_stretch(s, {0, 0, 3, 3}, {500, 500, 600, 600}), plat::ok);
}

TEST_F(HeadlessDisplay, PixelsAreShownInTheirRealColours) {
  struct Case {
    const char* name;
    PixelFormat format;
    uint32_t raw;
    uint32_t rgb;
  };
  // Narrow channels repeat their top bits below: 5-bit 16 becomes 16 << 3 | 16 >> 2 = 132, or
  // 0x84. In 565 the 6-bit green 32 becomes 0x82, which gives 0x848284. A 10-bit channel loses its
  // low two bits, so 0x200 becomes 0x80.
  const Case cases[] = {
      {"555 white", plat::format_rgb555, 0x7fff, 0xffffff},
      {"555 red", plat::format_rgb555, 0x7c00, 0xff0000},
      {"555 middle grey widens its bits", plat::format_rgb555, 0x4210, 0x848484},
      {"565 green", plat::format_rgb565, 0x07e0, 0x00ff00},
      {"565 blue", plat::format_rgb565, 0x001f, 0x0000ff},
      {"565 read as 555 would differ", plat::format_rgb565, 0x8410, 0x848284},
      {"888", plat::format_rgb888, 0x123456, 0x123456},
      {"XRGB ignores the top byte", plat::format_xrgb8888, 0xff654321, 0x654321},
      {"BGR masks", plat::make_format(4, 0x0000ff, 0x00ff00, 0xff0000), 0x0000ff, 0xff0000},
      {"a missing channel reads 0", plat::make_format(2, 0xf800, 0, 0x001f), 0xffff, 0xff00ff},
      {"a 10-bit channel keeps its top bits", plat::make_format(4, 0x3ff00000, 0x000ffc00, 0x000003ff),
       0x3ff00000u | (0x200u << 10), 0xff8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t raw = c.raw;
    // A one-pixel image laid over the local variable. For 2- and 3-byte formats the first bytes in
    // memory are read, which are the value's low bytes on a little-endian machine.
    pd::Image image{reinterpret_cast<const uint8_t*>(&raw), 4, 1, 1, c.format, nullptr};
    ASSERT_EQ(pd::paint_image(win, image, 0, 0), plat::ok);
    EXPECT_EQ(pixel(hd::shown(win), 0, 0), c.rgb);
  }
}

TEST_F(HeadlessDisplay, PaintImageShowsAtOnceWithItsOwnOrTheDisplayPalette) {
  // A second window, on which no display was opened, to show that paint_image needs only a window.
  pw::Window debug = pw::no_window;
  ASSERT_EQ(pw::create("Debug: t [t]", 0, 0, 8, 8, pw::Form::windowed, false, &debug), plat::ok);
  std::array<pd::PaletteEntry, 256> display_pal{}, own{};
  display_pal[7] = {10, 20, 30, 0};
  own[7] = {200, 100, 50, 0};
  ASSERT_EQ(pd::set_palette(display_pal), plat::ok);
  // Rows 5 bytes apart, 4 pixels wide: the padding byte must not show.
  const uint8_t rows[] = {7, 7, 7, 7, 9, 7, 7, 7, 7, 9};
  pd::Image image{rows, 5, 4, 2, plat::format_indexed8, nullptr};
  ASSERT_EQ(pd::paint_image(debug, image, 2, 3), plat::ok);
  const hd::Picture* p = hd::shown(debug);
  ASSERT_NE(p, nullptr);
  // With a null palette in the image, index 7 is looked up in the display's palette: 10, 20, 30 is
  // 0x0a141e.
  EXPECT_EQ(pixel(p, 2, 3), 0x0a141eu);
  EXPECT_EQ(pixel(p, 5, 4), 0x0a141eu);
  // Where the padding byte of the first row would land if it were taken as a fifth pixel: 2 + 4 =
  // 6.
  EXPECT_EQ(pixel(p, 6, 3), 0u);
  image.palette = own.data();
  ASSERT_EQ(pd::paint_image(debug, image, 0, 0), plat::ok);
  p = hd::shown(debug);
  EXPECT_EQ(pixel(p, 0, 0), 0xc86432u);
  EXPECT_EQ(pixel(p, 2, 3), 0u);  // the earlier picture is gone: each paint starts black
  // Each window's picture counts its own presents. Both paints went to the debug window, so the
  // display's window still has no picture, while the global count is 2.
  EXPECT_EQ(p->presents, 2u);
  EXPECT_EQ(hd::shown(win), nullptr);
  EXPECT_EQ(hd::state().presents, 2u);

  struct Bad {
    const char* name;
    pd::Image image;
  };
  const Bad bad[] = {
      {"pitch below the width", {rows, 3, 4, 2, plat::format_indexed8, nullptr}},
      {"no memory", {nullptr, 4, 4, 2, plat::format_indexed8, nullptr}},
      {"bad format", {rows, 5, 4, 2, {3, 32, 0, 0, 0}, nullptr}},
      {"absurd size", {rows, 0x7fffffff, 0x7fffffff, 1, plat::format_indexed8, nullptr}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(pd::paint_image(debug, b.image, 0, 0), plat::err_generic);
  }
  pw::destroy(debug);
  // The image itself is good here, so the failure comes from the destroyed window. Like the
  // refused images, it adds nothing to the count of presents.
  EXPECT_EQ(pd::paint_image(debug, image, 0, 0), plat::err_generic);
  EXPECT_EQ(hd::state().presents, 2u);
}

TEST_F(HeadlessDisplay, PaletteAndGammaRampAreRecordedAndTheRampIsPutBack) {
  std::array<pd::PaletteEntry, 256> pal{};
  for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(255 - i), 7, 0};
  ASSERT_EQ(pd::set_palette(pal), plat::ok);
  EXPECT_EQ(hd::state().palette_calls, 1u);
  EXPECT_EQ(hd::state().palette[200].red, 200);
  EXPECT_EQ(hd::state().palette[200].green, 55);

  pd::GammaRamp before, ramp, now;
  ASSERT_EQ(pd::get_gamma_ramp(&before), plat::ok);
  EXPECT_EQ(before.red[255], 65535);
  // The starting ramp is linear: 65535 / 255 = 257 for each step.
  EXPECT_EQ(before.green[1], 257);
  for (int i = 0; i < 256; ++i)  // brightness 2.0
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(std::min(i / 255.0 * 2.0, 1.0) * 65535);
  ASSERT_EQ(pd::set_gamma_ramp(ramp), plat::ok);
  EXPECT_EQ(hd::state().gamma_calls, 1u);
  // 128 / 255 * 2 is just above 1, so the value is capped at 65535. Without the cap, the upper
  // half of the ramp would not fit in 16 bits.
  EXPECT_EQ(hd::state().gamma.blue[128], 65535);
  ASSERT_EQ(pd::get_gamma_ramp(&now), plat::ok);
  EXPECT_EQ(now.red, ramp.red);

  // Closing has to undo the ramp set above. Reading it after opening again, in another window
  // form, must give the starting values.
  pd::close();
  ASSERT_EQ(pd::open(win, pw::Form::fullscreen_borderless_topmost), plat::ok);
  ASSERT_EQ(pd::get_gamma_ramp(&now), plat::ok);
  EXPECT_EQ(now.red, before.red);
  EXPECT_EQ(now.blue, before.blue);

  hd::set_gamma_supported(false);  // the warning path
  EXPECT_EQ(pd::set_gamma_ramp(ramp), plat::err_generic);
  EXPECT_EQ(pd::get_gamma_ramp(&now), plat::err_generic);
  // The refused call is not counted, so the total stays at the one ramp that was set.
  EXPECT_EQ(hd::state().gamma_calls, 1u);
}

TEST_F(HeadlessDisplay, ModesListSwitchAndRestore) {
  // Five modes with three distinct pairs of size and format; the others differ from these only in
  // refresh rate.
  const plat::DisplayMode offered[] = {
      {640, 480, 60, plat::format_indexed8},  {640, 480, 75, plat::format_indexed8},
      {640, 480, 60, plat::format_rgb565},    {800, 600, 60, plat::format_xrgb8888},
      {800, 600, 85, plat::format_xrgb8888},
  };
  hd::set_modes({std::begin(offered), std::end(offered)});
  std::vector<plat::DisplayMode> list;
  ASSERT_EQ(pd::modes(true, &list), plat::ok);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[1].refresh, 75u);
  // Without rates, modes that differ only in refresh merge into one entry with refresh 0. The call
  // replaces the list's contents: 3 entries, not 5 + 3.
  ASSERT_EQ(pd::modes(false, &list), plat::ok);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].refresh, 0u);
  EXPECT_EQ(list[1].format, plat::format_rgb565);
  EXPECT_EQ(list[2].width, 800);

  struct Case {
    const char* name;
    int32_t w, h;
    uint32_t bytes, refresh;
    plat::Result result;
    uint32_t refresh_set;
  };
  const Case cases[] = {
      {"first rate when none asked", 800, 600, 4, 0, plat::ok, 60},
      {"the rate asked", 800, 600, 4, 85, plat::ok, 85},
      {"a rate not offered", 800, 600, 4, 70, plat::err_generic, 0},
      {"a depth not offered", 800, 600, 2, 0, plat::err_generic, 0},
      {"a size not offered", 1024, 768, 4, 0, plat::err_generic, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns to the desktop's mode, so a refused row can't pass or fail on the mode the row
    // before it set.
    ASSERT_EQ(pd::restore_mode(), plat::ok);
    EXPECT_EQ(pd::set_mode(c.w, c.h, c.bytes, c.refresh), c.result);
    plat::DisplayMode now;
    ASSERT_EQ(pd::current_mode(&now), plat::ok);
    if (c.result == plat::ok) {
      EXPECT_EQ(now.width, c.w);
      EXPECT_EQ(now.refresh, c.refresh_set);
      EXPECT_TRUE(hd::state().mode_switched);
    } else {
      EXPECT_EQ(now.width, 1920);  // still the desktop's
      EXPECT_FALSE(hd::state().mode_switched);
    }
  }
  // Counts the two switches that succeeded; the three refused requests leave no trace.
  EXPECT_EQ(hd::state().set_mode_calls, 2u);
  pd::close();
  EXPECT_EQ(pd::set_mode(800, 600, 4, 0), plat::err_generic);  // needs an open display
}

TEST_F(HeadlessDisplay, CloseReleasesSurfacesAndClosedCallsFail) {
  pd::Surface s = make(4, 4);
  EXPECT_TRUE(pd::clip_is_single_rect({0, 0, 64, 32}));
  pd::close();
  EXPECT_FALSE(hd::state().open);
  EXPECT_EQ(hd::state().live_surfaces, 0u);
  pd::Locked l;
  // close released the surface, so its old handle is refused even though the test never released
  // it itself.
  EXPECT_EQ(pd::lock(s, &l), plat::err_generic);
  EXPECT_EQ(pd::create_surface(4, 4, plat::format_xrgb8888, &s), plat::err_generic);
  EXPECT_EQ(pd::present(false), plat::err_generic);

  hd::set_open_fails(true);
  EXPECT_EQ(pd::open(win, pw::Form::windowed), plat::err_generic);
  hd::set_open_fails(false);
  EXPECT_EQ(pd::open(999, pw::Form::windowed), plat::err_generic);  // no such window
  ASSERT_EQ(pd::open(win, pw::Form::windowed), plat::ok);
  s = make(4, 4);
  // The display is still open here and s is a live surface; the missing window alone makes the
  // draw and the present fail.
  pw::destroy(win);  // a display on a destroyed window shows nothing
  EXPECT_EQ(pd::present_1to1(s, 0, 0), plat::err_generic);
  EXPECT_EQ(pd::present(false), plat::err_generic);
}

// The pictures shown over a run of frames equal ones composed the plain way:
// black, then each draw in call order with every pixel worked out from the
// surface again. The display draws only what changed since the last present,
// so the cases are what could leave an old pixel behind: changed source rows,
// a stretch that moves or shrinks, frames with nothing drawn, other draws
// over or under the stretch, palette changes, a new window size and paint_image.
class ComposedFrames : public HeadlessDisplay {
 protected:
  enum class Op { touch, stretch, at, present, palette, resize, paint };
  // The defaults let a step name only the fields its operation uses, as in {O::present}. The
  // values are positional, so a new field belongs at the end, or the scenario tables change
  // meaning.
  struct Step {
    Op op;
    int surface = 0;  // index into surfaces
    Rect src{};       // stretch: the source rectangle; resize: the new client size in right and bottom
    Rect dst{};       // stretch: the destination
    int32_t x = 0, y = 0;  // at, paint: the position; touch: how many rows change
  };
  struct Scenario {
    const char* name;
    std::vector<Step> steps;
  };

  // The surfaces every scenario draws from: RGB565, 8-bit and XRGB8888.
  void SetUp() override {
    // The base set-up has to come first: it opens the display that the surfaces and the palette
    // need.
    HeadlessDisplay::SetUp();
    surfaces = {make(40, 30, plat::format_rgb565), make(24, 20, plat::format_indexed8),
                make(16, 16, plat::format_xrgb8888)};
    for (pd::Surface s : surfaces) fill_rows(s, 0, -1);
    new_palette();
  }

  // Random bytes in rows [first, first + count) of s; count -1: every row.
  void fill_rows(pd::Surface s, int32_t first, int32_t count) {
    pd::Locked l;
    // Writes through view, with no lock and unlock to announce the change. The next draw must show
    // the new rows all the same.
    ASSERT_TRUE(hd::view(s, &l));
    // Cuts the range at the last row, so a count that runs past the surface writes nothing outside
    // it.
    int32_t end = count < 0 ? l.height : std::min(l.height, first + count);
    for (int32_t y = first; y < end; ++y)
      for (int32_t i = 0; i < l.width * int32_t(l.format.bytes); ++i) l.base[size_t(y) * l.pitch + i] = uint8_t(random());
  }

  void new_palette() {
    // The braces fix the order of the three random calls, so a run with the same seed gives the
    // same colours. The member palette must equal the one last set, as colour_at looks 8-bit
    // pixels up in it.
    for (pd::PaletteEntry& e : palette) e = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
    ASSERT_EQ(pd::set_palette(palette), plat::ok);
  }

  // A pixel's colour, worked out from the format directly.
  uint32_t colour_at(const pd::Locked& l, int32_t x, int32_t y) const {
    const uint8_t* p = l.base + size_t(y) * l.pitch + size_t(x) * l.format.bytes;
    if (l.format == plat::format_indexed8) return uint32_t(palette[*p].red) << 16 | palette[*p].green << 8 | palette[*p].blue;
    if (l.format == plat::format_rgb565) {
      // Puts the two bytes together low byte first, then widens 5 and 6 bits to 8 by repeating the
      // top bits, so full 31 or 63 becomes 255.
      uint32_t v = p[0] | p[1] << 8, r = v >> 11, g = (v >> 5) & 63, b = v & 31;
      return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    return uint32_t(p[0]) | p[1] << 8 | p[2] << 16;  // XRGB8888
  }

  void expect_black(int32_t w, int32_t h) {
    expected_w = w;
    expected_h = h;
    expected.assign(size_t(w) * h, 0);
  }

  void expect_stretch(pd::Surface s, const Rect& src, const Rect& dst) {
    pd::Locked l;
    ASSERT_TRUE(hd::view(s, &l));
    // Loops over the visible part only, but measures from the unclipped dst edge, so clipping does
    // not shift the sampling. With dst from -20 to 30 and a 40-pixel source, window column 0 reads
    // source column 20 * 40 / 50 = 16.
    for (int32_t y = std::max(dst.top, 0); y < std::min(dst.bottom, expected_h); ++y)
      for (int32_t x = std::max(dst.left, 0); x < std::min(dst.right, expected_w); ++x)
        expected[size_t(y) * expected_w + x] =
            colour_at(l, src.left + (x - dst.left) * plat::rect_width(src) / plat::rect_width(dst),
                      src.top + (y - dst.top) * plat::rect_height(src) / plat::rect_height(dst));
  }

  // Takes the colours at the moment of the draw, as expect_stretch does, so a step that changes
  // rows or the palette must come before the draw it should affect.
  void expect_at(pd::Surface s, int32_t x0, int32_t y0) {
    pd::Locked l;
    ASSERT_TRUE(hd::view(s, &l));
    for (int32_t y = 0; y < l.height; ++y)
      for (int32_t x = 0; x < l.width; ++x)
        if (x0 + x >= 0 && x0 + x < expected_w && y0 + y >= 0 && y0 + y < expected_h)
          expected[size_t(y0 + y) * expected_w + x0 + x] = colour_at(l, x, y);
  }

  // Compares the shown picture with the expected one; the first difference
  // is reported with the frame it was seen in.
  void check_shown(int frame) {
    // The size is checked before the pixels, because the loop indexes the shown picture by the
    // model's length.
    const hd::Picture* p = hd::shown(win);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->width, expected_w) << "frame " << frame;
    ASSERT_EQ(p->height, expected_h) << "frame " << frame;
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(p->pixels[i], expected[i]) << "frame " << frame << " at " << i % expected_w << "," << i / expected_w;
  }

  void run(const Scenario& sc) {
    // Reads the window's present size, since an earlier scenario may have changed it. The model
    // starts black, so a scenario has to end in a present, or its left-over draws would show up in
    // the next one.
    Rect client = pw::get_rect(win);
    expect_black(plat::rect_width(client), plat::rect_height(client));
    int frame = 0;
    for (const Step& st : sc.steps) {
      pd::Surface s = surfaces[st.surface];
      switch (st.op) {
        case Op::touch: {
          pd::Locked l;
          ASSERT_TRUE(hd::view(s, &l));
          // Rows are picked at random and may repeat, so st.x is the most rows that change, not
          // the exact number.
          for (int32_t i = 0; i < st.x; ++i) fill_rows(s, int32_t(random() % uint32_t(l.height)), 1);
          break;
        }
        case Op::stretch:
          // Each draw goes to the display and then to the model, in the same order, so later draws
          // cover earlier ones in both.
          ASSERT_EQ(pd::present_stretch(s, st.src, st.dst), plat::ok);
          expect_stretch(s, st.src, st.dst);
          break;
        case Op::at:
          ASSERT_EQ(pd::present_1to1(s, st.x, st.y), plat::ok);
          expect_at(s, st.x, st.y);
          break;
        case Op::present:
          ASSERT_EQ(pd::present(false), plat::ok);
          // An ASSERT inside check_shown only leaves that function; the wrapper also stops this
          // scenario at its first wrong frame.
          ASSERT_NO_FATAL_FAILURE(check_shown(frame++));
          expect_black(expected_w, expected_h);
          break;
        case Op::palette: new_palette(); break;
        case Op::resize:
          pw::headless::set_client_size(win, st.src.right, st.src.bottom);
          expect_black(st.src.right, st.src.bottom);  // a new size starts black
          break;
        case Op::paint: {
          pd::Locked l;
          ASSERT_TRUE(hd::view(s, &l));
          pd::Image image{l.base, l.pitch, l.width, l.height, l.format, nullptr};
          ASSERT_EQ(pd::paint_image(win, image, st.x, st.y), plat::ok);
          // The paint replaces the whole picture, so the model holds black and this image alone.
          // It is set back to black afterwards: draws made before the paint do not count towards
          // the next present.
          expect_black(expected_w, expected_h);
          expect_at(s, st.x, st.y);
          ASSERT_NO_FATAL_FAILURE(check_shown(frame++));
          expect_black(expected_w, expected_h);
          break;
        }
      }
    }
  }

  // Steps refer to these by position: 0 is RGB565, 1 is 8-bit and 2 is XRGB8888, in the order
  // SetUp makes them.
  std::vector<pd::Surface> surfaces;
  std::array<pd::PaletteEntry, 256> palette{};
  // The fixed seed makes a failing frame come out the same on the next run, as long as the order
  // of the random draws is unchanged.
  std::mt19937 random{20240611};
  int32_t expected_w = 0, expected_h = 0;
  std::vector<uint32_t> expected;
};

TEST_F(ComposedFrames, EveryPresentShowsWhatTheDrawsSinceTheLastOneCompose) {
  using O = Op;
  // These must match the sizes made in SetUp; a source rectangle larger than its surface is
  // refused by present_stretch.
  const Rect whole565{0, 0, 40, 30}, whole8{0, 0, 24, 20}, whole32{0, 0, 16, 16};
  const Rect full{0, 0, 64, 32}, inset{8, 2, 56, 30};
  const Step present{O::present};
  const Step touch3{O::touch, 0, {}, {}, 3};
  const Step stretch565{O::stretch, 0, whole565, full};
  // Some rows aim at skipped source rows: 30 rows shrunk to 8 read rows 0, 3, 7, 11, 15, 18, 22
  // and 26 only, so a touched row may rightly change nothing. Painting at (500, 500) lies off the
  // window and must show plain black.
  const Scenario scenarios[] = {
      {"the same stretch, a few rows changing", {stretch565, present, touch3, stretch565, present, touch3, stretch565,
                                                 present, stretch565, present, touch3, stretch565, present}},
      {"the stretch moves, shrinks, leaves the window and comes back",
       {stretch565, present, {O::stretch, 0, whole565, inset}, present, {O::stretch, 0, whole565, {-20, -6, 30, 20}},
        present, {O::stretch, 0, whole565, {50, 20, 120, 60}}, present, stretch565, present}},
      {"a part of the source, upscaled and downscaled",
       {{O::stretch, 0, {5, 3, 25, 13}, full}, present, touch3, {O::stretch, 0, {5, 3, 25, 13}, full}, present,
        {O::stretch, 0, whole565, {4, 4, 20, 12}}, present, touch3, {O::stretch, 0, whole565, {4, 4, 20, 12}}, present}},
      {"a frame with nothing drawn between two of the same",
       {stretch565, present, present, stretch565, present, present, present, stretch565, present}},
      {"other draws over and under the stretch",
       {stretch565, present, stretch565, {O::at, 2, {}, {}, 10, 4}, present, stretch565, present,
        {O::at, 2, {}, {}, 30, 10}, stretch565, present, stretch565, present}},
      {"two stretches in a frame, overlapping",
       {stretch565, {O::stretch, 1, whole8, {20, 8, 44, 28}}, present, touch3, stretch565,
        {O::stretch, 1, whole8, {20, 8, 44, 28}}, present, stretch565, present}},
      {"the same stretch twice in one frame", {stretch565, stretch565, present, touch3, stretch565, stretch565, present}},
      {"an 8-bit surface under a changing palette",
       {{O::stretch, 1, whole8, full}, present, {O::palette}, {O::stretch, 1, whole8, full}, present,
        {O::stretch, 1, whole8, full}, present}},
      {"a 32-bit surface with rows changing",
       {{O::stretch, 2, whole32, full}, present, {O::touch, 2, {}, {}, 5}, {O::stretch, 2, whole32, full}, present}},
      {"the window's size changes between frames",
       {stretch565, present, {O::resize, 0, {0, 0, 100, 50}}, stretch565, present, stretch565, present,
        {O::resize, 0, {0, 0, 30, 20}}, stretch565, present, {O::resize, 0, {0, 0, 64, 32}}, stretch565, present}},
      {"paint_image between presents, and over a frame being composed",
       {stretch565, present, {O::paint, 2, {}, {}, 5, 5}, stretch565, present, stretch565, {O::paint, 2, {}, {}, 40, 10},
        stretch565, present, stretch565, {O::paint, 2, {}, {}, 500, 500}, stretch565, present}},
  };
  // A fatal failure leaves run, not this loop, so the remaining scenarios still execute. They
  // share the surfaces, palette and window, and each starts from whatever the one before left in
  // them.
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    run(sc);
  }
}

}  // namespace
