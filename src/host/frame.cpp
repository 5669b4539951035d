#include "src/host/frame.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "src/host/clock.h"
#include "src/host/dirtymap.h"
#include "src/host/frameshot.h"
#include "src/host/geometry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/clock.h"
#include "src/host/window.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/machine/timer.h"
#include "src/machine/profiler.h"
#include "src/ui/ui.h"
#include "src/video/snapshot.h"

FrameState frame_state;

namespace {

FrameState& pace = frame_state;


// How many emulated frames each drawn frame stands for: 1 plus the skipped
// frames just before it, counted around the end of the cycle; 0 for skipped
// frames. Every row sums to 12.
struct CountPattern {
  uint8_t rows[frame_cycle][frame_cycle];
};

constexpr CountPattern make_frame_count_pattern() {
  CountPattern p{};
  for (int level = 0; level < frame_cycle; ++level)
    for (int pos = 0; pos < frame_cycle; ++pos) {
      if (frame_skip_pattern[level][pos])
        continue;
      int count = 1;
      for (int back = (pos + frame_cycle - 1) % frame_cycle; frame_skip_pattern[level][back];
           back = (back + frame_cycle - 1) % frame_cycle)
        ++count;
      p.rows[level][pos] = static_cast<uint8_t>(count);
    }
  return p;
}

constexpr CountPattern frame_count_pattern = make_frame_count_pattern();
static_assert(frame_count_pattern.rows[1][0] == 2 && frame_count_pattern.rows[1][11] == 0);
static_assert(frame_count_pattern.rows[7][5] == 3 && frame_count_pattern.rows[7][7] == 2);
static_assert(frame_count_pattern.rows[10][6] == 6 && frame_count_pattern.rows[11][0] == 12);

// The option as a row of the patterns. The option itself allows 12, and
// anything may set it before the display opens or after, so every table read
// goes through this.
int skip_level() { return std::clamp(host_options.frameskip, 0, max_frameskip); }

// Signed distance from b to a on the wrapping 64-bit tick counter.
int64_t ticks_between(uint64_t a, uint64_t b) { return static_cast<int64_t>(a - b); }

// T x frames / F, truncated: the length of that many frame times in ticks.
uint64_t frame_ticks(double frames) {
  if (!(pace.host_fps > 0))
    return 0;  // no display opened yet: no frame time to wait for
  return static_cast<uint64_t>(
      static_cast<int64_t>(static_cast<double>(clock_state.ticks_per_second) * frames / pace.host_fps));
}

// Sleeps precisely to a fifth of a millisecond before due, so that a waiting
// frame neither burns a core nor wakes late, then reads the clock in a tight
// loop for the exact moment. A millisecond clock has no fraction to spin for.
void wait_until(uint64_t due) {
  const int64_t tps = clock_state.ticks_per_second;
  int64_t left = ticks_between(due, clock_state.read_ticks());
  int64_t margin = tps / 5000;
  if (tps > 0 && left > margin) {
    auto us = static_cast<uint64_t>(static_cast<__int128>(left - margin) * 1000000 / tps);
    if (us > 0)
      plat::clock::sleep_us(us);
  }
  while (ticks_between(clock_state.read_ticks(), due) < 0) {
  }
}

// Speed over the cycle now ending: 100 x (12 frame times) / (measured time),
// to the nearest percent, halves upward.
void measure_speed(uint64_t now) {
  int64_t d = static_cast<int64_t>(static_cast<double>(ticks_between(now, pace.cycle_start_ticks)) * pace.host_fps / 1200);
  // A cycle too short for the clock to measure: the highest speed it can show.
  if (d < 1)
    d = 1;
  int64_t speed = (clock_state.ticks_per_second + d / 2) / d;
  pace.speed_percent = speed > INT_MAX ? INT_MAX : static_cast<int>(speed);
  pace.cycle_start_ticks = now;
}

// The frameskip and throttle keys restart the average: it must not mix
// frames counted before the change with time measured before it.
void restart_average() {
  pace.frames_displayed = 0;
  pace.fps_start_ticks = 0;
}

void show_fps_for_two_seconds() {
  if (!pace.show_fps)
    pace.fps_display_countdown = static_cast<int>(2 * pace.host_fps);
}

void put_right_aligned(Bitmap* bitmap, const char* text, int y) {
  int x = Machine->ui_width - static_cast<int>(std::strlen(text)) * Machine->ui_char_width;
  ui_put_string(bitmap, text, x, y);
}

}  // namespace

