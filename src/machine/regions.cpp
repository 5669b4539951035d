/*
 * Looks after the running machine's memory regions, visible area and oriented bitmaps, and the
 * coin counters and lockouts. The region functions share the slots in Machine, where a number from
 * 0 to 31 picks a slot directly and any other is looked up as a type. Changing the viewport
 * converts game coordinates to screen ones, tells the host and records the result.
 */
#include "src/machine/regions.h"

#include <cstdlib>
#include <cstring>

#include "src/machine/machine.h"
#include "src/osd.h"

CoinState coin_state;

void coin_state_reset() { coin_state = CoinState{}; }

namespace {

constexpr int coin_slots = 4;

// A direct number returns its slot even when that is empty, so callers must check base. A type
// lookup passes over empty slots and returns the first match, which hides a later slot of the same
// type.
RegionSlot* find_region(int n) {
  if (n >= 0 && n < MAX_REGIONS)
    return &Machine->regions[n];
  for (RegionSlot& slot : Machine->regions)
    if (slot.base && slot.type == static_cast<uint32_t>(n))
      return &slot;
  return nullptr;
}

uint32_t video_flags() { return Machine->config ? Machine->config->video_flags : 0; }

}  // namespace

// Reflects an inclusive span within length. The ends trade places, so lo stays the smaller: 10 to
// 19 in 100 becomes 80 to 89.
void mirror_span(int32_t& lo, int32_t& hi, int length) {
  int32_t new_lo = length - 1 - hi;
  hi = length - 1 - lo;
  lo = new_lo;
}

uint8_t* region_base(int n) {
  RegionSlot* slot = find_region(n);
  return slot ? slot->base : nullptr;
}

uint32_t region_size(int n) {
  RegionSlot* slot = find_region(n);
  return slot && slot->base ? slot->length : 0;
}

RegionSlot* region_slot_alloc(int n, uint32_t length, uint32_t flags) {
  RegionSlot* slot = nullptr;
  if (n >= 0 && n < MAX_REGIONS) {
    slot = &Machine->regions[n];
    std::free(slot->base);  // a slot given again replaces its memory
    slot->base = nullptr;
  } else {
    for (RegionSlot& s : Machine->regions) {
      if (!s.base) {
        slot = &s;
        break;
      }
    }
    if (!slot)
      return nullptr;
    slot->type = static_cast<uint32_t>(n);
    slot->flags = flags;
  }
  slot->length = length;
  // A length of 0 still gets one byte, because a null base would mark the slot as empty. The
  // memory starts zeroed.
  slot->base = static_cast<uint8_t*>(std::calloc(length ? length : 1, 1));
  return slot->base ? slot : nullptr;
}

int region_alloc(int n, uint32_t length, uint32_t flags) { return region_slot_alloc(n, length, flags) ? 0 : 1; }

void region_release(int n) {
  RegionSlot* slot = find_region(n);
  if (!slot)
    return;
  std::free(slot->base);
  std::memset(slot, 0, sizeof *slot);
}

void viewport_change(int min_x, int max_x, int min_y, int max_y) {
  Machine->visible_rect = {min_x, max_x, min_y, max_y};
  const Bitmap* screen = Machine->screen_bitmap;
  Rect r;
  // A vector display shows its whole bitmap, whatever rectangle was asked for; only visible_rect
  // keeps the request.
  if (video_flags() & VIDEO_VECTOR_DISPLAY) {
    r = {0, screen->width - 1, 0, screen->height - 1};
  } else {
    r = Machine->visible_rect;
    int orientation = Machine->orientation;
    // The transpose must come before the mirrors: they reflect within the screen bitmap's width
    // and height, so the spans must already lie along its axes.
    if (orientation & ORIENT_TRANSPOSE)
      r = {r.min_y, r.max_y, r.min_x, r.max_x};
    if (orientation & ORIENT_MIRROR_X)
      mirror_span(r.min_x, r.max_x, screen->width);
    if (orientation & ORIENT_MIRROR_Y)
      mirror_span(r.min_y, r.max_y, screen->height);
  }
  osd_visible_rect_moved(r.min_x, r.max_x, r.min_y, r.max_y);
  Machine->screen_visible_rect = r;
}

Bitmap* bitmap_new_oriented(int width, int height, int depth) {
  if (Machine->orientation & ORIENT_TRANSPOSE)
    return osd_alloc_bitmap(height, width, depth);
  return osd_alloc_bitmap(width, height, depth);
}

// Takes its depth from the screen bitmap, which must therefore exist already.
Bitmap* screen_bitmap_new(int width, int height) {
  return bitmap_new_oriented(width, height, Machine->screen_bitmap->depth);
}

void bitmap_delete(Bitmap* bitmap) { osd_release_bitmap(bitmap); }

void coin_pulse_count(int counter, int state) {
  if (counter < 0 || counter >= coin_slots)
    return;
  // Only a change from zero to non-zero counts: from rest, the states 1, 1, 0, 1 add two.
  if (state && !coin_state.coin_last_state[counter])
    coin_state.coin_counters[counter] += 1;
  coin_state.coin_last_state[counter] = state;
}

void coin_slot_lock(int counter, int state) {
  if (counter >= 0 && counter < coin_slots)
    coin_state.coin_lockout[counter] = state;
}

void coin_slot_lock_all(int state) {
  for (int& lock : coin_state.coin_lockout) lock = state;
}

void sample_bank_free(SampleSet* set) {
  if (!set)
    return;
  // The samples are freed first, since the set holds the only pointers used to reach them here.
  for (int i = 0; i < set->count; ++i)
    std::free(set->samples[i]);
  std::free(set);
}
