// The display surfaces copy an 8-bit screen without dirty marks by its
// changed rows: a frame with one changed row writes only that row's part of
// the surface and leaves the same surface a whole copy would, and everything
// the row shadow cannot see (a repaint, new colours, new or lost surfaces, a
// new layout) copies the whole area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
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
#include "tests/support/hash_mix.h"

namespace {

namespace pw = plat::window;
namespace pd = plat::display;
namespace hd = plat::display::headless;
using plat::DisplayMode;
using plat::PixelFormat;
using testsupport::PathCase;
using testsupport::picture_colours;
using testsupport::picture_pen_at;

constexpr int screen_w = 256, screen_h = 192;
constexpr uint8_t poison = 0xa5;

const PathCase path_cases[] = {
    {"full screen, stretched, 16 bits", false, true, false, plat::format_rgb565},
    {"full screen, stretched, 32 bits", false, true, false, plat::format_xrgb8888},
    {"full screen, direct, 8 bits", false, false, false, plat::format_indexed8},
    {"full screen, direct, 16 bits", false, false, false, plat::format_rgb565},
    {"full screen, scan lines, 24 bits", false, false, true, plat::format_rgb888},
    {"window, stretched, 32-bit desktop", true, true, false, plat::format_xrgb8888},
    {"window, direct, 16-bit desktop", true, false, false, plat::format_rgb565},
};

class ChangedRows : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::start_display_test(globals);
    Machine->colour_depth = 8;
    machine.setup.frame_rate = 60;
    machine.setup.screen_width = screen_w;
    machine.setup.screen_height = screen_h;
  }

  void TearDown() override { testsupport::end_display_test(bitmaps); }

  // public: the cases' set-ups reach them through the fixture
 public:
  // The display opened for the case, the picture drawn until the forced
  // refreshes of the start are over.
  void open_display(const PathCase& c) {
    testsupport::fresh_display_state();
    testsupport::use_display_path(c);
    if (!c.windowed) {
      hd::set_modes({{640, 480, 60, c.format}, {800, 600, 60, c.format}});
      host_options.resolution_width = 640;
      host_options.resolution_height = 480;
    }
    ASSERT_EQ(window_startup(), 0);
    ASSERT_EQ(osd_open_display(screen_w, screen_h, 8, 60, 0, 0), 0);
    osd_display_gamma_level_set(1.0f);
    ASSERT_EQ(osd_setup_colors(4, &picture_colours[0][0], pens, 0, nullptr, nullptr), 0);
    osd_visible_rect_moved(0, screen_w - 1, 0, screen_h - 1);
    if (c.windowed) pw::headless::set_client_size(window_state.main_window, 640, 480);
    ASSERT_TRUE(ddraw_running());
    screen = picture();
    for (int i = 0; i < 8 && window_state.forced_refresh_countdown > 0; ++i) osd_present_frame(screen, nullptr, 0);
    osd_present_frame(screen, nullptr, 0);
    ASSERT_EQ(window_state.forced_refresh_countdown, 0);
  }

  Bitmap* picture() {
    Bitmap* b = osd_alloc_bitmap(screen_w, screen_h, 8);
    EXPECT_NE(b, nullptr);
    bitmaps.push_back(b);
    testsupport::draw_picture(b, pens);
    return b;
  }

  // The surface the frames are copied into, as memory.
  pd::Locked copy_target() const {
    pd::Locked l;
    pd::Surface s = host_options.hwstretch ? ddraw_state.blit_surface : ddraw_state.primary_surface;
    EXPECT_TRUE(hd::view(s, &l));
    return l;
  }
  static std::vector<uint8_t> bytes_of(const pd::Locked& l) {
    return {l.base, l.base + size_t(l.pitch) * size_t(l.height)};
  }

  // One row of the screen in other pens: each pixel's pen moves on by
  // `shift` (1 to 3), every other one by one more.
  void change_row(int y, int shift) {
    uint8_t* row = static_cast<uint8_t*>(screen->line[y]);
    for (int x = 0; x < screen_w; ++x)
      row[x] = static_cast<uint8_t>(pens[(picture_pen_at(x, y) + shift + x % 2) % 4]);
  }

  // Every pixel of a row moves on from the pen it holds now, by one or two.
  void advance_row(int y) {
    uint8_t* row = static_cast<uint8_t*>(screen->line[y]);
    for (int x = 0; x < screen_w; ++x) {
      const int now = int(std::find(pens, pens + 4, row[x]) - pens);
      row[x] = static_cast<uint8_t>(pens[(now + 1 + x % 2) % 4]);
    }
  }

  png_check::ShotMachine machine;
  testsupport::GlobalsGuard globals;
  std::vector<Bitmap*> bitmaps;
  uint32_t pens[4] = {};
  Bitmap* screen = nullptr;
};