int osd_open_display(int width, int height, int depth, int fps, uint32_t video_flags, int orientation) {
  log_to_error_file("width %d, height %d depth %d\n", width, height, depth);
  pens_open_display(depth, video_flags);
  // The frame-rate argument is whole frames; the machine's own rate is exact.
  pace.host_fps = Machine->config ? Machine->config->frame_rate : fps;
  pace.last_led_bits = -1;

  host_options.frameskip = skip_level();

  pace.vector_display = (video_flags & VIDEO_VECTOR_DISPLAY) != 0;
  // Without the driver's marks the map would never show a change.
  if (host_options.dirty && !(video_flags & VIDEO_DIRTY_MARKING))
    host_options.dirty = 0;

  int result = 0;
  if (window_size_for_game(width, height, pen_state.bitmap_depth, video_flags, orientation) != 0)
    result = 1;

  // A 1 x 1 area until the core sets the real one; the window keeps its size.
  pace.host_visible_area = VisibleArea{};
  log_to_error_file("set visible area %d-%d %d-%d\n", 0, 0, 0, 0);
  ui_area_from_screen(0, 0, 0, 0);

  pace.first_frame_pending = true;
  return result;
}

void osd_end_display() {
  window_shutdown();
  if (pace.frames_displayed != 0)
    std::printf("Average FPS: %f (%d frames)\n",
                static_cast<double>(clock_state.ticks_per_second) /
                    static_cast<double>(ticks_between(pace.last_frame_ticks, pace.fps_start_ticks)) *
                    pace.frames_displayed,
                pace.frames_displayed);
  pens_close_display();
}

void osd_visible_rect_moved(int min_x, int max_x, int min_y, int max_y) {
  VisibleArea& v = pace.host_visible_area;
  v.min_x = min_x;
  v.max_x = max_x;
  v.min_y = min_y;
  v.max_y = max_y;
  log_to_error_file("set visible area %d-%d %d-%d\n", min_x, max_x, min_y, max_y);
  v.width = max_x - min_x + 1;
  v.height = max_y - min_y + 1;
  ui_area_from_screen(min_x, min_y, max_x, max_y);
  if (v.width > 1 && v.height > 1)
    resize_for_visible_area(min_x, max_x, min_y, max_y);
}

void osd_dirty_rect(int x1, int y1, int x2, int y2) {
  if (!host_options.dirty)
    return;
  const VisibleArea& v = pace.host_visible_area;
  dirty_map_mark_rect(x1 - v.min_x, y1 - v.min_y, x2 - v.min_x, y2 - v.min_y, v.width, v.height);
}

int osd_frame_dropped() { return frame_skip_pattern[skip_level()][pace.frame_in_cycle]; }

void osd_present_frame(Bitmap* bitmap, Bitmap* debug_bitmap, uint32_t led_bits) {
  if (led_bits != pace.last_led_bits) {
    pace.last_led_bits = led_bits;
    osd_keyboard_lights(led_bits);
  }
  // The hotkeys, the automatic skip and the speed text then see a level the
  // tables have.
  host_options.frameskip = skip_level();
  if (pace.first_frame_pending) {
    pace.first_frame_pending = false;
    // As if the previous cycle had just ended: the first frame does not wait.
    uint64_t now = clock_state.read_ticks();
    pace.cycle_start_ticks = now - frame_ticks(frame_cycle);
  }
  if (pace.frame_in_cycle == 0)
    pace.throttle_base_ticks = pace.cycle_start_ticks + frame_ticks(frame_cycle);
  if (!frame_skip_pattern[skip_level()][pace.frame_in_cycle])
    render_and_throttle(bitmap);
  if (debug_bitmap)
    draw_debugger_bitmap(debug_bitmap);

  // Frame shots and scripted input count presented frames, drawn or not.
  frame_shot_on_present(bitmap, static_cast<int>(plat::frames_presented()));
  plat::note_frame_presented();

  check_video_hotkeys();
  pace.frame_in_cycle = (pace.frame_in_cycle + 1) % frame_cycle;
  pump_messages();
  poll_input_devices();
}

