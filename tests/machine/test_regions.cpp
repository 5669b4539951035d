// Regions by slot and by type, the visible area under every orientation, the
// screen mirrors, oriented bitmaps, coin counters, and snapshots: their file
// names against existing files and the copied picture (pixel doubling,
// transposition, visible-area offset).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/options.h"
#include "src/host/window.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/regions.h"
#include "src/run/run_sequence.h"
#include "src/machine/standin.h"
#include "src/video/mirror.h"
#include "src/video/snapshot.h"
#include "support/png_check.h"
#include "tests/support/globals_guard.h"

namespace {

namespace fs = std::filesystem;

uint32_t pixel(const Bitmap* b, int x, int y) {
  switch (b->depth) {
    case 8: return static_cast<const uint8_t*>(b->line[y])[x];
    case 15:
    case 16: return static_cast<const uint16_t*>(b->line[y])[x];
    default: return static_cast<const uint32_t*>(b->line[y])[x];
  }
}

// The value depends on both coordinates, so a copy shifted by one row or column shows: (0,0) holds
// 1, (1,0) holds 8 and (0,1) holds 132. At 8 bits only the low byte is kept, but 7 is odd, so the
// 256 columns of a row still differ from each other.
void fill_pattern(Bitmap* b) {
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      uint32_t v = static_cast<uint32_t>(x * 7 + y * 131 + 1);
      switch (b->depth) {
        case 8: static_cast<uint8_t*>(b->line[y])[x] = static_cast<uint8_t>(v); break;
        case 15:
        case 16: static_cast<uint16_t*>(b->line[y])[x] = static_cast<uint16_t>(v); break;
        // The product carries the pattern into the upper bytes, which the small v alone would
        // leave at zero: v = 1 becomes 0x1003F.
        default: static_cast<uint32_t*>(b->line[y])[x] = v * 65599u; break;
      }
    }
}

class MachineServices : public testing::Test {
 protected:
  // The globals are handed to the guard before the first write to them. Machine then starts from a
  // fresh MachineState, so nothing from an earlier test can reach the region slots, the
  // orientation or the screen bitmap.
  void SetUp() override {
    // the visible area reaches the host's window too
    globals.keep(*Machine, screen_mirror, coin_state)
        .keep(frame_state, window_state, geometry_state, host_options)
        .keep_standins();
    *Machine = MachineState{};
    setup.screen_width = 256;
    setup.screen_height = 192;
    setup.default_visible_rect = {0, 255, 0, 191};
    driver.name = "coleco";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    standin_record(true);
  }
  // Bitmap and regions are freed here, while Machine still holds this test's pointers. Slot bases
  // go to std::free, so a test that fills a slot by hand must allocate it with the malloc family;
  // a slot left empty holds null, which free ignores.
  void TearDown() override {
    osd_release_bitmap(Machine->screen_bitmap);
    for (RegionSlot& slot : Machine->regions)
      std::free(slot.base);
  }
  // Replaces the screen bitmap and releases the one before, so a test can call it once per case. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void screen(int width, int height, int depth = 8) {
    osd_release_bitmap(Machine->screen_bitmap);
    Machine->screen_bitmap = osd_alloc_bitmap(width, height, depth);
    ASSERT_NE(Machine->screen_bitmap, nullptr);
  }

  // Declared before setup and driver, so it is destroyed after them, and after TearDown has
  // released what Machine points to.
  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
};

// Both edges of a Rect are inclusive: {0, 255, 0, 191} covers 256 by 192 pixels.
void expect_rect(const Rect& got, const Rect& want) {
  EXPECT_EQ(got.min_x, want.min_x);
  EXPECT_EQ(got.max_x, want.max_x);
  EXPECT_EQ(got.min_y, want.min_y);
  EXPECT_EQ(got.max_y, want.max_y);
}

// The UI area the host made of the visible area it was told.
struct UiArea {
  // An origin and a size, unlike Rect's inclusive edges: columns 8 to 247 become x 8, width 240.
  int x, y, width, height;
};

void expect_ui_area(const UiArea& want) {
  EXPECT_EQ(Machine->ui_x, want.x);
  EXPECT_EQ(Machine->ui_y, want.y);
  EXPECT_EQ(Machine->ui_width, want.width);
  EXPECT_EQ(Machine->ui_height, want.height);
}

