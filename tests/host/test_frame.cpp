// Frame pacing on the headless clock: the skip cycle, the throttle's due
// times, the speed figure and the automatic skip, the dirty map, the display
// hotkeys, the frame count limit and the average frame rate. The speed text
// is drawn with the real UI font and read back from the bitmap's pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/host/clock.h"
#include "src/host/dirtymap.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/clock.h"
#include "src/host/platform/console.h"
#include "src/host/platform/display.h"
#include "src/host/platform/input.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/drawing/element.h"
#include "src/input/inputcodes.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/standin.h"
#include "src/machine/timer.h"
#include "src/ui/ui.h"
#include "src/ui/uifont.h"
#include "tests/support/globals_guard.h"

namespace {

namespace hclock = plat::clock::headless;

constexpr int64_t rate = 1000000;  // ticks per second of the test clock

// ---- text on the frame, read back through the UI font's glyphs ----

constexpr uint16_t text_background_pen = 1;
constexpr uint16_t text_pen = 2;
constexpr int cell_width = 6;  // the 6 x 8 cell of a UI area under 420 pixels
constexpr int cell_height = 8;

uint16_t pixel_at(const Bitmap* b, int x, int y) { return static_cast<const uint16_t*>(b->line[y])[x]; }

void clear_bitmap(Bitmap* b) {
  for (int y = 0; y < b->height; ++y)
    std::memset(b->line[y], 0, static_cast<size_t>(b->width) * sizeof(uint16_t));
}

// The glyph shown in the cell at (x, y), printable ones first; '?' when the
// cell holds anything but the two text pens or no glyph has its rows.
char glyph_at(const Bitmap* b, int x, int y) {
  uint8_t rows[cell_height] = {};
  for (int r = 0; r < cell_height; ++r)
    for (int c = 0; c < cell_width; ++c) {
      uint16_t p = pixel_at(b, x + c, y + r);
      if (p == text_pen)
        rows[r] = static_cast<uint8_t>(rows[r] | 0x80 >> c);
      else if (p != text_background_pen)
        return '?';
    }
  auto matches = [&](int g) {
    for (int r = 0; r < cell_height; ++r)
      if ((ui_font_data[g * 8 + r] & 0xfc) != rows[r])
        return false;
    return true;
  };
  for (int g = 0x20; g < 0x7f; ++g)
    if (matches(g))
      return static_cast<char>(g);
  for (int g = 0; g < UI_FONT_GLYPHS; ++g)
    if (matches(g))
      return static_cast<char>(g);
  return '?';
}

// Each band of 8 rows holding any drawn pixel, as "<x> <y> <text>": x the
// band's first drawn column, the text its cells up to the last drawn column.
// A line drawn off the bands or with a stray pixel reads with '?' in it.
std::vector<std::string> shown_text(const Bitmap* b) {
  std::vector<std::string> lines;
  for (int y = 0; y + cell_height <= b->height; y += cell_height) {
    int first = -1, last = -1;
    for (int x = 0; x < b->width; ++x)
      for (int r = 0; r < cell_height; ++r)
        if (pixel_at(b, x, y + r) != 0) {
          if (first < 0)
            first = x;
          last = x;
        }
    if (first < 0)
      continue;
    std::string text;
    for (int x = first; x <= last; x += cell_width)
      text += x + cell_width - 1 <= last ? glyph_at(b, x, y) : '?';
    lines.push_back(std::to_string(first) + " " + std::to_string(y) + " " + text);
  }
  return lines;
}

// A display opened at 60 frames a second on a 1 MHz headless clock that moves
// one tick per reading, so every wait ends exactly at its due reading.
struct Frames : testing::Test {
  testsupport::GlobalsGuard globals;
  ElementSet* font = nullptr;
  MachineSetup setup{};
  Bitmap* bitmap = nullptr;

  void SetUp() override {
    globals.keep(*Machine, ui_font_state, sched, frame_state, window_state)
        .keep(host_options)
        .keep(pen_state, dirty_map_state)
        .keep(geometry_state, blit_state)
        .keep_backend()
        .keep_standins();
    plat::set_backend(plat::Backend::headless);
    host_options.ddraw = 0;  // the window paints every frame itself
    // the main window the frames are drawn into
    plat::window::headless::reset();
    plat::display::headless::reset();
    window_state = WindowState{};
    geometry_state = GeometryState{};
    host_options.window = 1;
    ASSERT_EQ(window_startup(), 0);
    hclock::reset();
    hclock::set_rate(rate);
    hclock::set_step(1);
    hclock::set_now(5000);
    clock_state.read_ticks = read_tsc_ticks;
    clock_state.ticks_per_second = rate;
    plat::reset_frames_presented();
    frame_state = FrameState{};
    window_state.host_quit_requested = 0;
    sched.sched_base_seconds = 0;
    sched.sched_time = 0;
    host_options.frameskip = 0;
    host_options.autoframeskip = 0;
    host_options.throttle = 1;
    host_options.syncrefresh = 0;
    host_options.dirty = 0;
    host_options.frames_to_run = 0;
    setup.frame_rate = 60;
    setup.screen_width = 256;
    setup.screen_height = 192;
    Machine->config = &setup;
    Machine->orientation = 0;
    Machine->ui_orientation = 0;
    bitmap = osd_alloc_bitmap(256, 192, 16);
    clear_bitmap(bitmap);
  }

