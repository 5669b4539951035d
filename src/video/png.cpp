#include "src/video/png.h"

#include "src/osd.h"
#include "src/standin.h"

namespace {

PngStoredBitmap last_stored;

uint32_t pixel_at(const Bitmap* b, int x, int y) {
  const void* row = b->line[y];
  switch (b->depth) {
    case 8: return static_cast<const uint8_t*>(row)[x];
    case 15:
    case 16: return static_cast<const uint16_t*>(row)[x];
    default: return static_cast<const uint32_t*>(row)[x];
  }
}

}  // namespace

int pngfile_store_bitmap(FakeFileHandle*, Bitmap* bitmap) {
  standin_call("pngfile_store_bitmap");
  last_stored = PngStoredBitmap{bitmap->width, bitmap->height, bitmap->depth, {}};
  last_stored.pixels.reserve(static_cast<size_t>(bitmap->width) * bitmap->height);
  for (int y = 0; y < bitmap->height; ++y)
    for (int x = 0; x < bitmap->width; ++x)
      last_stored.pixels.push_back(pixel_at(bitmap, x, y));
  return 1;
}

const PngStoredBitmap& pngfile_last_stored() { return last_stored; }
