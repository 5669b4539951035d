/*
 * Turns a request to draw one element at a game position into a call of the core for the bitmap's
 * depth. The three public entries differ only in the priority bitmap and mask they hand to
 * drawgfx_oriented, which rejects unusable sets, wraps the codes, simplifies the mode and only
 * then mirrors the placement. The draw kernels read the blend rows and other tables from
 * drawgfx_state during each call, so these must be filled before drawing.
 */
#include "src/drawing/drawgfx.h"

#include <algorithm>
#include <utility>

#include "src/drawing/accessors.h"
#include "src/drawing/drawcore.h"
#include "src/drawing/element.h"
#include "src/drawing/orientation.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/cpu/mainloop.h"
#include "src/osd.h"
#include "src/machine/profiler.h"
#include "src/machine/popup.h"

uint8_t alpha_table[257][256];
DrawGfxState drawgfx_state;

void drawgfx_state_reset() { drawgfx_state = DrawGfxState{}; }

void blend_tables_build() {
  // Levels run to 256 inclusive so that the top row is exact: 255 * 256 >> 8 = 255, while level
  // 128 gives 255 * 128 >> 8 = 127.
  for (int level = 0; level <= 256; ++level)
    for (int v = 0; v < 256; ++v)
      alpha_table[level][v] = static_cast<uint8_t>((v * level) >> 8);
  drawgfx_state.alpha_src_row = alpha_table[256];
  drawgfx_state.alpha_dst_row = alpha_table[0];
}

namespace {

DrawGfxCore core_for(int depth) {
  if (depth == 8)
    return drawgfx_depth8;
  if (depth == 15 || depth == 16)
    return drawgfx_depth16;
  return drawgfx_depth32;
}

}  // namespace

void drawgfx_oriented(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
                      int sy, const Rect* clip, int mode, int pen, Bitmap* pri, uint32_t mask) {
  if (!gfx) {
    ui_popup_message("drawgfx() gfx == 0");
    return;
  }
  // Modes past the table are no raw modes; the core reports them.
  const bool raw = static_cast<unsigned>(mode) < pixel_mode_count && accessor_state.raw_mode_flags[mode] != 0;
  if (!gfx->colortable && !raw) {
    ui_popup_message("drawgfx() gfx->colortable == 0");
    return;
  }
  // Nothing to wrap against: no element, or no colour code to draw with.
  if (gfx->element_count <= 0 || (!raw && gfx->total_colors == 0))
    return;
  // The test above keeps both divisors non-zero. The wrapped code also indexes used_pen_mask
  // below, so wrapping has to come first.
  code %= static_cast<uint32_t>(gfx->element_count);
  if (!raw)
    color %= gfx->total_colors;

  // This runs before the used-pen test, which knows only the keyed modes, so a converted blend can
  // take its shortcuts too.
  if (!drawgfx_state.direct_color_enabled) {
    if (mode == PXMODE_BLEND_PEN && (cpu_frame_number() & 1)) {
      // Odd frames hide the blended pen as well: it shows every other frame.
      mode = PXMODE_KEYSET;
      // With pen 0x0300, transparent pen 0 and blended pen 3 give the mask 1 | 8 = 9.
      pen = static_cast<int>(1u << (pen & 31) | 1u << ((pen >> 8) & 31));
    } else if (mode == PXMODE_BLEND_PEN || mode == PXMODE_BLEND) {
      mode = PXMODE_KEYED;
      pen &= 0xff;
    }
  }

  if (gfx->used_pen_mask && (mode == PXMODE_KEYED || mode == PXMODE_KEYSET)) {
    // Both modes are reduced to one mask of hidden pens. With pen 0, hidden is 1: an element using
    // 0x1 is dropped, 0x6 becomes a plain copy, and 0x9 stays keyed.
    const uint32_t hidden = mode == PXMODE_KEYED ? 1u << (pen & 31) : static_cast<uint32_t>(pen);
    const uint32_t used = gfx->used_pen_mask[code];
    if ((used & ~hidden) == 0)
      return;
    if ((used & hidden) == 0)
      mode = PXMODE_COPY;
  }

  // Mirroring works on this copy. Without a clip it stays a zero rectangle, and the core gets null
  // instead of it.
  Rect c{};
  if (clip)
    c = *clip;
  // The set is stored in the bitmap's axes already: only the position is
  // mirrored, and the flip toggled.
  orient_placement(Machine->orientation, dest, gfx->width, gfx->height, true, sx, sy, flipx, flipy, c);
  core_for(dest->depth)(dest, gfx, code, color, flipx, flipy, sx, sy, clip ? &c : nullptr, mode, pen, pri, mask);
}

void drawgfx(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
             int sy, const Rect* clip, int mode, int pen) {
  profiler_category_switch(PROFILER_DRAWGFX);
  drawgfx_oriented(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, nullptr, 0);
  profiler_category_switch(PROFILER_END);
}

void pdrawgfx(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy, int sx,
              int sy, const Rect* clip, int mode, int pen, uint32_t priority_mask) {
  profiler_category_switch(PROFILER_DRAWGFX);
  // While pixel_rank_map is null, this draws as drawgfx does, without priority.
  drawgfx_oriented(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, drawgfx_state.pixel_rank_map,
                priority_mask | 0x80000000u);
  profiler_category_switch(PROFILER_END);
}

void pdrawgfx_overdraw(Bitmap* dest, const ElementSet* gfx, uint32_t code, uint32_t color, int flipx, int flipy,
                       int sx, int sy, const Rect* clip, int mode, int pen, uint32_t priority_mask) {
  profiler_category_switch(PROFILER_DRAWGFX);
  drawgfx_oriented(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, pen, drawgfx_state.pixel_rank_map,
                priority_mask);
  profiler_category_switch(PROFILER_END);
}

// The clip is read for every point, so it must not be null here; its edges are inclusive.
void draw_cross_marker(Bitmap* bitmap, int x, int y, const Rect* clip) {
  const uint32_t pen = Machine->ui_font->colortable[1];
  auto plot = [&](int px, int py) {
    if (px >= clip->min_x && px <= clip->max_x && py >= clip->min_y && py <= clip->max_y)
      pen_put(bitmap, px, py, pen);
  };
  for (int i = 1; i <= 5; ++i) {
    plot(x + i, y);
    plot(x - i, y);
    plot(x, y + i);
    plot(x, y - i);
  }
}

void pen_put_both(Bitmap* a, Bitmap* b, int x, int y, uint32_t pen) {
  pen_put(a, x, y, pen);
  pen_put(b, x, y, pen);
}
