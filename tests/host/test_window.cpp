// The main window on the headless platform: start-up, sizing for the screen,
// the painted picture for each work-buffer depth, the window events, the
// geometry rules (minimum, placement, aspect, maximise, full-screen switch,
// cursor), the debugger's window, and a frame shot against the picture the
// frame path paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/host/ddraw.h"
#include "src/host/dirtymap.h"
#include "src/host/frame.h"
#include "src/host/frameshot.h"
#include "src/host/geometry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/display.h"
#include "src/host/platform/input.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/machine/standin.h"
#include "src/osd.h"
#include "src/ui/textwin.h"
#include "tests/support/globals_guard.h"
#include "tests/support/png_check.h"

namespace plat {
// gtest prints rectangles this way
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace plat

namespace {

namespace pw = plat::window;
namespace pd = plat::display;
using plat::Rect;

// The two rectangles differ only in height, 1040 against 1080, so an expected rectangle shows
// which limit applied: the work area for windowed sizes, the whole desktop for full screen.
constexpr Rect work_1920 = {0, 0, 1920, 1040};  // the headless defaults
constexpr Rect desktop_1920 = {0, 0, 1920, 1080};

// Fixture for all the tests here. It puts the process-wide window, geometry, pen and option state
// into a known condition on the headless platform, and the tests then drive the real window code
// and read back what the headless windows and pictures recorded.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    // The keep calls come before the first assignment, because what they record has to be the
    // state from before this test.
    globals.keep(*Machine, run_options, window_state, geometry_state, pen_state, blit_state)
        .keep(host_options, ddraw_state, dirty_map_state)
        .keep_backend()
        .keep_standins();
    plat::set_backend(plat::Backend::headless);
    // The headless windows, displays and input devices hold state of their own, so resetting
    // window_state alone would leave windows, work areas and pressed keys from an earlier test in
    // place.
    pw::headless::reset();
    pd::headless::reset();
    plat::input::headless::reset();
    window_state = WindowState{};
    geometry_state = GeometryState{};
    window_state.host_quit_requested = 0;
    // The window titles are built from these two strings, for example "PLEN: Test System
    // [testsys]", so changing them changes the expected titles.
    driver.name = "testsys";
    driver.description = "Test System";
    Machine->system = &driver;
    run_options = RunOptions{};
    // Starting point the expected numbers rely on: windowed, aspect kept, not maximised, no scan
    // lines, no dirty map, and 0 x 0 for no resolution limit. A test that needs something else
    // sets it before the call that reads it.
    host_options.window = 1;
    host_options.ddraw = 0;
    host_options.hwstretch = 0;
    host_options.keepaspect = 1;
    host_options.maximize = 0;
    host_options.scanlines = 0;
    host_options.dirty = 0;
    host_options.resolution_width = host_options.resolution_height = 0;
  }

  void TearDown() override {
    // Bitmaps made through bitmap() are released here and must not be released by the test as
    // well, since the list would still hold the pointer.
    for (Bitmap* b : bitmaps) osd_release_bitmap(b);
    input_main_window_report(false);
    pw::headless::reset();
    pd::headless::reset();
    plat::input::headless::reset();
  }

  pw::Window main_id() const { return window_state.main_window; }
  // Usable only while a main window exists, because the lookup's result is dereferenced without a
  // check. A test that destroys the window has to keep the id beforehand and ask for the state by
  // that id.
  const pw::headless::WindowState& main_state() const { return *pw::headless::state(main_id()); }

  // Start-up, the display for a screen of that size, and its visible area.
  void open(int width, int height, int depth = 8, uint32_t attributes = 0) {
    ASSERT_EQ(window_startup(), 0);
    // Order matters: sizing returns 1 without a main window, and the first visible area after
    // sizing is what places, shows and paints it. The visible area's edges are inclusive, so 256 x
    // 192 is passed as 0 to 255 and 0 to 191.
    ASSERT_EQ(window_size_for_game(width, height, depth, attributes, 0), 0);
    resize_for_visible_area(0, width - 1, 0, height - 1);
  }

  Bitmap* bitmap(int width, int height, int depth) {
    Bitmap* b = osd_alloc_bitmap(width, height, depth);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // compile only in functions returning void.
    EXPECT_NE(b, nullptr);
    bitmaps.push_back(b);
    return b;
  }

  testsupport::GlobalsGuard globals;
  SystemDriver driver{};
  std::vector<Bitmap*> bitmaps;
};

// ---- start-up and the screen's size ----

TEST_F(Window, StartUpMakesOneHiddenWindowInTheChosenForm) {
  for (int windowed : {1, 0}) {
    SCOPED_TRACE(windowed ? "windowed" : "full screen");
    // Reset on both passes, so that created_count() below counts the window of this start alone.
    pw::headless::reset();
    window_state = WindowState{};
    host_options.window = windowed;
    ASSERT_EQ(window_startup(), 0);
    const pw::headless::WindowState& s = main_state();
    EXPECT_EQ(s.title, "PLEN: Test System [testsys]");
    // A provisional 100 x 100 place. Sizing for the screen keeps the corner at (20, 20) and
    // replaces the size, and the first visible area then moves the window.
    EXPECT_EQ(s.rect, (Rect{20, 20, 120, 120}));
    EXPECT_TRUE(s.created_hidden);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.form, windowed ? pw::Form::windowed : pw::Form::fullscreen_borderless_topmost);
    EXPECT_EQ(window_state.debugger_window, pw::no_window);
    EXPECT_EQ(pw::headless::created_count(), 1u);
  }
  // When creation fails, start-up reports 1 and leaves the id at no_window, which later calls can
  // test for.
  pw::headless::set_create_fails(true);
  window_state = WindowState{};
  EXPECT_EQ(window_startup(), 1);
  EXPECT_EQ(window_state.main_window, pw::no_window);
}

TEST_F(Window, TheDebugOptionAddsAHiddenDebuggerWindowAtTheWorkAreasCorner) {
  run_options.debug = 1;
  run_options.debugger_pixels_across = 640;
  run_options.debugger_pixels_down = 480;
  pw::headless::set_work_area({0, 0, 1600, 900});
  ASSERT_EQ(window_startup(), 0);
  const pw::headless::WindowState* s = pw::headless::state(window_state.debugger_window);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->title, "Debug: Test System [testsys]");
  // The window's bottom-right corner sits on the work area's: 1600 - 640 = 960 and 900 - 480 =
  // 420.
  EXPECT_EQ(s->rect, (Rect{960, 420, 1600, 900}));
  EXPECT_FALSE(s->visible);
  EXPECT_EQ(s->min_width, 640);
  EXPECT_EQ(s->min_height, 480);
}