// One number serves as slot or type: 3, 5 and 7 are looked up as slots, 0x81 and 0x90 as types.
// region_alloc returns 0 on success and 1 when it finds no room; a lookup that finds nothing gives
// a null base and size 0.
TEST_F(MachineServices, RegionsAreFoundBySlotOrByType) {
  ASSERT_EQ(region_alloc(3, 0x100, 0), 0) << "a slot of its own";
  EXPECT_EQ(region_size(3), 0x100u);
  ASSERT_EQ(region_alloc(0x81, 0x2000, RF_FILL_ON_ALLOC), 0);
  // The type took the first empty slot, 0.
  EXPECT_EQ(region_base(0x81), region_base(0));
  EXPECT_EQ(Machine->regions[0].type, 0x81u);
  EXPECT_EQ(Machine->regions[0].flags, RF_FILL_ON_ALLOC);
  EXPECT_EQ(region_size(0x81), 0x2000u);
  EXPECT_EQ(region_base(0x90), nullptr);
  EXPECT_EQ(region_size(0x90), 0u);
  EXPECT_EQ(region_base(5), nullptr) << "an empty slot";

  // A type moved to another slot is still found there.
  region_release(0x81);
  EXPECT_EQ(region_base(0x81), nullptr);
  // Filled by hand, past region_alloc, to put the type in a slot that is not the first empty one.
  // The block comes from calloc because TearDown frees it.
  Machine->regions[7] = {static_cast<uint8_t*>(std::calloc(16, 1)), 16, 0x81, 0};
  EXPECT_EQ(region_base(0x81), Machine->regions[7].base);
  region_release(0x90);  // not there: nothing happens
  EXPECT_NE(region_base(7), nullptr);

  // Slots 3 and 7 are still in use and are skipped. The others each get a type of their own, 0x82
  // + n, so that the last request can fail only for want of a slot.
  for (int n = 0; n < MAX_REGIONS; ++n) {
    if (!Machine->regions[n].base) {
      ASSERT_EQ(region_alloc(0x82 + n, 1, 0), 0);
    }
  }
  EXPECT_EQ(region_alloc(0xa0, 1, 0), 1) << "no slot left";
}

