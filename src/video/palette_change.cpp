// Colour changes and the per-frame refresh of the modes other than the
// dynamic indexed8 allocator (palette_dynamic.cpp), and the usage counters.
#include <cstring>

#include "src/drawing/drawgfx.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/popup.h"
#include "src/video/artwork.h"
#include "src/video/palette.h"
#include "src/video/palette_state.h"
#include "src/video/tilemap.h"

// Turns game colours into pens and keeps those pens current while the system runs. A colour change
// is either applied to the pen at once (one_pen and the direct modes) or left for the next
// palette_update, which compares the flags wanted for the frame with those last applied. Tile-map
// usage reaches that comparison through counters that palette_usage_to_flags converts, so the
// conversion has to come before the update it should affect. Machine->pen_colortable holds copies
// of the pens in Machine->pen_table, so a changed pen must be written to both.
uint32_t palette_direct_pen(int r, int g, int b) {
  const uint32_t* unit = palette.direct_unit;
  // Direct15 keeps the top 5 bits of a channel: r = 200 becomes level 25, so it adds 25 * unit[0].
  if (palette.mode == PALETTE_MODE_DIRECT15)
    return static_cast<uint32_t>(r >> 3) * unit[0] + static_cast<uint32_t>(g >> 3) * unit[1] +
           static_cast<uint32_t>(b >> 3) * unit[2];
  return static_cast<uint32_t>(r) * unit[0] + static_cast<uint32_t>(g) * unit[1] +
         static_cast<uint32_t>(b) * unit[2];
}

