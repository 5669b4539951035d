// Zoomed element drawing against a slow model written pixel by pixel from
// the sampling rule: drawn pixel i of dw takes source column (i * dx) >> 16
// (flipped: (dw - 1 - i) * dx), dx = (W << 16) / dw, and likewise for rows.
// Factors below, at and above 1 in each direction, every mode and depth,
// flips, clips past the bitmap, both priority forms; the unscaled case
// against drawgfx itself; the orientations against a model in game
// coordinates; the refusals and their texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "src/drawing/drawgfx.h"
#include "src/drawing/drawzoom.h"
#include "tests/drawing/test_drawgfx_support.h"

namespace {

// One element drawing's arguments, and the two factors.
struct ZoomDraw : ModelDraw {
  // 16.16 fixed point: 0x10000 is 1, 0x8000 a half. model_zoom applies them along the bitmap's
  // axes, model_zoom_game along the game's, which differ under a transposing orientation.
  int32_t scalex, scaley;
};

// Rounds the scaled side to the nearest whole pixel, a half going up: 8 * 0x1000 + 0x8000 =
// 0x10000 gives 1, while 8 * 0x0fff + 0x8000 = 0xfff8 gives 0. The product is taken in 64 bits
// because a side of 12 at 0x7fffffff does not fit in 32.
int64_t drawn_side(int side, int32_t scale) { return (int64_t{side} * scale + 0x8000) >> 16; }

// The scaled path in bitmap coordinates (no orientation), for the modes it
// accepts.
void model_zoom(const ZoomDraw& m, TestBitmap& dest, TestBitmap* pri, int depth) {
  const ElementSet& s = m.ts->set;
  int mode = m.mode, pen = m.pen;
  // Without direct colour both blend modes turn into plain keyed drawing, and only the low byte of
  // the pen stays as the key: pen 0x305 hides pixel value 5.
  if (!drawgfx_state.direct_color_enabled && (mode == PXMODE_BLEND_PEN || mode == PXMODE_BLEND)) {
    mode = PXMODE_KEYED;
    pen &= 0xff;
  }
  // This must follow the fallback above. At 8 bits a blend mode still draws as keyed when direct
  // colour is off; with it on, nothing is drawn and no priority is claimed.
  if (depth == 8 && (mode == PXMODE_BLEND_PEN || mode == PXMODE_BLEND))
    return;
  const int64_t dw = drawn_side(s.width, m.scalex), dh = drawn_side(s.height, m.scaley);
  // A size of 0 draws nothing, and leaving here also keeps the steps below from dividing by zero.
  if (dw <= 0 || dh <= 0)
    return;
  // The step is cut down, never up, so the last sample (dw - 1) * dx stays below the source width.
  // For 8 columns drawn as 9, dx is 58254 and pixel 8 samples 466032 >> 16 = 7.
  const int64_t dx = (int64_t{s.width} << 16) / dw, dy = (int64_t{s.height} << 16) / dh;
  // The colour wraps only for this table lookup. The raw modes below add m.color to the pixel
  // unwrapped, so colour 10 of 8 looks up the pens of colour 2 but still adds 10 when raw.
  const uint32_t* colour_pens = s.colortable + (m.color % s.total_colors) * s.colours_per_code;
  // A pen of -1 becomes 0xffffffff, which no byte pixel equals, so such a key hides nothing.
  const uint32_t key = static_cast<uint32_t>(pen);
  const uint32_t dmask = depth_mask(depth);
  for (int y = 0; y < dest.height(); ++y)
    for (int x = 0; x < dest.width(); ++x) {
      // The subtraction is widened first: sx and sy may lie near the ends of the int range, where
      // a 32-bit difference would overflow.
      const int64_t i = x - int64_t{m.sx}, j = y - int64_t{m.sy};
      if (i < 0 || i >= dw || j < 0 || j >= dh)
        continue;
      if (m.clip && (x < m.clip->min_x || x > m.clip->max_x || y < m.clip->min_y || y > m.clip->max_y))
        continue;
      // A flip mirrors the drawn index before it is multiplied, not the source column afterwards.
      // At half size, 8 columns become 4 with a step of 2, so the flipped row reads 6 4 2 0 and
      // not 7 5 3 1.
      const int64_t col = ((m.flipx ? dw - 1 - i : i) * dx) >> 16, row = ((m.flipy ? dh - 1 - j : j) * dy) >> 16;
      const unsigned p = s.pixel_data[m.code % s.element_count * s.element_stride + row * s.row_stride + col];
      const uint32_t d = dest.get(x, y);
      uint32_t v = 0;
      bool store = true;
      switch (mode) {
        case PXMODE_KEYED:
        case PXMODE_KEYED_RAW:
          // The continue leaves the pixel loop's body altogether, so a hidden pixel skips the
          // priority step as well as the store. The other modes' key tests work the same way.
          if (p == key)
            continue;
          v = mode == PXMODE_KEYED ? colour_pens[p] : m.color + p;
          break;
        case PXMODE_OR_RAW:
          if (p == key)
            continue;
          v = d | (m.color + p);
          break;
        case PXMODE_KEYSET:
          // Here the pen is a set of 32 bits, one for each hidden value, and pixel values from 32
          // up share them: value 33 is tested with bit 1.
          if ((key >> (p % 32)) & 1)
            continue;
          v = colour_pens[p];
          break;
        case PXMODE_COLOUR_KEY:
          // The scaled path compares final pens, the pixel's entry against pen_table[pen]. The
          // unscaled rule in rule_of compares game colours instead, so the two are modelled
          // separately.
          if (colour_pens[p] == Machine->pen_table[pen])
            continue;
          v = colour_pens[p];
          break;
        case PXMODE_PER_PEN:
        case PXMODE_PER_PEN_RAW: {
          if (p == key)
            continue;
          // Kind 1 draws the pixel and kind 2 replaces what is already in the bitmap by its shade.
          // For the remaining kinds model_draw goes on to the next pixel without touching the
          // priority map, whereas here the map is still marked.
          const uint8_t kind = drawgfx_state.pen_draw_kind_table[p];
          if (kind == 1)
            v = mode == PXMODE_PER_PEN ? colour_pens[p] : m.color + p;
          else if (kind == 2)
            v = d <= 0xffff ? drawgfx_state.shade_lookup[d] : d;  // no entry: the value stays
          else
            store = false;  // nothing drawn, but the priority is claimed
          break;
        }
        case PXMODE_BLEND_PEN:
          if (p == (key & 0xff))
            continue;
          // The whole upper part of the pen is compared, without cutting it to a byte. Pen 0x10305
          // gives 0x103, which no pixel equals, so nothing blends, although value 5 is still
          // hidden.
          v = static_cast<int>(p) == pen >> 8 ? model_blend(colour_pens[p], d, depth) : colour_pens[p];
          break;
        case PXMODE_BLEND:
          if (p == key)
            continue;
          v = model_blend(colour_pens[p], d, depth);
          break;
        default:
          FAIL() << "mode " << mode << " is not drawn scaled";
      }
      // The old rank is read before 31 overwrites it, since its low five bits pick the mask bit
      // that decides the store. The mark is made even when that bit blocks the pixel.
      if (pri) {
        const uint32_t q = pri->get(x, y);
        pri->set(x, y, 31);
        if ((m.mask >> (q & 31)) & 1)
          continue;
      }
      if (store)
        dest.set(x, y, v & dmask);
    }
}

// Scaled, every mode but the opaque copies, the raw key set and the OR remap
// is drawn; values past the last mode are none.
bool zoom_draws(int mode) {
  // The range test comes first so that -1 and 13 count as not drawn; the caller then expects the
  // refusal text instead of running the model, whose default case fails the test.
  return mode >= PXMODE_KEYED && mode <= PXMODE_BLEND && mode != PXMODE_KEYSET_RAW && mode != PXMODE_OR_REMAP;
}

// Two digits are a minimum, not a limit: 13 gives "0d", while -1 gives "ffffffff", which still
// fits the buffer with its terminator.
std::string hex2(int mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(mode));
  return text;
}