void render_and_throttle(Bitmap* bitmap) {
  if (host_options.throttle && !host_options.syncrefresh) {
    profiler_category_switch(PROFILER_IDLE);
    wait_until(pace.throttle_base_ticks + frame_ticks(pace.frame_in_cycle));
    profiler_category_switch(PROFILER_END);
  }
  uint64_t now = clock_state.read_ticks();

  if (pace.fps_start_ticks == 0) {
    if (sched_clock_now() > 1.0)
      pace.fps_start_ticks = now;
  } else {
    ++pace.frames_displayed;
    // At or past the count, so that frames_to_run 1 ends the run too.
    if (host_options.frames_to_run > 0 && pace.frames_displayed + 1 >= host_options.frames_to_run)
      window_state.host_quit_requested = 1;
    pace.last_frame_ticks = now;
  }

  // Frame 0 is always drawn, so every cycle measures once; the next cycle's
  // slots count from this moment, and a late cycle does not catch up.
  if (pace.frame_in_cycle == 0)
    measure_speed(now);

  pace.frame_count_acc += frame_count_pattern.rows[skip_level()][pace.frame_in_cycle];
  int per_second = static_cast<int>(pace.host_fps);
  if (pace.frame_count_acc >= per_second) {
    pace.frame_count_acc -= per_second;
    pace.vector_updates_shown = pace.vector_update_count;
    pace.vector_update_count = 0;
  }

  if (pace.show_fps || pace.fps_display_countdown != 0)
    draw_fps_text(bitmap);

  rebuild_gamma_table();
  apply_pen_changes(bitmap);

  profiler_category_switch(PROFILER_BLIT);
  redraw_window(bitmap);
  profiler_category_switch(PROFILER_END);

  if (host_options.dirty)
    dirty_map_clear();
  if (host_options.throttle && host_options.autoframeskip && pace.frame_in_cycle == 0)
    adjust_autoframeskip();
}

void adjust_autoframeskip() {
  int speed = pace.speed_percent;
  if (speed >= 100) {
    if (++pace.skip_balance > 2) {
      pace.skip_balance = 0;
      if (host_options.frameskip > 0)
        --host_options.frameskip;
    }
    return;
  }
  if (speed < 80)
    pace.skip_balance -= (90 - speed) / 5;
  else if (host_options.frameskip <= 7)
    pace.skip_balance -= 1;
  while (pace.skip_balance <= -2) {
    pace.skip_balance += 2;
    if (host_options.frameskip < max_frameskip)
      ++host_options.frameskip;
  }
}

void draw_fps_text(Bitmap* bitmap) {
  char text[64];
  int drawn_per_second = static_cast<int>(
      ((frame_cycle - host_options.frameskip) * pace.host_fps * pace.speed_percent + 600) / 1200);
  std::snprintf(text, sizeof text, "%s%2d%4d%%%4d/%d fps", host_options.autoframeskip ? "auto" : "fskp",
                host_options.frameskip, pace.speed_percent, drawn_per_second, static_cast<int>(pace.host_fps + 0.5));
  put_right_aligned(bitmap, text, 0);

  if (pace.vector_display) {
    std::snprintf(text, sizeof text, " %d vector updates", pace.vector_updates_shown);
    put_right_aligned(bitmap, text, Machine->ui_char_height);
  }

  if (pace.fps_display_countdown != 0 && --pace.fps_display_countdown == 0 && !pace.show_fps)
    mark_frame_for_redraw();  // the next frame repaints what the text covered
}

void check_video_hotkeys() {
  // One run of queries: one clock reading, each key asked of the host once.
  input_code_queries_begin();
  if (ui_key_hit(IPT_UI_FRAMESKIP_INC)) {
    if (host_options.autoframeskip) {
      host_options.autoframeskip = 0;
      host_options.frameskip = 0;
    } else if (host_options.frameskip == max_frameskip) {
      host_options.frameskip = 0;
      host_options.autoframeskip = 1;
    } else {
      ++host_options.frameskip;
    }
    show_fps_for_two_seconds();
    restart_average();
  }

  if (ui_key_hit(IPT_UI_FRAMESKIP_DEC)) {
    if (host_options.autoframeskip) {
      host_options.autoframeskip = 0;
      host_options.frameskip = max_frameskip;
    } else if (host_options.frameskip == 0) {
      host_options.autoframeskip = 1;
    } else {
      --host_options.frameskip;
    }
    show_fps_for_two_seconds();
    restart_average();
  }

  if (ui_key_hit(IPT_UI_THROTTLE)) {
    host_options.throttle = !host_options.throttle;
    restart_average();
  }

  if (ui_key_hit(IPT_UI_SHOW_FPS)) {
    if (pace.fps_display_countdown != 0) {
      pace.fps_display_countdown = 0;
      mark_frame_for_redraw();
    } else {
      pace.show_fps = !pace.show_fps;
      if (!pace.show_fps)
        mark_frame_for_redraw();
    }
  }

  bool alt_enter = input_code_down(IC_KEY_ENTER) && (input_code_down(IC_KEY_LALT) || input_code_down(IC_KEY_RALT));
  input_code_queries_end();
  if (!alt_enter) {
    pace.fullscreen_key_latch = false;
  } else if (!pace.fullscreen_key_latch) {
    fullscreen_flip();
    pace.fullscreen_key_latch = true;
  }
}

void osd_take_snapshot(Bitmap* bitmap) { snapshot_to_file(bitmap); }

void osd_freeze(int freeze) {
  input_set_released(freeze);
  // Every pen is redone with the new factor on the next drawn frame.
  display_dim_factor_set(freeze ? 0.65f : 1.0f);
}
