#include "src/video/mirror.h"

#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/video/tilemap.h"

MirrorState screen_mirror;

void screen_mirror_reset() { screen_mirror = MirrorState{}; }

namespace {

// The visible area moved by the present mirrors, from the configuration's default.
void viewport_from_mirrors() {
  const MachineSetup& config = *Machine->config;
  Rect r = config.default_visible_rect;
  if (screen_mirror.screen_mirror_x)
    mirror_span(r.min_x, r.max_x, config.screen_width);
  if (screen_mirror.screen_mirror_y)
    mirror_span(r.min_y, r.max_y, config.screen_height);
  viewport_change(r.min_x, r.max_x, r.min_y, r.max_y);
}

void mirror_changed() {
  mark_frame_for_redraw();
  tilelayer_set_flip(nullptr, (screen_mirror.screen_mirror_x & TLFLIP_X) | (screen_mirror.screen_mirror_y & TLFLIP_Y));
  viewport_from_mirrors();
}

// Any non-zero argument means on; setting the flag it already has does nothing.
void set_mirror_flag(int& mirror, int on) {
  int flag = on ? -1 : 0;
  if (flag == mirror)
    return;
  mirror = flag;
  mirror_changed();
}

}  // namespace

void set_screen_mirror_x(int on) { set_mirror_flag(screen_mirror.screen_mirror_x, on); }
void set_screen_mirror_y(int on) { set_mirror_flag(screen_mirror.screen_mirror_y, on); }

void set_screen_mirror(int on) {
  set_screen_mirror_x(on);
  set_screen_mirror_y(on);
}
