/*
 * Allocates and frees bitmaps as three zeroed blocks: the Bitmap itself, its pixels and a table of
 * row pointers. The pointers skip the margins, so line[0][0] is the first visible pixel.
 */
#include "src/host/bitmap.h"

#include <cstdlib>

#include "src/osd.h"

namespace {

constexpr int margin = 16;  // spare pixels left and right, spare rows above and below

int bytes_per_pixel(int depth) {
  switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 32: return 4;
    default: return 0;
  }
}

}  // namespace

Bitmap* osd_alloc_bitmap(int width, int height, int depth) {
  int bpp = bytes_per_pixel(depth);
  if (bpp == 0) {
    log_to_error_file("osd_alloc_bitmap() unknown depth %d\n", depth);
    return nullptr;
  }
  if (width < 0 || height < 0 || width > max_bitmap_side || height > max_bitmap_side)
    return nullptr;
  // In pixels: a width of 321 rounds up to 328 and gives a stride of 360.
  size_t stride = ((static_cast<size_t>(width) + 7) & ~size_t{7}) + 2 * margin;
  size_t rows = static_cast<size_t>(height) + 2 * margin;
  auto* bitmap = static_cast<Bitmap*>(std::calloc(1, sizeof(Bitmap)));
  auto* base = static_cast<unsigned char*>(std::calloc(rows * stride, bpp));
  auto* lines = static_cast<void**>(std::calloc(rows, sizeof(void*)));
  // Freeing null does nothing, so whichever blocks were obtained are released.
  if (!bitmap || !base || !lines) {
    std::free(bitmap);
    std::free(base);
    std::free(lines);
    return nullptr;
  }
  for (size_t r = 0; r < rows; ++r)
    lines[r] = base + (r * stride + margin) * bpp;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->depth = depth;
  bitmap->base = base;
  // Indexes from -16 to height + 15 therefore reach valid rows.
  bitmap->line = lines + margin;
  return bitmap;
}

void osd_release_bitmap(Bitmap* bitmap) {
  if (!bitmap)
    return;
  std::free(bitmap->base);
  // The table began 16 entries before line, and free needs that original pointer.
  std::free(bitmap->line - margin);
  std::free(bitmap);
}
