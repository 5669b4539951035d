// Screen mirroring: the whole screen flipped in x, in y or both, on top of
// the machine orientation. A change redraws the next frame in full, flips
// every tile map and moves the visible area to the configuration's default,
// mirrored. Expects the screen bitmap and the machine configuration to exist.
#pragma once

// Non-zero: on; setting the state a mirror already has does nothing.
void set_screen_mirror_x(int on);
void set_screen_mirror_y(int on);
void set_screen_mirror(int on);  // both, x first
struct MirrorState {
  int screen_mirror_x = 0;  // 0 or -1
  int screen_mirror_y = 0;
};
extern MirrorState screen_mirror;
void screen_mirror_reset();  // no mirroring, as at program start