TEST_F(Window, SizingForTheScreenTakesItsSizeAGreyRampAndItsAspect) {
  struct Case {
    const char* name;
    int width, height;
    uint32_t attributes;
    // Width over height as shown on screen. Wide pixels double it, 256 x 192 giving 2.667 instead
    // of 1.333, and tall pixels halve it, 320 x 240 giving 0.667. With both bits set the two
    // cancel out.
    double aspect;
  };
  const Case cases[] = {
      {"square pixels", 256, 192, 0, 256.0 / 192},
      {"wide pixels", 256, 192, VIDEO_PIXEL_WIDE, 2 * 256.0 / 192},
      {"tall pixels", 320, 240, VIDEO_PIXEL_TALL, 320.0 / 240 / 2},
      {"both bits: neither", 320, 240, VIDEO_PIXEL_TALL | VIDEO_PIXEL_WIDE, 320.0 / 240},
  };
  ASSERT_EQ(window_startup(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A seed no grey ramp would produce, so the check on entry 255 can tell an untouched entry
    // from one written as 255.
    window_state.window_palette[255] = {1, 2, 3, 4};
    // Set by hand so that the check below proves sizing clears it; the next visible area then
    // counts as the first and places the window afresh.
    geometry_state.window_sized = true;
    ASSERT_EQ(window_size_for_game(c.width, c.height, 8, c.attributes, 0), 0);
    // The client is the screen plus 2 each way: 256 x 192 gives {20, 20, 278, 214}.
    EXPECT_EQ(main_state().rect, (Rect{20, 20, 20 + c.width + 2, 20 + c.height + 2}));
    EXPECT_DOUBLE_EQ(window_state.aspect_ratio, c.aspect);
    EXPECT_FALSE(geometry_state.window_sized);
    for (int i : {0, 1, 128, 254}) {
      const WindowColour& w = window_state.window_palette[i];
      EXPECT_TRUE(w.red == i && w.green == i && w.blue == i && w.reserved == i) << "entry " << i;
      EXPECT_EQ(window_state.ddraw_palette_entries[i].green, i);
    }
    // Red reads back as 3 because it is the third member of the seed {1, 2, 3, 4}.
    EXPECT_EQ(window_state.window_palette[255].red, 3) << "the last entry is left alone";
  }
  window_shutdown();
  EXPECT_EQ(window_size_for_game(256, 192, 8, 0, 0), 1) << "no main window";
}

// ---- the painted picture ----

// A pen pattern with every pen of a small set in every position.
uint32_t pen_at(int x, int y) { return (x * 7 + y * 3) % 13; }

// One colour for each value pen_at can return. Several, such as {1, 2, 3} and {33, 66, 99}, lose
// low bits in a 5-bit channel, so the 16-bit cases expect other colours than the 8-bit ones.
constexpr uint8_t colour_of[13][3] = {{0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {0, 255, 0},
                                      {0, 0, 255},     {16, 32, 48},    {200, 100, 50},  {33, 66, 99},
                                      {128, 128, 128}, {1, 2, 3},       {250, 251, 252}, {77, 177, 7},
                                      {8, 16, 248}};

uint32_t xrgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// A channel of 8 bits as a display of `bits` bits shows it: the top bits
// kept, widened back by repeating them.
uint32_t through_bits(uint32_t v, int bits) {
  uint32_t kept = v >> (8 - bits);
  uint32_t out = 0;
  // The first pass puts the kept bits at the top and the next fills the gap below with their own
  // high bits. With v = 200 and 5 bits, kept is 25; 25 << 3 is 200 and 25 >> 2 is 6, so the result
  // is 206. Full white stays 255 and 0 stays 0.
  for (int pos = 8 - bits; pos > -bits; pos -= bits) out |= pos >= 0 ? kept << pos : kept >> -pos;
  return out & 0xff;
}

TEST_F(Window, ThePictureIsTheVisibleAreaTimesTheMultipleCentredOnBlack) {
  struct Case {
    const char* name;
    int depth;          // of the bitmap
    int layout;         // 16-bit displays: 555 or 565
    int client_w, client_h;
    Rect visible;       // of the 256 x 192 screen, right and bottom exclusive
    uint32_t pixel_aspect;
    bool scanlines;
    int mx, my;         // the multiples the picture must show
  };
  // A multiple is the client size divided by the area's, rounded down but at least 1: 500 x 600
  // gives 500 / 256 = 1 column and 600 / 192 = 3 rows. Tall pixels then turn 3 rows into 2, and
  // wide pixels turn 3 columns into 2.
  const Case cases[] = {
      {"8-bit, 800 x 600 takes 3 x 3", 8, 0, 800, 600, {0, 0, 256, 192}, 0, false, 3, 3},
      {"8-bit, narrower than twice the area", 8, 0, 500, 600, {0, 0, 256, 192}, 0, false, 1, 3},
      {"8-bit, part of the screen", 8, 0, 700, 500, {8, 16, 248, 176}, 0, false, 2, 3},
      {"8-bit, tall pixels make 3 rows 2", 8, 0, 800, 576, {0, 0, 256, 192}, VIDEO_PIXEL_TALL, false, 3, 2},
      {"8-bit, wide pixels make 3 columns 2", 8, 0, 800, 600, {0, 0, 256, 192}, VIDEO_PIXEL_WIDE, false, 2, 3},
      {"8-bit, scan lines keep the height", 8, 0, 800, 600, {0, 0, 256, 192}, 0, true, 3, 3},
      {"8-bit, a client smaller than the area", 8, 0, 200, 100, {0, 0, 256, 192}, 0, false, 1, 1},
      {"8-bit, an odd width pads the rows", 8, 0, 260, 200, {3, 0, 253, 192}, 0, false, 1, 1},
      {"16-bit as 5-5-5", 16, 555, 640, 480, {0, 0, 256, 192}, 0, false, 2, 2},
      {"16-bit as 5-6-5", 16, 565, 640, 480, {0, 0, 256, 192}, 0, false, 2, 2},
      {"15-bit direct colour", 15, 555, 300, 400, {0, 0, 256, 192}, 0, false, 1, 2},
      {"32-bit", 32, 0, 800, 600, {0, 0, 256, 192}, 0, true, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::headless::reset();
    pd::headless::reset();
    window_state = WindowState{};
    host_options.scanlines = c.scanlines;
    Bitmap* b = bitmap(256, 192, c.depth);
    ASSERT_EQ(window_startup(), 0);
    // A 15-bit bitmap still needs a 16-bit screen, so 15 goes to the bitmap alone.
    ASSERT_EQ(window_size_for_game(256, 192, c.depth == 15 ? 16 : c.depth, c.pixel_aspect, 0), 0);
    // Case rectangles have exclusive right and bottom edges, while this call takes inclusive ones,
    // hence the two subtractions.
    resize_for_visible_area(c.visible.left, c.visible.right - 1, c.visible.top, c.visible.bottom - 1);
    // Comes after the visible area on purpose: the first visible area places the window and
    // chooses its size, which would overwrite a client size set earlier.
    pw::headless::set_client_size(main_id(), c.client_w, c.client_h);

    // the display's pixel layout and each pen's colour in it
    if (c.layout == 565) {
      // For each channel, r is the number of low bits dropped and p the position of what is left.
      // The colour {200, 100, 50} becomes 25 << 11 | 25 << 5 | 6, which is 0xcb26.
      int32_t r[3] = {3, 2, 3}, p[3] = {11, 5, 0};
      std::copy(r, r + 3, blit_state.reduce_shift);
      std::copy(p, p + 3, blit_state.pos16_shift);
    } else {
      // The 5-5-5 layout turns the same {200, 100, 50} into 25 << 10 | 12 << 5 | 6, which is
      // 0x6586. The 8-bit and 32-bit cases land here too, but their expected colours do not depend
      // on it.
      int32_t r[3] = {3, 3, 3}, p[3] = {10, 5, 0};
      std::copy(r, r + 3, blit_state.reduce_shift);
      std::copy(p, p + 3, blit_state.pos16_shift);
    }
    // Sized for every value a 16-bit pixel can take, though the bitmaps below hold pens 0 to 12
    // only.
    std::vector<uint32_t> lookup16(65536);
    uint32_t shown_colour[13];
    for (uint32_t pen = 0; pen < 13; ++pen) {
      const uint8_t* rgb = colour_of[pen];
      set_window_palette_entry(pen, rgb[0], rgb[1], rgb[2]);
      uint32_t v = 0;
      for (int ch = 0; ch < 3; ++ch)
        v |= uint32_t(rgb[ch] >> blit_state.reduce_shift[ch]) << blit_state.pos16_shift[ch];
      // Both halves of the entry carry the same 16-bit pixel, so the entry stands for two equal
      // neighbours.
      lookup16[pen] = v | v << 16;
      auto kept = [&](int ch) { return through_bits(rgb[ch], 8 - blit_state.reduce_shift[ch]); };
      // Only the 15-bit and 16-bit cases go through the reduced channels. At 5-6-5 the colour
      // {200, 100, 50} is expected back as (206, 101, 49); at 8 and 32 bits it must arrive
      // unchanged.
      bool exact = c.depth == 8 || c.depth == 32;
      shown_colour[pen] = exact ? xrgb(rgb[0], rgb[1], rgb[2]) : xrgb(kept(0), kept(1), kept(2));
    }
    // pen_state only points at the table, so the vector has to outlive the paint below.
    pen_state.blit_lookup16 = lookup16.data();
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) {
        uint32_t pen = pen_at(x, y);
        // What a pixel holds depends on the depth: a pen number at 8, 15 and 16 bits, and the
        // finished colour at 32. The 32-bit pixels have their top byte set to 0xff, which must not
        // affect the result, so the comparison below looks at the low 24 bits only.
        if (c.depth == 8)
          static_cast<uint8_t*>(b->line[y])[x] = static_cast<uint8_t>(pen);
        else if (c.depth == 32)
          static_cast<uint32_t*>(b->line[y])[x] = shown_colour[pen] | 0xff000000u;
        else
          static_cast<uint16_t*>(b->line[y])[x] = static_cast<uint16_t>(pen);
      }

    paint_video(b, 1);

    const pd::headless::Picture* shown = pd::headless::shown(main_id());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, c.client_w);
    ASSERT_EQ(shown->height, c.client_h);
    const int vw = rect_width(c.visible), vh = rect_height(c.visible);
    const int pic_w = vw * c.mx, pic_h = vh * c.my;
    // Both can be negative. A 200 x 100 client over a 256 x 192 area gives -28 and -46, so the
    // expected picture is the middle of the area with its edges cut off.
    const int x0 = (c.client_w - pic_w) / 2, y0 = (c.client_h - pic_h) / 2;
    // The loops stop after five wrong pixels, since a wrong multiple would otherwise report nearly
    // the whole client.
    int wrong = 0;
    for (int y = 0; y < c.client_h && wrong < 5; ++y)
      for (int x = 0; x < c.client_w && wrong < 5; ++x) {
        uint32_t want = 0;
        int px = x - x0, py = y - y0;
        // With scan lines the last row of each group is black: at 3 rows, those where py % 3 is 2.
        // The test for more than one row is needed because py % 1 is 0 for every row, which would
        // make the whole picture black.
        bool scan_row = c.scanlines && c.my > 1 && py % c.my == c.my - 1;
        // Dividing by the multiple goes back from picture to source: at 3 columns, px 6 to 8 all
        // show source column 2. Everything outside the picture has to be black.
        if (px >= 0 && px < pic_w && py >= 0 && py < pic_h && !scan_row)
          want = shown_colour[pen_at(c.visible.left + px / c.mx, c.visible.top + py / c.my)];
        uint32_t got = shown->pixels[size_t(y) * shown->width + x] & 0xffffff;
        if (got != want) {
          ++wrong;
          ADD_FAILURE() << "at (" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
        }
      }
    window_shutdown();
  }
}

TEST_F(Window, APaintBeforeAnyFrameIsBlackAndLaterOnesRepaintTheLastFrame) {
  open(256, 192);
  pw::headless::set_client_size(main_id(), 600, 400);
  // No bitmap and no earlier frame, so there is nothing to show but the background.
  paint_video(nullptr, 0);
  const pd::headless::Picture* shown = pd::headless::shown(main_id());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 600);
  for (uint32_t p : shown->pixels) ASSERT_EQ(p, 0u);

  Bitmap* b = bitmap(256, 192, 8);
  static_cast<uint8_t*>(b->line[10])[20] = 1;
  set_window_palette_entry(1, 10, 20, 30);
  redraw_window(b);
  // Read just before the event, so the difference of 1 below proves that one expose leads to one
  // paint. The event carries no bitmap; the pixels have to come from the frame redraw_window
  // remembered.
  uint32_t presents = shown->presents;
  // pixel (20, 10) at 2 x 2, the picture of 512 x 384 at (44, 8)
  pw::headless::queue_event({pw::EventKind::expose, main_id(), 0, 0});
  pump_messages();
  EXPECT_EQ(shown->presents, presents + 1);
  EXPECT_EQ(shown->pixels[size_t(8 + 20) * 600 + 44 + 40], xrgb(10, 20, 30));
  EXPECT_EQ(window_state.last_frame_bitmap, b);

  // minimised: nothing is painted
  pw::headless::set_minimized(main_id(), true);
  redraw_window(b);
  EXPECT_EQ(shown->presents, presents + 1);
}

