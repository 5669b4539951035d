// The graphics viewer (uitools.h): a modal screen over the frame bitmap, the
// machine standing still while it runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "src/drawing/accessors.h"
#include "src/drawing/copy.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/element.h"
#include "src/drawing/pixelmode.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/ui/ui.h"
#include "src/ui/uifont.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitools.h"
#include "src/video/palette.h"

namespace {

// Pages through the machine's element sets and its palette on the frame bitmap until the user
// leaves. The loop in ui_gfx_viewer works out the page geometry, redraws if the view changed,
// presents the frame and reads the keys; these edit the Viewer and set its changed flag, which
// brings the next redraw. Drawing overwrites the palette's use flags to get the shown colours into
// pens, so the entry function saves the flags first and puts them back at the end. The palette's
// index of -1 lies just left of set 0, so one pair of keys steps through both.
constexpr int PALETTE_VIEW = -1;
constexpr int PALETTE_PAGE = 256;  // colours a palette page
// Usage flag values while the viewer is open: 3 the colours it shows (used
// and kept), 7 every bit (what the palette starts from), 0 unused.
constexpr uint8_t FLAGS_SHOWN = COLOUR_USED | COLOUR_PRERENDERED;
constexpr uint8_t FLAGS_ALL = COLOUR_USED | COLOUR_PRERENDERED | COLOUR_SPECIAL_PEN;

struct Viewer {
  int set = PALETTE_VIEW;  // index into Machine->gfx, or the palette
  int colour = 0;          // colour code of the element view
  int first = 0;           // first element shown
  int last = 0;            // last element drawn
  int page = 0;            // palette page
  // Starts true so that the first pass draws.
  bool changed = true;
};

int total_colours() { return Machine->config->total_colors; }

// The game colours of one colour code of a set: its pens stand in the pen
// colour table, whose entries name game colours through the colour table.
void flag_code_colours(const ElementSet* set, int colour) {
  if (!Machine->pen_colortable || !Machine->colortable)
    return;
  // The set's table may point into pen_colortable, and the distance between the two gives its
  // first entry: 64 bytes is entry 16, and colour 2 at 16 colours a code then starts at entry 48.
  // A table that begins before pen_colortable, or off its four-byte steps, is not part of it and
  // flags nothing.
  const auto at = reinterpret_cast<uintptr_t>(set->colortable);
  const auto from = reinterpret_cast<uintptr_t>(Machine->pen_colortable);
  const uintptr_t length = static_cast<uintptr_t>(std::max(Machine->config->colortable_length, 0));
  if (at < from || (at - from) % sizeof(uint32_t) != 0)
    return;
  const uintptr_t entry = (at - from) / sizeof(uint32_t) + static_cast<uintptr_t>(colour) * set->colours_per_code;
  for (uintptr_t i = entry; i < entry + static_cast<uintptr_t>(set->colours_per_code) && i < length; ++i) {
    const int game_colour = Machine->colortable[i];
    if (game_colour < total_colours())
      palette.colour_use_flags[game_colour] = FLAGS_SHOWN;
  }
}

void draw_elements(Bitmap* bitmap, Viewer& v, int per_row, int page_count, int flip_x, int flip_y) {
  const ElementSet* set = Machine->gfx[v.set];
  if (set->colortable && palette.colour_use_flags) {
    // The order matters: the fill covers all game colours, then the shown code's own are marked
    // over it.
    std::memset(palette.colour_use_flags, FLAGS_ALL, static_cast<size_t>(total_colours()));
    flag_code_colours(set, v.colour);
    // Twice: a pen freed by the first pass is taken by the second.
    palette_update();
    palette_update();
  }
  const int mode = set->colortable ? PXMODE_COPY : PXMODE_COPY_RAW;
  for (int i = 0; i < page_count && v.first + i < set->element_count; ++i) {
    const int code = v.first + i;
    // With 20 a row, i = 43 falls in column 3 of row 2. The extra character height leaves the top
    // line to the title.
    const int x = (i % per_row) * set->width;
    const int y = Machine->ui_char_height + (i / per_row) * set->height;
    drawgfx(bitmap, set, static_cast<uint32_t>(code), static_cast<uint32_t>(v.colour), flip_x, flip_y,
            Machine->ui_x + x, Machine->ui_y + y, nullptr, mode, 0);
    v.last = code;
  }
}

void draw_palette(Bitmap* bitmap, const Viewer& v) {
  const int cw = Machine->ui_char_width, ch = Machine->ui_char_height;
  const int base = v.page * PALETTE_PAGE;
  // The last page may be short: of 1000 colours, page 3 starts at 768 and holds 232.
  const int count = std::min(total_colours() - base, PALETTE_PAGE);
  if (palette.colour_use_flags) {
    // Colours off this page are marked unused, so that the ones on view can have their pens.
    std::memset(palette.colour_use_flags, 0, static_cast<size_t>(total_colours()));
    std::memset(palette.colour_use_flags + base, FLAGS_SHOWN, static_cast<size_t>(count));
    palette_update();
    palette_update();
  }
  const int box = (4 * cw) / 3;
  char text[16];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(text, sizeof text, "%X", i);
    ui_put_string(bitmap, text, 3 * cw + i * box, 2 * ch);
  }
  for (int i = 0; i < 16 && 16 * i < count; ++i) {
    // The label is the colour number without its last hex digit, which the column heading
    // supplies: row 2 of page 1 reads 12, for colours 120 to 12F.
    std::snprintf(text, sizeof text, "%3X", v.page * 16 + i);
    ui_put_string(bitmap, text, 0, (i + 3) * ch);
  }
  for (int k = 0; k < count; ++k)
    ui_fill_clipped(bitmap, Machine->ui_x + 3 * cw + (k % 16) * box, Machine->ui_y + (k / 16 + 3) * ch, box, ch,
                 Machine->pen_table[base + k]);
}

