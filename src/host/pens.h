// Host pens and colour tables: the pens the core writes into its bitmaps for
// colours (osd_setup_colors, osd_modify_pen, osd_query_pen_rgb and the gamma
// and brightness levels, declared in src/osd.h), the display gamma,
// brightness and dimming, and the lookup tables through which the blitters
// turn pens into display pixels.
// - 8-bit bitmaps: 256 pens, shown through the window palette, or through
//   blit_lookup8 (rebuilt from it) on deeper displays.
// - 15/16-bit bitmaps: count + 2 pens (pen 0 black, pen 1 white, the colours
//   from the top down) through blit_lookup16 on 16-bit displays and
//   blit_lookup32 on 24/32-bit ones.
// - Direct colour: 16-bit bitmaps hold 5-5-5 pixels (32768 pens, each its own
//   colour); 32-bit bitmaps hold display pixels and need no table.
// Stored colours are kept before gamma, brightness and dimming; the display
// colours of dirty pens are recomputed on drawn frames only. The UI
// foreground pen is never mapped, so on-screen text keeps full brightness.
// The pen state lives from osd_setup_colors until pens_close_display.
#pragma once

#include <cstdint>

#include "src/host/blit/blit.h"

struct Bitmap;
struct BlitJob;

enum ColourChannel { CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE };

struct PenState {
  int pen_count;             // pens with a stored colour; 0 while no tables exist
  uint8_t* pen_rgb;          // 3 bytes a pen: red, green, blue
  uint8_t* pen_dirty;        // 1 byte a pen; non-zero: the display colour is stale
  uint32_t* blit_lookup16;   // a pen's 16-bit display pixel v as v | v << 16
  uint32_t* blit_lookup32;   // a pen's 24/32-bit display pixel
  bool pens_changed;         // some pen is dirty
  bool modifiable_palette;   // osd_modify_pen allowed
  int bitmap_depth;          // 8, 16 (15 counted as 16) or 32
  bool direct_colour;        // the bitmap holds colours, not palette pens
  uint32_t ui_foreground_pen;
  const uint8_t* debugger_palette;  // the debugger's 16 RGB triplets
  float gamma;
  float brightness;          // 1.0 = 100 %
  float dim_factor;          // 1.0, less while the emulation is frozen
  int32_t gamma_table[256];  // level of each 8-bit channel value; low 8 bits used
  bool gamma_table_dirty;
  uint32_t blit_lookup8[256];  // the window palette in display pixels
  // What blit_lookup8 was made from: it is made again only when the window
  // palette or the display's pixel format differs.
  struct Lookup8Source {
    bool made;
    bool to16;
    int32_t reduce_shift[3];
    int32_t pos16_shift[3];
    int32_t pos32_shift[3];
    uint8_t palette[256 * 4];  // window_palette's bytes
  } lookup8_source;
};

extern PenState pen_state;

// The display's pixel format (the colour shifts) lives in blit_state
// (host/blit/blit.h), with the blitters that read it.

// The display opens: bitmap depth, direct colour from VIDEO_DIRECT_COLOUR,
// gamma from the option, full brightness, no dimming, gamma table due.
void pens_open_display(int depth, uint32_t video_flags);
void pens_close_display();  // frees the four pen tables

void mark_all_pens_dirty();    // the gamma table stays as it is
void rebuild_gamma_table();    // when due; once a drawn frame
// Once a drawn frame, after rebuild_gamma_table: pushes the dirty pens to the
// window palette (8-bit bitmap) or the lookup tables (15/16-bit).
void apply_pen_changes(const Bitmap* bitmap);
void window_palette_sync();    // dirty pens to set_window_palette_entry
void refresh_pen_tables();     // dirty pens to blit_lookup16/32; marks the dirty map with dirty on
// The lookup for the job's source and display depths, or null (8-bit display,
// 32-bit source). *remade, when asked, is set when the entries may differ
// from those the same table held at the last call.
const uint32_t* blit_lookup_for(const BlitJob* job, bool* remade = nullptr);
// Dims the display colours (1.0 = none) from the next drawn frame on.
void display_dim_factor_set(float factor);
