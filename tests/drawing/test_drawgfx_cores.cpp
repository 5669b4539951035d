// The element drawing cores and the draw kernels against the slow model:
// random small elements of many sizes (across the 8-pixel passes), every
// mode, depth, packing, walk, flip and priority combination, placed off every
// edge and clipped. The whole storage of the destination and the priority
// bitmap is compared, guards included, so a write outside the rectangle fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "src/drawing/drawcore.h"
#include "src/drawing/drawkernel.h"
#include "tests/drawing/test_drawgfx_support.h"

namespace {

constexpr int sizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17};

// The rectangle a core draws into, cut the plain way, or none.
std::optional<DirtyReport> footprint(const ElementSet& s, int sx, int sy, const Rect* clip, const Bitmap* b) {
  int x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      if (x < sx || x >= sx + s.width || y < sy || y >= sy + s.height)
        continue;
      if (clip && (x < clip->min_x || x > clip->max_x || y < clip->min_y || y > clip->max_y))
        continue;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  if (x1 > x2)
    return std::nullopt;
  return DirtyReport{x1, y1, x2, y2};
}

DrawGfxCore core_of(int depth) {
  return depth == 8 ? drawgfx_depth8 : depth == 16 ? drawgfx_depth16 : drawgfx_depth32;
}

class DrawCores : public ElementDrawingTest {};

TEST_F(DrawCores, EveryModeAndCombinationMatchesTheModel) {
  setup.video_flags = VIDEO_DIRTY_MARKING;
  std::mt19937 rng(2024);
  const int modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1};
  for (int depth : {8, 16, 32})
    for (int mode : modes)
      for (int flags = 0; flags < 4; ++flags)
        for (bool with_pri : {false, true})
          for (int flip = 0; flip < 4; ++flip)
            for (int trial = 0; trial < 3; ++trial) {
              const bool packed = flags & ELEMENT_PACKED4, cols = flags & ELEMENT_TRANSPOSED;
              const int w = sizes[rng() % std::size(sizes)], h = sizes[rng() % std::size(sizes)];
              TestSet ts(w, h, 3, 16, static_cast<uint8_t>(flags), rng());
              ts.set.colortable = pens.data() + 16;  // the set's pens start inside pen_colortable
              TestBitmap dest(24, 20, depth, rng()), rank(24, 20, 8, rng());
              if (depth == 32)
                dest.fill_noise(0x1ffff, rng());  // values with and without a shade entry
              const int sx = static_cast<int>(rng() % (24 + w + 2)) - w - 1;
              const int sy = static_cast<int>(rng() % (20 + h + 2)) - h - 1;
              // Clips reach past the bitmap's edges too: the edges still bound the draw.
              Rect clip{static_cast<int>(rng() % 16) - 4, static_cast<int>(8 + rng() % 24),
                        static_cast<int>(rng() % 14) - 4, static_cast<int>(6 + rng() % 20)};
              const Rect* c = trial == 0 ? nullptr : &clip;
              int pen = static_cast<int>(rng() % 16);
              if (mode == PXMODE_COLOUR_KEY)
                pen = static_cast<int>(rng() % 4);
              else if (mode == PXMODE_KEYSET || mode == PXMODE_KEYSET_RAW)
                pen = static_cast<int>(rng());  // a mask of hidden pens
              else if (trial == 2)
                pen = rng() % 2 ? -1 : 300;  // a pen no pixel equals (-1: mode 11 hides and blends 255)
              else if (mode == PXMODE_BLEND_PEN)
                pen |= static_cast<int>(rng() % 16) << 8;  // the blended pen
              uint32_t mask = static_cast<uint32_t>(rng()) | (rng() % 2 ? 0x80000000u : 0);
              const ModelDraw m{&ts, static_cast<uint32_t>(rng() % 3), static_cast<uint32_t>(rng() % 180),
                                flip & 1, flip >> 1, sx, sy, c, mode, pen, mask};

              TestBitmap want = dest, want_rank = rank;
              const bool draws = core_draws(depth, mode);
              if (draws)
                model_core(m, want, with_pri ? &want_rank : nullptr, depth);
              const auto rect = footprint(ts.set, sx, sy, c, &dest.bitmap);
              const bool silent = depth == 8 && (mode == PXMODE_BLEND_PEN || mode == PXMODE_BLEND);
              const std::string popup = with_pri ? "pdrawgfx pen mode not supported" : "drawgfx pen mode not supported";

              standin_reset();
              standin_record(true);
              dirty_reports.clear();
              core_of(depth)(dest.ptr(), ts.ptr(), m.code, m.color, m.flipx, m.flipy, sx, sy, c, mode, pen,
                             with_pri ? rank.ptr() : nullptr, mask);

              SCOPED_TRACE("depth " + std::to_string(depth) + " mode " + std::to_string(mode) +
                           (packed ? " packed" : " byte") + (cols ? " cols" : " rows") + (with_pri ? " pri" : "") +
                           " flip " + std::to_string(flip) + " " + std::to_string(w) + "x" + std::to_string(h) +
                           " at " + std::to_string(sx) + "," + std::to_string(sy) + (c ? " clipped" : ""));
              ASSERT_EQ(dest.diff(want), "");
              ASSERT_EQ(rank.diff(want_rank), "");
              EXPECT_EQ(dirty_reports, rect ? std::vector<DirtyReport>{*rect} : std::vector<DirtyReport>{});
              EXPECT_EQ(popup_shown(popup), rect && !draws && !silent);
            }
}