void draw(Bitmap* bitmap, Viewer& v, int per_row, int page_count) {
  bitmap_clear_to_pen(bitmap, ui_font_state.ui_font_colortable[0], nullptr);
  mark_frame_for_redraw();
  // Elements are flipped back by the difference of the two orientations, so
  // that they look as they do in the machine's picture.
  const int ui = Machine->ui_orientation;
  const int diff = ui ^ Machine->orientation;
  int flip_x = diff & ORIENT_MIRROR_X ? 1 : 0, flip_y = diff & ORIENT_MIRROR_Y ? 1 : 0;
  // A transposed interface swaps the two axes, so the flips trade places as well.
  if (ui & ORIENT_TRANSPOSE)
    std::swap(flip_x, flip_y);
  if (v.set != PALETTE_VIEW) {
    const ElementSet* set = Machine->gfx[v.set];
    // The first element is kept when the user moves to another set and can lie past the end of a
    // smaller one: with 100 elements and a page of 60 it falls back to 40.
    if (v.first >= set->element_count)
      v.first = std::max(set->element_count - page_count, 0);
  }
  ui_orientation_begin();
  char title[64];
  if (v.set == PALETTE_VIEW) {
    draw_palette(bitmap, v);
    std::snprintf(title, sizeof title, "PALETTE");
  } else {
    draw_elements(bitmap, v, per_row, page_count, flip_x, flip_y);
    // Has to follow draw_elements, which sets v.last.
    std::snprintf(title, sizeof title, "GFXSET %d COLOR %2X CODE %X-%X", v.set, v.colour, v.first, v.last);
  }
  ui_put_string(bitmap, title, 0, 0);
  ui_orientation_end();
}

bool held(uint32_t a, uint32_t b) { return input_code_down(a) || input_code_down(b); }

