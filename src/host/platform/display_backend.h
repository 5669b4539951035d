// Private to the display service: the record each backend fills in. Same
// contracts as the public calls of display.h, with the caller's arguments
// already checked where no backend state is needed: out pointers are never
// null, surface sizes and formats are in bounds (the pitch worked out), an
// image to paint is well formed.
#pragma once

#include "src/host/platform/display.h"

namespace plat::display {

struct Ops {
  Result (*modes)(std::vector<DisplayMode>* out);  // every mode with its refresh rates
  Result (*current_mode)(DisplayMode* out);
  Result (*set_mode)(int32_t w, int32_t h, uint32_t bytes, uint32_t refresh);
  Result (*restore_mode)();
  Result (*open)(window::Window w, window::Form form);
  void (*close)();
  Result (*create_surface)(int32_t w, int32_t h, const PixelFormat& format, int32_t pitch, Surface* out);
  void (*release_surface)(Surface s);
  Result (*lock)(Surface s, Locked* out);
  void (*unlock)(Surface s);
  Result (*fill_black)(Surface s, const Rect& r);
  Result (*present_1to1)(Surface s, int32_t x, int32_t y);
  Result (*present_stretch)(Surface s, const Rect& src, const Rect& dst);
  Result (*present)(bool vsync);
  Result (*paint_image)(window::Window w, const Image& image, int32_t x, int32_t y);
  Result (*set_palette)(std::span<const PaletteEntry, 256> entries);
  Result (*set_gamma_ramp)(const GammaRamp& ramp);
  Result (*get_gamma_ramp)(GammaRamp* out);
};

extern const Ops headless_ops;
extern const Ops sdl_ops;  // plen_platform_sdl

}  // namespace plat::display