// Ranked and Overdraw both use the priority map. They differ in the mask: Ranked also blocks
// pixels whose rank is 31, Overdraw goes by the caller's mask alone.
enum class Form { Plain, Ranked, Overdraw };

void zoom_call(Form form, Bitmap* dest, const ElementSet* set, const ZoomDraw& m) {
  switch (form) {
    case Form::Plain:
      drawgfxzoom(dest, set, m.code, m.color, m.flipx, m.flipy, m.sx, m.sy, m.clip, m.mode, m.pen, m.scalex,
                  m.scaley);
      return;
    case Form::Ranked:
      drawgfxzoom_ranked(dest, set, m.code, m.color, m.flipx, m.flipy, m.sx, m.sy, m.clip, m.mode, m.pen, m.scalex,
                         m.scaley, m.mask);
      return;
    case Form::Overdraw:
      drawgfxzoom_ranked_overdraw(dest, set, m.code, m.color, m.flipx, m.flipy, m.sx, m.sy, m.clip, m.mode, m.pen,
                                  m.scalex, m.scaley, m.mask);
      return;
  }
}

// The unscaled forms' counterparts.
void unscaled_call(Form form, Bitmap* dest, const ElementSet* set, const ZoomDraw& m) {
  switch (form) {
    case Form::Plain:
      drawgfx(dest, set, m.code, m.color, m.flipx, m.flipy, m.sx, m.sy, m.clip, m.mode, m.pen);
      return;
    case Form::Ranked:
      pdrawgfx(dest, set, m.code, m.color, m.flipx, m.flipy, m.sx, m.sy, m.clip, m.mode, m.pen, m.mask);
      return;
    case Form::Overdraw:
      pdrawgfx_overdraw(dest, set, m.code, m.color, m.flipx, m.flipy, m.sx, m.sy, m.clip, m.mode, m.pen, m.mask);
      return;
  }
}

