// The dynamic pens of an 8-bit display whose colours change while the system
// runs: palette pens 0-253 are handed out frame by frame to the colours the
// coming frame draws. Pen 0 holds black and is reached only through the RGB
// cube, pen 1 is the black special pen; neither is ever recoloured. When pens
// run short, colours whose RGB agree in their top 6 bits per channel share one
// pen, found through a 64 x 64 x 64 cube of pens.
#include <cstring>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/popup.h"
#include "src/video/palette.h"
#include "src/video/palette_state.h"

namespace {

constexpr int FIRST_FREE_PEN = 2;  // pens 0 and 1 are reserved

// A palette pen per 6-bit RGB cell, or CUBE_NO_PEN; valid for lookups only
// after a rebuild in the same refresh.
uint8_t rgb_cube[64 * 64 * 64];

inline int cube_cell(const uint8_t* rgb) {
  return (rgb[0] >> 2) << 12 | (rgb[1] >> 2) << 6 | (rgb[2] >> 2);
}

// Each cell names the used pen of that cell with the most users (the lowest on
// a tie); cell 0 always names pen 0.
void palette_build_rgb_cube() {
  std::memset(rgb_cube, CUBE_NO_PEN, sizeof rgb_cube);
  rgb_cube[0] = 0;
  const uint16_t* users = palette.pen_users;
  for (int i = 0; i < DYNAMIC_PENS; ++i) {
    if (users[i] == 0)
      continue;
    int cell = cube_cell(palette.pen_rgb + 3 * i);
    if (rgb_cube[cell] != CUBE_NO_PEN)
      continue;
    rgb_cube[cell] = static_cast<uint8_t>(i);
    unsigned best = users[i];
    for (int k = i + 1; k < DYNAMIC_PENS; ++k)
      if (users[k] > best && cube_cell(palette.pen_rgb + 3 * k) == cell) {
        rgb_cube[cell] = static_cast<uint8_t>(k);
        best = users[k];
      }
  }
}

// Colour i holds palette pen p from now on.
inline void hold_pen(int i, int p) {
  palette.palette_map[i] = static_cast<uint16_t>(p);
  ++palette.pen_users[p];
  Machine->pen_table[i] = palette.host_pens[p];
}

// Moves the settled colours onto the pens the rebuilt cube names; answers the
// pens that became free, and counts the colours moved in moved.
int palette_remap_to_cube(int& moved) {
  palette_build_rgb_cube();
  int n = Machine->config->total_colors;
  int freed = 0;
  moved = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t applied = palette.applied_use_flags[i];
    if (!(applied & COLOUR_USED) || (applied & (COLOUR_SPECIAL_PEN | COLOUR_RGB_CHANGED)))
      continue;
    uint8_t q = rgb_cube[cube_cell(palette.game_palette + 3 * i)];
    // A settled colour's cell names a pen, but a cell without one must never
    // become a palette_map entry (254 is past the pens).
    if (q == CUBE_NO_PEN || palette.palette_map[i] == q)
      continue;
    palette.just_remapped[i] = 1;
    ++moved;
    if (--palette.pen_users[palette.palette_map[i]] == 0)
      ++freed;
    hold_pen(i, q);
  }
  return freed;
}

// The pending colours on pen p from colour i upward take their new RGB. With
// leave they also leave the pen (the allocation gives them pens of their own);
// otherwise the pen was recoloured for all of them.
void settle_pending(int i, int p, bool leave) {
  int n = Machine->config->total_colors;
  for (int j = i; j < n; ++j) {
    if (!palette.pending_dirty[j] || palette.palette_map[j] != p)
      continue;
    palette.pending_dirty[j] = 0;
    std::memcpy(palette.game_palette + 3 * j, palette.pending_rgb + 3 * j, 3);
    if (leave)
      palette.applied_use_flags[j] |= COLOUR_RGB_CHANGED;
  }
}

// Every colour on pen p changes to the same rgb in this frame.
bool all_move_together(int p, const uint8_t* rgb) {
  int n = Machine->config->total_colors;
  for (int j = 0; j < n; ++j)
    if (palette.palette_map[j] == p &&
        (!palette.pending_dirty[j] || std::memcmp(palette.pending_rgb + 3 * j, rgb, 3) != 0))
      return false;
  return true;
}

inline bool needs_attention(int c) {
  uint8_t u = palette.colour_use_flags[c];
  return (u & COLOUR_USED) && u != palette.applied_use_flags[c];
}

// Colour i's pending change: recolours its pen in place when it is the only
// user, or when every colour on the pen moves to the same RGB; otherwise the
// changed colours leave the pen.
void apply_pending_change(int i) {
  int p = palette.palette_map[i];
  const uint8_t* rgb = palette.pending_rgb + 3 * i;
  int pen = static_cast<int>(Machine->pen_table[i]);
  if (palette.pen_users[p] == 1) {
    palette.pending_dirty[i] = 0;
    std::memcpy(palette.game_palette + 3 * i, rgb, 3);
    std::memcpy(palette.pen_rgb + 3 * p, rgb, 3);
    osd_modify_pen(pen, rgb[0], rgb[1], rgb[2]);
  } else if (p < FIRST_FREE_PEN || !all_move_together(p, rgb)) {
    settle_pending(i, p, true);
  } else {
    std::memcpy(palette.pen_rgb + 3 * p, rgb, 3);
    osd_modify_pen(pen, rgb[0], rgb[1], rgb[2]);
    settle_pending(i, p, false);
  }
}