// Orientation is a set of bits: 1 mirrors x, 2 mirrors y, 4 swaps the axes, and the swap comes
// before the mirrors. For 5, the game area x 8..247, y 16..183 first becomes x 16..183, y 8..247;
// mirroring x in a width of 192 then gives 191 - 183 = 8 to 191 - 16 = 175. For 6, y 10..100 is
// mirrored in a height of 256 and becomes 155..245.
TEST_F(MachineServices, TheVisibleAreaFollowsTheOrientationIntoScreenCoordinates) {
  struct Case {
    const char* name;
    int orientation, ui_orientation;
    uint32_t video_flags;
    int width, height;  // the screen bitmap
    Rect game, screen;
    UiArea ui;  // the host's UI area, from the screen rectangle
  };
  // The UI area is the screen rectangle seen in the UI orientation: where the
  // user turned the screen (ror, rol, flipx), that turn is undone.
  const Case cases[] = {
      {"none", 0, 0, 0, 256, 192, {8, 247, 16, 183}, {8, 247, 16, 183}, {8, 16, 240, 168}},
      {"90 degrees, whole area", 5, 0, 0, 192, 256, {0, 255, 0, 191}, {0, 191, 0, 255}, {0, 0, 192, 256}},
      {"90 degrees", 5, 0, 0, 192, 256, {8, 247, 16, 183}, {8, 175, 8, 247}, {8, 8, 168, 240}},
      {"90 degrees by the user", 5, 5, 0, 192, 256, {8, 247, 16, 183}, {8, 175, 8, 247}, {8, 16, 240, 168}},
      {"mirror x", 1, 0, 0, 256, 192, {0, 239, 0, 191}, {16, 255, 0, 191}, {16, 0, 240, 192}},
      {"mirror x by the user", 1, 1, 0, 256, 192, {0, 239, 0, 191}, {16, 255, 0, 191}, {0, 0, 240, 192}},
      {"mirror y", 2, 0, 0, 256, 192, {0, 255, 8, 191}, {0, 255, 0, 183}, {0, 0, 256, 184}},
      {"180 degrees", 3, 0, 0, 256, 192, {10, 100, 20, 50}, {155, 245, 141, 171}, {155, 141, 91, 31}},
      {"transpose", 4, 0, 0, 192, 256, {10, 100, 20, 50}, {20, 50, 10, 100}, {20, 10, 31, 91}},
      {"270 degrees", 6, 0, 0, 192, 256, {10, 100, 20, 50}, {20, 50, 155, 245}, {20, 155, 31, 91}},
      {"vector display", 5, 0, VIDEO_VECTOR_DISPLAY, 640, 480, {10, 100, 20, 50}, {0, 639, 0, 479}, {0, 0, 640, 480}},
      {"vector display turned by the user", 5, 5, VIDEO_VECTOR_DISPLAY, 640, 480, {10, 100, 20, 50},
       {0, 639, 0, 479}, {0, 0, 480, 640}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine->orientation = c.orientation;
    Machine->ui_orientation = c.ui_orientation;
    setup.video_flags = c.video_flags;
    // The vector cases take their rectangle from this bitmap, not from the game area passed below:
    // 640 by 480 gives 0..639 and 0..479.
    screen(c.width, c.height);
    standin_reset();
    standin_record(true);
    viewport_change(c.game.min_x, c.game.max_x, c.game.min_y, c.game.max_y);
    // visible_rect stays in the game's own coordinates; only screen_visible_rect is turned.
    expect_rect(Machine->visible_rect, c.game);
    expect_rect(Machine->screen_visible_rect, c.screen);
    expect_ui_area(c.ui);
    // the window follows the screen rectangle
    const Rect& s = Machine->screen_visible_rect;
    EXPECT_EQ(window_state.visible_x, s.min_x);
    EXPECT_EQ(window_state.visible_y, s.min_y);
    // The edges are inclusive, hence the + 1: 8 to 247 is 240 columns.
    EXPECT_EQ(window_state.visible_width, s.max_x - s.min_x + 1);
    EXPECT_EQ(window_state.visible_height, s.max_y - s.min_y + 1);
  }
}

// Starts at -1, which neither expected value equals, so the first step passes only if
// render_screen reaches the callback.
int last_full_refresh = -1;
void note_update(Bitmap*, int full) { last_full_refresh = full; }

// The steps build on each other, each starting from the mirrors the last one left. Mirroring x
// turns 0..239 into 255 - 239 = 16 to 255; mirroring y turns 8..191 into 0 to 191 - 8 = 183. The
// tile map flip has bit 1 for x and bit 2 for y, so switching both off, x first, passes through 2
// on the way from 3 to 0.
TEST_F(MachineServices, MirroringMovesTheDefaultAreaAndFlipsTheTileMapsOnlyOnAChange) {
  setup.default_visible_rect = {0, 239, 8, 191};
  setup.video_update_cb = note_update;
  screen(256, 192);
  struct Step {
    const char* name;
    void (*op)(int);
    int on;
    std::vector<std::string> calls;
    Rect visible;  // afterwards
    UiArea ui;     // afterwards; `untouched` where the host was not told
  };
  const std::vector<std::string> none;
  // Values that no expected area has, written before each step; finding them afterwards shows that
  // the host was not told.
  const UiArea untouched = {-7, -7, 0, 0};
  const std::vector<std::string> moved = {"tilelayer_set_flip 1"};
  const Step steps[] = {
      {"x on", set_screen_mirror_x, 1, moved, {16, 255, 8, 191}, {16, 8, 240, 184}},
      {"x on again", set_screen_mirror_x, 5, none, {16, 255, 8, 191}, untouched},
      {"x with -3 is still on", set_screen_mirror_x, -3, none, {16, 255, 8, 191}, untouched},
      {"y on", set_screen_mirror_y, 1, {"tilelayer_set_flip 3"}, {16, 255, 0, 183}, {16, 0, 240, 184}},
      {"both off, x first", set_screen_mirror, 0, {"tilelayer_set_flip 2", "tilelayer_set_flip 0"},
       {0, 239, 8, 191}, {0, 8, 240, 184}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Machine->ui_x = Machine->ui_y = untouched.x;
    Machine->ui_width = Machine->ui_height = untouched.width;
    // A marker like `untouched`: a step without a change must leave the width at -1.
    window_state.visible_width = -1;
    standin_reset();
    standin_record(true);
    s.op(s.on);
    EXPECT_EQ(standin_calls(), s.calls);
    expect_rect(Machine->visible_rect, s.visible);
    expect_ui_area(s.ui);
    // the window follows a change, and only a change
    const Rect& screen_area = Machine->screen_visible_rect;
    EXPECT_EQ(window_state.visible_width, s.calls.empty() ? -1 : screen_area.max_x - screen_area.min_x + 1);
    render_screen();  // a change asks for a full redraw
    // One draw uses the request up: "x on" draws in full, and "x on again" right after it gets 0.
    EXPECT_EQ(last_full_refresh, s.calls.empty() ? 0 : 1);
  }
  EXPECT_EQ(screen_mirror.screen_mirror_x, 0);
  set_screen_mirror_y(7);
  // Non-zero arguments are stored as -1, so 7 reads back as -1.
  EXPECT_EQ(screen_mirror.screen_mirror_y, -1);
  // Uses up the full redraw that the mirror change just above asked for.
  render_screen();
}

// Orientation 5 contains the swap bit 4, so a request for 256 by 192 gives 192 by 256; 3 only
// mirrors and keeps the sides. screen_bitmap_new takes its depth from the 16-bit screen, while
// bitmap_new_oriented uses the 8 it is given.
TEST_F(MachineServices, OrientedBitmapsSwapTheirSidesAndTakeTheScreensDepth) {
  screen(192, 256, 16);
  Machine->orientation = 5;
  Bitmap* b = screen_bitmap_new(256, 192);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 192);
  EXPECT_EQ(b->height, 256);
  EXPECT_EQ(b->depth, 16);
  bitmap_delete(b);
  Machine->orientation = 3;
  b = bitmap_new_oriented(256, 192, 8);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 256);
  EXPECT_EQ(b->depth, 8);
  bitmap_delete(b);
}

