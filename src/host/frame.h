// Frame pacing and the display as the core meets it (osd_open_display,
// osd_end_display, osd_visible_rect_moved, osd_dirty_rect, osd_frame_dropped,
// osd_present_frame, osd_take_snapshot and osd_freeze in src/osd.h).
//
// Frames run in cycles of 12. The option frameskip (0-11; a value outside runs
// as the nearest level, and the display's calls store it so) is how many of
// each 12 are not drawn, chosen by frame_skip_pattern; frame 0 of a cycle is
// always drawn. A drawn frame waits on the host clock for its slot, counted from the
// cycle's start (throttle on, syncrefresh off); skipped frames never wait. The
// speed is measured once a cycle, from one frame 0 to the next, and drives the
// automatic frame skip. The wait sleeps until about 2 ms before the slot and
// spins for the rest.
//
// Hotkeys, tested on every presented frame: frameskip up and down (cycling
// auto, 0 .. 11, auto), throttle on/off, the speed text on/off, Alt+Enter for
// full screen. The speed text is drawn into the frame's UI area, right-aligned
// on its first line. The average frame rate from the first emulated second on
// is printed when the display closes; with frames_to_run set, the run is asked
// to end (window_state.host_quit_requested) once that many frames have been drawn since.
//
// The window itself (sizing, drawing, events, full screen) belongs to the
// window layer; this module only calls it.
#pragma once

#include <cstdint>

struct Bitmap;

constexpr int frame_cycle = 12;  // frames in a skip cycle
constexpr int max_frameskip = 11;

// Row: skip level; column: position in the cycle; 1 = not drawn. Level L
// skips exactly L frames of 12, spread over the cycle.
inline constexpr uint8_t frame_skip_pattern[frame_cycle][frame_cycle] = {
    /*  0 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  1 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    /*  2 */ {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
    /*  3 */ {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    /*  4 */ {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
    /*  5 */ {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1},
    /*  6 */ {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    /*  7 */ {0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1},
    /*  8 */ {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1},
    /*  9 */ {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
    /* 10 */ {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1},
    /* 11 */ {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

// The visible area in bitmap coordinates, inclusive.
struct VisibleArea {
  int min_x = 0;
  int max_x = 0;
  int min_y = 0;
  int max_y = 0;
  int width = 1;
  int height = 1;
};

// The pacing state; tests read and set it here.
struct FrameState {
  double host_fps = 0;              // the machine's frame rate, taken when the display opens
  int frame_in_cycle = 0;           // 0-11: the frame being presented
  bool first_frame_pending = false;
  uint64_t cycle_start_ticks = 0;   // when this cycle's frame 0 was drawn (a frame time early at first)
  uint64_t throttle_base_ticks = 0; // where this cycle's due times count from
  int speed_percent = 100;          // emulation speed in percent of real time
  int skip_balance = 0;             // the automatic frame skip's counter
  bool show_fps = false;            // speed text on every frame
  int fps_display_countdown = 0;    // drawn frames the text still shows after a frameskip key
  int frames_displayed = 0;         // drawn frames since the measurement started
  uint64_t fps_start_ticks = 0;     // 0: not started (the first emulated second not over)
  uint64_t last_frame_ticks = 0;
  int frame_count_acc = 0;          // emulated frames towards the next vector line update
  int vector_update_count = 0;
  int vector_updates_shown = 0;
  bool vector_display = false;      // VIDEO_VECTOR_DISPLAY: the speed text has a second line
  bool fullscreen_key_latch = false;
  int64_t last_led_bits = -1;       // -1: none set since the display opened
  VisibleArea host_visible_area;
};

extern FrameState frame_state;

void render_and_throttle(Bitmap* bitmap);  // a drawn frame: wait, measure, draw, clear the dirty map
void adjust_autoframeskip();               // once a cycle, from speed_percent
void draw_fps_text(Bitmap* bitmap);        // the speed text (and the vector line) into the UI area
void check_video_hotkeys();                // every presented frame