uint32_t palette_fixed_pen(const uint8_t* rgb) {
  int r = rgb[0], g = rgb[1], b = rgb[2];
  // The wide set is indexed 5-5-5, the narrow one 3-3-2. RGB 255, 128, 64 gives 31744 + 512 + 8 =
  // 32264 in the first and 224 + 16 + 1 = 241 in the second.
  if (palette.fixed_rgb_wide)
    return palette.host_pens[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
  return palette.host_pens[(r & 0xe0) | (g >> 5) << 2 | (b >> 6)];
}

void palette_rebuild_pen_colortable(bool report) {
  int n = Machine->config->total_colors;
  int length = Machine->config->colortable_length;
  const uint16_t* colortable = Machine->colortable;
  const uint32_t* pens = Machine->pen_table;
  uint32_t* out = Machine->pen_colortable;
  // An entry naming no colour keeps the pen it had (pen 0 from the build,
  // which shows it to the user once).
  for (int j = 0; j < length; ++j) {
    if (colortable[j] < n)
      out[j] = pens[colortable[j]];
    else if (report)
      ui_popup_message("colortable[%d] (=%d) out of range (total_colors = %d)", j, colortable[j], n);
  }
}

void palette_change_color(uint32_t colour, int r, int g, int b) {
  const MachineSetup& config = *Machine->config;
  if (!(config.video_flags & VIDEO_MODIFIES_PALETTE)) {
    log_to_error_file("Error: palette_change_color() called, but VIDEO_MODIFIES_PALETTE not set.\n");
    return;
  }
  uint32_t n = static_cast<uint32_t>(config.total_colors);
  if (colour >= n) {
    log_to_error_file("error: palette_change_color() called with color %d, but only %d allocated.\n",
                      static_cast<int>(colour), config.total_colors);
    return;
  }
  const uint8_t rgb[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
  uint8_t* current = palette.game_palette + 3 * colour;
  bool equal = std::memcmp(current, rgb, 3) == 0;

  switch (palette.mode) {
    case PALETTE_MODE_INDEXED8:
      if (equal) {
        palette.pending_dirty[colour] = 0;  // back to what its pen shows: nothing to do
      } else if (palette.applied_use_flags[colour] & COLOUR_USED) {
        // game_palette keeps the old RGB until the refresh, because other colours may share the
        // pen. A second change in the same frame overwrites the first, and one that returns to the
        // old RGB cancels it above.
        std::memcpy(palette.pending_rgb + 3 * colour, rgb, 3);
        palette.pending_dirty[colour] = 1;
      } else {
        std::memcpy(current, rgb, 3);  // no pen yet: it gets one with this colour when used
      }
      break;
    case PALETTE_MODE_FIXED_RGB:
      if (equal)
        break;
      std::memcpy(current, rgb, 3);
      if (palette.applied_use_flags[colour] & COLOUR_USED)
        palette.applied_use_flags[colour] |= COLOUR_RGB_CHANGED;
      break;
    case PALETTE_MODE_ONE_PEN:
      if (equal)
        break;
      // The colour's own pen is recoloured in place, so neither pen table changes. This holds even
      // while the colour is drawn with the special pen: its own pen is then right when the flag
      // goes away.
      osd_modify_pen(static_cast<int>(palette.host_pens[colour + 2]), rgb[0], rgb[1], rgb[2]);
      std::memcpy(current, rgb, 3);
      break;
    case PALETTE_MODE_DIRECT15:
    case PALETTE_MODE_DIRECT32: {
      if (equal)
        break;
      std::memcpy(current, rgb, 3);
      uint32_t pen = palette_direct_pen(rgb[0], rgb[1], rgb[2]);
      Machine->pen_table[colour] = pen;
      int length = config.colortable_length;
      // The direct modes have no later rebuild of the colour table, so each entry naming this
      // colour is rewritten here.
      for (int j = 0; j < length; ++j)
        if (Machine->colortable[j] == colour)
          Machine->pen_colortable[j] = pen;
      palette.direct_palette_changed = 1;
      palette.just_remapped[colour] = 1;
      break;
    }
  }
}

namespace {

// The refresh of fixed_rgb and one_pen: the colours whose flags ask for it get
// the pen their flags and RGB now call for.
template <bool FixedRgb>
uint8_t* refresh_static_pens() {
  int n = Machine->config->total_colors;
  uint8_t* const remapped = palette.just_remapped;
  const uint8_t* const use = palette.colour_use_flags;
  uint8_t* const applied = palette.applied_use_flags;
  std::memset(remapped, 0, static_cast<size_t>(n));
  bool changed = false, reported = false;
  uint32_t* pen_table = Machine->pen_table;
  for (int c = 0; c < n; ++c) {
    uint8_t u = use[c];
    uint8_t o = applied[c];
    // In fixed_rgb a used colour is looked at on any flag difference: 0x81 applied against 1
    // wanted means its RGB changed. An unused one is skipped, but is stored without COLOUR_USED
    // and so differs once drawn again. In one_pen only the special bit selects a different pen.
    bool look = FixedRgb ? (u & COLOUR_USED) && u != o : ((u ^ o) & COLOUR_SPECIAL_PEN) != 0;
    if (look) {
      changed = true;
      // Only pixels prerendered before and still kept can hold the old pen. The new pen is not
      // compared with it, so a colour may be reported although its pen stayed the same.
      if (o & u & COLOUR_PRERENDERED) {
        reported = true;
        remapped[c] = 1;
      }
      if (u & COLOUR_SPECIAL_PEN)
        pen_table[c] = palette.special_pen;
      else
        pen_table[c] = FixedRgb ? palette_fixed_pen(palette.game_palette + 3 * c) : palette.host_pens[c + 2];
    }
    // Storing the wanted flags also drops COLOUR_RGB_CHANGED, so a change is handled once.
    applied[c] = u;
  }
  if (changed)
    palette_rebuild_pen_colortable(false);
  return reported ? remapped : nullptr;
}

}  // namespace

uint8_t* palette_update() {
  uint8_t* result = nullptr;
  switch (palette.mode) {
    case PALETTE_MODE_INDEXED8:
      result = palette.colour_use_flags ? palette_refresh_indexed8() : nullptr;
      break;
    case PALETTE_MODE_FIXED_RGB:
      result = palette.colour_use_flags ? refresh_static_pens<true>() : nullptr;
      break;
    case PALETTE_MODE_ONE_PEN:
      result = palette.colour_use_flags ? refresh_static_pens<false>() : nullptr;
      break;
    case PALETTE_MODE_DIRECT15:
    case PALETTE_MODE_DIRECT32:
      // The pens were already updated by palette_change_color; this only reports which colours
      // changed, until palette_clear_changed_flags runs.
      result = palette.direct_palette_changed ? palette.just_remapped : nullptr;
      break;
  }
  if (result) {
    tilelayer_dirty_palette(result);
    if (!drawgfx_state.direct_color_enabled)
      artwork_pens_refresh();
  }
  return result;
}

void palette_clear_changed_flags() {
  if (!palette.direct_palette_changed)
    return;
  std::memset(palette.just_remapped, 0, static_cast<size_t>(Machine->config->total_colors));
  palette.direct_palette_changed = 0;
}

namespace {

void count_colour(int entry, int which, int step) {
  unsigned c = Machine->colortable[entry];
  if (c >= static_cast<unsigned>(Machine->config->total_colors))
    return;  // an entry the build reported as out of range has no counters
  if (which & 1)
    palette.use_count[c] += static_cast<uint32_t>(step);
  // A step of -1 becomes 0xFFFFFFFF and the unsigned sum wraps: 5 becomes 4. A subtraction without
  // its matching addition would turn 0 into a huge count and keep the colour marked.
  if (which & 2)
    palette.prerender_count[c] += static_cast<uint32_t>(step);
}

void count_mask(int first, uint32_t mask, int which, int step) {
  if (!palette.colour_use_flags || mask == 0)
    return;
  // Mask 5 with first 16 counts entries 16 and 18; the loop ends once no set bits remain.
  for (int k = 0; mask != 0; ++k, mask >>= 1)
    if (mask & 1)
      count_colour(first + k, which, step);
}

void count_pixels(int first, int count, const uint8_t* pixels, int which, int step) {
  if (!palette.colour_use_flags)
    return;
  // Pixels 3, 3, 7 count entries first + 3 and first + 7 once each, so adding and subtracting the
  // same pixels cancel out.
  bool seen[256] = {};
  for (int i = count - 1; i >= 0; --i) {
    uint8_t value = pixels[i];
    if (seen[value])
      continue;
    seen[value] = true;
    count_colour(first + value, which, step);
  }
}

}  // namespace

void palette_usage_add_mask(int first, uint32_t mask, int which) { count_mask(first, mask, which, 1); }
void palette_usage_sub_mask(int first, uint32_t mask, int which) { count_mask(first, mask, which, -1); }

void palette_usage_add_pixels(int first, int count, const uint8_t* pixels, int which) {
  count_pixels(first, count, pixels, which, 1);
}
void palette_usage_sub_pixels(int first, int count, const uint8_t* pixels, int which) {
  count_pixels(first, count, pixels, which, -1);
}

// Every flag byte is overwritten, so a COLOUR_SPECIAL_PEN set earlier is lost. A colour with only
// prerendered users gets 2, without COLOUR_USED, and the fixed_rgb refresh passes over it.
void palette_usage_to_flags() {
  if (!palette.colour_use_flags)
    return;
  int n = Machine->config->total_colors;
  uint8_t* const flags = palette.colour_use_flags;
  const uint32_t* const used = palette.use_count;
  const uint32_t* const prerendered = palette.prerender_count;
  for (int c = 0; c < n; ++c)
    flags[c] = static_cast<uint8_t>((used[c] ? COLOUR_USED : 0) | (prerendered[c] ? COLOUR_PRERENDERED : 0));
}
