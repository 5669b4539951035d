/*
 * Keeps surfaces as CPU buffers in a vector that never shrinks, so an id stays its slot's index
 * plus one; locks and black fills set the written flag, by which a backend knows to read the
 * pixels again.
 */
#include "src/host/platform/display_surfaces.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace plat::display {

bool surfaces_add(SurfaceStore& store, int32_t w, int32_t h, const PixelFormat& format, int32_t pitch,
                  Surface* out) {
  SurfaceBuffer buffer;
  buffer.alive = true;
  buffer.width = w;
  buffer.height = h;
  buffer.pitch = pitch;
  buffer.format = format;
  try {
    buffer.pixels.assign(size_t(pitch) * h, 0);
    // Growing the vector can move the records, so a pointer from surfaces_find must not be held
    // across an add.
    store.surfaces.push_back(std::move(buffer));
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++store.live;
  *out = static_cast<Surface>(store.surfaces.size());
  return true;
}

SurfaceBuffer* surfaces_find(SurfaceStore& store, Surface s) {
  if (s == no_surface || s > store.surfaces.size()) return nullptr;
  SurfaceBuffer* buffer = &store.surfaces[s - 1];
  return buffer->alive ? buffer : nullptr;
}

void surfaces_release(SurfaceStore& store, SurfaceBuffer& buffer) {
  if (!buffer.alive) return;
  // The slot stays, emptied and not alive, so later ids keep their index.
  buffer = SurfaceBuffer{};
  --store.live;
}

Locked surfaces_view(SurfaceBuffer& buffer) {
  return {buffer.pixels.data(), buffer.pitch, buffer.width, buffer.height, buffer.format};
}

Locked surfaces_lock(SurfaceBuffer& buffer) {
  buffer.locked = true;
  // Writes through the returned pointer go unseen, so the lock itself counts as a change.
  buffer.written = true;
  return surfaces_view(buffer);
}

void surfaces_unlock(SurfaceBuffer& buffer) { buffer.locked = false; }

void surfaces_fill_black(SurfaceBuffer& buffer, const Rect& r) {
  // With width 8, left -5 and right 10 clear columns 0 to 7.
  int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, buffer.width);
  int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, buffer.height);
  if (x0 >= x1 || y0 >= y1) return;
  // Colour 0 is all zero bytes in every format.
  size_t row_bytes = size_t(x1 - x0) * buffer.format.bytes;
  for (int32_t y = y0; y < y1; ++y)
    std::memset(buffer.pixels.data() + size_t(y) * buffer.pitch + size_t(x0) * buffer.format.bytes, 0, row_bytes);
  buffer.written = true;
}

}  // namespace plat::display