// One pass's keys; false when the user leaves.
bool keys(Bitmap* bitmap, Viewer& v, int per_row, int page_count) {
  // Taken before the arrow keys move v.set, so paging in the same pass still goes by the set that
  // was on screen; draw brings the first element back into range if the new set is smaller.
  const ElementSet* set = v.set == PALETTE_VIEW ? nullptr : Machine->gfx[v.set];
  int step = page_count;
  if (held(IC_KEY_LCONTROL, IC_KEY_RCONTROL))
    step = per_row;
  // Tested after Control and so wins over it: one element instead of one row.
  if (held(IC_KEY_LSHIFT, IC_KEY_RSHIFT))
    step = 1;
  // The first null entry ends the walk to the right.
  if (ui_key_hit_repeat(IPT_UI_RIGHT, 8) && v.set + 1 < MAX_GFX_ELEMENTS && Machine->gfx[v.set + 1]) {
    ++v.set;
    v.changed = true;
  }
  if (ui_key_hit_repeat(IPT_UI_LEFT, 8) && v.set >= 0) {
    --v.set;
    v.changed = true;
  }
  if (input_code_down_repeat(IC_KEY_PGDN, 4)) {
    // A step that would start past the end is refused, so the last page may be partly filled but
    // not empty.
    if (set && v.first + step < set->element_count) {
      v.first += step;
      v.changed = true;
    } else if (!set && (v.page + 1) * PALETTE_PAGE < total_colours()) {
      ++v.page;
      v.changed = true;
    }
  }
  if (input_code_down_repeat(IC_KEY_PGUP, 4)) {
    if (set && v.first > 0) {
      v.first = std::max(v.first - step, 0);
      v.changed = true;
    } else if (!set && v.page > 0) {
      --v.page;
      v.changed = true;
    }
  }
  if (ui_key_hit_repeat(IPT_UI_UP, 6) && set && v.colour < static_cast<int>(set->total_colors) - 1) {
    ++v.colour;
    v.changed = true;
  }
  if (ui_key_hit_repeat(IPT_UI_DOWN, 6) && v.colour > 0) {
    --v.colour;
    v.changed = true;
  }
  if (ui_key_hit(IPT_UI_SAVE_SNAPSHOT))
    osd_take_snapshot(bitmap);
  return !ui_key_hit(IPT_UI_SHOW_GFX) && !ui_key_hit(IPT_UI_CANCEL);
}

}  // namespace

void ui_gfx_viewer(Bitmap* bitmap) {
  const int colours = total_colours();
  std::unique_ptr<uint8_t[]> saved_flags;
  if (palette.colour_use_flags) {
    // Without a copy the flags could not be restored, so the viewer does not open when memory runs
    // out.
    saved_flags.reset(new (std::nothrow) uint8_t[static_cast<size_t>(std::max(colours, 1))]);
    if (!saved_flags)
      return;
    std::memcpy(saved_flags.get(), palette.colour_use_flags, static_cast<size_t>(colours));
  }
  Viewer v;
  for (;;) {
    int per_row = 0, rows = 0;
    // Worked out on each pass, as the keys may have changed the set. A 320 by 240 screen with
    // characters 8 high takes 20 elements of 16 by 16 a row, in 14 rows. The lower bound of 1
    // avoids a division by zero.
    if (v.set != PALETTE_VIEW) {
      const ElementSet* set = Machine->gfx[v.set];
      per_row = Machine->ui_width / std::max(set->width, 1);
      rows = (Machine->ui_height - Machine->ui_char_height) / std::max(set->height, 1);
    }
    const int page_count = per_row * rows;
    if (v.changed) {
      draw(bitmap, v, per_row, page_count);
      v.changed = false;
    }
    // Nothing could be shown without the hook; leaving by break still runs the restore below.
    if (!ui_run_hooks.present_frame)
      break;
    ui_run_hooks.present_frame();
    if (!keys(bitmap, v, per_row, page_count))
      break;
  }
  if (saved_flags) {
    // The palette is updated once with all flags set; the saved flags come back after that and
    // first count at whichever update follows the viewer.
    std::memset(palette.colour_use_flags, FLAGS_ALL, static_cast<size_t>(colours));
    palette_update();
    std::memcpy(palette.colour_use_flags, saved_flags.get(), static_cast<size_t>(colours));
  }
  mark_frame_for_redraw();
}