// With nothing marked in the dirty map, an unforced paint copies nothing new
// and a forced one the whole area: the countdown turns the next five paints
// into forced ones.
TEST_F(Window, TheForcedRefreshCountdownForcesTheNextFivePaints) {
  // With the dirty map on, an unforced paint copies marked blocks only, which is what makes forced
  // and unforced paints tell apart here.
  host_options.dirty = 1;
  open(256, 192);
  Bitmap* frames[2] = {bitmap(256, 192, 8), bitmap(256, 192, 8)};
  for (int i = 0; i < 2; ++i)
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) static_cast<uint8_t*>(frames[i]->line[y])[x] = static_cast<uint8_t>(i + 1);
  // The frames are solid red and solid blue and take turns, so a paint that copies nothing is
  // visible: the colour of the frame before it stays on screen.
  set_window_palette_entry(1, 255, 0, 0);
  set_window_palette_entry(2, 0, 0, 255);
  dirty_map_clear();
  // Set after open(), which paints once itself and is not meant to be among the five.
  window_state.forced_refresh_countdown = 5;
  const plat::Rect client = pw::get_rect(main_id());
  // The middle of the client lies inside the picture however wide the black border is. The client
  // here is 258 x 194, so the index is 97 * 258 + 129.
  const size_t centre = size_t(rect_height(client) / 2) * rect_width(client) + rect_width(client) / 2;
  for (int paint = 0; paint < 6; ++paint) {
    Bitmap* b = frames[paint % 2];
    paint_video(b, 0);
    uint32_t want_forced = paint % 2 ? xrgb(0, 0, 255) : xrgb(255, 0, 0);
    uint32_t got = pd::headless::shown(main_id())->pixels[centre];
    // Paints 0 to 4 are forced. Paint 5 brings the blue frame unforced with nothing marked, so the
    // red of paint 4 must still be there.
    if (paint < 5)
      EXPECT_EQ(got, want_forced) << "paint " << paint;
    else
      EXPECT_NE(got, want_forced) << "paint " << paint << " copied nothing new";
  }
  // The sixth paint must leave the countdown at 0 and not take it below.
  EXPECT_EQ(window_state.forced_refresh_countdown, 0);
}

