/*
 * Allocates the machine's colour and pen tables, chooses one of five pen modes and fills the
 * tables with pens from the host. palette_open must run first, because palette_build writes into
 * its tables and follows the mode it chose. palette_build sets the RGB values, lets the
 * configuration replace them, asks the host for pens and derives the pen tables. The results are
 * shared through palette, Machine and drawgfx_state until palette_close frees them. If the
 * configuration modifies the palette, its RGB values join the saved state, and a hook for the
 * current mode runs after a load.
 */
#include "src/video/palette.h"

#include <cstdlib>
#include <cstring>

#include "src/drawing/drawgfx.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/regions.h"
#include "src/machine/state.h"
#include "src/machine/popup.h"
#include "src/video/palette_state.h"

PaletteState palette;

namespace {

constexpr int PROM_REGION = 0x91;  // the region the listings call "proms"
constexpr int DEBUG_COLOURS = 16;

// The debugger's colours, black to white, in the order of its colour names.
constexpr uint8_t debugger_palette[DEBUG_COLOURS * 3] = {
    0x00, 0x00, 0x00,  0x00, 0x00, 0x7f,  0x00, 0x7f, 0x00,  0x00, 0x7f, 0x7f,
    0x7f, 0x00, 0x00,  0x7f, 0x00, 0x7f,  0x7f, 0x7f, 0x00,  0x7f, 0x7f, 0x7f,
    0x5f, 0x5f, 0x5f,  0x00, 0x00, 0xff,  0x00, 0xff, 0x00,  0x00, 0xff, 0xff,
    0xff, 0x00, 0x00,  0xff, 0x00, 0xff,  0xff, 0xff, 0x00,  0xff, 0xff, 0xff,
};

// The three unit colours from which the host builds every direct pen.
constexpr uint8_t direct_units_rgb[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};

// Zeroed memory for count elements; an empty table still gets a block, so a
// system without colours or colour table does not look like a failure.
template <typename T>
T* alloc_zeroed(size_t count) {
  return static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
}

bool modifies_palette() { return Machine->config->video_flags & VIDEO_MODIFIES_PALETTE; }

// Sets palette.mode and palette.pen_count, which size the pen arrays in palette_open and select
// the setup step in palette_build. Depths 15 and 32 are tested first, so the 16-bit system flag
// has no effect there.
void choose_mode(int n) {
  int depth = Machine->colour_depth;
  bool wide = depth == 16 || (Machine->system->flags & SYSFLAG_NEEDS_16BIT);
  if (depth == 15) {
    palette.mode = PALETTE_MODE_DIRECT15;
    palette.pen_count = 3;
  } else if (depth == 32) {
    palette.mode = PALETTE_MODE_DIRECT32;
    // The direct modes ask the host for just three pens, one per unit colour, whatever the number
    // of colours.
    palette.pen_count = 3;
  } else if (wide && (depth == 8 || n > 65532)) {
    // One pen per colour needs n + 2 pens, so 65532 colours still fit with 65534 pens, while 65533
    // fall back to the fixed RGB set. A system that needs 16 bits on an 8-bit display takes this
    // path for any n.
    palette.mode = PALETTE_MODE_FIXED_RGB;
    palette.pen_count = 32768;
  } else if (wide) {
    palette.mode = PALETTE_MODE_ONE_PEN;
    palette.pen_count = n + 2;
  } else {
    palette.mode = PALETTE_MODE_INDEXED8;
    palette.pen_count = modifies_palette() ? DYNAMIC_PENS : 256;
  }
}

// Only marks the colours in use as changed and touches no pen. applied_use_flags exists here
// because the hook is registered only for a configuration that modifies its palette, for which
// palette_open allocates the flags in this mode.
void palette_postload_fixed_rgb() {
  int n = Machine->config->total_colors;
  for (int c = 0; c < n; ++c)
    if (palette.applied_use_flags[c] & COLOUR_USED)
      palette.applied_use_flags[c] |= COLOUR_RGB_CHANGED;
}

void palette_postload_one_pen() {
  int n = Machine->config->total_colors;
  for (int c = 0; c < n; ++c) {
    const uint8_t* rgb = palette.game_palette + 3 * c;
    // Colour c owns pen c + 2, as laid out by setup_one_pen, so the loaded RGB goes to the host
    // and pen_table stays valid.
    osd_modify_pen(static_cast<int>(palette.host_pens[c + 2]), rgb[0], rgb[1], rgb[2]);
  }
}

// Direct modes: every colour's pen is its RGB.
void direct_pens_from_palette() {
  int n = Machine->config->total_colors;
  for (int c = 0; c < n; ++c) {
    const uint8_t* rgb = palette.game_palette + 3 * c;
    Machine->pen_table[c] = palette_direct_pen(rgb[0], rgb[1], rgb[2]);
  }
}

// In the direct modes a pen is the colour itself, so loaded RGB values mean new pens: pen_table is
// refilled first, then the pen colour table is rebuilt, and every colour is flagged as remapped.
void postload_direct() {
  int n = Machine->config->total_colors;
  direct_pens_from_palette();
  palette_rebuild_pen_colortable(false);
  palette.direct_palette_changed = 1;
  std::memset(palette.just_remapped, 1, static_cast<size_t>(n));
}

void palette_postload_direct15() { postload_direct(); }
void palette_postload_direct32() { postload_direct(); }

void register_state() {
  int n = Machine->config->total_colors;
  state_item_u8("palette", 0, "colors", palette.game_palette, 3 * n);
  // Indexed by palette.mode, so the order of the hooks must match the values of the PALETTE_MODE
  // constants.
  static void (*const postload[])() = {palette_postload_indexed8, palette_postload_fixed_rgb,
                                       palette_postload_one_pen, palette_postload_direct15,
                                       palette_postload_direct32};
  state_hook_after_load(postload[palette.mode]);
}

// The static 8-bit palette: colours of equal RGB share a pen, at most 256;
// answers the pens used.
int shrink_static_palette(int n) {
  log_to_error_file("shrinking %d colors palette...\n", n);
  int used = 0;
  for (int c = 0; c < n; ++c) {
    const uint8_t* rgb = palette.game_palette + 3 * c;
    // A linear search through the pens given out so far: black, red, black get pens 0, 1, 0 and
    // leave used at 2.
    int pen = 0;
    while (pen < used && std::memcmp(palette.pen_rgb + 3 * pen, rgb, 3) != 0)
      ++pen;
    palette.palette_map[c] = static_cast<uint16_t>(pen);
    if (pen < used)
      continue;
    ++used;
    // With 256 pens the 257th distinct colour is mapped to pen 255. used goes back to 256, so the
    // loop continues and each later colour without a match also lands on that last pen.
    if (used > palette.pen_count) {
      used = palette.pen_count;
      palette.palette_map[c] = static_cast<uint16_t>(palette.pen_count - 1);
      ui_popup_message("cannot shrink static palette");
      log_to_error_file("error: ran out of free pens to shrink the palette.\n");
    } else {
      std::memcpy(palette.pen_rgb + 3 * (used - 1), rgb, 3);
    }
  }
  log_to_error_file("shrinked palette uses %d colors\n", used);
  return used;
}

// Fills the pen map and asks the host for pens: the full dynamic set if the palette can change,
// otherwise only as many as the shrunken palette uses. Returns 1 if the host refuses.
int setup_indexed8(int n, const uint8_t* debug_rgb, uint32_t* debug_pens) {
  std::memset(palette.pen_rgb, 0, 3 * static_cast<size_t>(palette.pen_count));
  int failed;
  if (modifies_palette()) {
    // Pen 0 holds black, pen 1 is the special pen; the first refresh gives
    // the colours their real pens.
    std::memset(palette.pen_users, 0, sizeof palette.pen_users);
    palette.pen_users[0] = 1;
    palette.pen_users[1] = 1;
    // A provisional map onto pens 8 to 15, clear of the two reserved ones: colour 3 gets pen 11,
    // and so does colour 11.
    for (int c = 0; c < n; ++c)
      palette.palette_map[c] = static_cast<uint16_t>((c & 7) | 8);
    failed = osd_setup_colors(DYNAMIC_PENS, palette.pen_rgb, palette.host_pens, 1, debug_rgb, debug_pens);
  } else {
    int used = shrink_static_palette(n);
    failed = osd_setup_colors(used, palette.pen_rgb, palette.host_pens, 0, debug_rgb, debug_pens);
  }
  if (failed)
    return 1;
  // Two steps lead from colour to pen: palette_map gives the index in the requested set, host_pens
  // the value the host assigned to it. This must follow osd_setup_colors, which is handed
  // host_pens to fill.
  for (int c = 0; c < n; ++c)
    Machine->pen_table[c] = palette.host_pens[palette.palette_map[c]];
  palette.special_pen = static_cast<uint16_t>(palette.host_pens[1]);
  return 0;
}

// Asks the host for an evenly spaced RGB set that does not depend on the game's colours, then
// picks a pen for each colour with palette_fixed_pen.
int setup_fixed_rgb(int n, const uint8_t* debug_rgb, uint32_t* debug_pens) {
  const Bitmap* screen = Machine->screen_bitmap;
  // The depth of the actual screen bitmap decides, not Machine->colour_depth; without a bitmap the
  // 256-colour set is used.
  palette.fixed_rgb_wide = screen && screen->depth == 16;
  uint8_t* out = palette.pen_rgb;
  int count;
  if (palette.fixed_rgb_wide) {
    // Red varies slowest, so a colour's index is r * 1024 + g * 32 + b. Repeating the high bits
    // below widens 5 bits to the full 8-bit range: 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4
    // = 132.
    for (int r = 0; r < 32; ++r)
      for (int g = 0; g < 32; ++g)
        for (int b = 0; b < 32; ++b) {
          *out++ = static_cast<uint8_t>(r << 3 | r >> 2);
          *out++ = static_cast<uint8_t>(g << 3 | g >> 2);
          *out++ = static_cast<uint8_t>(b << 3 | b >> 2);
        }
    count = 32768;
  } else {
    // Three bits of red and green and two of blue give the index r * 32 + g * 4 + b. The bits are
    // repeated to fill a byte: red 4 becomes 128 | 16 | 2 = 146, blue 2 becomes 128 | 32 | 8 | 2 =
    // 170.
    for (int r = 0; r < 8; ++r)
      for (int g = 0; g < 8; ++g)
        for (int b = 0; b < 4; ++b) {
          *out++ = static_cast<uint8_t>(r << 5 | r << 2 | r >> 1);
          *out++ = static_cast<uint8_t>(g << 5 | g << 2 | g >> 1);
          *out++ = static_cast<uint8_t>(b << 6 | b << 4 | b << 2 | b);
        }
    count = 256;
  }
  if (osd_setup_colors(count, palette.pen_rgb, palette.host_pens, 0, debug_rgb, debug_pens))
    return 1;
  for (int c = 0; c < n; ++c)
    Machine->pen_table[c] = palette_fixed_pen(palette.game_palette + 3 * c);
  palette.special_pen = static_cast<uint16_t>(palette.host_pens[0]);
  return 0;
}

int setup_one_pen(int n, const uint8_t* debug_rgb, uint32_t* debug_pens) {
  // Pens 0 and 1 are black and belong to no colour, so the game's colours start at byte 6, which
  // is pen 2.
  std::memset(palette.pen_rgb, 0, 6);
  std::memcpy(palette.pen_rgb + 6, palette.game_palette, 3 * static_cast<size_t>(n));
  if (osd_setup_colors(n + 2, palette.pen_rgb, palette.host_pens, modifies_palette() ? 1 : 0, debug_rgb,
                       debug_pens))
    return 1;
  for (int c = 0; c < n; ++c)
    Machine->pen_table[c] = palette.host_pens[c + 2];
  palette.special_pen = static_cast<uint16_t>(palette.host_pens[1]);
  return 0;
}

int setup_direct(const uint8_t* debug_rgb, uint32_t* debug_pens) {
  if (osd_setup_colors(3, direct_units_rgb, palette.host_pens, 0, debug_rgb, debug_pens))
    return 1;
  // Dividing the pen of a full component by its largest value gives the step for one level. If the
  // host's pen for full red were 0x7C00, the 15-bit step would be 31744 / 31 = 1024.
  uint32_t full = palette.mode == PALETTE_MODE_DIRECT15 ? 31 : 255;
  for (int k = 0; k < 3; ++k)
    palette.direct_unit[k] = palette.host_pens[k] / full;
  direct_pens_from_palette();
  palette.special_pen = 0;
  return 0;
}

}  // namespace