class DrawZoom : public ElementDrawingTest {
 protected:
  // The base SetUp must run first: it hands drawgfx_state to globals.keep, so the change made
  // after it is undone with the rest at the end.
  void SetUp() override {
    ElementDrawingTest::SetUp();
    drawgfx_state.direct_color_enabled = 0;
  }
};

// Factors below, at and above 1, ones that round the drawn size down to 0
// or 1, ones whose products end in exactly one half, and the largest.
constexpr int32_t scales[] = {0x1000, 0x1800, 0x4000, 0x8000, 0xc000, 0x10000, 0x10000, 0x11000,
                              0x14000, 0x18000, 0x20000, 0x2c000, 0x30000, 0x7fffffff};

// Each trial copies the bitmap and the rank map, lets a reference draw on the copies, then makes
// the zoom call on the originals and compares. The reference is the unscaled function when both
// factors are 1, otherwise model_zoom or, for a refused mode, just the expected text.
TEST_F(DrawZoom, EveryModeScaleFlipClipAndPriorityMatchesTheModel) {
  setup.video_flags = VIDEO_DIRTY_MARKING;
  std::mt19937 rng(61);
  // 13 and -1 lie outside the range of modes, one at each end.
  const int modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1};
  for (int depth : {8, 15, 16, 32})
    for (int mode : modes)
      for (Form form : {Form::Plain, Form::Ranked, Form::Overdraw})
        for (int flip = 0; flip < 4; ++flip)
          for (int trial = 0; trial < 12; ++trial) {
            drawgfx_state.direct_color_enabled = trial % 2;
            const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 12);
            // Byte values now and then over the whole range: the blended pen
            // and the pen that nothing equals.
            TestSet ts(w, h, 3, trial % 4 == 3 ? 256 : 16, 0, rng());
            ts.set.colortable = pens.data() + 16;
            ts.set.total_colors = 8;
            TestBitmap dest(24, 20, depth, rng()), rank(24, 20, 8, rng());
            if (depth == 32)
              dest.fill_noise(0x1ffff, rng());  // values with and without a shade entry
            // Trials 5 and 11 run the priority forms with no map at all; the model then gets a
            // null map too and draws without priorities.
            drawgfx_state.pixel_rank_map = form == Form::Plain || trial % 6 == 5 ? nullptr : rank.ptr();
            int32_t scalex = scales[rng() % std::size(scales)], scaley = scales[rng() % std::size(scales)];
            // The first trial of each combination takes the unscaled path for certain, rather than
            // leaving it to the random factors.
            if (trial == 0)
              scalex = scaley = 0x10000;
            const int sx = static_cast<int>(rng() % 40) - 12, sy = static_cast<int>(rng() % 36) - 12;
            // Clips may begin at -4 and end past the bitmap, up to x 31 of 24 columns. They may
            // also be empty, as with min_x 11 and max_x 8.
            Rect clip{static_cast<int>(rng() % 16) - 4, static_cast<int>(8 + rng() % 24),
                      static_cast<int>(rng() % 14) - 4, static_cast<int>(6 + rng() % 20)};
            const Rect* c = trial % 3 == 0 ? nullptr : &clip;
            const uint32_t color = static_cast<uint32_t>(rng() % 20);  // wraps past 8 where pens are looked up
            int pen = static_cast<int>(rng() % 16);
            if (mode == PXMODE_KEYSET)
              pen = static_cast<int>(rng());
            else if (mode == PXMODE_COLOUR_KEY)
              pen = 16 + static_cast<int>(color % 8) * 16 + static_cast<int>(rng() % 18);  // the host pen of a pixel, or not
            else if (trial % 5 == 4)
              pen = rng() % 2 ? -1 : 0x10300 | static_cast<int>(rng() % 16);  // no pixel equals it whole
            else if (mode == PXMODE_BLEND_PEN)
              pen |= static_cast<int>(rng() % 16) << 8;
            const uint32_t mask = static_cast<uint32_t>(rng()) | (rng() % 2 ? 0x80000000u : 0);
            // Codes 3 and 4 lie past the set's three elements, so the wrap is exercised: code 4
            // shows element 1.
            const ZoomDraw m{
                {&ts, static_cast<uint32_t>(rng() % 5), color, flip & 1, flip >> 1, sx, sy, c, mode, pen, mask},
                scalex,
                scaley};

            TestBitmap want = dest, want_rank = rank;
            const bool unscaled = scalex == 0x10000 && scaley == 0x10000;
            std::vector<std::string> popups;
            std::vector<DirtyReport> reports;  // the scaled path reports none
            dirty_reports.clear();
            if (unscaled) {
              // drawgfx and its priority forms on copies give the pixels and the texts.
              Bitmap* const map = drawgfx_state.pixel_rank_map;
              // The unscaled call reads the map from the global state, so the copy is put there
              // for its duration. The original map must be back before the zoom call, or that call
              // would mark the copy and leave rank unchanged.
              if (map)
                drawgfx_state.pixel_rank_map = want_rank.ptr();
              standin_reset();
              standin_record(true);
              unscaled_call(form, want.ptr(), ts.ptr(), m);
              // Texts and reports are saved now, because the records are cleared again before the
              // call under test.
              popups = standin_calls();
              reports = dirty_reports;
              drawgfx_state.pixel_rank_map = map;
            } else if (zoom_draws(mode)) {
              ZoomDraw forced = m;
              // The Ranked form adds bit 31 to the caller's mask by itself, so the model is given
              // it explicitly. Overdraw keeps the mask as drawn at random.
              if (form == Form::Ranked)
                forced.mask |= 0x80000000u;
              model_zoom(forced, want, drawgfx_state.pixel_rank_map ? &want_rank : nullptr, depth);
            } else {
              popups = {"drawgfxzoom unsupported trans " + hex2(mode)};
            }

            standin_reset();
            standin_record(true);
            dirty_reports.clear();
            zoom_call(form, dest.ptr(), ts.ptr(), m);

            SCOPED_TRACE("depth " + std::to_string(depth) + " mode " + std::to_string(mode) + " form " +
                         std::to_string(static_cast<int>(form)) + (drawgfx_state.pixel_rank_map ? " ranked" : "") +
                         " flip " + std::to_string(flip) + " " + std::to_string(w) + "x" + std::to_string(h) +
                         " scale " + std::to_string(scalex) + "," + std::to_string(scaley) + " at " +
                         std::to_string(sx) + "," + std::to_string(sy) + (c ? " clipped" : "") + " pen " +
                         std::to_string(pen) + (drawgfx_state.direct_color_enabled ? " direct" : ""));
            ASSERT_EQ(dest.diff(want), "");
            ASSERT_EQ(rank.diff(want_rank), "");
            EXPECT_EQ(standin_calls(), popups);
            EXPECT_EQ(dirty_reports, reports);
          }
}

