// The colour count and the graphics viewer on a small UI area with a font of
// 3 x 5 glyphs in 4 x 6 cells: the count of known frames and its warning
// colour; the viewer's palette view of the ColecoVision's 16 colours and its
// element view of the UI font, with their keys, as pictures; the palette's
// usage flags while each view is shown, and a second palette page.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/host/frame.h"
#include "src/host/pens.h"
#include "src/host/window.h"
#include "src/drawing/element.h"
#include "src/input/inputcodes.h"
#include "src/ui/uifont.h"
#include "src/ui/uitools.h"
#include "src/video/palette.h"
#include "src/video/palette_state.h"
#include "src/systems/coleco.h"
#include "tests/support/input_fixture.h"
#include "tests/support/test_uidraw_support.h"

namespace {

using namespace uidraw_test;

// The glyphs of the tools' texts; a lower-case letter has its capital's shape.
struct Glyph {
  char code;
  const char* rows[5];
};
constexpr Glyph glyphs[] = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", "..#", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'-', {"...", "...", "###", "...", "..."}},
};

class UiTools : public UiDrawTest {
 protected:
  void SetUp() override {
    UiDrawTest::SetUp();
    globals.keep(palette);
    palette.colour_use_flags = nullptr;
    font_data.assign(UI_FONT_BYTES, 0);
    for (const Glyph& g : glyphs)
      for (char code : {g.code, static_cast<char>(std::tolower(g.code))})
        for (int r = 0; r < 5; ++r)
          for (int c = 0; c < 3; ++c)
            if (g.rows[r][c] == '#')
              font_data[8 * static_cast<uint8_t>(code) + r] |= static_cast<uint8_t>(0x80 >> c);
    ElementLayout layout{};
    layout.width = CW;
    layout.height = CH;
    layout.total = 256;
    layout.planes = 1;
    for (int x = 0; x < CW; ++x)
      layout.column_bit_offsets[x] = static_cast<uint32_t>(x);
    for (int y = 0; y < CH; ++y)
      layout.row_bit_offsets[y] = static_cast<uint32_t>(8 * y);
    layout.element_bit_stride = 64;
    element_set_free(font);
    font = element_set_decode(font_data.data(), &layout);
    ASSERT_NE(font, nullptr);
    font->colortable = ui_font_state.ui_font_colortable;
    font->total_colors = 2;
    Machine->ui_font = font;
  }

  // The text of one cell row from UI cell (x, y): a glyph's character, ' '
  // for a blank cell, '?' for anything else. Inverted cells read as the
  // same characters; inverted() tells them.
  std::string read(const Picture& p, int x, int y, int cells) {
    std::string text;
    for (int i = 0; i < cells; ++i) {
      const int left = 1 + x + i * CW, top = 1 + y;
      const char bg = p[top][left + CW - 1];
      char found = '?';
      bool blank = true;
      for (int r = 0; r < CH; ++r)
        for (int c = 0; c < CW; ++c)
          blank = blank && p[top + r][left + c] == bg;
      if (blank && (bg == '.' || bg == '#'))
        found = ' ';
      for (const Glyph& g : glyphs) {
        bool same = found == '?';
        for (int r = 0; r < CH && same; ++r)
          for (int c = 0; c < CW; ++c) {
            const bool ink = r < 5 && c < 3 && g.rows[r][c] == '#';
            same = same && p[top + r][left + c] == (ink ? (bg == '.' ? '#' : '.') : bg);
          }
        if (same)
          found = g.code;
      }
      text += found;
    }
    return text;
  }

  std::vector<uint8_t> font_data;
};

// Host pens of known colours at depth 8, and a frame bitmap of them.
class ColourCount : public UiTools {
 protected:
  void SetUp() override {
    UiTools::SetUp();
    globals.keep(pen_state, blit_state, window_state, frame_state);
    setup.frame_rate = 60;
    setup.screen_width = 64;
    setup.screen_height = 16;
  }
  void TearDown() override {
    pens_close_display();
    UiTools::TearDown();
  }
};