TEST_F(ChangedRows, OneChangedRowWritesOnlyItsRowsAndLeavesTheSurfaceOfAWholeCopy) {
  constexpr int changed = 37;
  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_display(c));

    // Nothing changed: nothing copied.
    RowShadowCounts before = dirty_map_state.row_shadow_counts;
    osd_present_frame(screen, nullptr, 0);
    EXPECT_EQ(dirty_map_state.row_shadow_counts.rows, before.rows);

    // The same surface as a whole copy of the new screen.
    change_row(changed, 1);
    before = dirty_map_state.row_shadow_counts;
    osd_present_frame(screen, nullptr, 0);
    EXPECT_EQ(dirty_map_state.row_shadow_counts.rows - before.rows, 1u);
    EXPECT_EQ(dirty_map_state.row_shadow_counts.whole_copies, before.whole_copies);
    const std::vector<uint8_t> by_row = bytes_of(copy_target());
    ASSERT_EQ(ddraw_draw_frame(screen, 1), 1);
    const std::vector<uint8_t> whole = bytes_of(copy_target());
    EXPECT_TRUE(by_row == whole) << "the surface differs from a whole copy's";

    // Written: only the display rows of the changed row. The surface is
    // poisoned first; what the frame leaves unwritten keeps the poison.
    change_row(changed, 2);
    pd::Locked l = copy_target();
    std::memset(l.base, poison, size_t(l.pitch) * size_t(l.height));
    osd_present_frame(screen, nullptr, 0);
    const std::vector<uint8_t> written = bytes_of(l);
    ASSERT_EQ(ddraw_draw_frame(screen, 1), 1);
    const std::vector<uint8_t> reference = bytes_of(copy_target());
    int first_row = l.height, last_row = -1, wrong = 0;
    for (int y = 0; y < l.height; ++y)
      for (int x = 0; x < l.pitch; ++x) {
        const size_t at = size_t(y) * l.pitch + x;
        if (written[at] == poison) continue;
        first_row = std::min(first_row, y);
        last_row = std::max(last_row, y);
        if (written[at] != reference[at] && ++wrong <= 3)
          ADD_FAILURE() << "byte " << x << " of row " << y << " is not the whole copy's";
      }
    // Stretched: the blit surface's rows one to one inside its frame.
    // Direct: twice the screen in the 640 x 480 picture area, centred (48
    // rows above it); with scan lines only the first of each pair is written.
    const int per_row = c.hwstretch ? 1 : 2;
    const int top = c.hwstretch ? 1 : 48;
    EXPECT_EQ(first_row, top + changed * per_row);
    EXPECT_EQ(last_row - first_row + 1, c.scanlines ? 1 : per_row);
    osd_end_display();
  }
}

// Changed rows that fall into several runs, at the area's first and last row
// too, each land at their own display rows: the surface is a whole copy's,
// and only the changed rows were copied.
TEST_F(ChangedRows, SeveralRunsOfRowsLeaveTheSurfaceOfAWholeCopy) {
  struct Rows {
    const char* name;
    std::vector<int> rows;
  };
  std::vector<int> every_row(screen_h);
  for (int y = 0; y < screen_h; ++y) every_row[y] = y;
  const Rows sets[] = {
      {"the first row", {0}},
      {"the last row", {screen_h - 1}},
      {"the first and the last", {0, screen_h - 1}},
      {"runs of one, two and three rows", {3, 4, 5, 9, 100, 101}},
      {"two rows apart", {10, 12, 14}},
      {"every row", every_row},
  };
  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_display(c));
    for (const Rows& set : sets) {
      SCOPED_TRACE(set.name);
      for (int y : set.rows) advance_row(y);
      const RowShadowCounts before = dirty_map_state.row_shadow_counts;
      osd_present_frame(screen, nullptr, 0);
      EXPECT_EQ(dirty_map_state.row_shadow_counts.rows - before.rows, set.rows.size());
      EXPECT_EQ(dirty_map_state.row_shadow_counts.whole_copies, before.whole_copies);
      const std::vector<uint8_t> by_rows = bytes_of(copy_target());
      ASSERT_EQ(ddraw_draw_frame(screen, 1), 1);
      EXPECT_TRUE(by_rows == bytes_of(copy_target())) << "the surface differs from a whole copy's";
    }
    osd_end_display();
  }
}