TEST_F(DrawCores, ANullPriorityBitmapDrawsAsWithoutOneWhateverTheMask) {
  TestSet ts(8, 8, 1, 16, 0, 9);
  ts.set.colortable = pens.data();
  TestBitmap dest(16, 16, 16, 1);
  TestBitmap want = dest;
  model_core({&ts, 0, 0, 0, 0, 3, 4, nullptr, PXMODE_COPY, 0, 0}, want, nullptr, 16);
  drawgfx_depth16(dest.ptr(), ts.ptr(), 0, 0, 0, 0, 3, 4, nullptr, PXMODE_COPY, 0, nullptr, 0xffffffffu);
  EXPECT_EQ(dest.diff(want), "");
}

// Calls one member on the rectangle (x, y, w, h) of dest with the rule's
// own arguments.
struct KernelCall {
  const TestSet* ts;
  int ls, ts_, flipx, flipy, x, y, w, h;
  const uint32_t* pens;
  uint32_t base;
  uint32_t mask;
  ModelRule rule;
};

template <auto Kernel, typename P, DrawKind K, bool Raw, bool Pri>
void invoke(const KernelCall& k, TestBitmap& dest, TestBitmap& rank) {
  const ElementSet& s = k.ts->set;
  P* d = static_cast<P*>(dest.bitmap.line[k.y]) + k.x;
  uint8_t* q = static_cast<uint8_t*>(rank.bitmap.line[k.y]) + k.x;
  KernelColour<Raw> colour;
  if constexpr (Raw)
    colour = k.base;
  else
    colour = k.pens;
  auto call = [&](auto... own) {
    if constexpr (Pri)
      Kernel(s.pixel_data, s.width, s.height, s.row_stride, k.ls, k.ts_, k.flipx, k.flipy, d, k.w, k.h, dest.pitch,
             colour, q, k.mask, own...);
    else
      Kernel(s.pixel_data, s.width, s.height, s.row_stride, k.ls, k.ts_, k.flipx, k.flipy, d, k.w, k.h, dest.pitch,
             colour, own...);
  };
  if constexpr (K == DrawKind::Opaque)
    call();
  else if constexpr (K == DrawKind::PenMask)
    call(k.rule.pen_mask);
  else if constexpr (K == DrawKind::Color)
    call(k.rule.keys, k.rule.key);
  else if constexpr (K == DrawKind::AlphaPen)
    call(k.rule.pen, k.rule.blend_pen);
  else
    call(k.rule.pen);
}

