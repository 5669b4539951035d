// Small services of the running machine: its memory regions, the visible
// area and its screen-bitmap form under the orientation, bitmaps in screen
// orientation and four coin counters with lockouts. (Screen mirroring and
// snapshots, which reach the tile maps and PNG, are video services:
// src/video/mirror.h, src/video/snapshot.h.)
// A region n <= 31 is a slot of Machine->regions; a larger n is a region type
// (0x81 and up), found as the first slot of that type. Region memory is
// allocated with malloc. viewport_change expects the screen bitmap and the
// machine configuration to exist.
#pragma once

#include <cstdint>

struct Bitmap;
struct RegionSlot;

uint8_t* region_base(int n);     // null when absent
uint32_t region_size(int n);     // 0 when absent
// Allocates a zeroed region: slot n keeps its type and flags; a type takes the
// first empty slot with that type and flags. 0 ok, 1 no free slot or no memory.
int region_alloc(int n, uint32_t length, uint32_t flags);
// The same, answering the slot that now holds the zeroed region, or null.
// A slot 0-31 given again has its old memory freed first.
RegionSlot* region_slot_alloc(int n, uint32_t length, uint32_t flags);
void region_release(int n);      // frees the memory and clears the slot

// Sets the visible area (game coordinates), derives Machine->screen_visible_rect
// (transpose, then mirror x, then mirror y) and tells the host.
void viewport_change(int min_x, int max_x, int min_y, int max_y);
// Mirrors an inclusive span [lo, hi] against an axis of the given length.
void mirror_span(int32_t& lo, int32_t& hi, int length);

// A host bitmap, width and height exchanged when the machine's axes are swapped.
Bitmap* bitmap_new_oriented(int width, int height, int depth);
Bitmap* screen_bitmap_new(int width, int height);  // at the screen bitmap's depth
void bitmap_delete(Bitmap* bitmap);

// Coin counters count rising edges of the state given; the lockouts lock a
// coin input out while non-zero. Counters above 3 are ignored.
struct CoinState {
  uint32_t coin_counters[4] = {};  // kept in the system's input settings
  int coin_last_state[4] = {};
  int coin_lockout[4] = {};  // read by the input port update
};
extern CoinState coin_state;
void coin_state_reset();  // counters, edges and lockouts cleared, as at program start
void coin_pulse_count(int counter, int state);
void coin_slot_lock(int counter, int state);
void coin_slot_lock_all(int state);

// A loaded sample set: one allocation of a count and that many sample records
// (each its own allocation, null when absent).
struct SampleSet {
  int32_t count;
  void* samples[];
};
void sample_bank_free(SampleSet* set);  // each sample, then the set; null does nothing
