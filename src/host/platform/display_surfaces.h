// Private to the display backends: the CPU side of the display's surfaces,
// the same in the headless and the SDL backend. A surface is a buffer of
// pitch x height bytes in its format, black when made, with its lock and
// whether it may have changed since the backend last read it. Surfaces are
// numbered from 1 in the order made; a released one keeps its number (never
// reused within a run) and is found no more. No SDL here: plen_platform is
// built without it.
#pragma once

#include <cstdint>
#include <vector>

#include "src/host/platform/display.h"

namespace plat::display {

struct SurfaceBuffer {
  bool alive = false;
  bool locked = false;   // between lock and unlock
  bool written = true;   // may differ from what the backend last read of it
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  PixelFormat format;
  std::vector<uint8_t> pixels;
};

struct SurfaceStore {
  std::vector<SurfaceBuffer> surfaces;  // index = id - 1
  uint32_t live = 0;                    // alive ones
};

// A black buffer (the caller has checked size, format and pitch); false when
// its memory cannot be had, and nothing is kept.
bool surfaces_add(SurfaceStore& store, int32_t w, int32_t h, const PixelFormat& format, int32_t pitch,
                  Surface* out);
SurfaceBuffer* surfaces_find(SurfaceStore& store, Surface s);  // null for none and for a released one
void surfaces_release(SurfaceStore& store, SurfaceBuffer& buffer);  // its memory is freed
Locked surfaces_view(SurfaceBuffer& buffer);                  // the memory, without locking
Locked surfaces_lock(SurfaceBuffer& buffer);                  // locked, and counted as written
void surfaces_unlock(SurfaceBuffer& buffer);
void surfaces_fill_black(SurfaceBuffer& buffer, const Rect& r);  // clipped to the surface

}  // namespace plat::display