// A pulse counts when the state goes from zero to non-zero. In {5, 0, -1, 0} the 5 and the -1 each
// follow a low state, which makes 2.
TEST_F(MachineServices, CoinCountersCountRisingEdges) {
  struct Case {
    const char* name;
    int counter;
    std::vector<int> states;
    uint32_t coins;
  };
  const Case cases[] = {
      {"held high counts once", 0, {1, 1}, 1},
      {"high, low, high counts twice", 1, {1, 0, 1}, 2},
      {"any non-zero state is high", 3, {5, 0, -1, 0}, 2},
      {"low only counts nothing", 2, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coin_state.coin_counters[c.counter] = 0;
    // The last state is cleared along with the count; a high one left over would hide the first
    // pulse of a case.
    coin_state.coin_last_state[c.counter] = 0;
    for (int s : c.states)
      coin_pulse_count(c.counter, s);
    EXPECT_EQ(coin_state.coin_counters[c.counter], c.coins);
  }
  uint32_t before[4] = {coin_state.coin_counters[0], coin_state.coin_counters[1], coin_state.coin_counters[2],
                        coin_state.coin_counters[3]};
  // Low then high would be a rising edge on a real counter. The numbers run from 0 to 3, so 4 and
  // -1 must leave the four counts as they were.
  coin_pulse_count(4, 0);
  coin_pulse_count(4, 1);
  coin_pulse_count(-1, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(coin_state.coin_counters[i], before[i]) << "counter " << i;

  coin_slot_lock_all(1);
  coin_slot_lock(2, 0);
  coin_slot_lock(4, 0);  // ignored
  EXPECT_EQ(coin_state.coin_lockout[0], 1);
  EXPECT_EQ(coin_state.coin_lockout[1], 1);
  EXPECT_EQ(coin_state.coin_lockout[2], 0);
  EXPECT_EQ(coin_state.coin_lockout[3], 1);
  coin_slot_lock_all(0);
}

// The snapshot copy, written as PNG and decoded again: every pixel's colour
// against the colour of the source pixel it must come from.
TEST_F(MachineServices, SnapshotsCopyTheVisibleAreaWithDoubledPixels) {
  struct Case {
    const char* name;
    int depth;
    uint32_t video_flags;
    int orientation;
    int width, height;  // the screen bitmap
    Rect game;
    int shot_width, shot_height;
    // Doubling follows the picture as it lies on the screen: a wide pixel under an axis swap
    // doubles rows, not columns, so a 192 by 256 bitmap gives a 192 by 512 picture.
    int xm, ym;  // source step per destination column and row
  };
  const Case cases[] = {
      {"8-bit, pixel wide", 8, VIDEO_PIXEL_WIDE, 0, 256, 192, {0, 255, 0, 191}, 512, 192, 2, 1},
      {"16-bit, pixel tall", 16, VIDEO_PIXEL_TALL, 0, 256, 192, {0, 255, 0, 191}, 256, 384, 1, 2},
      {"32-bit, part of the screen", 32, 0, 0, 256, 192, {8, 247, 16, 183}, 240, 168, 1, 1},
      {"wide under transpose doubles rows", 8, VIDEO_PIXEL_WIDE, 4, 192, 256, {0, 255, 0, 191}, 192, 512, 1, 2},
      {"wide, 90 degrees, offset", 15, VIDEO_PIXEL_WIDE, 5, 192, 256, {8, 247, 16, 183}, 168, 480, 1, 2},
  };
  setup.total_colors = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup.video_flags = c.video_flags;
    Machine->orientation = c.orientation;
    Machine->colour_depth = c.depth;
    png_check::ShotPens pens(c.depth);
    screen(c.width, c.height, c.depth);
    fill_pattern(Machine->screen_bitmap);
    viewport_change(c.game.min_x, c.game.max_x, c.game.min_y, c.game.max_y);
    png_check::TempFile file;
    snapshot_store_image(&file.handle, Machine->screen_bitmap);
    png_check::Decoded shot = png_check::decode(file.bytes());
    // A picture that failed to decode or has the wrong size ends the test here, before the loop
    // below reads pixels from it.
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, static_cast<uint32_t>(c.shot_width));
    ASSERT_EQ(shot.height, static_cast<uint32_t>(c.shot_height));
    // In PNG, colour type 3 is a palette picture and 2 is plain RGB; only the 8-bit screen is
    // stored with a palette.
    EXPECT_EQ(shot.colour_type, c.depth == 8 ? 3 : 2);
    const Rect& from = Machine->screen_visible_rect;
    int wrong = 0;
    for (uint32_t i = 0; i < shot.height; ++i)
      for (uint32_t j = 0; j < shot.width; ++j) {
        // The integer division maps doubled pixels back to one source pixel. In the last case rows
        // 0 and 1 both read row 8, and row 479 reads 8 + 239 = 247, the last visible one.
        uint32_t source = pixel(Machine->screen_bitmap, from.min_x + j / c.xm, from.min_y + i / c.ym);
        png_check::Rgb want = png_check::expected_colour(c.depth, source);
        // Every mismatch is counted but only the first three are printed, so a shifted picture
        // does not flood the log.
        if (shot.at(j, i) != want && wrong++ < 3)
          ADD_FAILURE() << "row " << i << " column " << j << ": " << shot.at(j, i) << ", expected " << want
                        << " (pixel " << source << ")";
      }
    EXPECT_EQ(wrong, 0);
  }
}

