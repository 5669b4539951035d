/*
 * Looks up, sizes and frees the machine's memory regions through one finder, and handles the
 * visible area and oriented bitmaps.
 */
#include "src/regions.h"

#include <cstdlib>
#include <cstring>

#include "src/machine.h"
#include "src/osd.h"
#include "src/standin.h"

namespace {

RegionSlot* find_region(int n) {
  if (n >= 0 && n < MAX_REGIONS)
    return &Machine->regions[n];
  // Reached only for numbers outside the slot range. Slots without memory are skipped, so a type
  // whose slot is empty counts as absent.
  for (RegionSlot& slot : Machine->regions)
    if (slot.base && slot.type == static_cast<uint32_t>(n))
      return &slot;
  return nullptr;
}

}  // namespace

uint8_t* region_base(int n) {
  RegionSlot* slot = find_region(n);
  return slot ? slot->base : nullptr;
}

uint32_t region_size(int n) {
  RegionSlot* slot = find_region(n);
  return slot && slot->base ? slot->length : 0;
}

void region_release(int n) {
  RegionSlot* slot = find_region(n);
  if (!slot)
    return;
  // free accepts null, so releasing an empty slot is harmless. Clearing the whole slot removes its
  // type as well as its pointer, so no later lookup returns the freed memory.
  std::free(slot->base);
  std::memset(slot, 0, sizeof *slot);
}

// Stand-in: the orientation is not applied yet, so both areas are the same.
void viewport_change(int min_x, int max_x, int min_y, int max_y) {
  standin_call("viewport_change");
  Machine->visible_rect = {min_x, max_x, min_y, max_y};
  Machine->screen_visible_rect = Machine->visible_rect;
  osd_visible_rect_moved(min_x, max_x, min_y, max_y);
}

Bitmap* bitmap_new_oriented(int width, int height, int depth) {
  if (Machine->orientation & ORIENT_TRANSPOSE)
    return osd_alloc_bitmap(height, width, depth);
  return osd_alloc_bitmap(width, height, depth);
}

void bitmap_delete(Bitmap* bitmap) { osd_release_bitmap(bitmap); }