TEST_F(ColourCount, CountsColoursOfSixBitsAComponentAndWarnsAbove256) {
  struct Case {
    const char* name;
    int depth;
    std::vector<uint8_t> rgb;  // the host's pens, 8-bit only
    std::vector<uint32_t> pixels;  // laid along the frame's rows, the rest pixel 0
    std::string text;
    bool inverted;
  };
  std::vector<uint32_t> many;
  for (uint32_t k = 0; k < 300; ++k)
    many.push_back((k & 63) << 18 | (k >> 6) << 10);  // 300 cells of 6-bit red and green
  const Case cases[] = {
      {"four pens, two of one cell", 8,
       {0, 0, 0, 255, 255, 255, 252, 0, 0, 255, 3, 2, 0, 0, 4},
       {1, 2, 3, 4, 3, 2, 1},
       "    4 COLORS", false},
      {"one colour", 8, {10, 20, 30}, {}, "    1 COLORS", false},
      {"300 direct colours", 32, {}, many, "  300 COLORS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine->colour_depth = c.depth;
    select_pixel_accessors();
    std::vector<uint32_t> pens(c.rgb.size() / 3 < 3 ? 3 : c.rgb.size() / 3);
    if (c.depth == 8) {
      pens_open_display(8, 0);
      ASSERT_EQ(osd_setup_colors(static_cast<int>(c.rgb.size() / 3), c.rgb.data(), pens.data(), 0, nullptr, nullptr),
                0);
    } else {
      std::vector<uint8_t> rgb(9, 0);
      pens_open_display(32, VIDEO_DIRECT_COLOUR);
      ASSERT_EQ(osd_setup_colors(3, rgb.data(), pens.data(), 0, nullptr, nullptr), 0);
    }
    // The UI's own pens, for reading the text back.
    pens_now = c.depth == 8 ? depth_pens[0] : depth_pens[2];
    ui_font_state.ui_font_colortable[0] = ui_font_state.ui_font_colortable[3] = pens_now.background;
    ui_font_state.ui_font_colortable[1] = ui_font_state.ui_font_colortable[2] = pens_now.foreground;
    // The frame: the UI area is the bitmap's top left, 12 cells across.
    Machine->ui_x = Machine->ui_y = 1;
    Machine->ui_width = 12 * CW;
    Machine->ui_height = CH;
    bitmap.emplace_back(12 * CW + 2, 400, c.depth, 5);
    TestBitmap& b = bitmap.back();
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        const size_t i = static_cast<size_t>(y) * b.width() + x;
        const uint32_t pixel = i < c.pixels.size() ? c.pixels[i] : 0;
        b.set(x, y, c.depth == 8 ? pens[pixel] : pixel);  // 8-bit: a colour's index, as its host pen
      }
    before = b;
    ui_colour_count(b.ptr());
    const Picture p = picture(b);
    EXPECT_EQ(read(p, 0, 0, 12), c.text);
    EXPECT_EQ(p[1][1 + 11 * CW + CW - 1], c.inverted ? '#' : '.') << "the text's colour";
    pens_close_display();
  }
}

// The viewer on the ColecoVision's colour count, its frames presented to a
// hook that reads the picture and then holds the next keys of a script on
// the headless keyboard. A UI area of 48 x 22 (8 elements of the 6 x 8 UI
// font a row, 2 rows) in a bitmap wide enough for the whole title.
using inputtest::scan::lctrl;
using inputtest::scan::lshift;
constexpr uint8_t page_down = 0xd1, f4 = 0x3e, esc = 0x01, right = 0xcd, left = 0xcb, up = 0xc8;

struct Pass {
  Picture picture;
  int redraw_pending;
};
std::vector<std::vector<uint8_t>> key_script;
std::vector<Pass> passes;
TestBitmap* viewed = nullptr;
Picture (*read_picture)(const TestBitmap&) = nullptr;