// Unchanged blocks are kept only where the work buffer is laid out as
// before: a paint at another multiple copies the whole area, marked or not.
TEST_F(Window, APaintAtAnotherMultipleCopiesTheWholeAreaWhateverTheDirtyMap) {
  host_options.dirty = 1;
  open(256, 192);
  Bitmap* b = bitmap(256, 192, 8);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) static_cast<uint8_t*>(b->line[y])[x] = static_cast<uint8_t>(pen_at(x, y));
  for (uint32_t pen = 0; pen < 13; ++pen)
    set_window_palette_entry(pen, colour_of[pen][0], colour_of[pen][1], colour_of[pen][2]);
  struct Case {
    const char* name;
    int client_w, client_h, mx, my;
    int force;
  };
  // The order of the cases is part of the test, as the window is not reset between them and each
  // unforced paint meets a buffer laid out for the case before. Going back to 3 x 3 must copy
  // everything again, because the buffer was last laid out as 3 x 2.
  const Case cases[] = {
      {"3 x 3, forced", 800, 600, 3, 3, 1},
      {"smaller: 2 x 2", 600, 450, 2, 2, 0},
      {"wider only: 3 x 2", 800, 450, 3, 2, 0},
      {"back to 3 x 3", 800, 600, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::headless::set_client_size(main_id(), c.client_w, c.client_h);
    // Clearing the map means nothing is marked, so a correct picture can only come from copying
    // the whole area.
    dirty_map_clear();
    paint_video(b, c.force);
    const pd::headless::Picture* shown = pd::headless::shown(main_id());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, c.client_w);
    const int x0 = (c.client_w - 256 * c.mx) / 2, y0 = (c.client_h - 192 * c.my) / 2;
    int wrong = 0;
    for (int y = 0; y < 192 * c.my && wrong < 5; ++y)
      for (int x = 0; x < 256 * c.mx && wrong < 5; ++x) {
        const uint8_t* rgb = colour_of[pen_at(x / c.mx, y / c.my)];
        uint32_t want = xrgb(rgb[0], rgb[1], rgb[2]);
        uint32_t got = shown->pixels[size_t(y0 + y) * c.client_w + x0 + x] & 0xffffff;
        // ++wrong is never 0 here, so it only counts and does not change the condition.
        if (got != want && ++wrong)
          ADD_FAILURE() << "picture pixel (" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
      }
  }
}

// ---- events ----

TEST_F(Window, TheWindowsDestructionEndsTheRun) {
  open(256, 192);
  // Kept because window_state forgets the id when the window goes, while the headless platform can
  // still be asked about the dead window.
  pw::Window w = main_id();
  EXPECT_TRUE(main_state().visible);
  pw::headless::queue_event({pw::EventKind::destroyed, w, 0, 0});
  pump_messages();
  EXPECT_EQ(window_state.host_quit_requested, 1);
  EXPECT_EQ(window_state.main_window, pw::no_window);
  EXPECT_FALSE(pw::headless::state(w)->alive);
  // the key test then answers Esc pressed and released in turn
  int esc = osd_key_code_pressed(0x1b1b01);
  // Only the change from one answer to the next is checked, not which comes first.
  for (int i = 0; i < 3; ++i) {
    int next = osd_key_code_pressed(0x1b1b01);
    EXPECT_NE(next, esc);
    esc = next;
  }
  redraw_window(nullptr);  // nothing left to paint into
  // Shutting down must also work when the main window has already gone.
  window_shutdown();
}

TEST_F(Window, TheDebuggerWindowsDestructionDoesNotEndTheRun) {
  run_options.debug = 1;
  run_options.debugger_pixels_across = 640;
  run_options.debugger_pixels_down = 480;
  open(256, 192);
  // Losing this window clears its own id only; the main window and the quit flag stay as they
  // were.
  pw::headless::queue_event({pw::EventKind::destroyed, window_state.debugger_window, 0, 0});
  pump_messages();
  EXPECT_EQ(window_state.debugger_window, pw::no_window);
  EXPECT_NE(window_state.main_window, pw::no_window);
  EXPECT_EQ(window_state.host_quit_requested, 0);
}