// One row of an 8 x 1 element whose pixel c is c, drawn raw with colour 0
// (pen -1 hides nothing) over pens 0xff: each character is the source column a bitmap
// column shows, '.' one left alone.
TEST_F(DrawZoom, SourceColumnsOfEachFactorFlipAndMirror) {
  struct Case {
    const char* name;
    int orientation;
    int32_t scalex;
    int flipx, sx;
    const char* row;
  };
  // Mirrored rows are placed by a size whose exact half is rounded down, though the drawn size
  // rounds it up. At 0x11000 eight columns make 8.5: nine are drawn, but they start at 20 - 0 - 8
  // = 12, so the ninth falls at 20, off the bitmap. At 0x18000 the size is exactly 12 and the row
  // starts at 8.
  const Case cases[] = {
      {"twice as wide", 0, 0x20000, 0, 2, "..0011223344556677.."},
      {"twice, flipped: column 7 first", 0, 0x20000, 1, 2, "..7766554433221100.."},
      {"half: every other column", 0, 0x8000, 0, 1, ".0246..............."},
      {"half, flipped", 0, 0x8000, 1, 1, ".6420..............."},
      {"0xc000 of 8 rounds up to 1", 0, 0x1800, 0, 3, "...0................"},
      {"0x8000 of 8 rounds up to 1", 0, 0x1000, 0, 3, "...0................"},
      {"a half rounds the size down to 0", 0, 0x0fff, 0, 3, "...................."},
      {"nine of eight", 0, 0x11000, 0, 0, "001234567..........."},
      {"mirrored: placed with the size one less", ORIENT_MIRROR_X, 0x1000, 0, 5, "...............0...."},
      {"mirrored at the edge: placed off it", ORIENT_MIRROR_X, 0x1000, 0, 0, "...................."},
      {"mirrored nine of eight: the last one cut", ORIENT_MIRROR_X, 0x11000, 0, 0, "............76543210"},
      {"mirrored, exact size", ORIENT_MIRROR_X, 0x18000, 0, 0, "........765543321100"},
      {"right edge cut", 0, 0x20000, 0, 12, "............00112233"},
      {"left edge cut, flipped", 0, 0x20000, 1, -5, "54433221100........."},
  };
  TestSet line(8, 1, 1, 16, 0, 1);
  // The random pixels are replaced by their own column numbers, so a drawn value tells which
  // column it was sampled from.
  for (int c = 0; c < 8; ++c)
    line.pixels[c] = static_cast<uint8_t>(c);
  line.set.colortable = pens.data();
  line.set.total_colors = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine->orientation = c.orientation;
    TestBitmap dest(20, 2, 8, 3);
    for (int x = 0; x < 20; ++x)
      dest.set(x, 0, 0xff);
    drawgfxzoom(dest.ptr(), line.ptr(), 0, 0, c.flipx, 0, c.sx, 0, nullptr, PXMODE_KEYED_RAW, -1, c.scalex, 0x10000);
    std::string row;
    // 0xff cannot be mistaken for a drawn pixel, since the element holds only 0 to 7 and colour 0
    // adds nothing.
    for (int x = 0; x < 20; ++x)
      row += dest.get(x, 0) == 0xff ? '.' : static_cast<char>('0' + dest.get(x, 0));
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(DrawZoom, RefusalsAndSetsItCannotDraw) {
  struct Case {
    const char* name;
    int mode;
    int32_t scalex, scaley;
    bool null_set, null_pens;
    const char* popup;  // or null: none
  };
  // The rows pin the order of the checks: a factor of zero or less returns silently, then the mode
  // is refused with a text, and only then are a missing set or missing pens noticed, silently.
  // With both factors at 0x10000 the call goes to drawgfx, which reports these two itself; one
  // factor of 1 is not enough.
  const Case cases[] = {
      {"mode 0 scaled", PXMODE_COPY, 0x20000, 0x10000, false, false, "drawgfxzoom unsupported trans 00"},
      {"mode 1 scaled", PXMODE_COPY_RAW, 0x10000, 0x8000, false, false, "drawgfxzoom unsupported trans 01"},
      {"mode 5 scaled", PXMODE_KEYSET_RAW, 0x8000, 0x8000, false, false, "drawgfxzoom unsupported trans 05"},
      {"mode 9 scaled", PXMODE_OR_REMAP, 0x8000, 0x8000, false, false, "drawgfxzoom unsupported trans 09"},
      {"mode 13 scaled", 13, 0x8000, 0x8000, false, false, "drawgfxzoom unsupported trans 0d"},
      {"mode -1 scaled", -1, 0x8000, 0x8000, false, false, "drawgfxzoom unsupported trans ffffffff"},
      {"refused before the set is looked at", PXMODE_COPY, 0x8000, 0x8000, true, false,
       "drawgfxzoom unsupported trans 00"},
      {"a zero factor before the mode", PXMODE_COPY, 0, 0x20000, false, false, nullptr},
      {"a zero factor in y", PXMODE_KEYED, 0x20000, 0, false, false, nullptr},
      {"a negative factor", PXMODE_KEYED, -0x20000, 0x20000, false, false, nullptr},
      {"no set, scaled: silent", PXMODE_KEYED, 0x20000, 0x20000, true, false, nullptr},
      {"no pens, raw mode, scaled: silent", PXMODE_KEYED_RAW, 0x20000, 0x20000, false, true, nullptr},
      {"no set, unscaled", PXMODE_KEYED, 0x10000, 0x10000, true, false, "drawgfx() gfx == 0"},
      {"no pens, unscaled", PXMODE_KEYED, 0x10000, 0x10000, false, true, "drawgfx() gfx->colortable == 0"},
  };
  TestSet ts(8, 8, 1, 16, 0, 4);
  ts.set.total_colors = 1;
  for (const Case& c : cases)
    for (bool ranked : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ranked ? ", ranked" : ""));
      TestBitmap dest(24, 24, 16, 5), rank(24, 24, 8, 6);
      // The map is set for the plain form as well, so the last check also shows that a refused
      // call of either form marks no priority.
      drawgfx_state.pixel_rank_map = rank.ptr();
      const TestBitmap before = dest, rank_before = rank;
      ts.set.colortable = c.null_pens ? nullptr : pens.data();
      const ElementSet* set = c.null_set ? nullptr : ts.ptr();
      standin_reset();
      standin_record(true);
      if (ranked)
        drawgfxzoom_ranked(dest.ptr(), set, 0, 0, 0, 0, 2, 2, nullptr, c.mode, 0, c.scalex, c.scaley, 0);
      else
        drawgfxzoom(dest.ptr(), set, 0, 0, 0, 0, 2, 2, nullptr, c.mode, 0, c.scalex, c.scaley);
      EXPECT_EQ(standin_calls(), c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{});
      EXPECT_EQ(dest.diff(before), "");
      EXPECT_EQ(rank.diff(rank_before), "");
    }
}

