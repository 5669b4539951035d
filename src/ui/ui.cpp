#include "src/machine/run_options.h"
#include "src/ui/ui.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "src/drawing/accessors.h"
#include "src/drawing/element.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/cpu/mainloop.h"
#include "src/osd.h"
#include "src/machine/profiler.h"
#include "src/machine/standin.h"
#include "src/ui/cheat.h"
#include "src/ui/adjusters.h"
#include "src/ui/setupmenu.h"
#include "src/ui/uidraw.h"
#include "src/ui/uifont.h"
#include "src/ui/uitools.h"
#include "src/video/snapshot.h"

UiState ui_state;
UiRunHooks ui_run_hooks = {nullptr, nullptr};

void ui_state_reset() { ui_state = UiState{}; }

// The cell follows the pixel shape first: tall pixels get a wide cell (a tall
// one when the screen is turned), so text keeps its proportions on the
// display; large areas get the doubled cell.
static const ElementLayout* ui_font_layout() {
  const uint32_t shape = Machine->config->video_flags & (VIDEO_PIXEL_TALL | VIDEO_PIXEL_WIDE);
  if (shape == VIDEO_PIXEL_TALL)
    return Machine->system->flags & ORIENT_TRANSPOSE ? &ui_font_layout_6x16 : &ui_font_layout_12x8;
  if (Machine->ui_width >= 420 && Machine->ui_height >= 420)
    return &ui_font_layout_12x16;
  return &ui_font_layout_6x8;
}

ElementSet* ui_font_create() {
  // Decoded inside the bracket, so the glyphs stand upright in the UI
  // orientation.
  ui_orientation_begin();
  const ElementLayout* layout = ui_font_layout();
  Machine->ui_char_width = layout->width;
  Machine->ui_char_height = layout->height;
  ElementSet* font = element_set_decode(ui_font_data, layout);
  if (font) {
    std::memset(ui_font_state.ui_font_colortable, 0, sizeof ui_font_state.ui_font_colortable);
    font->colortable = ui_font_state.ui_font_colortable;
    font->total_colors = 2;
  }
  ui_orientation_end();
  return font;
}

void ui_orientation_begin() {
  if (ui_state.ui_orientation_depth == 0) {
    ui_state.ui_saved_orientation = Machine->orientation;
    Machine->orientation = Machine->ui_orientation;
    select_pixel_accessors();
  }
  ++ui_state.ui_orientation_depth;
}

void ui_orientation_end() {
  --ui_state.ui_orientation_depth;
  if (ui_state.ui_orientation_depth == 0) {
    Machine->orientation = ui_state.ui_saved_orientation;
    select_pixel_accessors();
  }
}

void ui_session_init() {
  snapshot_state_reset();
  ui_setup_menu_build();
  ui_state.ui_frame_state.setup_menu_state = 0;
  ui_adjusters_build();
  ui_state.ui_frame_state.osd_state = 0;
  ui_state.ui_frame_state.pause_stepping = 0;
  ui_state.ui_orientation_depth = 0;
}