TEST_F(Window, ASizeChangeKeepsTheAspectUnlessCtrlIsHeld) {
  open(256, 192);
  pw::set_rect(main_id(), {100, 100, 358, 294});
  struct Case {
    const char* name;
    bool ctrl;
    int keepaspect;
    Rect after;
  };
  const Case cases[] = {
      {"corrected from the top-left corner", false, 1, {100, 100, 600, 475}},
      {"Ctrl sizes freely", true, 1, {100, 100, 600, 400}},
      {"keepaspect off sizes freely", false, 0, {100, 100, 600, 400}},
  };
  const int ctrl = plat::input::find_scan_code("Left Ctrl");
  ASSERT_GE(ctrl, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to 258 x 194 for every case, since the case before left the window 500 wide.
    pw::set_rect(main_id(), {100, 100, 358, 294});
    host_options.keepaspect = c.keepaspect;
    plat::input::headless::set_key(static_cast<uint8_t>(ctrl), c.ctrl);
    // The event asks for 500 x 300. At 4:3 a width of 500 needs a height of 375, so the corrected
    // bottom is 100 + 375 = 475; sized freely it stays 100 + 300 = 400.
    pw::headless::queue_event({pw::EventKind::resized, main_id(), 500, 300});
    pump_messages();
    EXPECT_EQ(main_state().rect, c.after);
  }
  plat::input::headless::set_key(static_cast<uint8_t>(ctrl), false);
}

TEST_F(Window, TheWindowSystemsMaximiseIsOurOwn) {
  open(256, 192);
  pw::set_rect(main_id(), {10, 10, 268, 204});
  pw::headless::queue_event({pw::EventKind::maximised, main_id(), 0, 0});
  pump_messages();
  // The window system's own maximised state is undone first, then the window gets the size our
  // rules choose.
  EXPECT_EQ(main_state().restore_calls, 1u);
  // Three times 256 x 192 plus 2 is 770 x 578, centred in 1920 x 1040: (1920 - 770) / 2 = 575 and
  // (1040 - 578) / 2 = 231.
  EXPECT_EQ(main_state().rect, (Rect{575, 231, 1345, 809}));
  EXPECT_EQ(geometry_state.restore_rect, (Rect{10, 10, 268, 204}));
  // the window system's maximise again: back where it was
  pw::headless::queue_event({pw::EventKind::maximised, main_id(), 0, 0});
  pump_messages();
  EXPECT_EQ(main_state().rect, (Rect{10, 10, 268, 204}));
}

// ---- geometry ----

TEST_F(Window, TheMinimumSizeIsTheVisibleAreaPlusTwo) {
  open(256, 192);
  EXPECT_EQ(main_state().min_width, 258);
  EXPECT_EQ(main_state().min_height, 194);
  // The edges are inclusive: 247 - 8 + 1 = 240 columns and 183 - 16 + 1 = 168 rows, each plus 2.
  resize_for_visible_area(8, 247, 16, 183);
  EXPECT_EQ(main_state().min_width, 242);
  EXPECT_EQ(main_state().min_height, 170);
}

TEST_F(Window, TheFirstVisibleAreaPlacesShowsAndPaintsTheWindow) {
  struct Case {
    const char* name;
    Rect work;
    int res_w, res_h;
    int maximize;
    int width, height;  // the screen and visible area
    uint32_t pixel_aspect;
    Rect placed;
  };
  // Sizes are the multiple times the area plus 2, centred in the work area. For 640 x 480 the
  // multiple is 2 x 2, so 514 x 386 goes to (1280 - 514) / 2 = 383 and (1024 - 386) / 2 = 319.
  // With the work area at (100, 50) the origin is added: 100 + (1000 - 770) / 2 = 215.
  const Case cases[] = {
      {"centred", work_1920, 0, 0, 0, 256, 192, 0, {831, 423, 1089, 617}},
      {"maximised: 3 x 3", work_1920, 0, 0, 1, 256, 192, 0, {575, 231, 1345, 809}},
      {"maximised in a resolution of 640 x 480", {0, 0, 1280, 1024}, 640, 480, 1, 256, 192, 0, {383, 319, 897, 705}},
      {"a resolution larger than the work area", work_1920, 2560, 1600, 1, 256, 192, 0, {575, 231, 1345, 809}},
      {"tall pixels: rows 1 or 2", work_1920, 0, 0, 1, 256, 192, VIDEO_PIXEL_TALL, {703, 327, 1217, 713}},
      {"a work area not at the origin", {100, 50, 1100, 850}, 0, 0, 1, 256, 192, 0, {215, 161, 985, 739}},
      {"a work area too small for 2 x 2", {0, 0, 400, 300}, 0, 0, 1, 256, 192, 0, {71, 53, 329, 247}},
  };
  // The devices are opened first, so that the check below can see the keyboard being acquired.
  ASSERT_EQ(dinput_open_all(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::headless::reset();
    pd::headless::reset();
    window_state = WindowState{};
    geometry_state = GeometryState{};
    // Input starts out released, so an acquired keyboard afterwards is the work of the first
    // visible area.
    input_set_released(1);
    pw::headless::set_work_area(c.work);
    host_options.resolution_width = c.res_w;
    host_options.resolution_height = c.res_h;
    host_options.maximize = c.maximize;
    ASSERT_EQ(window_startup(), 0);
    ASSERT_EQ(window_size_for_game(c.width, c.height, 8, c.pixel_aspect, 0), 0);
    EXPECT_FALSE(main_state().visible);
    resize_for_visible_area(0, c.width - 1, 0, c.height - 1);
    EXPECT_EQ(main_state().rect, c.placed);
    EXPECT_TRUE(main_state().visible);
    EXPECT_GE(main_state().raise_calls, 1u);
    EXPECT_NE(pd::headless::shown(main_id()), nullptr) << "painted";
    EXPECT_TRUE(geometry_state.window_sized);
    EXPECT_TRUE(pw::headless::cursor_shown());
    EXPECT_TRUE(plat::input::headless::acquired(plat::input::Device::keyboard)) << "the input devices taken";
    // later changes only refit: the window is not placed or shown again
    uint32_t shows = main_state().show_calls;
    // The work area's corner is a place that neither centring nor maximising would choose here, so
    // an unchanged left edge shows the window was not placed again.
    pw::set_rect(main_id(), {c.work.left, c.work.top, c.work.left + c.width + 2, c.work.top + c.height + 2});
    resize_for_visible_area(0, c.width - 1, 0, c.height - 1);
    EXPECT_EQ(main_state().show_calls, shows);
    EXPECT_EQ(main_state().rect.left, c.work.left);
  }
  dinput_close_all();
}

TEST_F(Window, AspectLockedSizingGivesTheRulesRectangles) {
  struct Case {
    const char* name;
    int windowed, keepaspect;
    Rect proposed;
    // As the case names show: 1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7
    // bottom-left, 8 bottom-right. Left and top move the top-left corner, right and bottom the
    // bottom-right one; a dragged corner leaves the opposite corner where it is.
    int edge;
    Rect result;
  };
  // visible area 256 x 192 (4:3); work area 1920 x 1040, display 1920 x 1080
  const Case cases[] = {
      {"bottom-right, width-driven larger", 1, 1, {100, 100, 600, 400}, 8, {100, 100, 600, 475}},
      {"top-left keeps the bottom-right corner", 1, 1, {100, 100, 600, 400}, 4, {100, 25, 600, 400}},
      {"top-right keeps the bottom-left corner", 1, 1, {100, 100, 600, 400}, 5, {100, 25, 600, 400}},
      {"left: width-driven", 1, 1, {100, 100, 600, 400}, 1, {100, 25, 600, 400}},
      {"top: height-driven", 1, 1, {100, 100, 600, 400}, 3, {200, 100, 600, 400}},
      {"bottom-right, height-driven larger", 1, 1, {100, 100, 400, 600}, 8, {100, 100, 766, 600}},
      {"bottom-left keeps the top-right corner", 1, 1, {100, 100, 400, 600}, 7, {-266, 100, 400, 600}},
      {"bottom: height-driven", 1, 1, {100, 100, 400, 600}, 6, {100, 100, 766, 600}},
      {"right: width-driven", 1, 1, {100, 100, 400, 600}, 2, {100, 100, 400, 325}},
      {"equal areas take the height-driven shape", 1, 1, {0, 0, 400, 300}, 8, {0, 0, 400, 300}},
      {"held at the minimum", 1, 1, {10, 10, 50, 50}, 8, {10, 10, 268, 204}},
      {"cut to the work area", 1, 1, {0, 0, 3000, 2000}, 8, {0, 0, 1386, 1040}},
      {"full screen: cut to the display", 0, 1, {0, 0, 3000, 3000}, 8, {0, 0, 1440, 1080}},
      {"keepaspect off: any shape", 1, 0, {100, 100, 600, 400}, 8, {100, 100, 600, 400}},
      {"keepaspect off: still the minimum", 1, 0, {10, 10, 50, 50}, 8, {10, 10, 268, 204}},
      {"an unknown edge: limits only", 1, 1, {100, 100, 600, 400}, 9, {100, 100, 600, 400}},
  };
  open(256, 192);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_options.window = c.windowed;
    host_options.keepaspect = c.keepaspect;
    Rect r = c.proposed;
    // The ratio applies to the whole rectangle, the extra 2 included. A corner drag takes the
    // larger of two shapes: 500 x 300 could become 500 x 375 from its width or 400 x 300 from its
    // height, so 500 x 375 wins. A side drag has no choice. The limits come after: 3000 x 2000 is
    // cut to a height of 1040, and 1040 * 4 / 3 gives a width of 1386.
    aspect_lock_sizing(&r, c.edge);
    EXPECT_EQ(r, c.result);
  }
}

