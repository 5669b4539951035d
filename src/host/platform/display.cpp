/*
 * Checks the arguments that can be judged without backend state, then hands each call to the Ops
 * record that backends() currently selects. Nothing is kept here between calls, so surfaces, the
 * open window and the palette live in the backend. Two calls do more than forward: modes thins the
 * backend's list, and create_surface works out the row pitch.
 */
#include "src/host/platform/display.h"

#include <algorithm>

#include "src/host/platform/backend_records.h"
#include "src/host/platform/display_backend.h"

namespace plat::display {
namespace {

const Ops& ops() { return *backends().display; }

// The range test runs first, so bits_for_bytes is asked only about 1 to 4 bytes. The channel masks
// are not compared.
bool format_valid(const PixelFormat& f) {
  return f.bytes >= 1 && f.bytes <= 4 && f.bits == bits_for_bytes(f.bytes);
}

}  // namespace

Result modes(bool with_refresh, std::vector<DisplayMode>* out) {
  if (!out) return err_generic;
  // Collected apart from *out, so a backend failure leaves the caller's list as it was.
  std::vector<DisplayMode> offered;
  if (Result r = ops().modes(&offered); r != ok) return r;
  out->clear();
  for (DisplayMode m : offered) {
    if (!with_refresh) {
      // Cleared before the comparison: 640 x 480 at 60 and at 75 Hz in one format become a single
      // entry with refresh 0.
      m.refresh = 0;
      auto same = [&m](const DisplayMode& o) {
        return o.width == m.width && o.height == m.height && o.format == m.format;
      };
      if (std::any_of(out->begin(), out->end(), same)) continue;
    }
    out->push_back(m);
  }
  return ok;
}

Result current_mode(DisplayMode* out) {
  if (!out) return err_generic;
  return ops().current_mode(out);
}

Result set_mode(int32_t w, int32_t h, uint32_t bytes, uint32_t refresh) { return ops().set_mode(w, h, bytes, refresh); }
Result restore_mode() { return ops().restore_mode(); }
Result open(window::Window w, window::Form form) { return ops().open(w, form); }
void close() { ops().close(); }

Result create_surface(int32_t w, int32_t h, const PixelFormat& format, Surface* out) {
  if (!out || !format_valid(format)) return err_generic;
  // Must precede the pitch sum, which converts w to unsigned. A width of 101 at 3 bytes gives 303,
  // padded to 304.
  if (w < 1 || h < 1 || w > max_surface_side || h > max_surface_side) return err_generic;
  // Rows padded to 16 bytes, so wide stores at a row's end stay inside it.
  uint64_t pitch = (uint64_t(w) * format.bytes + 15) & ~uint64_t(15);
  // The sides alone do not bound the size: 8192 x 8192 passes at 2 bytes (exactly 128 MiB) but not
  // at 4.
  if (pitch * uint64_t(h) > max_surface_bytes) return err_generic;
  return ops().create_surface(w, h, format, static_cast<int32_t>(pitch), out);
}

void release_surface(Surface s) { ops().release_surface(s); }

Result lock(Surface s, Locked* out) {
  if (!out) return err_generic;
  return ops().lock(s, out);
}

void unlock(Surface s) { ops().unlock(s); }
Result fill_black(Surface s, const Rect& r) { return ops().fill_black(s, r); }
Result present_1to1(Surface s, int32_t x, int32_t y) { return ops().present_1to1(s, x, y); }
Result present_stretch(Surface s, const Rect& src, const Rect& dst) { return ops().present_stretch(s, src, dst); }
Result present(bool vsync) { return ops().present(vsync); }

Result paint_image(window::Window w, const Image& image, int32_t x, int32_t y) {
  // A negative pitch fails here too, as the row size is never below 0. An image with a zero side
  // passes, even with a null base.
  if (!format_valid(image.format) || image.width < 0 || image.height < 0 || image.width > max_surface_side ||
      image.height > max_surface_side || int64_t(image.pitch) < int64_t(image.width) * image.format.bytes ||
      (!image.base && image.width > 0 && image.height > 0))
    return err_generic;
  return ops().paint_image(w, image, x, y);
}

Result set_palette(std::span<const PaletteEntry, 256> entries) { return ops().set_palette(entries); }
Result set_gamma_ramp(const GammaRamp& ramp) { return ops().set_gamma_ramp(ramp); }

Result get_gamma_ramp(GammaRamp* out) {
  if (!out) return err_generic;
  return ops().get_gamma_ramp(out);
}

bool clip_is_single_rect(const Rect&) { return true; }

}  // namespace plat::display
