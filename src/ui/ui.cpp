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
#include "src/machine/standin.h"
#include "src/ui/uidraw.h"
#include "src/ui/uifont.h"

int ui_orientation_depth = 0;
int32_t ui_saved_orientation = 0;
char popup_text[UI_POPUP_TEXT_SIZE] = "";
int popup_frames = 0;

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
    std::memset(ui_font_colortable, 0, sizeof ui_font_colortable);
    font->colortable = ui_font_colortable;
    font->total_colors = 2;
  }
  ui_orientation_end();
  return font;
}

void ui_orientation_begin() {
  if (ui_orientation_depth == 0) {
    ui_saved_orientation = Machine->orientation;
    Machine->orientation = Machine->ui_orientation;
    select_pixel_accessors();
  }
  ++ui_orientation_depth;
}

void ui_orientation_end() {
  --ui_orientation_depth;
  if (ui_orientation_depth == 0) {
    Machine->orientation = ui_saved_orientation;
    select_pixel_accessors();
  }
}

int ui_legal_notice_screen(Bitmap*) { return standin_call("ui_legal_notice_screen"); }

int ui_warnings_screen(Bitmap*) { return standin_call("ui_warnings_screen"); }

void ui_session_init() {
  standin_call("ui_session_init");
  ui_orientation_depth = 0;
}

// The keys that need no menu: snapshot, quit (no menu is open: the setup
// menu is not built yet) and reset; then the pop-up. The rest of the frame's
// work (menus, adjusters, state prompt, pause, profiler and colour displays)
// is still a stand-in, whose answer can end the run.
int ui_frame_handler(Bitmap* bitmap) {
  if (standin_call("ui_frame_handler") != 0)
    return 1;
  if (ui_key_hit(IPT_UI_SAVE_SNAPSHOT))
    osd_take_snapshot(bitmap);
  if (ui_key_hit(IPT_UI_CANCEL))
    return 1;
  if (ui_key_hit(IPT_UI_RESET_GAME))
    machine_restart_request();
  if (popup_frames > 0) {
    ui_message_box(bitmap, popup_text);
    // The frame after the last one is drawn in full, without the box.
    if (--popup_frames == 0)
      mark_frame_for_redraw();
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
  std::snprintf(popup_text, sizeof popup_text, "%s", text);
  const float rate = Machine->config ? Machine->config->frame_rate : 0.0f;
  popup_frames = static_cast<int>(rate * seconds);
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