// A screen that moves as a whole: after a frame whose every row changed, the
// next frames are copied whole without the shadow, the one after them takes
// it again, and from then on a single changed row is copied alone. Every
// frame's surface is a whole copy's.
TEST_F(ChangedRows, AFrameWhoseEveryRowChangedIsFollowedByWholeCopiesThenTheShadowAgain) {
  struct Step {
    const char* name;
    bool every_row;  // else row 20 alone
    uint64_t rows;
    uint64_t whole_copies;
  };
  const uint64_t h = screen_h;
  const Step steps[] = {
      {"every row changed, by rows", true, h, 0},
      {"moving: whole, no shadow", true, h, 1},
      {"moving: whole, no shadow", true, h, 1},
      {"one row changed, still whole", false, h, 1},
      {"whole again, the shadow taken", false, h, 1},
      {"one row changed: that row alone", false, 1, 0},
  };
  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_display(c));
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      if (step.every_row)
        for (int y = 0; y < screen_h; ++y) advance_row(y);
      else
        advance_row(20);
      const RowShadowCounts before = dirty_map_state.row_shadow_counts;
      osd_present_frame(screen, nullptr, 0);
      EXPECT_EQ(dirty_map_state.row_shadow_counts.rows - before.rows, step.rows);
      EXPECT_EQ(dirty_map_state.row_shadow_counts.whole_copies - before.whole_copies, step.whole_copies);
      const std::vector<uint8_t> shown = bytes_of(copy_target());
      RowShadowCounts kept = dirty_map_state.row_shadow_counts;
      DirtyMapState::RowShadow shadow = dirty_map_state.shadow;
      ASSERT_EQ(ddraw_draw_frame(screen, 1), 1);
      EXPECT_TRUE(shown == bytes_of(copy_target())) << "the surface differs from a whole copy's";
      // the reference copy above must not move the sequence on
      dirty_map_state.row_shadow_counts = kept;
      dirty_map_state.shadow = shadow;
    }
    osd_end_display();
  }
}

// A screen that keeps moving: each compared frame that changed whole again
// doubles the whole copies after it, up to 24; a compared frame with rows
// unchanged starts again from 3.
TEST_F(ChangedRows, AScreenThatKeepsMovingIsComparedLessOftenUntilItStops) {
  struct Run {
    const char* name;
    bool every_row;  // else row 20 alone
    int frames;
    uint64_t rows, whole_copies;  // each frame's
  };
  const uint64_t h = screen_h;
  const Run runs[] = {
      {"compared: every row changed", true, 1, h, 0},   {"then whole", true, 3, h, 1},
      {"whole, the shadow taken", true, 1, h, 1},        {"compared: every row again", true, 1, h, 0},
      {"then whole, twice as many", true, 6, h, 1},      {"whole, the shadow taken", true, 1, h, 1},
      {"compared: every row again", true, 1, h, 0},      {"then whole", true, 12, h, 1},
      {"whole, the shadow taken", true, 1, h, 1},        {"compared: every row again", true, 1, h, 0},
      {"then whole, at most", true, 24, h, 1},           {"whole, the shadow taken", true, 1, h, 1},
      {"compared: every row again", true, 1, h, 0},      {"then whole, still at most", true, 24, h, 1},
      {"whole, the shadow taken", true, 1, h, 1},        {"compared: one row changed", false, 1, 1, 0},
      {"compared: every row changed", true, 1, h, 0},    {"then whole, from the start", true, 3, h, 1},
      {"whole, the shadow taken", true, 1, h, 1},        {"compared: one row changed", false, 1, 1, 0},
  };
  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_display(c));
    for (const Run& run : runs) {
      for (int f = 0; f < run.frames; ++f) {
        SCOPED_TRACE(std::string(run.name) + ", frame " + std::to_string(f));
        if (run.every_row)
          for (int y = 0; y < screen_h; ++y) advance_row(y);
        else
          advance_row(20);
        const RowShadowCounts before = dirty_map_state.row_shadow_counts;
        osd_present_frame(screen, nullptr, 0);
        ASSERT_EQ(dirty_map_state.row_shadow_counts.rows - before.rows, run.rows);
        ASSERT_EQ(dirty_map_state.row_shadow_counts.whole_copies - before.whole_copies, run.whole_copies);
      }
    }
    osd_end_display();
  }
}

