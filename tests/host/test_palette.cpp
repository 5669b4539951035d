// The palette manager on test machines: in each mode a colour change reaches
// the host pen and the pen tables; the build's defaults and reports; the
// static shrink; usage counting; the dynamic pens of an 8-bit display (first
// allocation, recolouring in place, release and reuse, sharing, the special
// pen, overflow); and a state load that must not recolour pens that belong to
// other colours. Pens are read back from the real host.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/host/ddraw.h"
#include "src/host/dirtymap.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/window.h"
#include "src/drawing/drawgfx.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/machine/standin.h"
#include "src/machine/state.h"
#include "src/video/palette.h"
#include "src/run/wiring.h"
#include "tests/support/globals_guard.h"

namespace {

namespace fs = std::filesystem;
using Rgb = std::array<uint8_t, 3>;

std::string text(const Rgb& c) {
  char s[16];
  std::snprintf(s, sizeof s, "%02x%02x%02x", c[0], c[1], c[2]);
  return s;
}

// What the driver's palette init hands the palette: colours, and colour-table
// entries that replace the defaults (entry index, colour).
std::vector<Rgb> init_colours;
std::vector<std::pair<int, uint16_t>> init_entries;
bool init_saw_null_colortable = false;

void test_palette_init(uint8_t* palette, uint16_t* colortable, const uint8_t*) {
  for (size_t c = 0; c < init_colours.size(); ++c)
    std::copy(init_colours[c].begin(), init_colours[c].end(), palette + 3 * c);
  init_saw_null_colortable = colortable == nullptr;
  for (auto [j, c] : init_entries)
    colortable[j] = c;
}

std::vector<std::string> popups() {
  std::vector<std::string> texts;
  for (const std::string& call : standin_calls())
    if (call.rfind("Error: Palette", 0) == 0 || call.rfind("colortable[", 0) == 0 ||
        call.rfind("cannot shrink", 0) == 0)
      texts.push_back(call);
  return texts;
}

// Distinct colours, each in its own 6-bit cell and none in black's.
Rgb distinct_colour(int c) {
  return {static_cast<uint8_t>((c & 63) << 2), static_cast<uint8_t>(((c >> 6) & 63) << 2), 0x80};
}

struct MachineKind {
  int depth;
  uint32_t system_flags;
  int colours;
  int colortable_length;
  uint32_t video_flags;
};

constexpr MachineKind coleco = {8, 0, 16, 16, VIDEO_MODIFIES_PALETTE};

class Palette : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();
    // The display a test opens sets the host's pens, their colour shifts,
    // window palette, display surfaces and mode, frame pacing and skip level.
    globals.keep(*Machine, drawgfx_state, run_state, entry_state)
        .keep(pen_state, blit_state, window_state, frame_state)
        .keep(host_options, ddraw_state, dirty_map_state)
        .keep(geometry_state)
        .keep_standins();
    state_registry_clear();
    standin_record(true);
    init_colours.clear();
    init_entries.clear();
  }
  void TearDown() override {
    close();
    state_registry_clear();
  }

  // Opens and builds the palette as the video open does; colours not given
  // keep the defaults.
  void open(const MachineKind& kind) {
    close();
    state_registry_clear();
    setup = MachineSetup{};
    setup.total_colors = kind.colours;
    setup.colortable_length = kind.colortable_length;
    setup.palette_init_cb = test_palette_init;
    setup.video_flags = kind.video_flags;
    driver = SystemDriver{};
    driver.name = "testpal";
    driver.config = &setup;
    driver.flags = kind.system_flags;
    Machine->system = &driver;
    Machine->config = &setup;
    Machine->colour_depth = kind.depth;
    Machine->sample_rate = 44100;
    drawgfx_state.direct_color_enabled = kind.depth == 15 || kind.depth == 32;
    uint32_t display_flags = drawgfx_state.direct_color_enabled ? VIDEO_DIRECT_COLOUR : 0;
    ASSERT_EQ(window_startup(), 0);
    ASSERT_EQ(osd_open_display(256, 192, kind.depth, 60, display_flags, 0), 0);
    osd_display_gamma_level_set(1.0f);
    screen = osd_alloc_bitmap(16, 16, kind.depth);
    Machine->screen_bitmap = screen;
    ASSERT_EQ(palette_open(), 0);
    opened = true;
    ASSERT_EQ(palette_build(), 0);
  }
  void close() {
    if (!opened)
      return;
    palette_close();
    osd_end_display();
    osd_release_bitmap(screen);
    screen = nullptr;
    Machine->screen_bitmap = nullptr;
    opened = false;
  }

  // The colour the host shows for a pen, and for a game colour's pen.
  static Rgb pen_colour(uint32_t pen) {
    Rgb c{};
    osd_query_pen_rgb(static_cast<int>(pen), &c[0], &c[1], &c[2]);
    return c;
  }
  static Rgb shown(int colour) { return pen_colour(Machine->pen_table[colour]); }

  static void set_used(std::initializer_list<int> colours, uint8_t flags) {
    for (int c : colours)
      palette.colour_use_flags[c] = flags;
  }
  static void expect_colortable_pens() {
    for (int j = 0; j < Machine->config->colortable_length; ++j)
      EXPECT_EQ(Machine->pen_colortable[j], Machine->pen_table[Machine->colortable[j]]) << "entry " << j;
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
  Bitmap* screen = nullptr;
  bool opened = false;
};

