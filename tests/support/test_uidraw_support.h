// The UI drawing tests' common ground: a machine with a small UI area one
// pixel in from the top left of a test bitmap, a test font of 4 x 6 cells
// (3 x 5 glyphs, so that pictures stay small; cw and ch differ, so a
// coordinate that takes one for the other shows), and the bitmap read back as
// a picture in UI coordinates, one character a pixel:
//   '#' the foreground pen, '.' the background pen, ' ' untouched, '?' other.
// Row 0 and column 0 of a picture lie outside the UI area, as do the last
// row and column.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/drawing/element.h"
#include "src/machine/machine.h"
#include "src/ui/ui.h"
#include "src/ui/uidraw.h"
#include "src/ui/uifont.h"
#include "tests/support/test_copy_support.h"

namespace uidraw_test {

using Picture = std::vector<std::string>;

constexpr int CW = 4, CH = 6;

// The glyphs the tests draw, top row first; a glyph's fourth column and
// sixth row are blank. The arrows and triangles have the codes of the UI
// texts 32-37.
struct TestGlyph {
  uint8_t code;
  const char* rows[5];
};
inline constexpr TestGlyph test_glyphs[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'.', {"...", "...", "...", "...", ".#."}},
    {0x18, {".#.", "###", ".#.", ".#.", ".#."}},  // arrow up
    {0x19, {".#.", ".#.", ".#.", "###", ".#."}},  // arrow down
    {0x1A, {"...", "..#", "###", "..#", "..."}},  // arrow right
    {0x1B, {"...", "#..", "###", "#..", "..."}},  // arrow left
    {0x10, {"#..", "##.", "###", "##.", "#.."}},  // triangle pointing right
    {0x11, {"..#", ".##", "###", ".##", "..#"}},  // triangle pointing left
};

// Pens whose stored bytes differ at every depth, and in the top bits too.
struct DepthPens {
  int depth;
  uint32_t background, foreground, untouched;
};
inline constexpr DepthPens depth_pens[] = {
    {8, 0x21, 0xDE, 0x55},
    {16, 0x8421, 0x7BDE, 0x5555},
    {32, 0x80402010, 0x7FBFDFEF, 0x55555555},
};

inline std::string joined(const Picture& picture) {
  std::string text = "\n";
  for (const std::string& row : picture)
    text += row + "\n";
  return text;
}

class UiDrawTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    globals.keep(ui_state, ui_font_state, run_state);
    ui_state.ui_orientation_depth = 0;
    Machine->orientation = 0;
    Machine->ui_orientation = 0;
    use(depth_pens[0]);
  }
  void TearDown() override { element_set_free(font); }

  // The test font decoded for the UI orientation as it is now, with the pens
  // of that depth.
  void use(const DepthPens& p) {
    pens_now = p;
    Machine->colour_depth = p.depth;
    select_pixel_accessors();
    static const ElementLayout layout = [] {
      ElementLayout l{};
      l.width = CW;
      l.height = CH;
      l.total = 256;
      l.planes = 1;
      for (int x = 0; x < CW; ++x)
        l.column_bit_offsets[x] = static_cast<uint32_t>(x);
      for (int y = 0; y < CH; ++y)
        l.row_bit_offsets[y] = static_cast<uint32_t>(8 * y);
      l.element_bit_stride = 64;
      return l;
    }();
    uint8_t data[256 * 8] = {};
    for (const TestGlyph& g : test_glyphs)
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          if (g.rows[r][c] == '#')
            data[8 * g.code + r] |= static_cast<uint8_t>(0x80 >> c);
    element_set_free(font);
    ui_orientation_begin();
    font = element_set_decode(data, &layout);
    ui_orientation_end();
    ASSERT_NE(font, nullptr);
    font->colortable = ui_font_state.ui_font_colortable;
    font->total_colors = 2;
    ui_font_state.ui_font_colortable[0] = ui_font_state.ui_font_colortable[3] = p.background;
    ui_font_state.ui_font_colortable[1] = ui_font_state.ui_font_colortable[2] = p.foreground;
    Machine->ui_font = font;
    Machine->ui_char_width = CW;
    Machine->ui_char_height = CH;
  }

  // A bitmap one pixel larger than a W x H UI area on every side (in the UI
  // orientation's axes), every pixel untouched.
  TestBitmap& area(int width, int height) {
    Machine->ui_x = 1;
    Machine->ui_y = 1;
    Machine->ui_width = width;
    Machine->ui_height = height;
    const bool turned = Machine->ui_orientation & ORIENT_TRANSPOSE;
    bitmap.emplace_back(turned ? height + 2 : width + 2, turned ? width + 2 : height + 2, pens_now.depth, 5);
    TestBitmap& b = bitmap.back();
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        b.set(x, y, pens_now.untouched & depth_mask(pens_now.depth));
    before = b;
    return b;
  }

  // The whole bitmap in UI axes; the guard pixels around it must be as
  // they were.
  Picture picture(const TestBitmap& b) {
    const int orientation = Machine->ui_orientation;
    const bool turned = orientation & ORIENT_TRANSPOSE;
    const int width = turned ? b.height() : b.width(), height = turned ? b.width() : b.height();
    const uint32_t mask = depth_mask(pens_now.depth);
    Picture out(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '?'));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Stored at = to_stored(orientation, b.width(), b.height(), x, y);
        const uint32_t v = b.get(at.col, at.row);
        char& c = out[static_cast<size_t>(y)][static_cast<size_t>(x)];
        if (v == (pens_now.foreground & mask))
          c = '#';
        else if (v == (pens_now.background & mask))
          c = '.';
        else if (v == (pens_now.untouched & mask))
          c = ' ';
      }
    TestBitmap now = b, then = before;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        now.set(x, y, 0), then.set(x, y, 0);
    EXPECT_EQ(now.diff(then), "") << "written outside the bitmap";
    return out;
  }

  // The characters drawn in colour 0 from UI cell (x, y) on, up to the first
  // cell left untouched; '?' for a cell that is no glyph of the test font.
  std::string text_at(const TestBitmap& b, int x, int y, int most) {
    const Picture p = picture(b);
    std::string text;
    for (int i = 0; i < most; ++i) {
      const int left = 1 + x + i * CW, top = 1 + y;
      if (p[static_cast<size_t>(top)][static_cast<size_t>(left)] == ' ')
        break;
      char found = '?';
      bool blank = true;
      for (int r = 0; r < CH; ++r)
        for (int c = 0; c < CW; ++c)
          blank = blank && p[static_cast<size_t>(top + r)][static_cast<size_t>(left + c)] == '.';
      if (blank)
        found = ' ';
      for (const TestGlyph& g : test_glyphs) {
        bool same = true;
        for (int r = 0; r < CH; ++r)
          for (int c = 0; c < CW; ++c) {
            const bool ink = r < 5 && c < 3 && g.rows[r][c] == '#';
            same = same && p[static_cast<size_t>(top + r)][static_cast<size_t>(left + c)] == (ink ? '#' : '.');
          }
        if (same)
          found = static_cast<char>(g.code);
      }
      text += found;
    }
    return text;
  }

  ElementSet* font = nullptr;
  DepthPens pens_now{};
  std::deque<TestBitmap> bitmap;  // each test's bitmaps, kept while it runs (a deque: they never move)
  TestBitmap before{1, 1, 8};
};

}  // namespace uidraw_test