namespace {

UiFrameState& fs = ui_state.ui_frame_state;

constexpr char full_emulation_text[] =
    "Keyboard Emulation Status\n-------------------------\nMode: FULL Emulation\nUI:   DISABLED\n"
    "-------------------------\n**Use SCRLOCK to toggle**\n";
constexpr char partial_emulation_text[] =
    "Keyboard Emulation Status\n-------------------------\nMode: PARTIAL Emulation\nUI:   ENABLED\n"
    "-------------------------\n**Use SCRLOCK to toggle**\n";
constexpr int keyboard_status_shown = 240;  // frames

void present() {
  if (ui_run_hooks.present_frame)
    ui_run_hooks.present_frame();
}

void popup_formatted(const char* format, int character) {
  char text[UI_POPUP_TEXT_SIZE];
  std::snprintf(text, sizeof text, format, character);
  ui_popup_show(text);
}

// A computer's keyboard belongs to the machine until Scroll Lock hands the UI
// its keys back; false while it does not.
bool keyboard_mode_step(Bitmap* bitmap) {
  if (ui_key_hit(IPT_UI_TOGGLE)) {
    fs.keyboard_emulation_partial ^= 1;
    fs.keyboard_status_frames = keyboard_status_shown;
    mark_frame_for_redraw();
  }
  if (fs.keyboard_status_frames > 0) {
    ui_wrapped_text_box(bitmap, fs.keyboard_emulation_partial ? partial_emulation_text : full_emulation_text);
    if (--fs.keyboard_status_frames == 0)
      mark_frame_for_redraw();
  }
  return fs.keyboard_emulation_partial != 0;
}

// true when the user ends the run (Esc with no menu open).
bool setup_menu_step(Bitmap* bitmap) {
  if (fs.setup_menu_state == 0) {
    if (ui_key_hit(IPT_UI_CANCEL))
      return true;
    if (ui_key_hit(IPT_UI_CONFIG_MENU)) {
      fs.setup_menu_state = -1;
      if (fs.osd_state != 0) {
        fs.osd_state = 0;
        mark_frame_for_redraw();
      }
    }
  }
  if (fs.setup_menu_state != 0)
    fs.setup_menu_state = ui_setup_menu(bitmap, fs.setup_menu_state);
  return false;
}

// The menu and the adjusters exclude each other: opening one closes the other.
void adjusters_step(Bitmap* bitmap) {
  if (!run_options.debug && fs.osd_state == 0 && ui_key_hit(IPT_UI_ON_SCREEN_DISPLAY)) {
    fs.osd_state = -1;
    if (fs.setup_menu_state != 0) {
      fs.setup_menu_state = 0;
      mark_frame_for_redraw();
    }
  }
  if (fs.osd_state == 0)
    return;
  const int count = ui_adjuster_state.ui_adjuster_list.count;
  if (count == 0) {  // nothing to adjust: nothing opens
    fs.osd_state = 0;
    return;
  }
  int selected = fs.osd_state == -1 ? fs.last_adjuster : fs.osd_state - 1;
  if (selected < 0 || selected >= count)
    selected = 0;
  int increment = 0;
  if (ui_key_hit_repeat(IPT_UI_LEFT, 8))
    increment = -1;
  if (ui_key_hit_repeat(IPT_UI_RIGHT, 8))
    increment = 1;
  if (ui_key_hit_repeat(IPT_UI_DOWN, 8))
    selected = (selected + 1) % count;
  if (ui_key_hit_repeat(IPT_UI_UP, 8))
    selected = (selected + count - 1) % count;
  const UiAdjuster& adjuster = ui_adjuster_state.ui_adjuster_list.entries[selected];
  adjuster.adjust(bitmap, increment, adjuster.argument);
  fs.last_adjuster = selected;
  if (ui_key_hit(IPT_UI_ON_SCREEN_DISPLAY)) {
    selected = -1;
    mark_frame_for_redraw();
  }
  fs.osd_state = selected + 1;
}

// The position a newly pressed key names: 'a'-'z', '0'-'9' (main keys and
// keypad alike), else 0.
int position_of(uint32_t code) {
  if (code <= IC_KEY_A + 25)
    return 'a' + static_cast<int>(code - IC_KEY_A);
  if (code >= IC_KEY_0 && code <= IC_KEY_0 + 9)
    return '0' + static_cast<int>(code - IC_KEY_0);
  if (code >= IC_KEY_PAD_0 && code <= IC_KEY_PAD_0 + 9)
    return '0' + static_cast<int>(code - IC_KEY_PAD_0);
  return 0;
}

// The machine stands still while the prompt waits for a position.
void state_prompt(Bitmap* bitmap, int kind) {
  const bool save = kind == STATE_REQUEST_SAVE;
  osd_sound_gate(0);
  osd_freeze(1);
  int position = 0;
  for (;;) {
    ui_message_box(bitmap, save ? "Select position to save to" : "Select position to load from");
    present();
    // A run told to end ends here too: the Esc answers of a pending quit
    // need not line up with the cancel test, as the new-press poll reads
    // Esc as well.
    if (osd_quit_pending() || ui_key_hit(IPT_UI_CANCEL))
      break;
    position = position_of(input_code_poll_new_press());
    if (position)
      break;
  }
  osd_freeze(0);
  osd_sound_gate(1);
  // The screen keeps what was drawn on it, so the prompt's box would stay
  // where the machine redraws nothing.
  mark_frame_for_redraw();
  if (!position) {
    ui_popup_show(save ? "Save cancelled" : "Load cancelled");
    return;
  }
  popup_formatted(save ? "Save to position %c" : "Load from position %c", position);
  machine_state_request(kind, position);
}

// The frame's own key tests fall between two polls, so one run of queries
// holds them: one clock reading, each key asked of the host once. What
// presents frames of its own (the state prompt, the pause, the viewer) asks
// outside it, as those frames poll.
class FrameQueries {
 public:
  FrameQueries() { begin(); }
  ~FrameQueries() { end(); }
  FrameQueries(const FrameQueries&) = delete;
  FrameQueries& operator=(const FrameQueries&) = delete;
  void begin() {
    if (!open_) {
      input_code_queries_begin();
      open_ = true;
    }
  }
  void end() {
    if (open_) {
      input_code_queries_end();
      open_ = false;
    }
  }