// Game pixel (gx, gy) of an element zoomed at game (sx, sy) samples its game
// pixel by the rule in game axes, seen through the orientation; the stored
// element only through its transposition. Valid where no mirrored product
// ends in exactly one half.
void model_zoom_game(const ZoomDraw& m, TestBitmap& dest, TestBitmap* rank, int o, int depth) {
  const ElementSet& s = m.ts->set;
  const bool t = o & ORIENT_TRANSPOSE;
  // Under a transposing orientation the game sees the element on its side: 6 x 10 stored pixels
  // are 10 wide and 6 high, and scalex stretches the 10.
  const int gw = t ? s.height : s.width, gh = t ? s.width : s.height;
  const int64_t dw = drawn_side(gw, m.scalex), dh = drawn_side(gh, m.scaley);
  // There is no test for an empty size here, so callers must choose factors that draw at least one
  // pixel. The smallest used, 0x5000 on a side of 6, gives 2.
  const int64_t dx = (int64_t{gw} << 16) / dw, dy = (int64_t{gh} << 16) / dh;
  for (int gy = 0; gy < game_height(o, &dest.bitmap); ++gy)
    for (int gx = 0; gx < game_width(o, &dest.bitmap); ++gx) {
      const int64_t i = int64_t{gx} - m.sx, j = int64_t{gy} - m.sy;
      if (i < 0 || i >= dw || j < 0 || j >= dh)
        continue;
      if (m.clip && (gx < m.clip->min_x || gx > m.clip->max_x || gy < m.clip->min_y || gy > m.clip->max_y))
        continue;
      const int u = static_cast<int>(((m.flipx ? dw - 1 - i : i) * dx) >> 16);
      const int v = static_cast<int>(((m.flipy ? dh - 1 - j : j) * dy) >> 16);
      // The element takes only the transposition and the bitmap position below takes the full
      // orientation. Applying the mirrors in both places would cancel them in the picture.
      const Stored e = to_stored(t ? ORIENT_TRANSPOSE : 0, s.width, s.height, u, v);
      const Stored b = to_stored(o, dest.width(), dest.height(), gx, gy);
      const unsigned p = m.ts->stored(m.code, e.row, e.col);
      if (p == static_cast<uint32_t>(m.pen))
        continue;
      if (rank) {
        const uint32_t q = rank->get(b.col, b.row);
        rank->set(b.col, b.row, 31);
        if (q == 31)  // the mask of the test holds bit 31 only
          continue;
      }
      // The pens are read from the start of the table, so this model holds for colour 0 only,
      // which is what its callers pass.
      dest.set(b.col, b.row, m.ts->set.colortable[p] & depth_mask(depth));
    }
}

