/*
 * Collects a frame's beam end points and clip rectangles in one list while the previous frame's
 * stays readable in a second. beamlist_start must succeed before anything is added, because
 * entries are written straight through the list pointer. Each frame then begins with
 * beamlist_clear, and beamlist_point and beamlist_clip fill the slot at the current count before
 * append claims it. Intensity scale and flicker are applied as a point is stored, so changing them
 * leaves stored points alone; gamma only goes into tables, and the flip flags and coordinate shift
 * are just kept here.
 */
#include "src/machine/run_options.h"
#include "src/video/vectorlist.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "src/osd.h"

VectorListState vector_list;

// Overwrites the list pointers without freeing them, so beamlist_free has to come first if lists
// are allocated. The gamma tables stay all 0 until beamlist_start or beamlist_gamma_set builds
// them.
void vector_list_reset() { vector_list = VectorListState{}; }

namespace {

constexpr int most_entries = BEAMLIST_ENTRIES - 1;  // the last slot only takes what is dropped
constexpr int max_flicker_amount = 65535;           // 128 x 255 x 65535 < 2^31

void build_gamma_tables() {
  for (int i = 0; i < 256; ++i) {
    // With gamma 1.2, i = 128 gives 143.58, stored as 143; the ends 0 and 255 stay where they are.
    const double v = std::pow(i / 255.0, 1 / vector_list.beam_gamma) * 255.0;
    // A NaN from a gamma of NaN gives 0, not an undefined conversion.
    const uint8_t level = v >= 255.0 ? 255 : v > 0.0 ? static_cast<uint8_t>(v) : 0;
    vector_list.beam_gamma_table[i] = level;
    vector_list.beam_gamma_table_reversed[255 - i] = level;
  }
}

// The slot just written becomes an entry, unless the list is full.
void append() {
  // Slot 4998 takes the 4999th entry. One more is written to slot 4999, the count goes to 5000 and
  // back to 4999, and the next entry overwrites that same slot, so writes never leave the array.
  if (++vector_list.beamlist_new_count > most_entries) {
    vector_list.beamlist_new_count = most_entries;
    log_to_error_file("*** Warning! Vector list overflow!\n");
  }
}

// intensity x scale truncated, at most 255; kept off the float-to-int edges
// so that any scale a caller sets converts safely.
int scaled_intensity(int intensity) {
  const float scaled = static_cast<float>(intensity) * vector_list.beam_intensity_scale;
  // Negated so that a NaN, which fails every comparison, also gives 255. At scale 1.5, intensity
  // 100 becomes 150, and 200 becomes 300 and is held at 255.
  if (!(scaled < 256.0f))
    return 255;
  if (scaled <= -2147483648.0f)
    return -2147483647 - 1;
  return static_cast<int>(scaled);
}

void set_flag(uint8_t bit, int flag) {
  if (flag)
    vector_list.beam_flip_flags |= bit;
  else
    vector_list.beam_flip_flags &= static_cast<uint8_t>(~bit);
}

}  // namespace

int beamlist_start() {
  // The option's level replaces any set earlier; intensity scale, gamma and coordinate shift carry
  // over from before the start.
  beamlist_flicker_set(run_options.flicker);
  vector_list.beamlist_new_count = 0;
  vector_list.beamlist_old_count = 0;
  vector_list.beamlist_clears_since_draw = 0;
  // Frees the lists of an earlier start, so starting twice does not leak them.
  beamlist_free();
  vector_list.beamlist_new = new (std::nothrow) VectorPoint[BEAMLIST_ENTRIES]();
  vector_list.beamlist_old = new (std::nothrow) VectorPoint[BEAMLIST_ENTRIES]();
  if (!vector_list.beamlist_new || !vector_list.beamlist_old) {
    beamlist_free();
    return 1;
  }
  beamlist_mirror_x(0);
  beamlist_mirror_y(0);
  beamlist_transpose(0);
  build_gamma_tables();
  return 0;
}

void beamlist_free() {
  delete[] vector_list.beamlist_new;
  delete[] vector_list.beamlist_old;
  vector_list.beamlist_new = nullptr;
  vector_list.beamlist_old = nullptr;
}