 private:
  bool open_ = false;
};

// true when the user ends the run from inside the pause.
bool pause_step(Bitmap* bitmap, FrameQueries& queries) {
  if (fs.setup_menu_state != 0)
    fs.pause_forced = 1;
  if (!fs.pause_stepping) {
    if (!ui_key_hit(IPT_UI_PAUSE) && !fs.pause_forced)
      return false;
    osd_sound_gate(0);
    osd_freeze(1);
  }
  queries.end();
  // One host frame a pass; the machine does not advance, and a pop-up stays
  // up without counting down.
  while (!ui_key_hit(IPT_UI_PAUSE)) {
    if (!osd_frame_dropped() && ui_run_hooks.render_screen) {
      profiler_category_switch(PROFILER_VIDEO);
      ui_run_hooks.render_screen();
      profiler_category_switch(PROFILER_END);
    }
    if (ui_key_hit(IPT_UI_SAVE_SNAPSHOT))
      osd_take_snapshot(bitmap);
    if (setup_menu_step(bitmap))
      return true;
    adjusters_step(bitmap);
    if (ui_state.popup_frames > 0)
      ui_message_box(bitmap, ui_state.popup_text);
    present();
    if (fs.setup_menu_state == 0 && fs.pause_forced) {
      fs.pause_forced = 0;
      break;
    }
  }
  // Shift held: the machine runs this one frame and the next one pauses
  // again, the host still frozen.
  if (input_code_down(IC_KEY_LSHIFT) || input_code_down(IC_KEY_RSHIFT)) {
    fs.pause_stepping = 1;
  } else {
    fs.pause_stepping = 0;
    osd_freeze(0);
    osd_sound_gate(1);
  }
  return false;
}

}  // namespace

int ui_frame_handler(Bitmap* bitmap) {
  FrameQueries queries;
  if (Machine->system && (Machine->system->flags & SYSFLAG_COMPUTER) && !keyboard_mode_step(bitmap))
    return 0;
  if (ui_key_hit(IPT_UI_SAVE_SNAPSHOT))
    osd_take_snapshot(bitmap);
  if (run_options.cheat)
    cheat_apply_frame(bitmap);
  if (setup_menu_step(bitmap))
    return 1;
  adjusters_step(bitmap);
  if (ui_key_hit(IPT_UI_RESET_GAME))
    machine_restart_request();

  int kind = 0;
  if (ui_key_hit(IPT_UI_SAVE_STATE))
    kind = STATE_REQUEST_SAVE;
  if (ui_key_hit(IPT_UI_LOAD_STATE))
    kind = STATE_REQUEST_LOAD;
  if (kind) {
    queries.end();
    state_prompt(bitmap, kind);
  }

  if (pause_step(bitmap, queries))
    return 1;
  queries.begin();

  if (ui_state.popup_frames > 0) {
    ui_message_box(bitmap, ui_state.popup_text);
    // The frame after the last one is drawn in full, without the box.
    if (--ui_state.popup_frames == 0)
      mark_frame_for_redraw();
  }

  if (ui_key_hit(IPT_UI_SHOW_PROFILER)) {
    fs.profiler_shown ^= 1;
    if (fs.profiler_shown) {
      profiler_switch_on();
    } else {
      profiler_switch_off();
      mark_frame_for_redraw();
    }
  }
  if (ui_key_hit(IPT_UI_SHOW_COLORS)) {
    fs.colour_count_shown ^= 1;
    if (!fs.colour_count_shown)
      mark_frame_for_redraw();
  }
  if (fs.colour_count_shown)
    ui_colour_count(bitmap);
  if (fs.profiler_shown)
    profiler_draw(bitmap);
  if (ui_key_hit(IPT_UI_SHOW_GFX)) {
    queries.end();
    osd_sound_gate(0);
    ui_gfx_viewer(bitmap);
    osd_sound_gate(1);
  }
  return 0;
}

void ui_area_from_screen(int min_x, int min_y, int max_x, int max_y) {
  const MachineSetup& config = *Machine->config;
  const int ui = Machine->ui_orientation;
  if (config.video_flags & VIDEO_VECTOR_DISPLAY) {
    if (ui & ORIENT_TRANSPOSE) {
      std::swap(min_x, min_y);
      std::swap(max_x, max_y);
    }
  } else {
    int width = config.screen_width;
    int height = config.screen_height;
    if (Machine->orientation & ORIENT_TRANSPOSE)
      std::swap(width, height);
    if (ui & ORIENT_MIRROR_X) {
      const int x = min_x;
      min_x = width - 1 - max_x;
      max_x = width - 1 - x;
    }
    if (ui & ORIENT_MIRROR_Y) {
      const int y = min_y;
      min_y = height - 1 - max_y;
      max_y = height - 1 - y;
    }
    if (ui & ORIENT_TRANSPOSE) {
      std::swap(min_x, min_y);
      std::swap(max_x, max_y);
    }
  }
  Machine->ui_x = min_x;
  Machine->ui_y = min_y;
  Machine->ui_width = max_x - min_x + 1;
  Machine->ui_height = max_y - min_y + 1;
}

namespace {

// Frames are counted at the machine's frame rate, truncated; no machine yet,
// no frames, so nothing is shown.
void popup_start(const char* text, float seconds) {
  std::snprintf(ui_state.popup_text, sizeof ui_state.popup_text, "%s", text);
  const float rate = Machine->config ? Machine->config->frame_rate : 0.0f;
  ui_state.popup_frames = static_cast<int>(rate * seconds);
  standin_call(text);
}

}  // namespace

void ui_popup_show(const char* text) { popup_start(text, 2.0f); }

void ui_popup_message_timed(int seconds, const char* format, ...) {
  char text[UI_POPUP_TEXT_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  popup_start(text, static_cast<float>(seconds));
}
