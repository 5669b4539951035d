// Memory regions, the visible area and bitmaps in screen orientation. A region
// n <= 31 is a slot of Machine->regions; a larger n is a region type, found as
// the first slot of that type. Region memory is allocated with malloc.
#pragma once

#include <cstdint>

struct Bitmap;

uint8_t* region_base(int n);     // null when absent
uint32_t region_size(int n);     // 0 when absent
void region_release(int n);      // frees the memory and clears the slot
// Sets the visible area (game coordinates) and tells the host.
void viewport_change(int min_x, int max_x, int min_y, int max_y);
// A host bitmap, width and height exchanged when the machine's axes are swapped.
Bitmap* bitmap_new_oriented(int width, int height, int depth);
void bitmap_delete(Bitmap* bitmap);