TEST_F(Palette, AColourChangeReachesThePenAndTheColourTableInEveryMode) {
  struct Case {
    const char* name;
    MachineKind kind;
    Rgb expected;    // what colour 3's pen shows after the change to 12 34 56
    int fixed_index; // or, where the host reads pens back as display pixels, its fixed pen
  };
  const uint32_t mod = VIDEO_MODIFIES_PALETTE;
  const Case cases[] = {
      {"indexed8 dynamic", {8, 0, 16, 32, mod}, {0x12, 0x34, 0x56}, -1},
      {"indexed8 static: no change", {8, 0, 16, 32, 0}, {0x30, 0x31, 0x32}, -1},
      {"fixed rgb, 8-bit screen", {8, SYSFLAG_NEEDS_16BIT, 16, 32, mod}, {0x00, 0x24, 0x55}, -1},
      {"fixed rgb, 16-bit screen", {16, 0, 65533, 32, mod}, {}, 2 << 10 | 6 << 5 | 10},
      {"one pen", {16, 0, 16, 32, mod}, {0x12, 0x34, 0x56}, -1},
      {"direct 15", {15, 0, 16, 32, mod}, {0x10, 0x31, 0x52}, -1},
      {"direct 32", {32, 0, 16, 32, mod}, {0x12, 0x34, 0x56}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    init_colours.assign(16, Rgb{0x30, 0x31, 0x32});
    init_entries = {{5, 3}, {21, 3}, {6, 2}};
    open(c.kind);
    palette_update();
    palette_clear_changed_flags();
    palette_change_color(3, 0x12, 0x34, 0x56);
    palette_update();
    if (c.fixed_index >= 0)
      EXPECT_EQ(Machine->pen_table[3], palette.host_pens[c.fixed_index]);
    else
      EXPECT_EQ(text(shown(3)), text(c.expected));
    expect_colortable_pens();
    EXPECT_EQ(Machine->pen_colortable[5], Machine->pen_table[3]);
  }
}

TEST_F(Palette, DirectModesReportAChangedColourUntilTheFrameEnds) {
  open({15, 0, 16, 16, VIDEO_MODIFIES_PALETTE});
  EXPECT_EQ(palette_update(), nullptr);
  palette_change_color(4, 255, 128, 0);
  EXPECT_EQ(Machine->pen_table[4], 0x7e00u);
  uint8_t* remapped = palette_update();
  ASSERT_NE(remapped, nullptr);
  EXPECT_EQ(remapped[4], 1);
  EXPECT_EQ(remapped[3], 0);
  palette_clear_changed_flags();
  EXPECT_EQ(remapped[4], 0);
  EXPECT_EQ(palette_update(), nullptr);
}

// The refresh of the fixed and one-pen modes reports a prerendered colour
// once, in the frame its pen changes.
TEST_F(Palette, APrerenderedColourWhosePenChangesIsReportedOnce) {
  struct Case {
    const char* name;
    MachineKind kind;
    bool special;  // the change is the special-pen flag, not the RGB
  };
  const Case cases[] = {
      {"fixed rgb, new RGB", {8, SYSFLAG_NEEDS_16BIT, 16, 0, VIDEO_MODIFIES_PALETTE}, false},
      {"one pen, special pen", {16, 0, 16, 0, VIDEO_MODIFIES_PALETTE}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.kind);
    palette_update();
    EXPECT_EQ(palette_update(), nullptr);
    if (c.special)
      palette.colour_use_flags[3] |= COLOUR_SPECIAL_PEN;
    else
      palette_change_color(3, 0xff, 0xff, 0xff);
    uint8_t* remapped = palette_update();
    ASSERT_NE(remapped, nullptr);
    EXPECT_EQ(remapped[3], 1);
    EXPECT_EQ(remapped[2], 0);
    EXPECT_EQ(palette_update(), nullptr);
    if (c.special)
      EXPECT_EQ(text(shown(3)), "000000");
    else
      EXPECT_EQ(Machine->pen_table[3], palette.host_pens[255]);  // white is the last fixed pen
  }
}

TEST_F(Palette, WithoutRunTimeColoursChangesAreRefusedInEveryMode) {
  struct Case {
    const char* name;
    MachineKind kind;
  };
  const Case cases[] = {
      {"indexed8", {8, 0, 16, 16, 0}},
      {"fixed rgb", {8, SYSFLAG_NEEDS_16BIT, 16, 16, 0}},
      {"one pen", {16, 0, 16, 16, 0}},
      {"direct 15", {15, 0, 16, 16, 0}},
      {"direct 32", {32, 0, 16, 16, 0}},
  };
  entry_state.log_switch = 1;  // no log file open: the lines reach stderr
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.kind);
    EXPECT_EQ(palette.colour_use_flags, nullptr);
    uint32_t pen = Machine->pen_table[3];
    testing::internal::CaptureStderr();
    palette_change_color(3, 0x12, 0x34, 0x56);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: palette_change_color() called, but VIDEO_MODIFIES_PALETTE not set.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(palette_update(), nullptr);
    EXPECT_EQ(Machine->pen_table[3], pen);
  }
  // A colour past the palette is refused too.
  open(coleco);
  palette_update();
  testing::internal::CaptureStderr();
  palette_change_color(16, 1, 2, 3);
  std::string err = testing::internal::GetCapturedStderr();
  entry_state.log_switch = 0;  // the close logs nothing to read
  EXPECT_NE(err.find("error: palette_change_color() called with color 16, but only 16 allocated.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(palette_update(), nullptr);
}

// Fixed pens: a colour changed while not drawn keeps its pen until drawn.
TEST_F(Palette, AFixedRgbColourTakesItsNewPenOnceUsed) {
  open({8, SYSFLAG_NEEDS_16BIT, 16, 16, VIDEO_MODIFIES_PALETTE});
  palette.colour_use_flags[3] = 0;
  palette_update();
  uint32_t pen = Machine->pen_table[3];
  palette_change_color(3, 0xff, 0xff, 0xff);
  palette_update();
  EXPECT_EQ(Machine->pen_table[3], pen);
  palette.colour_use_flags[3] = COLOUR_USED;
  palette_update();
  EXPECT_EQ(Machine->pen_table[3], palette.host_pens[255]);
  EXPECT_EQ(text(shown(3)), "ffffff");
  expect_colortable_pens();
}

TEST_F(Palette, TheBuildGivesDefaultColoursAndReportsBadColourTableEntries) {
  init_entries = {{1, 99}};
  open({16, 0, 10, 4, VIDEO_MODIFIES_PALETTE});
  const char* expected[] = {"000000", "ff0000", "00ff00", "ffff00", "0000ff",
                            "ff00ff", "00ffff", "ffffff", "000000", "ff0000"};
  for (int c = 0; c < 10; ++c)
    EXPECT_EQ(text(shown(c)), expected[c]) << "colour " << c;
  EXPECT_EQ(popups(), std::vector<std::string>{"colortable[1] (=99) out of range (total_colors = 10)"});
  EXPECT_EQ(Machine->pen_colortable[3], Machine->pen_table[3]);  // default entry j is colour j

  // The debugger's attribute 0x4f: background colour 4, foreground 15.
  run_state.debugger_active = 1;
  open({8, 0, 10, 4, 0});
  EXPECT_EQ(Machine->debug_colortable[2 * 0x4f], Machine->debug_pen_table[4]);
  EXPECT_EQ(Machine->debug_colortable[2 * 0x4f + 1], Machine->debug_pen_table[15]);
  EXPECT_NE(Machine->debug_pen_table[4], Machine->debug_pen_table[15]);
  run_state.debugger_active = 0;

  init_entries.clear();
  open({16, 0, 10, 0, 0});
  EXPECT_EQ(Machine->colortable, nullptr);
  EXPECT_EQ(Machine->pen_colortable, nullptr);
  EXPECT_TRUE(init_saw_null_colortable);
}

TEST_F(Palette, ShadeLookupIsMadeAsTheIdentity) {
  for (int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    open({depth, 0, 16, 0, 0});
    int entries = depth == 8 ? 256 : 65536;
    int wrong = 0;
    for (int i = 0; i < entries; ++i) wrong += drawgfx_state.shade_lookup[i] != i;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Palette, AStaticPaletteSharesEqualColoursAndOverflowsOntoTheLastPen) {
  // 257 distinct colours, then copies of the first 43.
  for (int c = 0; c < 300; ++c)
    init_colours.push_back(distinct_colour(c < 257 ? c : c - 257));
  open({8, 0, 300, 0, 0});
  for (int c = 257; c < 300; ++c)
    EXPECT_EQ(Machine->pen_table[c], Machine->pen_table[c - 257]) << "colour " << c;
  EXPECT_EQ(Machine->pen_table[256], Machine->pen_table[255]);
  EXPECT_EQ(text(shown(100)), text(distinct_colour(100)));
  EXPECT_EQ(popups(), std::vector<std::string>{"cannot shrink static palette"});
}

TEST_F(Palette, UsageCountersBecomeFlags) {
  init_entries = {{0, 5}, {1, 6}, {2, 7}, {8, 9}, {9, 5}};
  open({8, 0, 16, 16, VIDEO_MODIFIES_PALETTE});
  palette.colour_use_flags[11] = COLOUR_SPECIAL_PEN;
  palette_usage_add_mask(0, 0x5, 1);  // entries 0, 2: colours 5, 7 drawn
  const uint8_t pixels[] = {1, 0, 1, 1};
  palette_usage_add_pixels(8, 4, pixels, 3);  // entries 8, 9: colours 9, 5, once each
  palette_usage_add_mask(1, 0x1, 2);          // entry 1: colour 6 prerendered
  palette_usage_sub_mask(1, 0x1, 2);
  palette_usage_to_flags();
  const std::pair<int, int> expected[] = {{5, COLOUR_USED | COLOUR_PRERENDERED}, {6, 0}, {7, COLOUR_USED},
                                          {9, COLOUR_USED | COLOUR_PRERENDERED}, {11, 0}, {0, 0}};
  for (auto [colour, flags] : expected)
    EXPECT_EQ(palette.colour_use_flags[colour], flags) << "colour " << colour;

  palette_usage_sub_pixels(8, 4, pixels, 3);
  palette_usage_to_flags();
  EXPECT_EQ(palette.colour_use_flags[9], 0);
  EXPECT_EQ(palette.colour_use_flags[5], COLOUR_USED);
}

// The ColecoVision's way: 16 colours on an 8-bit display, 254 dynamic pens.
TEST_F(Palette, TheFirstRefreshGivesEveryUsedColourAPen) {
  for (int c = 0; c < 16; ++c)
    init_colours.push_back(distinct_colour(c + 1));
  open(coleco);
  EXPECT_EQ(palette_update(), nullptr);  // nothing was prerendered before
  const int pens[16] = {8, 9, 10, 11, 12, 13, 14, 15, 2, 3, 4, 5, 6, 7, 16, 17};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(Machine->pen_table[c], palette.host_pens[pens[c]]) << "colour " << c;
    EXPECT_EQ(text(shown(c)), text(distinct_colour(c + 1))) << "colour " << c;
  }
  expect_colortable_pens();
}

TEST_F(Palette, ADynamicColourIsRecolouredInPlaceOrKeepsItsPen) {
  open(coleco);
  palette_update();
  uint32_t pen = Machine->pen_table[5];

  palette_change_color(5, 0x11, 0x22, 0x33);
  EXPECT_EQ(text(shown(5)), "ff00ff");  // not before the refresh
  EXPECT_EQ(palette_update(), nullptr);
  EXPECT_EQ(Machine->pen_table[5], pen);
  EXPECT_EQ(text(shown(5)), "112233");

  // Changed and changed back before the refresh: the pen stays as it was.
  palette_change_color(5, 0x44, 0x55, 0x66);
  palette_change_color(5, 0x11, 0x22, 0x33);
  palette_update();
  EXPECT_EQ(text(shown(5)), "112233");

  // A colour without a pen takes the change at once and shows it once used.
  palette.colour_use_flags[6] = 0;
  palette_update();
  palette_change_color(6, 0x77, 0x88, 0x99);
  palette.colour_use_flags[6] = COLOUR_USED;
  palette_update();
  EXPECT_EQ(text(shown(6)), "778899");
}

TEST_F(Palette, PensAreReleasedAndReusedFrameByFrame) {
  for (int c = 0; c < 17; ++c)
    init_colours.push_back(distinct_colour(c + 1));
  open({8, 0, 17, 17, VIDEO_MODIFIES_PALETTE});
  palette.colour_use_flags[16] = 0;
  palette_update();  // colour 8 on pen 2, colour 16 without a pen

  palette.colour_use_flags[8] = 0;
  palette_update();  // pen 2 free
  palette.colour_use_flags[16] = COLOUR_USED;
  palette_update();
  EXPECT_EQ(Machine->pen_table[16], palette.host_pens[2]);
  EXPECT_EQ(text(shown(16)), text(distinct_colour(17)));

  // Colour 8's old pen is taken: it gets the next free one; colour 16 lets go.
  palette.colour_use_flags[8] = COLOUR_USED;
  palette.colour_use_flags[16] = 0;
  palette_update();
  EXPECT_EQ(Machine->pen_table[8], palette.host_pens[18]);
  EXPECT_EQ(text(shown(8)), text(distinct_colour(9)));

  // Its pen still free, colour 16 takes it back.
  palette_change_color(16, 0x21, 0x43, 0x65);
  palette.colour_use_flags[16] = COLOUR_USED;
  palette_update();
  EXPECT_EQ(Machine->pen_table[16], palette.host_pens[2]);
  EXPECT_EQ(text(shown(16)), "214365");
  expect_colortable_pens();
}

TEST_F(Palette, TheSpecialPenDrawsBlackUntilTheFlagGoes) {
  open(coleco);
  palette.colour_use_flags[7] = COLOUR_USED | COLOUR_SPECIAL_PEN;
  palette_update();
  EXPECT_EQ(Machine->pen_table[7], palette.host_pens[1]);
  EXPECT_EQ(text(shown(7)), "000000");
  palette.colour_use_flags[7] = COLOUR_USED;
  palette_update();
  EXPECT_NE(Machine->pen_table[7], palette.host_pens[1]);
  EXPECT_EQ(text(shown(7)), "ffffff");
  EXPECT_EQ(text(pen_colour(palette.host_pens[1])), "000000");
}

TEST_F(Palette, ShortOfPensEqualColoursShareAndChangesSplitThem) {
  // 300 colours of 150 values: more colours than pens, so sharing is on.
  for (int c = 0; c < 300; ++c)
    init_colours.push_back(distinct_colour(c % 150 + 1));
  open({8, 0, 300, 0, VIDEO_MODIFIES_PALETTE});
  palette_update();
  std::vector<uint32_t> seen;
  for (int c = 0; c < 150; ++c) {
    EXPECT_EQ(Machine->pen_table[c + 150], Machine->pen_table[c]) << "colour " << c;
    EXPECT_EQ(text(shown(c)), text(distinct_colour(c + 1)));
    seen.push_back(Machine->pen_table[c]);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_TRUE(popups().empty());

  // Both sharers change alike: one recolouring. One alone: it leaves.
  uint32_t shared = Machine->pen_table[1];
  palette_change_color(1, 0x0a, 0x0b, 0x0c);
  palette_change_color(151, 0x0a, 0x0b, 0x0c);
  palette_change_color(2, 0x0d, 0x0e, 0x0f);
  palette_update();
  EXPECT_EQ(Machine->pen_table[1], shared);
  EXPECT_EQ(Machine->pen_table[151], shared);
  EXPECT_EQ(text(shown(151)), "0a0b0c");
  EXPECT_NE(Machine->pen_table[2], Machine->pen_table[152]);
  EXPECT_EQ(text(shown(2)), "0d0e0f");
  EXPECT_EQ(text(shown(152)), text(distinct_colour(3)));
}

TEST_F(Palette, WithEveryPenTakenANewColourGetsAFreedPenOrIsLeftOut) {
  struct Case {
    const char* name;
    bool near_twin;        // colour 1 differs from colour 0 only in the low two bits
    bool new_colour_drawn; // colour 252 got a pen
    std::vector<std::string> popups;
  };
  const Case cases[] = {
      {"the remap frees a pen", true, true, {}},
      {"nothing to free", false, false, {"Error: Palette overflow -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    init_colours.clear();
    for (int i = 0; i < 253; ++i)
      init_colours.push_back(distinct_colour(i + 1));
    if (c.near_twin)
      init_colours[1] = {static_cast<uint8_t>(init_colours[0][0] + 1), static_cast<uint8_t>(init_colours[0][1] + 2),
                         static_cast<uint8_t>(init_colours[0][2] + 3)};
    open({8, 0, 253, 0, VIDEO_MODIFIES_PALETTE});
    palette.colour_use_flags[252] = 0;
    palette_update();  // 252 colours on 252 pens, each its own
    EXPECT_NE(Machine->pen_table[1], Machine->pen_table[0]);

    standin_reset();
    standin_record(true);
    palette.colour_use_flags[252] = COLOUR_USED | COLOUR_PRERENDERED;
    uint8_t* remapped = palette_update();
    EXPECT_EQ(popups(), c.popups);
    if (c.new_colour_drawn) {
      ASSERT_NE(remapped, nullptr);
      EXPECT_EQ(remapped[1], 1);
      EXPECT_EQ(Machine->pen_table[1], Machine->pen_table[0]);
      EXPECT_EQ(text(shown(252)), text(distinct_colour(253)));
    } else {
      EXPECT_EQ(remapped, nullptr);
      palette_update();  // tried again, and reported again
      EXPECT_EQ(popups(), std::vector<std::string>(2, "Error: Palette overflow -1"));
    }
  }
}

// Short of pens, the remap may move a colour onto the busier pen of its cell
// while its old pen keeps a user that is leaving it: no pen comes free, yet
// the colour table must follow the move, since the leaving colour recolours
// the old pen in the same refresh.
TEST_F(Palette, ARemapThatFreesNoPenStillMovesTheColourTable) {
  const Rgb dark = {0x40, 0x40, 0x20}, near_x = {0x81, 0x82, 0x23}, x = {0x80, 0x80, 0x20};
  init_colours.clear();
  for (int c = 0; c < 255; ++c)
    init_colours.push_back(distinct_colour(c));
  init_colours[0] = dark;
  init_colours[1] = near_x;
  init_colours[2] = {0xc0, 0xc0, 0x20};  // a cell of its own
  init_colours[3] = near_x;
  init_colours[4] = dark;
  open({8, 0, 255, 255, VIDEO_MODIFIES_PALETTE});

  set_used({2, 3, 4}, 0);
  palette_update();  // 252 colours on 252 pens; colour 0 on pen 8, colour 1 on pen 9
  set_used({3, 4}, COLOUR_USED);
  palette_update();  // no pen left: 3 shares colour 1's pen, 4 colour 0's
  ASSERT_EQ(Machine->pen_table[3], Machine->pen_table[1]);
  ASSERT_EQ(Machine->pen_table[4], Machine->pen_table[0]);
  palette_change_color(0, x[0], x[1], x[2]);
  palette_change_color(4, x[0], x[1], x[2]);
  palette_update();  // pen 8 recoloured for both: two pens of two users in one cell

  standin_reset();
  standin_record(true);
  palette_change_color(3, 0x10, 0x10, 0x20);  // leaves pen 9
  set_used({2}, COLOUR_USED);                  // finds no pen: the remap runs
  uint8_t* remapped = palette_update();
  EXPECT_EQ(popups(), std::vector<std::string>{"Error: Palette overflow -1"});
  EXPECT_NE(remapped, nullptr);
  EXPECT_TRUE(remapped && remapped[1] == 1);
  EXPECT_EQ(Machine->pen_table[1], Machine->pen_table[0]);
  EXPECT_EQ(text(shown(3)), "101020");
  EXPECT_EQ(text(pen_colour(Machine->pen_colortable[1])), text(x));
  expect_colortable_pens();
}

// A state load hands the loaded colours to the pens of the colours that hold
// one. A colour without a pen still names its last pen, which may by then be
// another colour's or a reserved one: that pen keeps its colour.
TEST_F(Palette, AStateLoadRecoloursOnlyThePensOfColoursThatHoldThem) {
  fs::path dir = fs::path(testing::TempDir()) / ("plen_palette_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "state.sta").string();
  auto transfer = [&](bool save) {
    FILE* f = std::fopen(path.c_str(), save ? "wb" : "rb");
    ASSERT_NE(f, nullptr);
    auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
    h->file = f;
    state_registry_tag_set(0);
    if (save) {
      state_save_save_begin(h);
      state_save_copy_items();
      state_save_end();
    } else {
      ASSERT_EQ(state_load_open(h), 0);
      state_load_copy_items();
      state_load_end();
    }
    osd_handle_close(h);
  };

  init_colours.assign(16, Rgb{0x40, 0x40, 0x40});
  init_colours[0] = {0xff, 0, 0};
  init_colours[1] = {0, 0, 0xff};
  init_colours[8] = {0, 0xff, 0};
  open(coleco);
  auto frame = [](std::initializer_list<std::pair<int, uint8_t>> flags) {
    std::fill(palette.colour_use_flags, palette.colour_use_flags + 16, 0);
    for (auto [c, f] : flags)
      palette.colour_use_flags[c] = f;
    palette_update();
  };
  frame({{8, COLOUR_USED}, {1, COLOUR_USED | COLOUR_SPECIAL_PEN}});  // colour 8 on pen 8, 1 on the special pen
  frame({});                    // both let go
  frame({{0, COLOUR_USED}});    // colour 0 takes pen 8; colour 8 still names it
  ASSERT_EQ(Machine->pen_table[0], palette.host_pens[8]);
  ASSERT_EQ(Machine->pen_table[8], palette.host_pens[8]);

  transfer(true);
  palette_change_color(0, 1, 2, 3);
  palette_change_color(8, 4, 5, 6);
  frame({{0, COLOUR_USED}});
  ASSERT_EQ(text(shown(0)), "010203");
  transfer(false);
  frame({{0, COLOUR_USED}});

  EXPECT_EQ(text(shown(0)), "ff0000");  // the loaded colour of the pen's holder
  EXPECT_EQ(text(pen_colour(palette.host_pens[1])), "000000");
  EXPECT_EQ(text(pen_colour(palette.host_pens[0])), "000000");
  frame({{0, COLOUR_USED}, {8, COLOUR_USED}});  // drawn again: its loaded colour on a pen of its own
  EXPECT_NE(Machine->pen_table[8], Machine->pen_table[0]);
  EXPECT_EQ(text(shown(8)), "00ff00");
  EXPECT_EQ(text(shown(0)), "ff0000");
  fs::remove_all(dir);
}

}  // namespace