class GfxViewer : public UiTools {
 protected:
  void SetUp() override {
    UiTools::SetUp();
    input.SetUp();
    globals.keep(ui_run_hooks);
    setup = *coleco.config;  // its 16 colours
    setup.frame_rate = 60;
    Machine->config = &setup;
    for (int k = 0; k < 16; ++k)
      pens[k] = 0x30 + k;  // colour k shows as hex digit k below
    for (ElementSet*& set : Machine->gfx)
      set = nullptr;
    gfx = element_set_decode(ui_font_data, &ui_font_layout_6x8);
    ASSERT_NE(gfx, nullptr);
    gfx->colortable = ui_font_state.ui_font_colortable;
    gfx->total_colors = 2;
    Machine->ui_x = Machine->ui_y = 1;
    Machine->ui_width = 48;
    Machine->ui_height = 22;
    bitmap.emplace_back(124, 26, 8, 5);
    viewed = &bitmap.back();
    before = *viewed;
    self = this;
    read_picture = [](const TestBitmap& b) { return self->colour_picture(b); };
    ui_run_hooks.present_frame = [] {
      passes.push_back({read_picture(*viewed), run_state.full_refresh_pending});
      run_state.full_refresh_pending = 0;
      const size_t n = passes.size() - 1;
      const std::vector<uint8_t> keys = n < key_script.size() ? key_script[n] : std::vector<uint8_t>{esc};
      uint8_t state[256] = {};
      for (uint8_t k : keys)
        state[k] = 0x80;
      plat::input::headless::set_keys(state);
      poll_input_devices();
      poll_input_devices();
    };
    passes.clear();
  }
  void TearDown() override {
    element_set_free(gfx);
    input.TearDown();
    UiTools::TearDown();
  }
  // As picture(), with the game colours as hex digits.
  Picture colour_picture(const TestBitmap& b) {
    Picture p = picture(b);
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        for (int k = 0; k < 16; ++k)
          if (b.get(x, y) == pens[k])
            p[y][x] = "0123456789ABCDEF"[k];
    return p;
  }
  // Rows top to top + count of a picture, columns 0 to width.
  static Picture rows(const Picture& p, int top, int count, int width) {
    Picture out;
    for (int y = top; y < top + count; ++y)
      out.push_back(p[y].substr(0, width));
    return out;
  }

  struct Inputs : inputtest::InputMachine {
    void TestBody() override {}
    using inputtest::InputMachine::SetUp;
    using inputtest::InputMachine::TearDown;
  } input;
  ElementSet* gfx = nullptr;
  static GfxViewer* self;
};
GfxViewer* GfxViewer::self = nullptr;

