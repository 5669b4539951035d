// The display surfaces (DirectDraw's part of the display): not built yet.
// They never start, so every frame is painted by the window itself
// (host/window.h), the full-screen form included, and the window rules see
// DirectDraw off.
#pragma once

#include <cstdint>

struct Bitmap;

// The display mode the full-screen form covers. While the surfaces are off
// it is the desktop's, read again at every use (display_mode_in_use).
struct DisplayModeInUse {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
};

extern DisplayModeInUse current_display_mode;
extern double display_aspect_correction;  // 1.0 unless the mode's shape asks for a correction

int ddraw_startup();    // 0; the surfaces stay off
void ddraw_shutdown();  // the surfaces released and the desktop's mode back; nothing while off
bool ddraw_running();   // false: the surfaces never start
// 1 when the surfaces drew the frame, 0 to leave it to the window's painting.
int ddraw_draw_frame(Bitmap* bitmap, int force);

// current_display_mode, refreshed from the desktop while the surfaces are off.
const DisplayModeInUse& display_mode_in_use();