// Placements far off the bitmap and factors that make huge sizes neither
// overflow nor reach outside it.
TEST_F(DrawZoom, FarPositionsAndHugeFactorsStayInside) {
  TestSet ts(8, 8, 1, 16, 0, 7);
  ts.set.colortable = pens.data();
  ts.set.total_colors = 1;
  struct Case {
    int sx, sy;
    int32_t scalex, scaley;
  };
  // Only the third case can touch the bitmap. Its drawn side is 262144 with a step of 2, so game
  // pixel 0 samples 100 * 2 >> 16 = 0 and the whole bitmap shows the element's first pixel. The
  // others end far to the left or begin far to the right.
  const Case cases[] = {{-2000000000, 3, 0x7fffffff, 0x20000},
                        {2000000000, -2000000000, 0x7fffffff, 0x7fffffff},
                        {-100, -100, 0x7fffffff, 0x7fffffff},
                        {INT32_MIN, INT32_MAX, 0x20000, 0x20000}};
  for (int o = 0; o < 8; ++o)
    for (const Case& c : cases) {
      SCOPED_TRACE("orientation " + std::to_string(o) + " at " + std::to_string(c.sx) + "," + std::to_string(c.sy));
      Machine->orientation = o;
      TestBitmap dest(16, 12, 32, 8);
      TestBitmap want = dest;
      const ZoomDraw m{{&ts, 0, 0, 0, 0, c.sx, c.sy, nullptr, PXMODE_KEYED, 3, 0}, c.scalex, c.scaley};
      model_zoom_game(m, want, nullptr, o, 32);
      drawgfxzoom(dest.ptr(), ts.ptr(), 0, 0, 0, 0, c.sx, c.sy, nullptr, PXMODE_KEYED, 3, c.scalex, c.scaley);
      EXPECT_EQ(dest.diff(want), "");
    }
}