// Applies the pending changes and answers the colours that need attention
// afterwards: a change only touches colours from its own upward, so each
// colour is final once the walk reaches it.
int apply_pending_changes() {
  int n = Machine->config->total_colors;
  int waiting = 0;
  for (int i = 0; i < n; ++i) {
    if (palette.pending_dirty[i])
      apply_pending_change(i);
    waiting += needs_attention(i);
  }
  return waiting;
}

// Free pens from next to 253; next stays on the pen found. -1 when none.
int find_free_pen(int& next) {
  while (next < DYNAMIC_PENS && palette.pen_users[next] != 0)
    ++next;
  return next < DYNAMIC_PENS ? next : -1;
}

}  // namespace

uint8_t* palette_refresh_indexed8() {
  int n = Machine->config->total_colors;
  uint32_t* pen_table = Machine->pen_table;
  uint16_t* map = palette.palette_map;
  uint16_t* users = palette.pen_users;
  uint8_t* applied = palette.applied_use_flags;
  bool changed = false, reported = false, sharing = false;
  int next = FIRST_FREE_PEN;
  int overflow = 0;

  std::memset(palette.just_remapped, 0, static_cast<size_t>(n));
  int waiting = apply_pending_changes();
  if (waiting > 0) {
    int free_pens = 0;
    for (int p = 0; p < DYNAMIC_PENS; ++p)
      free_pens += users[p] == 0;
    if (waiting > free_pens) {
      sharing = true;
      palette_build_rgb_cube();
    }
  }

  // Only colour i's own flags change on the way, so the count ends the walk.
  for (int i = 0; i < n && waiting > 0; ++i) {
    if (!needs_attention(i))
      continue;
    --waiting;
    uint8_t u = palette.colour_use_flags[i];
    if (applied[i] & COLOUR_USED) {
      --users[map[i]];
      applied[i] &= static_cast<uint8_t>(~COLOUR_USED);
    }
    // A pen moved under prerendered pixels that were and stay prerendered.
    auto moved = [&]() {
      changed = true;
      if (applied[i] & u & COLOUR_PRERENDERED) {
        reported = true;
        palette.just_remapped[i] = 1;
      }
    };
    const uint8_t* rgb = palette.game_palette + 3 * i;

    // The special pen, or with sharing on the pen of the colour's cell.
    int shared = (u & COLOUR_SPECIAL_PEN) ? 1 : sharing ? rgb_cube[cube_cell(rgb)] : CUBE_NO_PEN;
    if (shared != CUBE_NO_PEN) {
      if (map[i] != shared)
        moved();
      hold_pen(i, shared);
      applied[i] = u;
      continue;
    }

    int p = map[i];
    if (users[p] == 0) {
      users[p] = 1;  // its previous pen is still free: taken back as it was
    } else {
      int found = find_free_pen(next);
      if (found < 0 && overflow == 0) {
        overflow = 1;
        sharing = true;
        int remap_moved = 0;
        if (palette_remap_to_cube(remap_moved) > 0) {
          next = FIRST_FREE_PEN;
          found = find_free_pen(next);
        }
        // Moved colours changed pens even when none came free: the colour
        // table and prerendered pixels must follow, or they keep naming old
        // pens that a later colour may recolour.
        if (remap_moved > 0)
          changed = reported = true;
      }
      if (found < 0) {
        ++overflow;  // no pen this frame; tried again at the next refresh
        continue;
      }
      moved();
      p = found;
      hold_pen(i, p);
    }

    // Recolour the pen, keeping the cube in step with it.
    uint8_t* pen_rgb = palette.pen_rgb + 3 * p;
    int old_cell = cube_cell(pen_rgb);
    if (rgb_cube[old_cell] == p)
      rgb_cube[old_cell] = CUBE_NO_PEN;
    std::memcpy(pen_rgb, rgb, 3);
    osd_modify_pen(static_cast<int>(pen_table[i]), rgb[0], rgb[1], rgb[2]);
    int new_cell = cube_cell(rgb);
    if (rgb_cube[new_cell] == CUBE_NO_PEN)
      rgb_cube[new_cell] = static_cast<uint8_t>(p);
    applied[i] = u;
  }

  if (overflow > 1) {
    int left_out = overflow - 1;
    ui_popup_message("Error: Palette overflow -%d", left_out);
    log_to_error_file("Error: no way to shrink the palette to 256 colors, left out %d colors.\n", left_out);
  }

  const uint8_t* const use = palette.colour_use_flags;
  for (int i = 0; i < n; ++i) {
    uint8_t u = use[i];
    if (u & COLOUR_USED)
      continue;
    if (applied[i] & COLOUR_USED)
      --users[map[i]];
    applied[i] = u;
  }

  if (changed)
    palette_rebuild_pen_colortable(false);
  return reported ? palette.just_remapped : nullptr;
}

void palette_postload_indexed8() {
  int n = Machine->config->total_colors;
  for (int c = 0; c < n; ++c) {
    // Only a colour that holds a pen may recolour it. A colour without one
    // (never given one, or its pen released) still names its last pen, which
    // may now belong to another colour or be a reserved pen: its loaded RGB
    // is in the game palette already and reaches a pen when it is next used.
    if (!(palette.applied_use_flags[c] & COLOUR_USED)) {
      palette.pending_dirty[c] = 0;
      continue;
    }
    std::memcpy(palette.pending_rgb + 3 * c, palette.game_palette + 3 * c, 3);
    palette.pending_dirty[c] = 1;
  }
}