// A pen's colour, as a machine with a changeable palette sets it.
void modify_pen(uint32_t pen, uint8_t r, uint8_t g, uint8_t b) {
  pen_state.modifiable_palette = true;
  osd_modify_pen(static_cast<int>(pen), r, g, b);
}

// Every change the shadow cannot see copies the whole area on the next frame
// (or on the paint it causes); a frame where nothing changed copies nothing.
TEST_F(ChangedRows, EveryChangeBesidesThePixelsCopiesTheWholeArea) {
  enum class Copied { nothing, one_row, whole };
  struct Case {
    const char* name;
    bool hwstretch;
    bool windowed;
    std::function<void(ChangedRows&)> arrange;
    Copied copied;
    PixelFormat format = plat::format_rgb565;
  };
  const Case cases[] = {
      {"nothing changed", true, false, [](ChangedRows&) {}, Copied::nothing},
      {"one pixel of another row", true, false,
       [](ChangedRows& t) { static_cast<uint8_t*>(t.screen->line[50])[10] ^= 1; }, Copied::one_row},
      {"a pen's colour", true, false, [](ChangedRows& t) { modify_pen(t.pens[2], 10, 20, 30); }, Copied::whole},
      {"the gamma", true, false, [](ChangedRows&) { osd_display_gamma_level_set(1.5f); }, Copied::whole},
      {"the brightness", true, false, [](ChangedRows&) { osd_display_brightness_level_set(50); }, Copied::whole},
      {"the pause's dimming", true, false, [](ChangedRows&) { osd_freeze(1); }, Copied::whole},
      {"the display's pixel layout", true, false, [](ChangedRows&) { blit_state.pos16_shift[CHANNEL_RED] = 10; },
       Copied::whole},
      {"a paint request", true, false,
       [](ChangedRows&) { pw::headless::queue_event({pw::EventKind::expose, window_state.main_window, 0, 0}); },
       Copied::whole},
      {"a forced refresh", true, false, [](ChangedRows&) { window_state.forced_refresh_countdown = 1; },
       Copied::whole},
      {"a lost surface", true, false, [](ChangedRows&) { hd::lose_surfaces(); }, Copied::whole},
      {"another bitmap", true, false, [](ChangedRows& t) { t.screen = t.picture(); }, Copied::whole},
      {"a smaller visible area", true, false, [](ChangedRows&) { osd_visible_rect_moved(0, 255, 8, 183); },
       Copied::whole},
      {"a larger visible area (a new blit surface)", true, false,
       [](ChangedRows& t) {
         t.screen = osd_alloc_bitmap(320, 240, 8);
         t.bitmaps.push_back(t.screen);
         osd_visible_rect_moved(0, 319, 0, 239);
       },
       Copied::whole},
      {"the switch to a window", true, false, [](ChangedRows&) { fullscreen_flip(); }, Copied::whole},
      {"the surfaces made again", true, false,
       [](ChangedRows&) {
         ddraw_shutdown();
         ddraw_startup();
       },
       Copied::whole},
      {"direct: nothing changed", false, false, [](ChangedRows&) {}, Copied::nothing},
      {"direct: a pen's colour", false, false, [](ChangedRows& t) { modify_pen(t.pens[1], 1, 2, 3); },
       Copied::whole},
      {"direct, 8-bit display: a pen's colour (the palette is loaded again)", false, false,
       [](ChangedRows& t) { modify_pen(t.pens[1], 1, 2, 3); }, Copied::whole, plat::format_indexed8},
      {"direct: scan lines on", false, false, [](ChangedRows&) { host_options.scanlines = 1; }, Copied::whole},
      {"direct window: a new client size", false, true,
       [](ChangedRows&) { pw::headless::set_client_size(window_state.main_window, 700, 500); }, Copied::whole},
      {"direct window: a lost surface", false, true, [](ChangedRows&) { hd::lose_surfaces(); }, Copied::whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_display({c.name, c.windowed, c.hwstretch, false, c.format}));
    // The pixel of the blit surface that the screen's pixel (10, 100) fills,
    // poisoned: only a whole copy writes it again.
    uint8_t* watched = nullptr;
    if (c.hwstretch) {
      pd::Locked l = copy_target();
      watched = l.base + size_t(101) * l.pitch + 11 * 2;
      std::memset(watched, poison, 2);
    }
    const pd::Surface surface = ddraw_state.blit_surface;
    const RowShadowCounts before = dirty_map_state.row_shadow_counts;
    c.arrange(*this);
    osd_present_frame(screen, nullptr, 0);
    const uint64_t rows = dirty_map_state.row_shadow_counts.rows - before.rows;
    switch (c.copied) {
      case Copied::nothing:
        EXPECT_EQ(rows, 0u);
        break;
      case Copied::one_row:
        EXPECT_EQ(rows, 1u);
        break;
      case Copied::whole:
        EXPECT_GE(rows, uint64_t(window_state.visible_height));
        break;
    }
    EXPECT_EQ(dirty_map_state.row_shadow_counts.whole_copies > before.whole_copies, c.copied == Copied::whole);
    // a surface made again holds no poison to look at
    if (watched && ddraw_state.blit_surface == surface) {
      EXPECT_EQ(watched[0] == poison && watched[1] == poison, c.copied != Copied::whole) << "the watched pixel";
    }
    osd_freeze(0);
    osd_end_display();
  }
}

}  // namespace

