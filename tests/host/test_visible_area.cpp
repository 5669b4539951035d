// The machine's visible area as it reaches the host: the area under every
// orientation in screen coordinates, the screen mirrors, and the UI area and
// window that follow; and snapshot files: their names against existing
// files, in the host's snapshot folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/options.h"
#include "src/host/window.h"
#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/standin.h"
#include "src/run/run_sequence.h"
#include "src/video/mirror.h"
#include "src/video/snapshot.h"
#include "tests/support/machine_services.h"
#include "tests/support/png_check.h"

namespace {

namespace fs = std::filesystem;
using testsupport::expect_rect;

// the visible area reaches the host's window too
class VisibleArea : public testsupport::MachineServices {
 protected:
  void SetUp() override {
    MachineServices::SetUp();
    globals.keep(screen_mirror, frame_state, window_state, geometry_state, host_options);
  }
};

// The UI area the host made of the visible area it was told.
struct UiArea {
  int x, y, width, height;
};

void expect_ui_area(const UiArea& want) {
  EXPECT_EQ(Machine->ui_x, want.x);
  EXPECT_EQ(Machine->ui_y, want.y);
  EXPECT_EQ(Machine->ui_width, want.width);
  EXPECT_EQ(Machine->ui_height, want.height);
}

TEST_F(VisibleArea, TheVisibleAreaFollowsTheOrientationIntoScreenCoordinates) {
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
    screen(c.width, c.height);
    standin_reset();
    standin_record(true);
    viewport_change(c.game.min_x, c.game.max_x, c.game.min_y, c.game.max_y);
    expect_rect(Machine->visible_rect, c.game);
    expect_rect(Machine->screen_visible_rect, c.screen);
    expect_ui_area(c.ui);
    // the window follows the screen rectangle
    const Rect& s = Machine->screen_visible_rect;
    EXPECT_EQ(window_state.visible_x, s.min_x);
    EXPECT_EQ(window_state.visible_y, s.min_y);
    EXPECT_EQ(window_state.visible_width, s.max_x - s.min_x + 1);
    EXPECT_EQ(window_state.visible_height, s.max_y - s.min_y + 1);
  }
}

int last_full_refresh = -1;
void note_update(Bitmap*, int full) { last_full_refresh = full; }

TEST_F(VisibleArea, MirroringMovesTheDefaultAreaAndFlipsTheTileMapsOnlyOnAChange) {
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
    EXPECT_EQ(last_full_refresh, s.calls.empty() ? 0 : 1);
  }
  EXPECT_EQ(screen_mirror.screen_mirror_x, 0);
  set_screen_mirror_y(7);
  EXPECT_EQ(screen_mirror.screen_mirror_y, -1);
  render_screen();
}

class Snapshots : public VisibleArea {
 protected:
  void SetUp() override {
    VisibleArea::SetUp();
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
    VisibleArea::TearDown();
  }
  bool exists(const char* name) { return fs::exists(dir / (std::string(name) + ".png")); }

  fs::path dir;
  std::string dir_text;
};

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
  dir_text += "/blocker/missing";
  host_options.snapshot_directory = dir_text.data();
  snapshot_to_file(Machine->screen_bitmap);
  EXPECT_FALSE(fs::exists(dir / "blocker" / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  EXPECT_EQ(snapshot_state.snapshot_counter, 0);
}

}  // namespace