// Allocates the tables and registers the palette for saving, but asks the host for no pens.
// Returns 0, or 1 after freeing everything. The pointers are overwritten without being freed, so
// an earlier palette must be closed first.
int palette_open() {
  const MachineSetup& config = *Machine->config;
  int n = config.total_colors;
  int length = config.colortable_length;
  bool failed = false;

  palette.game_palette = alloc_zeroed<uint8_t>(3 * static_cast<size_t>(n));
  palette.palette_map = alloc_zeroed<uint16_t>(n);
  failed |= !palette.game_palette || !palette.palette_map;
  if (length != 0) {
    Machine->colortable = alloc_zeroed<uint16_t>(length);
    Machine->pen_colortable = alloc_zeroed<uint32_t>(length);
    failed |= !Machine->colortable || !Machine->pen_colortable;
  } else {
    Machine->colortable = nullptr;
    Machine->pen_colortable = nullptr;
  }
  // Two 32-bit pens per debugger attribute byte: its foreground and background.
  palette.debug_pairs = alloc_zeroed<uint32_t>(512);
  Machine->debug_colortable = palette.debug_pairs;
  failed |= !palette.debug_pairs;

  choose_mode(n);  // every mode asks for pens: 3 at least
  palette.host_pens = alloc_zeroed<uint32_t>(palette.pen_count);
  palette.pen_rgb = alloc_zeroed<uint8_t>(3 * static_cast<size_t>(palette.pen_count));
  failed |= !palette.host_pens || !palette.pen_rgb;
  Machine->pen_table = alloc_zeroed<uint32_t>(n);
  Machine->debug_pen_table = alloc_zeroed<uint32_t>(DEBUG_COLOURS);
  failed |= !Machine->pen_table || !Machine->debug_pen_table;

  bool direct = palette.mode == PALETTE_MODE_DIRECT15 || palette.mode == PALETTE_MODE_DIRECT32;
  if (modifies_palette() && !direct) {
    size_t count = static_cast<size_t>(n);
    palette.usage_block = alloc_zeroed<uint8_t>(7 * count);
    palette.counter_block = alloc_zeroed<uint32_t>(2 * count);
    if (!palette.usage_block || !palette.counter_block) {
      palette_close();
      return 1;
    }
    // One block of 7 bytes per colour is cut into five arrays: three of one byte, the pending RGB
    // of three, and one more of one byte. With 100 colours they start at 0, 100, 200, 300 and 600.
    // Only usage_block itself may be freed.
    palette.colour_use_flags = palette.usage_block;
    palette.applied_use_flags = palette.colour_use_flags + count;
    palette.just_remapped = palette.applied_use_flags + count;
    palette.pending_rgb = palette.just_remapped + count;
    palette.pending_dirty = palette.pending_rgb + 3 * count;
    std::memset(palette.colour_use_flags, COLOUR_USED | COLOUR_PRERENDERED, count);
    palette.use_count = palette.counter_block;
    palette.prerender_count = palette.counter_block + count;
  }

  // This array replaces the slice of usage_block if there is one. It has its own pointer so that
  // palette_close can free it without touching just_remapped, which may point inside the other
  // block.
  if (drawgfx_state.direct_color_enabled) {
    palette.own_just_remapped = alloc_zeroed<uint8_t>(n);
    if (!palette.own_just_remapped) {
      palette_close();
      return 1;
    }
    palette.just_remapped = palette.own_just_remapped;
  }

  size_t entries = Machine->colour_depth == 8 ? 256 : 65536;
  drawgfx_state.shade_lookup = alloc_zeroed<uint16_t>(entries);
  if (!drawgfx_state.shade_lookup) {
    palette_close();
    return 1;
  }
  // Starts as the identity, so a pen looked up here comes back unchanged until other entries are
  // written.
  for (size_t i = 0; i < entries; ++i) drawgfx_state.shade_lookup[i] = static_cast<uint16_t>(i);

  // Earlier failures were only collected, so one check covers them. It comes before
  // register_state, which hands out a pointer to game_palette.
  if (failed) {
    palette_close();
    return 1;
  }
  if (modifies_palette())
    register_state();
  return 0;
}

