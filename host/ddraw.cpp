/*
 * Stands in for display surfaces that never run, so callers get the desktop's mode instead.
 */
#include "host/ddraw.h"

#include "host/platform/window.h"

DisplayModeInUse current_display_mode;
double display_aspect_correction = 1.0;

int ddraw_startup() { return 0; }

void ddraw_shutdown() {}

bool ddraw_running() { return false; }

int ddraw_draw_frame(Bitmap*, int) { return 0; }

const DisplayModeInUse& display_mode_in_use() {
  if (!ddraw_running()) {
    plat::DisplayMode mode;
    // A failed query leaves the last mode read, or zeros before the first success.
    if (plat::window::desktop_mode(&mode) == plat::ok)
      current_display_mode = {mode.width, mode.height, static_cast<int32_t>(mode.format.bits)};
  }
  return current_display_mode;
}