TEST_F(GfxViewer, KeysStepThroughThePaletteTheSetItsElementsAndColours) {
  Machine->gfx[0] = gfx;
  struct Step {
    std::vector<uint8_t> keys;  // held after the frame is presented
    const char* title;          // of the next frame
    int redrawn;                // the next frame was drawn again
  };
  const Step steps[] = {
      {{page_down}, "PALETTE", 0},  // 16 colours: no second page
      {{}, "PALETTE", 0},
      {{right}, "GFXSET 0 COLOR  0 CODE 0-F", 1},
      {{page_down}, "GFXSET 0 COLOR  0 CODE 10-1F", 1},
      {{}, "GFXSET 0 COLOR  0 CODE 10-1F", 0},
      {{page_down}, "GFXSET 0 COLOR  0 CODE 20-2F", 1},
      {{}, "GFXSET 0 COLOR  0 CODE 20-2F", 0},
      {{page_down}, "GFXSET 0 COLOR  0 CODE 30-3F", 1},
      {{}, "GFXSET 0 COLOR  0 CODE 30-3F", 0},
      {{page_down}, "GFXSET 0 COLOR  0 CODE 40-4F", 1},
      {{}, "GFXSET 0 COLOR  0 CODE 40-4F", 0},
      {{lshift, page_down}, "GFXSET 0 COLOR  0 CODE 41-50", 1},  // one element
      {{}, "GFXSET 0 COLOR  0 CODE 41-50", 0},
      {{lctrl, page_down}, "GFXSET 0 COLOR  0 CODE 49-58", 1},  // one row
      {{}, "GFXSET 0 COLOR  0 CODE 49-58", 0},
      {{lctrl, lshift, page_down}, "GFXSET 0 COLOR  0 CODE 4A-59", 1},  // Shift wins
      {{}, "GFXSET 0 COLOR  0 CODE 4A-59", 0},
      {{0xc9}, "GFXSET 0 COLOR  0 CODE 3A-49", 1},  // Page Up: a page back
      {{}, "GFXSET 0 COLOR  0 CODE 3A-49", 0},
      {{up}, "GFXSET 0 COLOR  1 CODE 3A-49", 1},
      {{}, "GFXSET 0 COLOR  1 CODE 3A-49", 0},
      {{up}, "GFXSET 0 COLOR  1 CODE 3A-49", 0},  // two colour codes only
      {{}, "GFXSET 0 COLOR  1 CODE 3A-49", 0},
      {{right}, "GFXSET 0 COLOR  1 CODE 3A-49", 0},  // no set 1
      {{}, "GFXSET 0 COLOR  1 CODE 3A-49", 0},
      {{left}, "PALETTE", 1},
      {{}, "PALETTE", 0},
      {{left}, "PALETTE", 0},  // nothing before the palette
      {{f4}, nullptr, 0},
  };
  key_script.clear();
  for (const Step& st : steps)
    key_script.push_back(st.keys);
  ui_gfx_viewer(viewed->ptr());
  ASSERT_EQ(passes.size(), std::size(steps));
  EXPECT_EQ(read(passes[0].picture, 0, 0, 7), "PALETTE");
  for (size_t i = 0; i + 1 < passes.size(); ++i) {
    SCOPED_TRACE("after step " + std::to_string(i));
    const std::string title = steps[i].title;
    EXPECT_EQ(read(passes[i + 1].picture, 0, 0, static_cast<int>(title.size()) + 1), title + " ");
    EXPECT_EQ(passes[i + 1].redraw_pending, steps[i].redrawn);
  }
  EXPECT_EQ(run_state.full_refresh_pending, 1) << "the machine's picture is drawn again after the viewer";

  // The palette: column heads 0-F, one row label, one row of 16 boxes of
  // (4 x 4) / 3 = 5 pixels by a cell's height.
  EXPECT_EQ(read(passes[0].picture, 12, 12, 1) + read(passes[0].picture, 27, 12, 1) +
                read(passes[0].picture, 87, 12, 1),
            "03F");
  EXPECT_EQ(read(passes[0].picture, 0, 18, 3), "  0");
  EXPECT_EQ(joined(rows(passes[0].picture, 19, 7, 96)), joined({
      ".........###.00000111112222233333444445555566666777778888899999AAAAABBBBBCCCCCDDDDDEEEEEFFFFF...",
      ".........#.#.00000111112222233333444445555566666777778888899999AAAAABBBBBCCCCCDDDDDEEEEEFFFFF...",
      ".........#.#.00000111112222233333444445555566666777778888899999AAAAABBBBBCCCCCDDDDDEEEEEFFFFF...",
      ".........#.#.00000111112222233333444445555566666777778888899999AAAAABBBBBCCCCCDDDDDEEEEEFFFFF...",
      ".........###.00000111112222233333444445555566666777778888899999AAAAABBBBBCCCCCDDDDDEEEEEFFFFF...",
      ".............00000111112222233333444445555566666777778888899999AAAAABBBBBCCCCCDDDDDEEEEEFFFFF...",
      "................................................................................................",
  }));
  // The UI font's elements 0x41-0x50, eight a row, under the title; colour 1
  // inverts them.
  EXPECT_EQ(joined(rows(passes[12].picture, 7, 16, 50)), joined({
      "..###..####...###..###...#####.#####..###..#...#..",
      ".#...#.#...#.#...#.#..#..#.....#.....#...#.#...#..",
      ".#...#.#...#.#.....#...#.#.....#.....#.....#...#..",
      ".#####.####..#.....#...#.####..####..#.###.#####..",
      ".#...#.#...#.#.....#...#.#.....#.....#...#.#...#..",
      ".#...#.#...#.#...#.#..#..#.....#.....#...#.#...#..",
      ".#...#.####...###..###...#####.#......####.#...#..",
      "..................................................",
      "..###....###.#...#.#.....#...#.#...#..###..####...",
      "...#......#..#..#..#.....##.##.#...#.#...#.#...#..",
      "...#......#..#.#...#.....#.#.#.##..#.#...#.#...#..",
      "...#......#..##....#.....#.#.#.#.#.#.#...#.####...",
      "...#......#..#.#...#.....#...#.#..##.#...#.#......",
      "...#...#..#..#..#..#.....#...#.#...#.#...#.#......",
      "..###...##...#...#.#####.#...#.#...#..###..#......",
      "..................................................",
  }));
  EXPECT_EQ(joined(rows(passes[20].picture, 7, 16, 50)), joined({
      ".###############.#########.#####...###...###...##.",
      ".#..####..#####.###########.###.###.#.###.#.###.#.",
      ".#..####..####.####.....####.######.#####.#.###.#.",
      ".############.###############.####.###..#.#.....#.",
      ".#..####..####.####.....####.####.###.#.#.#.###.#.",
      ".#..#####.#####.###########.#########.#.#.#.###.#.",
      ".#######.#######.#########.######.####...##.###.#.",
      ".################################################.",
      ".....###...##...###.....#.....##...##.###.##...##.",
      "..###.#.###.#.##.##.#####.#####.###.#.###.###.###.",
      "..###.#.#####.###.#.#####.#####.#####.###.###.###.",
      ".....##.#####.###.#....##....##.#...#.....###.###.",
      "..###.#.#####.###.#.#####.#####.###.#.###.###.###.",
      "..###.#.###.#.##.##.#####.#####.###.#.###.###.###.",
      ".....###...##...###.....#.######....#.###.##...##.",
      ".################################################.",
  }));
}