  void TearDown() override {
    window_shutdown();
    osd_release_bitmap(bitmap);
    pens_close_display();
    element_set_free(font);
    clock_reset_for_tests();
    hclock::reset();
    plat::reset_frames_presented();
  }

  // As in a run: the host reports the whole screen as the visible area, then
  // the UI font is built for it, here in pens the text can be read back in.
  void show_ui_text() {
    osd_visible_rect_moved(0, 255, 0, 191);
    font = ui_font_create();
    ASSERT_NE(font, nullptr);
    Machine->ui_font = font;
    ASSERT_EQ(Machine->ui_char_width, cell_width);
    ASSERT_EQ(Machine->ui_char_height, cell_height);
    const uint32_t pens[4] = {text_background_pen, text_pen, text_pen, text_background_pen};
    std::memcpy(ui_font_state.ui_font_colortable, pens, sizeof pens);
  }

  void open(uint32_t flags = 0) { ASSERT_EQ(osd_open_display(256, 192, 16, 60, flags, 0), 0); }
  void present() { osd_present_frame(bitmap, nullptr, 0); }

  // Presents one frame; true when it was drawn (painted into the window).
  bool present_and_see_drawn() {
    window_state.last_frame_bitmap = nullptr;
    present();
    return window_state.last_frame_bitmap == bitmap;
  }
};

// ---- the skip cycle ----

TEST_F(Frames, EachLevelSkipsItsFramesOfTwelveAndNeverFrameZero) {
  struct Row {
    int level;
    const char* skipped;  // 1 = skipped, by position in the cycle
  };
  const Row rows[] = {{0, "000000000000"}, {1, "000000000001"}, {2, "000001000001"}, {3, "000100010001"},
                      {4, "001001001001"}, {5, "010010100101"}, {6, "010101010101"}, {7, "010110101101"},
                      {8, "011011011011"}, {9, "011101110111"}, {10, "011111011111"}, {11, "011111111111"}};
  host_options.throttle = 0;
  open();
  for (const Row& row : rows) {
    host_options.frameskip = row.level;
    frame_state.frame_in_cycle = 0;
    std::string dropped, drawn;
    for (int i = 0; i < 2 * frame_cycle; ++i) {
      dropped += osd_frame_dropped() ? '1' : '0';
      drawn += present_and_see_drawn() ? '0' : '1';
    }
    std::string expected = std::string(row.skipped) + row.skipped;
    EXPECT_EQ(dropped, expected) << "level " << row.level << ": osd_frame_dropped";
    EXPECT_EQ(drawn, expected) << "level " << row.level << ": frames drawn";
  }
  EXPECT_EQ(plat::frames_presented(), 12u * 2 * frame_cycle) << "every frame counts as presented";
}

TEST_F(Frames, OpeningClampsTheSkipLevelAndResetsTheLights) {
  const std::pair<int, int> cases[] = {{12, 11}, {-1, 0}, {5, 5}};
  for (auto [given, runs_as] : cases) {
    host_options.frameskip = given;
    frame_state.last_led_bits = 3;
    open();
    EXPECT_EQ(host_options.frameskip, runs_as) << "frameskip " << given;
    EXPECT_EQ(frame_state.last_led_bits, -1) << "frameskip " << given;
    EXPECT_TRUE(frame_state.first_frame_pending);
  }
}

// The option allows 12, and nothing stops a value from arriving before the
// display opens or after it: the patterns are still read inside their rows.
TEST_F(Frames, ASkipLevelOutsideTheTableRunsAsTheNearestLevel) {
  const std::pair<int, int> cases[] = {{12, 11}, {-1, 0}, {1000, 11}};
  host_options.throttle = 0;
  for (auto [given, runs_as] : cases) {
    std::string expected;
    for (int pos = 0; pos < frame_cycle; ++pos)
      expected += frame_skip_pattern[runs_as][pos] ? '1' : '0';

    host_options.frameskip = given;
    std::string before_open;
    for (int pos = 0; pos < frame_cycle; ++pos) {
      frame_state.frame_in_cycle = pos;
      before_open += osd_frame_dropped() ? '1' : '0';
    }
    EXPECT_EQ(before_open, expected) << "frameskip " << given << " before the display opens";

    open();
    host_options.frameskip = given;
    frame_state.frame_in_cycle = 0;
    std::string dropped, drawn;
    for (int pos = 0; pos < frame_cycle; ++pos) {
      dropped += osd_frame_dropped() ? '1' : '0';
      drawn += present_and_see_drawn() ? '0' : '1';
    }
    EXPECT_EQ(dropped, expected) << "frameskip " << given << " set after the display opened";
    EXPECT_EQ(drawn, expected) << "frameskip " << given << " set after the display opened";
    EXPECT_EQ(host_options.frameskip, runs_as) << "frameskip " << given;
  }
}

TEST_F(Frames, DirtyTrackingStaysOnlyForDriversThatMarkChanges) {
  const std::pair<uint32_t, int> cases[] = {{0, 0}, {VIDEO_DIRTY_MARKING, 1}};
  for (auto [flags, stays] : cases) {
    host_options.dirty = 1;
    open(flags);
    EXPECT_EQ(host_options.dirty, stays) << "video flags " << flags;
  }
}

// ---- the throttle ----

TEST_F(Frames, DrawnFramesWaitForTheirSlotsCountedFromTheCycleStart) {
  host_options.frameskip = 3;  // positions 3, 7 and 11 skipped
  open();
  uint64_t first_presented = hclock::now();
  present();
  uint64_t cycle0 = hclock::now();
  EXPECT_LT(cycle0 - first_presented, 8u) << "the first frame does not wait";

  for (int cycle = 0; cycle < 3; ++cycle) {
    for (int pos = cycle == 0 ? 1 : 0; pos < frame_cycle; ++pos) {
      uint64_t before = hclock::now();
      present();
      uint64_t after = hclock::now();
      if (frame_skip_pattern[3][pos]) {
        EXPECT_LT(after - before, 8u) << "cycle " << cycle << " frame " << pos << ": a skipped frame never waits";
        continue;
      }
      // Slot k of a cycle: k frame times after its frame 0, which came 12
      // frame times after the previous one (the few ticks are the readings).
      uint64_t due = (pos == 0 ? cycle0 + 200000 : cycle0 + static_cast<uint64_t>(pos * rate / 60));
      EXPECT_NEAR(static_cast<double>(after), static_cast<double>(due), 8) << "cycle " << cycle << " frame " << pos;
      if (pos == 0)
        cycle0 = after;
    }
  }
}

// A waiting frame sleeps all but the last fifth of a millisecond, so the
// spin on the clock that makes its moment exact stays short.
TEST_F(Frames, AWaitingFrameSleepsAndSpinsAtMostAFewTenthsOfAMillisecond) {
  open();
  present();
  for (int pos = 1; pos < frame_cycle; ++pos) {
    uint64_t before = hclock::now(), slept_before = hclock::slept_ticks();
    present();
    uint64_t waited = hclock::now() - before, slept = hclock::slept_ticks() - slept_before;
    ASSERT_GT(waited, 16000u) << "frame " << pos << " waited for its slot";
    EXPECT_LE(waited - slept, 300u) << "frame " << pos << ": ticks spun (" << slept << " slept)";
  }
}

TEST_F(Frames, ALateCycleDoesNotCatchUp) {
  open();
  present();
  uint64_t cycle0 = hclock::now();
  for (int pos = 1; pos < frame_cycle; ++pos) present();
  hclock::advance(500000);  // the emulation stalls for half a second
  present();                // frame 0, late: drawn at once
  uint64_t late0 = hclock::now();
  EXPECT_NEAR(static_cast<double>(late0 - cycle0), 500000.0 + 11 * rate / 60, 20);
  // The rest of the late cycle's slots have passed; the next cycle counts
  // from the late frame 0, not from where the stalled cycle should have been.
  for (int pos = 1; pos < frame_cycle; ++pos) present();
  EXPECT_LT(hclock::now() - late0, 100u);
  present();
  EXPECT_NEAR(static_cast<double>(hclock::now() - late0), 200000.0, 8);
}

TEST_F(Frames, WithoutThrottleOrWithSyncRefreshNothingWaitsButTheSpeedStillUpdates) {
  struct Case {
    const char* name;
    int throttle, syncrefresh;
  };
  const Case cases[] = {{"throttle off", 0, 0}, {"syncrefresh on", 1, 1}};
  for (const Case& c : cases) {
    host_options.throttle = c.throttle;
    host_options.syncrefresh = c.syncrefresh;
    frame_state = FrameState{};
    open();
    hclock::set_step(0);
    for (int i = 0; i < frame_cycle; ++i) {
      hclock::advance(20000);  // each frame takes 20 ms to emulate
      uint64_t before = hclock::now();
      present();
      EXPECT_EQ(hclock::now(), before) << c.name << ": frame " << i;
    }
    hclock::advance(20000);
    present();
    EXPECT_EQ(frame_state.speed_percent, 83) << c.name;
    hclock::set_step(1);
  }
}

// ---- the speed figure ----

TEST_F(Frames, SpeedIsTwelveFrameTimesOverTheMeasuredCycle) {
  struct Case {
    const char* name;
    uint64_t ticks_per_frame;
    int speed;
  };
  const Case cases[] = {{"real time", 16667, 100},  {"a little slow", 20000, 83}, {"half speed", 33334, 50},
                        {"fast", 10000, 167},       {"very slow", 40000, 42},
                        {"too fast to measure", 0, static_cast<int>(rate)}};
  host_options.throttle = 0;
  for (const Case& c : cases) {
    frame_state = FrameState{};
    open();
    hclock::set_step(0);
    for (int i = 0; i <= frame_cycle; ++i) {
      if (i > 0)
        hclock::advance(c.ticks_per_frame);
      present();
      if (i == 0) {
        EXPECT_EQ(frame_state.speed_percent, 100) << c.name << ": the first cycle counts as real time";
      }
    }
    EXPECT_EQ(frame_state.speed_percent, c.speed) << c.name;
    hclock::set_step(1);
  }
}

// ---- the automatic frame skip ----

TEST(AutoFrameskip, StepsFromTheSpeedOfEachCycle) {
  struct Case {
    const char* name;
    int frameskip, balance;
    std::vector<int> speeds;
    int frameskip_after, balance_after;
  };
  const Case cases[] = {
      {"three full-speed cycles lower it", 3, 0, {100, 100, 100}, 2, 0},
      {"two are not enough", 3, 0, {100, 120}, 3, 2},
      {"never below 0", 0, 0, {100, 100, 100}, 0, 0},
      {"half speed raises it by 4 at once", 2, 0, {50}, 6, 0},
      {"79 % raises it at once", 2, 0, {79}, 3, 0},
      {"80-99 % raises it every second cycle", 2, 0, {90, 90, 90}, 3, -1},
      {"80-99 % does nothing above 7", 8, 0, {90, 90, 90}, 8, 0},
      {"80-99 % at 7 still raises it to 8", 7, -1, {99}, 8, 0},
      {"never above 11", 10, 0, {10}, 11, 0},
      {"a slow cycle after fast ones", 4, 2, {85}, 4, 1},
  };
  testsupport::GlobalsGuard globals;
  globals.keep(host_options, frame_state);
  for (const Case& c : cases) {
    host_options.frameskip = c.frameskip;
    frame_state.skip_balance = c.balance;
    for (int speed : c.speeds) {
      frame_state.speed_percent = speed;
      adjust_autoframeskip();
    }
    EXPECT_EQ(host_options.frameskip, c.frameskip_after) << c.name;
    EXPECT_EQ(frame_state.skip_balance, c.balance_after) << c.name;
  }
}

TEST_F(Frames, AutomaticSkipFollowsASlowEmulationOncePerCycleOnlyWhileThrottled) {
  struct Case {
    const char* name;
    int throttle, autoframeskip;
    int frameskip_after;
  };
  // 50 ms a frame (33 %): the balance drops by 11 a cycle, so the level rises by 5.
  const Case cases[] = {{"throttled", 1, 1, 10}, {"not throttled", 0, 1, 0}, {"fixed skip", 1, 0, 0}};
  for (const Case& c : cases) {
    host_options.throttle = c.throttle;
    host_options.autoframeskip = c.autoframeskip;
    host_options.frameskip = 0;
    frame_state = FrameState{};
    open();
    present();
    EXPECT_EQ(host_options.frameskip, 0) << c.name << ": the first cycle runs at full speed";
    for (int i = 1; i < 3 * frame_cycle; ++i) {
      hclock::advance(50000);
      present();
      if (i == frame_cycle) {
        EXPECT_EQ(host_options.frameskip, c.frameskip_after == 0 ? 0 : 5) << c.name << ": after one slow cycle";
      }
    }
    EXPECT_EQ(host_options.frameskip, c.frameskip_after) << c.name;
  }
}

// ---- the dirty map ----

std::set<std::pair<int, int>> marked_blocks() {
  std::set<std::pair<int, int>> blocks;
  for (int by = 0; by < dirty_map_rows; ++by)
    for (int bx = 0; bx < dirty_map_pitch; ++bx)
      if (dirty_map_state.dirty_map[by * dirty_map_pitch + bx])
        blocks.insert({bx, by});
  return blocks;
}

std::string blocks_text(const std::set<std::pair<int, int>>& blocks) {
  std::string text;
  for (auto [bx, by] : blocks) {
    // Appended piece by piece: GCC 12 warns falsely on "(" + std::string.
    text += '(';
    text += std::to_string(bx);
    text += ',';
    text += std::to_string(by);
    text += ')';
  }
  return text.empty() ? "none" : text;
}

TEST_F(Frames, DirtyRectanglesMarkTheBlocksTheyTouch) {
  using Blocks = std::set<std::pair<int, int>>;
  struct Case {
    const char* name;
    VisibleArea area;  // min_x, max_x, min_y, max_y
    int x1, y1, x2, y2;
    Blocks blocks;
  };
  const VisibleArea screen{0, 255, 0, 191};
  const Case cases[] = {
      {"one pixel", screen, 0, 0, 0, 0, {{0, 0}}},
      {"one whole block also marks the next row and column", screen, 0, 0, 15, 15, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"a pixel of block (1, 1)", screen, 16, 16, 16, 16, {{1, 1}}},
      {"first pixel earlier in its block than the last: the next block too", screen, 4, 4, 8, 8,
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"first pixel later in its block: only the blocks touched", screen, 8, 8, 36, 18,
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {"wholly right of the area", screen, 256, 0, 300, 10, {}},
      {"wholly below the area", screen, 0, 192, 10, 200, {}},
      {"wholly left and above", screen, -20, -20, -1, -1, {}},
      {"clipped at the far corner", screen, 250, 186, 400, 400, {{15, 11}, {16, 11}, {15, 12}, {16, 12}}},
      {"clipped at the near corner", screen, -50, -50, 0, 0, {{0, 0}}},
      {"relative to the visible area", {8, 263, 16, 207}, 8, 16, 8, 16, {{0, 0}}},
      {"left of a moved area", {8, 263, 16, 207}, 0, 16, 7, 16, {}},
  };
  host_options.dirty = 1;
  for (const Case& c : cases) {
    dirty_map_clear();
    frame_state.host_visible_area = c.area;
    VisibleArea& v = frame_state.host_visible_area;
    v.width = v.max_x - v.min_x + 1;
    v.height = v.max_y - v.min_y + 1;
    osd_dirty_rect(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(blocks_text(marked_blocks()), blocks_text(c.blocks)) << c.name;
  }
}

TEST_F(Frames, NoMarkFallsOutsideTheMapsBlocks) {
  host_options.dirty = 1;
  dirty_map_clear();
  frame_state.host_visible_area = {0, 8191, 0, 2399, 8192, 2400};
  osd_dirty_rect(0, 0, 8191, 2399);
  std::set<std::pair<int, int>> blocks = marked_blocks();
  EXPECT_EQ(blocks.size(), static_cast<size_t>(dirty_map_pitch * dirty_map_rows));

  // 4096 x 1200 exactly: the last block's extra column and row would be
  // column 256 and row 75.
  dirty_map_clear();
  frame_state.host_visible_area = {0, 4095, 0, 1199, 4096, 1200};
  osd_dirty_rect(4080, 1184, 4095, 1199);
  EXPECT_EQ(blocks_text(marked_blocks()), "(255,74)");
  dirty_map_clear();
  osd_dirty_rect(4080, 0, 4095, 0);  // column 256 does not wrap into the next row
  EXPECT_EQ(blocks_text(marked_blocks()), "(255,0)");
}

TEST_F(Frames, DirtyOffMarksNothingAndADrawnFrameClearsTheMap) {
  host_options.dirty = 0;
  dirty_map_clear();
  frame_state.host_visible_area = {0, 255, 0, 191, 256, 192};
  osd_dirty_rect(0, 0, 100, 100);
  EXPECT_TRUE(marked_blocks().empty());

  host_options.throttle = 0;
  open(VIDEO_DIRTY_MARKING);
  host_options.dirty = 1;
  frame_state.host_visible_area = {0, 255, 0, 191, 256, 192};
  host_options.frameskip = 11;
  present();  // frame 0: drawn
  osd_dirty_rect(0, 0, 100, 100);
  present();  // skipped: the marks wait for the next drawn frame
  EXPECT_FALSE(marked_blocks().empty());
  frame_state.frame_in_cycle = 0;
  present();
  EXPECT_TRUE(marked_blocks().empty());
}

// ---- the visible area ----

TEST_F(Frames, VisibleAreaChangesResizeTheWindowOnlyForARealArea) {
  struct Case {
    const char* name;
    int min_x, max_x, min_y, max_y;
    int width, height;
    bool resized;
  };
  const Case cases[] = {{"the screen", 0, 255, 0, 191, 256, 192, true},
                        {"offset", 8, 247, 16, 207, 240, 192, true},
                        {"one pixel", 0, 0, 0, 0, 1, 1, false},
                        {"one column", 10, 10, 0, 191, 1, 192, false}};
  for (const Case& c : cases) {
    window_state.visible_width = window_state.visible_height = -1;
    osd_visible_rect_moved(c.min_x, c.max_x, c.min_y, c.max_y);
    const VisibleArea& v = frame_state.host_visible_area;
    EXPECT_EQ(v.min_x, c.min_x) << c.name;
    EXPECT_EQ(v.min_y, c.min_y) << c.name;
    EXPECT_EQ(v.width, c.width) << c.name;
    EXPECT_EQ(v.height, c.height) << c.name;
    // The UI area follows every area, a one-pixel one too.
    EXPECT_EQ(Machine->ui_x, c.min_x) << c.name;
    EXPECT_EQ(Machine->ui_y, c.min_y) << c.name;
    EXPECT_EQ(Machine->ui_width, c.width) << c.name;
    EXPECT_EQ(Machine->ui_height, c.height) << c.name;
    // the window follows only an area it can show
    EXPECT_EQ(window_state.visible_width, c.resized ? c.width : -1) << c.name;
    EXPECT_EQ(window_state.visible_height, c.resized ? c.height : -1) << c.name;
  }
}

// ---- the frame count limit and the average ----

TEST_F(Frames, FramesToRunEndsTheRunAfterThatManyDrawnFramesFromTheFirstSecond) {
  struct Case {
    int frames_to_run;
    int counted_at_quit;  // drawn frames counted when the run is asked to end; 0: never
  };
  const Case cases[] = {{100, 99}, {2, 1}, {1, 1}, {0, 0}};
  host_options.throttle = 0;
  for (const Case& c : cases) {
    frame_state = FrameState{};
    window_state.host_quit_requested = 0;
    host_options.frames_to_run = c.frames_to_run;
    open();
    sched.sched_base_seconds = 0;
    present();  // inside the first emulated second: not counted
    EXPECT_EQ(frame_state.fps_start_ticks, 0u);
    sched.sched_base_seconds = 1;
    sched.sched_time = 0.01;
    present();  // the measurement starts
    int counted_at_quit = 0;
    for (int i = 0; i < 200 && counted_at_quit == 0; ++i) {
      present();
      if (window_state.host_quit_requested)
        counted_at_quit = frame_state.frames_displayed;
    }
    EXPECT_EQ(counted_at_quit, c.counted_at_quit) << "frames_to_run " << c.frames_to_run;
  }
}

// 600 throttled frames at 60 per second on the self-advancing headless clock,
// with the clock measured as the program measures it: they take ten seconds
// to within 1 %, and the average printed at the end says 60 to within 1 %.
TEST_F(Frames, SixHundredThrottledFramesTakeTenSecondsAndAverageSixty) {
  clock_reset_for_tests();  // the first reading calibrates
  hclock::set_step(hclock::default_step);
  sched.sched_base_seconds = 2;
  open();
  present();  // frame 0: calibrates the clock and starts the measurement
  uint64_t start = hclock::now();
  for (int i = 0; i < 600; ++i) {
    hclock::advance(4000);  // the emulation's own work: a quarter of a frame
    present();
  }
  double seconds = static_cast<double>(hclock::now() - start) / rate;
  EXPECT_NEAR(seconds, 10.0, 0.1);
  EXPECT_EQ(frame_state.frames_displayed, 600);

  testing::internal::CaptureStdout();
  osd_end_display();
  std::string out = testing::internal::GetCapturedStdout();
  double fps = 0;
  int frames = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "Average FPS: %lf (%d frames)\n", &fps, &frames), 2) << out;
  EXPECT_NEAR(fps, 60.0, 0.6) << out;
  EXPECT_EQ(frames, 600);
}

TEST_F(Frames, AverageIsPrintedOnlyWhenFramesWereCounted) {
  open();
  frame_state.frames_displayed = 120;
  frame_state.fps_start_ticks = 1000;
  frame_state.last_frame_ticks = 1000 + 2 * rate;
  testing::internal::CaptureStdout();
  osd_end_display();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Average FPS: 60.000000 (120 frames)\n");

  ASSERT_EQ(window_startup(), 0);  // the display's close took the window
  open();
  frame_state.frames_displayed = 0;
  testing::internal::CaptureStdout();
  osd_end_display();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---- the speed text ----

TEST_F(Frames, SpeedTextIsRightAlignedOnTheFirstUiLine) {
  show_ui_text();
  struct Case {
    const char* name;
    int autoframeskip, frameskip, speed;
    bool vector;
    std::vector<std::string> lines;  // "<x> <y> <text>" as read from the bitmap
  };
  // "fskp 0 100%  60/60 fps" is 22 characters: x = 256 - 132.
  const Case cases[] = {
      {"full speed", 0, 0, 100, false, {"124 0 fskp 0 100%  60/60 fps"}},
      {"auto, skipping 6, slow", 1, 6, 50, false, {"124 0 auto 6  50%  15/60 fps"}},
      {"skipping 11, fast", 0, 11, 1234, false, {"124 0 fskp111234%  62/60 fps"}},
      {"vector display", 0, 0, 100, true, {"124 0 fskp 0 100%  60/60 fps", "154 8  7 vector updates"}},
  };
  for (const Case& c : cases) {
    host_options.autoframeskip = c.autoframeskip;
    host_options.frameskip = c.frameskip;
    frame_state.host_fps = 60;
    frame_state.speed_percent = c.speed;
    frame_state.vector_display = c.vector;
    frame_state.vector_updates_shown = 7;
    frame_state.show_fps = true;
    clear_bitmap(bitmap);
    draw_fps_text(bitmap);
    EXPECT_EQ(shown_text(bitmap), c.lines) << c.name;
  }
}

// ---- the display hotkeys, pressed on the headless keyboard ----

struct Hotkeys : Frames {
  void SetUp() override {
    Frames::SetUp();
    plat::input::headless::reset();
    plat::console::headless::reset();
    ASSERT_EQ(dinput_open_all(), 0);
    ASSERT_EQ(code_init(), 0);
    input_set_released(0);
    input_main_window_report(true);
    host_options.throttle = 0;
    open();
    show_ui_text();
  }

  void TearDown() override {
    input_main_window_report(false);
    input_codes_free();
    dinput_close_all();
    plat::window::headless::reset();
    plat::input::headless::reset();
    plat::console::headless::reset();
    Frames::TearDown();
  }

  static uint8_t scan(const char* name) {
    int code = plat::input::find_scan_code(name);
    EXPECT_GE(code, 0) << name;
    return static_cast<uint8_t>(code);
  }

  // The keys go down for three frames, long enough for the input polls at
  // the frames' ends to report the press to a hotkey test, then up for three.
  void tap(std::initializer_list<const char*> keys) {
    for (const char* k : keys) plat::input::headless::set_key(scan(k), true);
    for (int i = 0; i < 3; ++i) present();
    for (const char* k : keys) plat::input::headless::set_key(scan(k), false);
    for (int i = 0; i < 3; ++i) present();
  }

  // Presents one frame and notes the text it showed; the bitmap is cleared
  // after it, as the emulation would repaint the next frame.
  void present() {
    Frames::present();
    std::vector<std::string> lines = shown_text(bitmap);
    if (!lines.empty()) {
      ++speed_text_frames;
      last_text = lines;
    }
    clear_bitmap(bitmap);
  }

  int speed_text_frames = 0;
  std::vector<std::string> last_text;

  // Full-screen switches so far: each changes the main window's form once.
  uint32_t flips() const { return plat::window::headless::state(window_state.main_window)->form_calls; }
};

TEST_F(Hotkeys, FrameskipKeysCycleThroughAutoAndEveryLevel) {
  struct Step {
    const char* key;
    int autoframeskip, frameskip;  // after the press
  };
  // F9 raises, F8 lowers: auto, 0, 1, ..., 11, auto.
  const Step steps[] = {{"F9", 0, 1},  {"F9", 0, 2},  {"F8", 0, 1}, {"F8", 0, 0}, {"F8", 1, 0},
                        {"F8", 0, 11}, {"F9", 1, 0},  {"F9", 0, 0}, {"F8", 1, 0}, {"F9", 0, 0}};
  host_options.autoframeskip = 0;
  host_options.frameskip = 0;
  int n = 0;
  for (const Step& s : steps) {
    tap({s.key});
    EXPECT_EQ(host_options.autoframeskip, s.autoframeskip) << "step " << n << " (" << s.key << ")";
    EXPECT_EQ(host_options.frameskip, s.frameskip) << "step " << n << " (" << s.key << ")";
    ++n;
  }
}

TEST_F(Hotkeys, AFrameskipKeyShowsTheSpeedTextForTwoSecondsOfDrawnFrames) {
  tap({"F9"});  // level 1: one frame of 12 skipped
  EXPECT_EQ(frame_state.fps_display_countdown + speed_text_frames, 120);
  for (int i = 0; i < 240; ++i) present();
  EXPECT_EQ(speed_text_frames, 120);
  EXPECT_EQ(frame_state.fps_display_countdown, 0);
  EXPECT_FALSE(frame_state.show_fps);
  // The text shown was the speed line at the new level, ending at the area's right edge.
  ASSERT_EQ(last_text.size(), 1u);
  int x = -1, y = -1, start = -1;
  ASSERT_EQ(std::sscanf(last_text[0].c_str(), "%d %d %n", &x, &y, &start), 2) << last_text[0];
  const std::string text = last_text[0].substr(static_cast<size_t>(start));
  EXPECT_EQ(text.rfind("fskp 1", 0), 0u) << text;  // " 1": the level, then the speed
  EXPECT_EQ(y, 0) << last_text[0];
  EXPECT_EQ(x + static_cast<int>(text.size()) * cell_width, 256) << last_text[0];
}

TEST_F(Hotkeys, ShowFpsKeyTogglesTheTextButFirstStopsACountdown) {
  tap({"F11"});
  EXPECT_TRUE(frame_state.show_fps);
  EXPECT_GT(speed_text_frames, 0);
  tap({"F9"});  // with the text on, no countdown starts
  EXPECT_EQ(frame_state.fps_display_countdown, 0);
  tap({"F11"});
  EXPECT_FALSE(frame_state.show_fps);

  tap({"F9"});
  ASSERT_GT(frame_state.fps_display_countdown, 0);
  tap({"F11"});  // hides the text at once instead of switching it on
  EXPECT_EQ(frame_state.fps_display_countdown, 0);
  EXPECT_FALSE(frame_state.show_fps);
  speed_text_frames = 0;
  for (int i = 0; i < 12; ++i) present();
  EXPECT_EQ(speed_text_frames, 0);
}

TEST_F(Hotkeys, ThrottleKeyTogglesThrottlingAndTheKeysRestartTheAverage) {
  sched.sched_base_seconds = 2;
  for (int i = 0; i < 10; ++i) present();
  ASSERT_GT(frame_state.frames_displayed, 0);
  uint64_t before = hclock::now();
  tap({"F10"});
  EXPECT_EQ(host_options.throttle, 1);
  // Time and count start again on a frame after the press.
  EXPECT_GT(frame_state.fps_start_ticks, before);
  EXPECT_LT(frame_state.frames_displayed, 6);
  tap({"F10"});
  EXPECT_EQ(host_options.throttle, 0);
}

TEST_F(Hotkeys, AltEnterFlipsFullScreenOncePerHold) {
  const uint32_t before = flips();
  tap({"Return"});
  tap({"Left Alt"});
  EXPECT_EQ(flips(), before) << "either key alone";

  plat::input::headless::set_key(scan("Left Alt"), true);
  plat::input::headless::set_key(scan("Return"), true);
  for (int i = 0; i < 10; ++i) present();
  EXPECT_EQ(flips(), before + 1) << "held for ten frames";
  plat::input::headless::set_key(scan("Left Alt"), false);
  plat::input::headless::set_key(scan("Return"), false);
  for (int i = 0; i < 3; ++i) present();
  tap({"Right Alt", "Return"});
  EXPECT_EQ(flips(), before + 2) << "a second hold, with the right Alt";
  EXPECT_EQ(host_options.window, 1) << "and back to the window";
}

TEST_F(Hotkeys, PauseReleasesTheInputAndDimsTheColours) {
  using plat::input::Device;
  ASSERT_TRUE(plat::input::headless::acquired(Device::keyboard));
  pen_state.gamma_table_dirty = false;
  pen_state.pens_changed = false;
  osd_freeze(1);
  EXPECT_FALSE(plat::input::headless::acquired(Device::keyboard));
  EXPECT_FLOAT_EQ(pen_state.dim_factor, 0.65f);
  EXPECT_TRUE(pen_state.gamma_table_dirty);
  EXPECT_TRUE(pen_state.pens_changed);
  osd_freeze(0);
  EXPECT_TRUE(plat::input::headless::acquired(Device::keyboard));
  EXPECT_FLOAT_EQ(pen_state.dim_factor, 1.0f);
}

TEST_F(Hotkeys, KeyboardLightsAreSetOnlyWhenTheLedBitsChange) {
  const uint32_t bits[] = {0, 0, 1, 1, 5, 0};
  for (uint32_t b : bits) osd_present_frame(bitmap, nullptr, b);
  EXPECT_EQ(plat::console::headless::leds_history(), (std::vector<uint32_t>{0, 1, 5, 0}));
}

}  // namespace
