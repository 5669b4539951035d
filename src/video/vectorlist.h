// The vector list: one frame of a vector display's beam moves, as end points
// (with a colour and a beam intensity) and clip rectangles, with the previous
// frame's list kept beside it so a renderer can see what changed. It also
// holds what shapes the beam: an intensity scale, a random flicker, a gamma
// curve, mirror and transpose flags and the fraction bits of the coordinates.
// A vector generator fills the list while the emulated CPU runs; a renderer
// reads the state below at each screen update. No system of this build draws
// vectors; the UI's adjusters set the flicker and the intensity scale.
//
// A list keeps at most 4999 entries: an entry added to a full list lands in
// the spare last slot and is dropped, with "*** Warning! Vector list
// overflow!\n" in the error log each time. No state-save module.
#pragma once

#include <cstdint>
#include "src/machine/run_options.h"

struct Bitmap;

constexpr int BEAMLIST_ENTRIES = 5000;  // slots of each list, the spare one included
constexpr int32_t BEAM_POINT = 1;
constexpr int32_t BEAM_CLIP = 2;

// Bits of beam_flip_flags.
constexpr uint8_t BEAM_FLIP_MIRROR_X = 1;
constexpr uint8_t BEAM_FLIP_MIRROR_Y = 2;
constexpr uint8_t BEAM_FLIP_TRANSPOSE = 4;

// A point entry: the end point (x, y), its colour and intensity 0-255, and in
// x2, y2 the pixel-buffer range the renderer wrote for it; status BEAM_POINT,
// or 0 once the renderer found it repeats the previous frame's stroke. A clip
// entry: corners (x, y) and (x2, y2), status BEAM_CLIP, colour and intensity
// left as the slot had them.
struct VectorPoint {
  int32_t x;
  int32_t y;
  int32_t colour;
  int32_t intensity;
  int32_t x2;
  int32_t y2;
  int32_t status;
};
static_assert(sizeof(VectorPoint) * BEAMLIST_ENTRIES == 140000);

// The beam lists and the beam's settings.
struct VectorListState {
  // The list being filled this frame and the one drawn last (null until the
  // start), with their entries in use.
  VectorPoint* beamlist_new = nullptr;
  VectorPoint* beamlist_old = nullptr;
  int beamlist_new_count = 0;
  int beamlist_old_count = 0;
  int beamlist_clears_since_draw = 0;  // the renderer sets it to 0 when it draws
  uint8_t beam_flip_flags = 0;  // BEAM_FLIP_* bits
  int beam_coord_shift = 0;  // fraction bits of list coordinates
  float beam_intensity_scale = 1.5f;  // 1.5 at first
  float beam_flicker_level = 0.0f;  // 0-100 from the UI, to 255 from the option
  int beam_flicker_amount = 0;  // the level x 2.55, truncated: 254 at level 100
  float beam_gamma = 1.2f;  // 1.2 at first
  uint8_t beam_gamma_table[256] = {};  // intensity after gamma
  uint8_t beam_gamma_table_reversed[256] = {};  // the same, index 255 - i
};
extern VectorListState vector_list;
void vector_list_reset();  // empty lists and the first settings, as at program start

// Both lists allocated and empty, flicker from run_options.flicker, flip
// flags cleared, gamma tables from beam_gamma: 0; 1 when memory runs out
// (everything freed again).
int beamlist_start();
void beamlist_free();  // frees what exists; the pointers become null

// A new frame's list. The first clear after a draw keeps the drawn list as
// the old one (the lists are exchanged); a later clear only empties the new.
void beamlist_clear();
// Intensity scaled (255 at most) and, with flicker and above 0, moved at
// random by up to (128 / 65536) x amount of itself, kept within 0-255.
void beamlist_point(int x, int y, int colour, int intensity);
void beamlist_clip(int x1, int y1, int x2, int y2);

void beamlist_mirror_x(int flag);  // non-zero sets the bit, 0 clears it
void beamlist_mirror_y(int flag);
void beamlist_transpose(int flag);
void beamlist_coord_shift_set(int shift);
void beamlist_intensity_scale_set(float scale);
float beamlist_intensity_scale();
void beamlist_flicker_set(float level);
float beamlist_flicker();
void beamlist_gamma_set(float gamma);  // both tables rebuilt
float beamlist_gamma();

// The renderer's pixel access: element x of row y, no clipping.
void beamlist_plot8(Bitmap* bitmap, int x, int y, int pen);
void beamlist_plot16(Bitmap* bitmap, int x, int y, int pen);
int beamlist_read8(const Bitmap* bitmap, int x, int y);
int beamlist_read16(const Bitmap* bitmap, int x, int y);