// Also works on a half-finished open, since freeing null does nothing. All freed pointers are then
// cleared, so a second call is harmless. debug_colortable is only cleared, because it shares the
// block of debug_pairs.
void palette_close() {
  std::free(palette.usage_block);
  std::free(palette.own_just_remapped);
  std::free(palette.counter_block);
  std::free(palette.game_palette);
  std::free(palette.palette_map);
  std::free(Machine->colortable);
  std::free(Machine->pen_colortable);
  std::free(palette.debug_pairs);
  std::free(palette.host_pens);
  std::free(palette.pen_rgb);
  std::free(Machine->pen_table);
  std::free(Machine->debug_pen_table);
  std::free(drawgfx_state.shade_lookup);
  palette = PaletteState{};
  drawgfx_state.shade_lookup = nullptr;
  Machine->colortable = nullptr;
  Machine->pen_colortable = nullptr;
  Machine->debug_colortable = nullptr;
  Machine->pen_table = nullptr;
  Machine->debug_pen_table = nullptr;
}

// Needs the tables and the mode from palette_open. On failure it returns 1 and leaves the tables
// allocated for palette_close.
int palette_build() {
  const MachineSetup& config = *Machine->config;
  int n = config.total_colors;
  int length = config.colortable_length;

  // With the debugger off the host gets null for both, and the debugger's pens keep the zeros they
  // were allocated with.
  const uint8_t* debug_rgb = run_state.debugger_active ? debugger_palette : nullptr;
  uint32_t* debug_pens = run_state.debugger_active ? Machine->debug_pen_table : nullptr;

  // Default colours: bits 0, 1 and 2 of the number switch red, green, blue.
  for (int c = 0; c < n; ++c) {
    // Colour 5 has bits 0 and 2 set and becomes magenta; the pattern repeats every eight colours.
    uint8_t* rgb = palette.game_palette + 3 * c;
    rgb[0] = (c & 1) ? 0xff : 0;
    rgb[1] = (c & 2) ? 0xff : 0;
    rgb[2] = (c & 4) ? 0xff : 0;
  }
  // The default colour table counts through the colours and wraps: with 8 colours entry 10 holds
  // 2. The test for n avoids a division by zero.
  for (int j = 0; j < length; ++j)
    Machine->colortable[j] = static_cast<uint16_t>(n > 0 ? j % n : 0);
  // Runs after the defaults, so whatever the callback leaves alone keeps them, and before the
  // mode's setup, which turns the final RGB values into pens.
  if (config.palette_init_cb)
    config.palette_init_cb(palette.game_palette, Machine->colortable, region_base(PROM_REGION));

  int failed = 0;
  switch (palette.mode) {
    case PALETTE_MODE_INDEXED8: failed = setup_indexed8(n, debug_rgb, debug_pens); break;
    case PALETTE_MODE_FIXED_RGB: failed = setup_fixed_rgb(n, debug_rgb, debug_pens); break;
    case PALETTE_MODE_ONE_PEN: failed = setup_one_pen(n, debug_rgb, debug_pens); break;
    case PALETTE_MODE_DIRECT15:
    case PALETTE_MODE_DIRECT32: failed = setup_direct(debug_rgb, debug_pens); break;
  }
  if (failed)
    return 1;

  palette_rebuild_pen_colortable(true);
  // Attribute 0x1F stores debugger pen 1 at entry 62 and pen 15 at entry 63. The mode's setup must
  // come first, as it passes debug_pen_table to the host.
  for (int a = 0; a < 256; ++a) {
    palette.debug_pairs[2 * a] = Machine->debug_pen_table[a >> 4];
    palette.debug_pairs[2 * a + 1] = Machine->debug_pen_table[a & 15];
  }
  return 0;
}