struct KernelRow {
  const char* name;
  int depth;
  DrawKind kind;
  bool raw, packed, cols, pri;
  void (*call)(const KernelCall&, TestBitmap&, TestBitmap&);
};

// Every member, from the list that names them.
#define KERNEL_ROW(NAME, D, K, R, S, W, PRI) \
  {#NAME, D, K, R, S == DrawSrc::Packed, W == DrawWalk::Cols, PRI, invoke<NAME, DrawPixel<D>, K, R, PRI>},
const KernelRow kernel_rows[] = {DRAW_KERNEL_MEMBERS(KERNEL_ROW)};
#undef KERNEL_ROW

class DrawKernels : public ElementDrawingTest {};

// Every member on every clipped sub-rectangle shape of elements of several
// sizes (square or not), both mirrors, against the model of the same draw
// clipped to that rectangle: its own kind's rule, with pens that hit, pens
// no pixel equals and, for the packed members, pens past the nibbles.
TEST_F(DrawKernels, EveryMemberMatchesTheModel) {
  static_assert(std::size(kernel_rows) == 248);
  std::mt19937 rng(7);
  for (const KernelRow& row : kernel_rows)
    for (int w : sizes)
      for (int h : {1, 8, 9, 16, 17})
        for (int flip = 0; flip < 4; ++flip) {
          const uint8_t flags = (row.packed ? ELEMENT_PACKED4 : 0) | (row.cols ? ELEMENT_TRANSPOSED : 0);
          // Byte sources now and then hold every byte value, 255 included.
          const int colours = !row.packed && rng() % 4 == 0 ? 256 : 16;
          TestSet ts(w, h, 1, colours, flags, rng());
          TestBitmap dest(24, 24, row.depth, rng()), rank(24, 24, 8, rng());
          if (row.depth == 32)
            dest.fill_noise(0x1ffff, rng());  // values with and without a shade entry
          uint32_t pen = static_cast<uint32_t>(rng() % 17);  // 16: past every nibble
          if (rng() % 8 == 0)
            pen = rng() % 2 ? 0xffffffffu : 300;  // a pen no pixel equals
          const ModelRule rule{row.kind,
                               row.raw,
                               true,
                               pen,
                               static_cast<uint32_t>(rng() % 16),
                               static_cast<uint32_t>(rng()),
                               game_colours.data() + rng() % 64,
                               static_cast<uint32_t>(rng() % 5)};  // 4: no game colour equals it
          KernelCall k{&ts, 0, 0, flip & 1, flip >> 1, 0, 0, 0, 0, pens.data() + 2 * colours, static_cast<uint32_t>(rng()),
                       static_cast<uint32_t>(rng()), rule};
          if (row.depth == 8)
            k.base = 250;  // wraps past 255 at once
          k.ls = static_cast<int>(rng() % w);
          k.w = 1 + static_cast<int>(rng() % (w - k.ls));
          k.ts_ = static_cast<int>(rng() % h);
          k.h = 1 + static_cast<int>(rng() % (h - k.ts_));
          k.x = static_cast<int>(rng() % (24 - k.w + 1));
          k.y = static_cast<int>(rng() % (24 - k.h + 1));
          ts.set.colortable = pens.data();
          const Rect clip{k.x, k.x + k.w - 1, k.y, k.y + k.h - 1};
          TestBitmap want = dest, want_rank = rank;
          model_draw({&ts, 0, row.raw ? k.base : 2, k.flipx, k.flipy, k.x - k.ls, k.y - k.ts_, &clip, 0, 0, k.mask},
                     rule, want, row.pri ? &want_rank : nullptr, row.depth);
          row.call(k, dest, rank);
          SCOPED_TRACE(std::string(row.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " flip " +
                       std::to_string(flip) + " skips " + std::to_string(k.ls) + "," + std::to_string(k.ts_) +
                       " rect " + std::to_string(k.w) + "x" + std::to_string(k.h) + " pen " + std::to_string(pen));
          ASSERT_EQ(dest.diff(want), "");
          ASSERT_EQ(rank.diff(want_rank), "");
        }
}

}  // namespace