// With usage flags, each view flags what it shows: a palette page's colours,
// or the game colours of the element view's colour code (through the colour
// table behind the set's pens); leaving puts the palette's own flags back.
// 300 colours: page 1 holds 44 of them, in rows labelled 10 to 12. The
// palette is in a direct mode, where a refresh does nothing of its own.
std::vector<std::vector<uint8_t>> flags_seen;
void (*present_picture)() = nullptr;

TEST_F(GfxViewer, UsageFlagsFollowTheViewAndAreRestoredOnLeaving) {
  globals.keep(palette);
  palette.mode = PALETTE_MODE_DIRECT32;
  palette.direct_palette_changed = 0;
  constexpr int COLOURS = 300;
  setup.total_colors = COLOURS;
  setup.colortable_length = 8;
  std::vector<uint8_t> own_flags(COLOURS);
  for (int c = 0; c < COLOURS; ++c)
    own_flags[static_cast<size_t>(c)] = static_cast<uint8_t>(c % 5);
  std::vector<uint8_t> flags = own_flags;
  palette.colour_use_flags = flags.data();
  // Colour code 0 of the set: table entries 4 and 5, code 1: 6 and 7.
  uint16_t colortable[8] = {1, 2, 3, 4, 9, 299, 5, 5};
  uint32_t pen_colortable[8] = {};
  for (int i = 0; i < 8; ++i)
    pen_colortable[i] = ui_font_state.ui_font_colortable[i % 2];
  Machine->colortable = colortable;
  Machine->pen_colortable = pen_colortable;
  gfx->colortable = pen_colortable + 4;
  Machine->gfx[0] = gfx;
  for (int k = 0; k < 44; ++k)
    pens[static_cast<size_t>(256 + k)] = pens[static_cast<size_t>(k % 16)];
  bitmap.emplace_back(124, 50, 8, 5);
  viewed = &bitmap.back();
  before = *viewed;
  Machine->ui_height = 48;

  struct Step {
    const char* name;
    std::vector<uint8_t> keys;  // held after the frame is presented
    std::vector<std::pair<int, uint8_t>> shown;  // colours flagged 3; the rest `others`
    int page;  // first colour of the palette page shown, or -1
    uint8_t others;
  };
  const Step steps[] = {
      {"palette page 0", {page_down}, {}, 0, 0},
      {"palette page 1", {page_down}, {}, 256, 0},
      {"page 1 is the last", {right}, {}, 256, 0},
      {"colour code 0", {up}, {{9, 3}, {299, 3}}, -1, 7},
      {"colour code 1", {esc}, {{5, 3}}, -1, 7},
  };
  key_script.clear();
  for (const Step& st : steps)
    key_script.push_back(st.keys);
  flags_seen.clear();
  present_picture = ui_run_hooks.present_frame;
  ui_run_hooks.present_frame = [] {
    flags_seen.emplace_back(palette.colour_use_flags, palette.colour_use_flags + 300);
    present_picture();
  };
  ui_gfx_viewer(viewed->ptr());
  ASSERT_EQ(flags_seen.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& st = steps[i];
    SCOPED_TRACE(st.name);
    std::vector<uint8_t> expected(COLOURS, st.others);
    if (st.page >= 0)
      for (int c = st.page; c < std::min(st.page + 256, COLOURS); ++c)
        expected[static_cast<size_t>(c)] = 3;
    for (auto [colour, flag] : st.shown)
      expected[static_cast<size_t>(colour)] = flag;
    EXPECT_EQ(flags_seen[i], expected);
  }
  EXPECT_EQ(flags, own_flags) << "the palette's own flags after leaving";

  // Page 1: three row labels, the third row of boxes 12 colours long.
  const Picture& page1 = passes[1].picture;
  EXPECT_EQ(read(page1, 0, 18, 3) + read(page1, 0, 24, 3) + read(page1, 0, 30, 3) + read(page1, 0, 36, 3),
            " 10 11 12   ");
  EXPECT_EQ(page1[31].substr(13, 81),
            "00000111112222233333444445555566666777778888899999AAAAABBBBB" + std::string(21, '.'));
}

}  // namespace