namespace {

using testsupport::mix;

// The wide (AVX2) row comparison against memcmp's: from the same shadow,
// random frames (a few rows changed at their first, last or any byte, every
// row, or none) copy the same rows to the same display bytes, for areas of
// 16 to 300 pixels across.
TEST(ChangedRowsCompare, TheWideComparisonCopiesTheRowsMemcmpFinds) {
  if (!blit_host_has_avx2())
    GTEST_SKIP() << "no wide comparison on this host";
  testsupport::GlobalsGuard globals;
  globals.keep(dirty_map_state, blit_state);
  std::vector<uint32_t> lookup(256);
  for (uint32_t v = 0; v < 256; ++v) lookup[v] = mix(v) | 0x10001;
  for (const int width : {16, 17, 31, 32, 33, 100, 128, 161, 256, 300}) {
    SCOPED_TRACE(testing::Message() << width << " pixels across");
    constexpr int rows = 23;
    const int pitch = width + 13;
    std::vector<uint8_t> source(size_t(pitch) * (rows + 2));
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(mix(uint32_t(i) + 99u * width));
    std::vector<uint8_t> display(size_t(width) * 2 * rows);
    BlitJob job{};
    job.dst_pitch = width * 2;
    job.dst_depth = 16;
    job.x_mult = 1;
    job.y_mult = 1;
    job.src_base = source.data();
    job.src_pitch = pitch;
    job.src_depth = 8;
    job.lookup = lookup.data();
    job.src_x = 3;
    job.src_y = 1;
    job.width = width;
    job.height = rows;
    job.dst_base = display.data();
    dirty_map_state_reset();
    ASSERT_EQ(run_blitter_changed_rows(&job, 1, 0, true), 1);
    for (uint32_t frame = 0; frame < 60; ++frame) {
      const uint32_t r = mix(frame * 7919u + uint32_t(width));
      const int changes = r % 5 == 0 ? 0 : r % 5 == 1 ? rows : 1 + int(r >> 4) % 3;
      for (int k = 0; k < changes; ++k) {
        const uint32_t c = mix(r + uint32_t(k));
        const int row = changes == rows ? k : int(c % rows);
        const int at = c >> 8 & 1 ? 0 : c >> 9 & 1 ? width - 1 : int(c >> 12) % width;
        source[size_t(row + 1) * pitch + 3 + at] ^= static_cast<uint8_t>(1 + (c >> 20) % 255);
      }
      SCOPED_TRACE(testing::Message() << "frame " << frame << ", " << changes << " rows changed");
      const DirtyMapState before = dirty_map_state;
      const std::vector<uint8_t> shown = display;
      dirty_map_state.wide_compare = 1;
      ASSERT_EQ(run_blitter_changed_rows(&job, 1, 0, false), 1);
      const RowShadowCounts wide_counts = dirty_map_state.row_shadow_counts;
      const DirtyMapState after = dirty_map_state;
      const std::vector<uint8_t> wide_display = display;
      dirty_map_state = before;
      display = shown;
      dirty_map_state.wide_compare = 0;
      ASSERT_EQ(run_blitter_changed_rows(&job, 1, 0, false), 1);
      EXPECT_EQ(wide_counts.rows, dirty_map_state.row_shadow_counts.rows);
      EXPECT_EQ(wide_counts.whole_copies, dirty_map_state.row_shadow_counts.whole_copies);
      EXPECT_TRUE(wide_display == display) << "the displays differ";
      EXPECT_TRUE(after.shadow.rows == dirty_map_state.shadow.rows) << "the shadows differ";
      ASSERT_FALSE(testing::Test::HasFailure());
    }
  }
}

}  // namespace