TEST_F(DrawZoom, EveryOrientationPlacesScalesFlipsAndClipsInGameCoordinates) {
  std::mt19937 rng(104);
  TestSet tall(6, 10, 2, 16, 0, 8);  // not square: the axes cannot be confused
  tall.set.colortable = pens.data() + 16;
  tall.set.total_colors = 1;
  // No product of these with 6 or 10 ends in exactly one half.
  constexpr int32_t game_scales[] = {0x5000, 0x6000, 0x8000, 0xa000, 0x10000, 0x12000, 0x18000, 0x20000, 0x2a000};
  // Guards the table against later additions: a product ending in one half would be placed a pixel
  // away from the model when mirrored. 0x5000 * 10 = 0x32000 is fine, 0x1000 * 8 = 0x8000 would
  // not be.
  for (int32_t scale : game_scales)
    for (int side : {6, 10})
      ASSERT_NE((scale * side) & 0xffff, 0x8000) << scale << " x " << side;
  for (int depth : {16, 32})
    for (int o = 0; o < 8; ++o)
      for (int trial = 0; trial < 40; ++trial) {
        Machine->orientation = o;
        TestBitmap dest(28, 20, depth, rng()), rank(28, 20, 8, rng());
        claim_some(rank, rng);
        drawgfx_state.pixel_rank_map = rank.ptr();
        const int gw = game_width(o, &dest.bitmap), gh = game_height(o, &dest.bitmap);
        // In game coordinates, and never empty: the minimum is at most 7 and the maximum at least
        // 8, though it may pass the far edge.
        const Rect clip{static_cast<int>(rng() % 8), static_cast<int>(8 + rng() % gw), static_cast<int>(rng() % 8),
                        static_cast<int>(8 + rng() % gh)};
        // The mask is 0, so the Ranked form is left with bit 31 alone. That matches the model's
        // test for a rank of 31, and claim_some puts only 0 or 31 in the map.
        const ZoomDraw m{{&tall, static_cast<uint32_t>(rng() % 2), 0, static_cast<int>(rng() % 2),
                          static_cast<int>(rng() % 2), static_cast<int>(rng() % (gw + 12)) - 12,
                          static_cast<int>(rng() % (gh + 12)) - 12, trial % 3 ? &clip : nullptr, PXMODE_KEYED,
                          static_cast<int>(rng() % 16), 0},
                         game_scales[rng() % std::size(game_scales)],
                         game_scales[rng() % std::size(game_scales)]};
        const bool ranked = trial % 2;
        TestBitmap want = dest, want_rank = rank;
        model_zoom_game(m, want, ranked ? &want_rank : nullptr, o, depth);
        // The plain form runs with the map still set, and the final comparison requires it to
        // leave that map untouched.
        zoom_call(ranked ? Form::Ranked : Form::Plain, dest.ptr(), tall.ptr(), m);
        SCOPED_TRACE("depth " + std::to_string(depth) + " orientation " + std::to_string(o) + " at " +
                     std::to_string(m.sx) + "," + std::to_string(m.sy) + " scale " + std::to_string(m.scalex) + "," +
                     std::to_string(m.scaley) + " flips " + std::to_string(m.flipx) + std::to_string(m.flipy) +
                     (m.clip ? " clipped" : "") + (ranked ? " ranked" : ""));
        ASSERT_EQ(dest.diff(want), "");
        ASSERT_EQ(rank.diff(want_rank), "");
      }
}

}  // namespace
