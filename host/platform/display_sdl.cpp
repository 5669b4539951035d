// The SDL backend of the display: not written yet. Every call says so rather
// than pretending to show anything.
#include "host/platform/display_backend.h"

namespace plat::display {
namespace {

Result sdl_modes(std::vector<DisplayMode>*) { return err_unavailable; }
Result sdl_current_mode(DisplayMode*) { return err_unavailable; }
Result sdl_set_mode(int32_t, int32_t, uint32_t, uint32_t) { return err_unavailable; }
Result sdl_restore_mode() { return err_unavailable; }
Result sdl_open(window::Window, window::Form) { return err_unavailable; }
void sdl_close() {}
Result sdl_create_surface(int32_t, int32_t, const PixelFormat&, int32_t, Surface*) { return err_unavailable; }
void sdl_release_surface(Surface) {}
Result sdl_lock(Surface, Locked*) { return err_unavailable; }
void sdl_unlock(Surface) {}
Result sdl_fill_black(Surface, const Rect&) { return err_unavailable; }
Result sdl_present_1to1(Surface, int32_t, int32_t) { return err_unavailable; }
Result sdl_present_stretch(Surface, const Rect&, const Rect&) { return err_unavailable; }
Result sdl_present(bool) { return err_unavailable; }
Result sdl_paint_image(window::Window, const Image&, int32_t, int32_t) { return err_unavailable; }
Result sdl_set_palette(std::span<const PaletteEntry, 256>) { return err_unavailable; }
Result sdl_set_gamma_ramp(const GammaRamp&) { return err_unavailable; }
Result sdl_get_gamma_ramp(GammaRamp*) { return err_unavailable; }

}  // namespace

const Ops sdl_ops = {
    .modes = sdl_modes,
    .current_mode = sdl_current_mode,
    .set_mode = sdl_set_mode,
    .restore_mode = sdl_restore_mode,
    .open = sdl_open,
    .close = sdl_close,
    .create_surface = sdl_create_surface,
    .release_surface = sdl_release_surface,
    .lock = sdl_lock,
    .unlock = sdl_unlock,
    .fill_black = sdl_fill_black,
    .present_1to1 = sdl_present_1to1,
    .present_stretch = sdl_present_stretch,
    .present = sdl_present,
    .paint_image = sdl_paint_image,
    .set_palette = sdl_set_palette,
    .set_gamma_ramp = sdl_set_gamma_ramp,
    .get_gamma_ramp = sdl_get_gamma_ramp,
};

}  // namespace plat::display