// The game area of 100 by 100 must not crop the picture: the corner pixel (319, 239) lies far
// outside it and is still expected.
TEST_F(MachineServices, AVectorSnapshotIsTheBitmapUnchanged) {
  setup.video_flags = VIDEO_VECTOR_DISPLAY;
  Machine->colour_depth = 16;
  png_check::ShotPens pens(16);
  screen(320, 240, 16);
  fill_pattern(Machine->screen_bitmap);
  viewport_change(0, 99, 0, 99);
  png_check::TempFile file;
  snapshot_store_image(&file.handle, Machine->screen_bitmap);
  png_check::Decoded shot = png_check::decode(file.bytes());
  ASSERT_EQ(shot.error, "");
  EXPECT_EQ(shot.width, 320u);
  EXPECT_EQ(shot.height, 240u);
  EXPECT_EQ(shot.at(1, 1), png_check::expected_colour(16, pixel(Machine->screen_bitmap, 1, 1)));
  EXPECT_EQ(shot.at(319, 239), png_check::expected_colour(16, pixel(Machine->screen_bitmap, 319, 239)));
}

class Snapshots : public MachineServices {
 protected:
  // The base comes first because it wipes Machine, which the lines below fill in. The process id
  // keeps parallel runs out of each other's folder, and remove_all clears what an earlier run with
  // the same id may have left.
  void SetUp() override {
    MachineServices::SetUp();
    dir = fs::path(testing::TempDir()) / ("plen_snap_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    dir_text = dir.string();
    globals.keep(host_options, snapshot_state);
    host_options.snapshot_directory = dir_text.data();
    snapshot_state_reset();
    Machine->colour_depth = 8;
    setup.total_colors = 256;
    screen(256, 192);
    viewport_change(0, 255, 0, 191);
  }
  void TearDown() override {
    fs::remove_all(dir);
    MachineServices::TearDown();
  }
  bool exists(const char* name) { return fs::exists(dir / (std::string(name) + ".png")); }

  fs::path dir;
  // Owns the characters that host_options.snapshot_directory points to. Changing it may move them,
  // so the pointer must be set again after each change.
  std::string dir_text;
};

// After the plain name come its first four letters and a four-digit number. The counter holds the
// next number to try: after 0000 and 0001 it is 2.
TEST_F(Snapshots, TheFirstIsNamedAfterTheSystemThenNumbered) {
  for (const char* name : {"coleco", "cole0000", "cole0001"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(exists(name));
    snapshot_to_file(Machine->screen_bitmap);
    EXPECT_TRUE(exists(name));
  }
  EXPECT_EQ(snapshot_state.snapshot_counter, 2);
  // Each is a whole picture of the visible area.
  png_check::Decoded shot = png_check::decode(png_check::read_file((dir / "cole0001.png").string()));
  EXPECT_EQ(shot.error, "");
  EXPECT_EQ(shot.width, 256u);
  EXPECT_EQ(shot.height, 192u);
}

// The plain name is cut to eight characters, longsyst, and the numbered one to four plus digits.
// With longsyst and long0000 taken, the picture lands in long0001.
TEST_F(Snapshots, NumbersGoOnPastExistingFilesAndNamesAreCut) {
  driver.name = "longsystemname";
  std::ofstream(dir / "longsyst.png").put('x');
  std::ofstream(dir / "long0000.png").put('x');
  snapshot_to_file(Machine->screen_bitmap);
  EXPECT_TRUE(exists("long0001"));
  EXPECT_EQ(snapshot_state.snapshot_counter, 2);
}

TEST_F(Snapshots, AFileThatCannotBeMadeWritesNothing) {
  // a file stands where the folder would be made
  { std::ofstream(dir / "blocker") << "x"; }
  // The path now leads through an ordinary file, so no folder can be made there. The counter must
  // stay at 0, and the blocker must remain the only entry in dir.
  dir_text += "/blocker/missing";
  host_options.snapshot_directory = dir_text.data();
  snapshot_to_file(Machine->screen_bitmap);
  EXPECT_FALSE(fs::exists(dir / "blocker" / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  EXPECT_EQ(snapshot_state.snapshot_counter, 0);
}

TEST(SampleBank, FreesEverySampleAndTheSet) {
  // The extra room is for the three sample pointers at the end of the set. The set and each sample
  // are separate malloc blocks, because sample_bank_free releases them one by one.
  auto* set = static_cast<SampleSet*>(std::malloc(sizeof(SampleSet) + 3 * sizeof(void*)));
  set->count = 3;
  set->samples[0] = std::malloc(20);
  set->samples[1] = nullptr;
  set->samples[2] = std::malloc(30);
  // A null sample among them. Nothing here can see a free: the sanitizer
  // pass's leak check fails on a sample or set left, and on a bad free.
  sample_bank_free(set);
  sample_bank_free(nullptr);
}

}  // namespace