// The toggle: a window short of the limits is maximised and its rectangle
// kept; the maximised window (a snapped picture is short of the limits too)
// or one that fills them across or down goes back to exactly that rectangle.
TEST_F(Window, MaximiseFitsWholeMultiplesAndTogglesBack) {
  struct Case {
    const char* name;
    Rect work;
    int width, height;
    uint32_t pixel_aspect;
    Rect maximised;
  };
  // The last case turns on the aspect. A width of 770 allows a 4:3 height of 577, one less than
  // the 578 that three rows plus 2 need, so the picture is 3 x 2: 770 x 386, centred down at (600
  // - 386) / 2 = 107.
  const Case cases[] = {
      {"never above 3", work_1920, 256, 192, 0, {575, 231, 1345, 809}},
      {"tall pixels: rows 1 or 2", work_1920, 256, 192, VIDEO_PIXEL_TALL, {703, 327, 1217, 713}},
      {"wide pixels: columns 1 or 2", work_1920, 160, 192, VIDEO_PIXEL_WIDE, {799, 231, 1121, 809}},
      {"filling the width", {0, 0, 770, 600}, 256, 192, 0, {0, 107, 770, 493}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::headless::reset();
    window_state = WindowState{};
    geometry_state = GeometryState{};
    pw::headless::set_work_area(c.work);
    open(c.width, c.height, 8, c.pixel_aspect);
    const Rect before = {40, 30, 40 + c.width + 2, 30 + c.height + 2};
    pw::set_rect(main_id(), before);
    maximize_window();
    EXPECT_EQ(main_state().rect, c.maximised);
    // The rectangle from before is stored here, and the next call goes back to it.
    EXPECT_EQ(geometry_state.restore_rect, before);
    maximize_window();
    EXPECT_EQ(main_state().rect, before) << "the second call restores";
    maximize_window();
    EXPECT_EQ(main_state().rect, c.maximised) << "the third maximises again";
    EXPECT_EQ(geometry_state.restore_rect, before);
  }

  // Moved off its maximised place, the window is maximised anew from there.
  pw::headless::reset();
  window_state = WindowState{};
  geometry_state = GeometryState{};
  open(256, 192);
  maximize_window();
  const Rect maximised = main_state().rect;
  // Same size, moved 10 to the right, so only the position can tell the toggle that this is no
  // longer the maximised window.
  const Rect moved = {maximised.left + 10, maximised.top, maximised.right + 10, maximised.bottom};
  pw::set_rect(main_id(), moved);
  maximize_window();
  EXPECT_EQ(main_state().rect, maximised);
  EXPECT_EQ(geometry_state.restore_rect, moved);
}

// Sizes are the client area's; a window manager's frame round it (here 1
// at the sides, a title of 20 and 5 below) must fit the work area too, and
// a window the toggle brings back has its frame, title and all, on screen.
TEST_F(Window, TheWindowWithItsFrameFitsTheWorkArea) {
  struct Case {
    const char* name;
    Rect work;
    pw::Frame frame;
    int maximize;
    Rect placed;     // by the first visible area
    Rect maximised;  // from the placed window, or restored when placed maximised
  };
  constexpr Rect work_1280 = {0, 0, 1280, 1024};
  // In the order left, top, right, bottom: it adds 2 to the width and 25 to the height.
  constexpr pw::Frame openbox = {1, 20, 1, 5};
  // The window is centred together with its frame, then the client is set inside it. For 258 x 194
  // that is 260 x 219 outside: (1280 - 260) / 2 + 1 = 511 and (1024 - 219) / 2 + 20 = 422. In 800
  // x 600 a client of 578 plus 25 is 603, too tall, so three rows give way to two.
  const Case cases[] = {
      {"centred, no frame", work_1280, {}, 0, {511, 415, 769, 609}, {255, 223, 1025, 801}},
      {"centred within the frame", work_1280, openbox, 0, {511, 422, 769, 616}, {255, 230, 1025, 808}},
      {"3 x 3 fits without the frame", {0, 0, 800, 600}, {}, 1, {15, 11, 785, 589}, {20, 20, 278, 214}},
      {"the frame leaves room for 2 x 2 only", {0, 0, 800, 600}, openbox, 1, {143, 114, 657, 500},
       {20, 20, 278, 214}},
      {"a title taller than the start's place: back below it", {0, 0, 800, 600}, {1, 30, 1, 5}, 1,
       {143, 119, 657, 505}, {20, 30, 278, 224}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::headless::reset();
    window_state = WindowState{};
    geometry_state = GeometryState{};
    pw::headless::set_work_area(c.work);
    pw::headless::set_frame(c.frame);
    host_options.maximize = c.maximize;
    open(256, 192);
    EXPECT_EQ(main_state().rect, c.placed);
    maximize_window();
    EXPECT_EQ(main_state().rect, c.maximised);
  }

  // Windowed again after a full-screen start: made at the screen's corner,
  // maximised, and restored inside the frame.
  pw::headless::reset();
  window_state = WindowState{};
  geometry_state = GeometryState{};
  pw::headless::set_work_area(work_1280);
  // The desktop is as large as the work area here, so the full-screen rectangle can be compared
  // with work_1280.
  pw::headless::set_desktop_mode({1280, 1024, 60, plat::format_xrgb8888});
  pw::headless::set_frame(openbox);
  host_options.maximize = 0;
  host_options.window = 0;
  open(256, 192);
  EXPECT_EQ(main_state().rect, work_1280) << "no frame round the full-screen form";
  fullscreen_flip();
  EXPECT_EQ(main_state().rect, (Rect{255, 230, 1025, 808}));
  maximize_window();
  // The remembered window was at (0, 0); it comes back 1 to the right and 20 down, so that the
  // left border and the title are on screen.
  EXPECT_EQ(main_state().rect, (Rect{1, 20, 259, 214}));

  // The largest picture the user can drag: the work area less the frame.
  Rect r = {0, 0, 3000, 2000};
  aspect_lock_sizing(&r, EDGE_BOTTOM_RIGHT);
  // 1280 less 2 at the sides leaves 1278, and 1278 * 3 / 4 gives a height of 958, well within the
  // 999 left below and above the frame.
  EXPECT_EQ(r, (Rect{1, 20, 1279, 978}));
}

TEST_F(Window, FullScreenFlipsTheFormAndBackToTheSameRectangle) {
  open(256, 192);
  const Rect windowed = main_state().rect;
  // 516 x 387 is exactly 4:3, so no aspect correction can change it on the way back.
  pw::set_rect(main_id(), {300, 200, 816, 587});  // the user's own size, of the aspect
  const Rect users = main_state().rect;
  // If the two were equal, a return to the first placement would look the same as a return to the
  // user's rectangle.
  ASSERT_NE(users, windowed);

  fullscreen_flip();
  EXPECT_EQ(host_options.window, 0);
  EXPECT_EQ(main_state().form, pw::Form::fullscreen_borderless_topmost);
  EXPECT_EQ(main_state().rect, desktop_1920);
  EXPECT_TRUE(main_state().visible);
  EXPECT_FALSE(pw::headless::cursor_shown());
  EXPECT_EQ(geometry_state.saved_window_rect, users);

  fullscreen_flip();
  EXPECT_EQ(host_options.window, 1);
  EXPECT_EQ(main_state().form, pw::Form::windowed);
  EXPECT_EQ(main_state().rect, users);
  EXPECT_TRUE(main_state().visible);
  EXPECT_TRUE(pw::headless::cursor_shown());
}

TEST_F(Window, AFullScreenStartIsTheFramelessWindowAndWindowedThenMaximises) {
  host_options.window = 0;
  pw::headless::set_desktop_mode({1280, 1024, 60, plat::format_xrgb8888});
  pw::headless::set_work_area({0, 0, 1280, 1000});
  open(256, 192);
  EXPECT_EQ(host_options.window, 0);
  EXPECT_EQ(main_state().form, pw::Form::fullscreen_borderless_topmost);
  EXPECT_EQ(main_state().rect, (Rect{0, 0, 1280, 1024}));
  EXPECT_TRUE(main_state().visible);
  EXPECT_FALSE(pw::headless::cursor_shown());
  EXPECT_EQ(geometry_state.saved_window_rect, Rect{}) << "nothing to go back to";

  // the picture: 3 x 3 centred on the display
  Bitmap* b = bitmap(256, 192, 8);
  static_cast<uint8_t*>(b->line[0])[0] = 1;
  set_window_palette_entry(1, 255, 255, 255);
  redraw_window(b);
  const pd::headless::Picture* shown = pd::headless::shown(main_id());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 1280);
  // 768 x 576 on 1280 x 1024 starts at (256, 224), so the white source pixel is first seen there
  // and the pixel to its left is still border.
  EXPECT_EQ(shown->pixels[size_t(224) * 1280 + 256], xrgb(255, 255, 255));
  EXPECT_EQ(shown->pixels[size_t(224) * 1280 + 255], 0u);

  // windowed: the visible area plus 2 at (0, 0), then maximised
  fullscreen_flip();
  EXPECT_EQ(main_state().form, pw::Form::windowed);
  EXPECT_EQ(geometry_state.restore_rect, (Rect{0, 0, 258, 194}));
  // Centred in the work area, which is 1000 high, and not on the display: (1000 - 578) / 2 = 211.
  EXPECT_EQ(main_state().rect, (Rect{255, 211, 1025, 789}));
}

TEST_F(Window, TheCursorShowsOnlyWindowedWhileTheMouseIsNotCaptured) {
  open(256, 192);
  for (int windowed : {1, 0}) {
    host_options.window = windowed;
    update_cursor();
    EXPECT_EQ(pw::headless::cursor_shown(), windowed == 1);
  }
}

// ---- the debugger's window ----

TEST_F(Window, TheDebuggersWindowShowsItsBitmapInItsSixteenColours) {
  run_options.debug = 1;
  run_options.debugger_pixels_across = 640;
  run_options.debugger_pixels_down = 480;
  uint8_t colours[16 * 3] = {};
  // Three bytes a colour with red first, so colour 5 starts at byte 15.
  colours[3 * 5] = 200;  // colour 5: dark red
  pen_state.debugger_palette = colours;
  open(256, 192);
  pw::Window debugger = window_state.debugger_window;

  // As large as the debugger's window, so a bitmap pixel and its picture pixel have the same
  // index.
  Bitmap* screen = bitmap(640, 480, 8);
  static_cast<uint8_t*>(screen->line[2])[3] = 5;
  draw_debugger_bitmap(screen);
  EXPECT_EQ(pd::headless::shown(debugger)->pixels[2 * 640 + 3], 0u) << "black while not shown";

  osd_show_debugger(1);
  EXPECT_TRUE(pw::headless::state(debugger)->visible);
  EXPECT_GE(pw::headless::state(debugger)->raise_calls, 1u);
  draw_debugger_bitmap(screen);
  const pd::headless::Picture* shown = pd::headless::shown(debugger);
  EXPECT_EQ(shown->pixels[2 * 640 + 3], xrgb(200, 0, 0));
  EXPECT_EQ(shown->pixels[2 * 640 + 4], 0u);

  // the main window is left alone while the debugger is up
  uint32_t presents = pd::headless::state().presents;
  redraw_window(bitmap(256, 192, 8));
  EXPECT_EQ(pd::headless::state().presents, presents);

  // a bitmap not of 8 bits is made one, cleared, and the screen drawn anew
  win_init_engine(80, 36);
  // A painter that does nothing will do, as the test looks only at the cells being marked for
  // painting and not at their pixels.
  text_window_state.paint_cell = [](uint8_t, uint8_t, uint32_t, uint32_t) {};
  // Starts at 0 in all cells, so a count of 255s equal to the number of cells shows that each was
  // marked anew.
  text_window_state.cache_glyph.assign(80 * 36, 0);
  Bitmap* deep = bitmap(640, 480, 16);
  // A pixel that is not 0 makes the check for a cleared bitmap mean something.
  static_cast<uint16_t*>(deep->line[0])[0] = 0x1234;
  draw_debugger_bitmap(deep);
  EXPECT_EQ(deep->depth, 8);
  EXPECT_EQ(static_cast<uint8_t*>(deep->line[0])[0], 0);
  EXPECT_EQ(std::count(text_window_state.cache_glyph.begin(), text_window_state.cache_glyph.end(), 255), 80 * 36)
      << "every cell is painted again";
  // text_window_state is not among the objects named in SetUp's keep calls, so the test puts it
  // back itself.
  text_window_state_reset();
  EXPECT_EQ(pd::headless::state().presents, presents);

  osd_show_debugger(0);
  EXPECT_FALSE(pw::headless::state(debugger)->visible);
  EXPECT_FALSE(window_state.debugger_shown);
}

// ---- the frame path against its frame shot ----

TEST_F(Window, TheFramePathPaintsTheFrameShotTimesTheMultiple) {
  png_check::ShotMachine machine;
  Machine->system = &driver;
  Machine->colour_depth = 8;
  machine.setup.frame_rate = 60;
  machine.setup.screen_width = 256;
  machine.setup.screen_height = 192;
  // Comes before the frame options below are changed, and adds the frame path's own state to what
  // the fixture already keeps.
  globals.keep(frame_state, host_options);
  // With no throttling and no skipping, the single frame presented below is neither delayed nor
  // dropped.
  host_options.throttle = 0;
  host_options.frameskip = 0;
  host_options.autoframeskip = 0;
  plat::reset_frames_presented();
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("plen_window_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string shot = (dir / "shot.png").string();
  setenv("PLEN_FRAME_SHOT", ("0:" + shot).c_str(), 1);
  frame_shot_reset();

  ASSERT_EQ(window_startup(), 0);
  ASSERT_EQ(osd_open_display(256, 192, 8, 60, 0, 0), 0);
  osd_display_gamma_level_set(1.0f);  // the colours as stored
  const uint8_t rgb[4 * 3] = {0, 0, 0, 212, 82, 77, 84, 85, 237, 230, 206, 128};
  uint32_t pens[4];
  ASSERT_EQ(osd_setup_colors(4, rgb, pens, 0, nullptr, nullptr), 0);
  machine.setup.total_colors = 4;
  Machine->pen_table = pens;  // the shot's colours: each game colour's pen
  // Columns 8 to 247 are visible, which is why the shot has to be 240 wide and not 256.
  Machine->visible_rect = Machine->screen_visible_rect = {8, 247, 0, 191};
  osd_visible_rect_moved(8, 247, 0, 191);
  pw::headless::set_client_size(main_id(), 800, 600);
  Bitmap* b = bitmap(256, 192, 8);
  // The colours change in blocks of 8 x 8, and the hidden margin is one block wide. A picture that
  // wrongly began at column 0 would therefore be one colour out everywhere.
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      static_cast<uint8_t*>(b->line[y])[x] = static_cast<uint8_t>(pens[(x / 8 + y / 8) % 4]);

  // This one call both writes the shot and paints the window, so the two pictures come from the
  // same frame.
  osd_present_frame(b, nullptr, 0);
  // The variable and the shot state are cleared at once, so that later tests do not write to this
  // path.
  unsetenv("PLEN_FRAME_SHOT");
  frame_shot_reset();

  png_check::Decoded d = png_check::decode(png_check::read_file(shot));
  ASSERT_EQ(d.error, "");
  ASSERT_EQ(d.width, 240u);
  ASSERT_EQ(d.height, 192u);
  const pd::headless::Picture* shown = pd::headless::shown(main_id());
  ASSERT_NE(shown, nullptr);
  // 240 x 192 at 3 x 3 is 720 x 576, at (40, 12)
  int wrong = 0;
  for (int y = 0; y < 600 && wrong < 5; ++y)
    for (int x = 0; x < 800 && wrong < 5; ++x) {
      int px = x - 40, py = y - 12;
      uint32_t want = 0;
      if (px >= 0 && px < 720 && py >= 0 && py < 576) {
        // The decoded shot is the reference, so the test needs no colour table: picture pixel (px,
        // py) must equal shot pixel (px / 3, py / 3).
        png_check::Rgb c = d.at(px / 3, py / 3);
        want = xrgb(c.r, c.g, c.b);
      }
      uint32_t got = shown->pixels[size_t(y) * 800 + x];
      if (got != want && ++wrong)
        ADD_FAILURE() << "at (" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
    }
  osd_end_display();
  EXPECT_EQ(window_state.main_window, pw::no_window);
  std::filesystem::remove_all(dir);
}

}  // namespace