void beamlist_clear() {
  // Exchanging again before a draw would put a list that was never drawn in place of the drawn one
  // the renderer compares with.
  if (vector_list.beamlist_clears_since_draw == 0) {
    vector_list.beamlist_old_count = vector_list.beamlist_new_count;
    std::swap(vector_list.beamlist_new, vector_list.beamlist_old);
  }
  vector_list.beamlist_new_count = 0;
  ++vector_list.beamlist_clears_since_draw;
}

void beamlist_point(int x, int y, int colour, int intensity) {
  int i = scaled_intensity(intensity);
  if (vector_list.beam_flicker_amount != 0 && i > 0) {
    const int r = std::rand() & 0xff;
    // With i = 200 and amount 254, r = 0 adds 99 and the clamp cuts 299 to 255; r = 255 gives
    // -98.4, which shifts down to -99 and leaves 101.
    i += ((128 - r) * i * vector_list.beam_flicker_amount) >> 16;  // an arithmetic shift: down as well as up
    i = i < 0 ? 0 : i > 255 ? 255 : i;
  }
  VectorPoint& p = vector_list.beamlist_new[vector_list.beamlist_new_count];
  p.x = x;
  p.y = y;
  p.colour = colour;
  p.intensity = i;
  p.status = BEAM_POINT;
  append();
}

// The slot may hold an entry from an earlier frame, since clearing resets only the count; the
// status tells which fields count.
void beamlist_clip(int x1, int y1, int x2, int y2) {
  VectorPoint& p = vector_list.beamlist_new[vector_list.beamlist_new_count];
  p.x = x1;
  p.y = y1;
  p.x2 = x2;
  p.y2 = y2;
  p.status = BEAM_CLIP;
  append();
}

void beamlist_mirror_x(int flag) { set_flag(BEAM_FLIP_MIRROR_X, flag); }
void beamlist_mirror_y(int flag) { set_flag(BEAM_FLIP_MIRROR_Y, flag); }
void beamlist_transpose(int flag) { set_flag(BEAM_FLIP_TRANSPOSE, flag); }

void beamlist_coord_shift_set(int shift) { vector_list.beam_coord_shift = shift; }

void beamlist_intensity_scale_set(float scale) { vector_list.beam_intensity_scale = scale; }
float beamlist_intensity_scale() { return vector_list.beam_intensity_scale; }

// The level is kept as given for beamlist_flicker; only the derived amount is limited.
void beamlist_flicker_set(float level) {
  vector_list.beam_flicker_level = level;
  // 2.55 as a double: 100 x 2.55 falls just short of 255, so level 100 gives
  // 254. Amounts are kept where a point's flicker product fits an int (the
  // option allows levels to 255, far inside); NaN gives 0.
  const double amount = level * 2.55;
  vector_list.beam_flicker_amount = amount >= max_flicker_amount    ? max_flicker_amount
                                    : amount <= -max_flicker_amount ? -max_flicker_amount
                                    : amount == amount              ? static_cast<int>(amount)
                                                                    : 0;
}
float beamlist_flicker() { return vector_list.beam_flicker_level; }

void beamlist_gamma_set(float gamma) {
  vector_list.beam_gamma = gamma;
  build_gamma_tables();
}
float beamlist_gamma() { return vector_list.beam_gamma; }

// Keeps the pen's low 8 bits; rows must hold one byte per pixel, and the caller keeps x and y
// inside the bitmap.
void beamlist_plot8(Bitmap* bitmap, int x, int y, int pen) {
  static_cast<uint8_t*>(bitmap->line[y])[x] = static_cast<uint8_t>(pen);
}
void beamlist_plot16(Bitmap* bitmap, int x, int y, int pen) {
  static_cast<uint16_t*>(bitmap->line[y])[x] = static_cast<uint16_t>(pen);
}
int beamlist_read8(const Bitmap* bitmap, int x, int y) { return static_cast<const uint8_t*>(bitmap->line[y])[x]; }
int beamlist_read16(const Bitmap* bitmap, int x, int y) { return static_cast<const uint16_t*>(bitmap->line[y])[x]; }
