// The setup menu's main level, the way into each entry's sub-menu and back,
// and the joystick calibration dialog. The list sub-menus are in
// settingsmenus.cpp.
#include "src/machine/run_options.h"
#include "src/ui/setupmenu.h"

#include <cstdio>

#include "src/devices/device.h"
#include "src/devices/filemgr.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/ui/cheat_menus.h"
#include "src/ui/notices.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitext.h"

namespace {

constexpr int mode_bit = 1 << 12;  // in the main menu's selection: an entry's sub-menu is shown
constexpr int entry_bits = mode_bit - 1;
constexpr int key_speed = 8;
constexpr int entry_room = SetupMenuState::entry_room;

using MenuFn = int (*)(Bitmap* bitmap, int state);

int calibration_dialog(Bitmap* bitmap, int state);

// The entry kinds, in the numbers the menu's entries have always had.
enum EntryKind {
  ENTRY_DIP_SWITCHES = 0,
  ENTRY_INPUT_GENERAL = 1,
  ENTRY_INPUT_MACHINE = 2,
  ENTRY_ANALOG = 3,
  ENTRY_CALIBRATE = 4,
  ENTRY_IMAGE_INFO = 6,
  ENTRY_FILE_MANAGER = 7,
  ENTRY_TAPE = 8,
  ENTRY_HISTORY = 9,
  ENTRY_CHEAT = 10,
  ENTRY_RETURN = 13,
};

SetupMenuState::SetupMenu& menu = setup_menu_state.menu;
SetupMenuState::Calibration& calibration = setup_menu_state.calibration;

void add_entry(int text, int kind, MenuFn open) {
  if (menu.count >= entry_room)
    return;
  menu.texts[menu.count] = ui_text_lookup(text);
  menu.entries[menu.count] = {kind, open};
  menu.texts[++menu.count] = nullptr;
}

bool has_analog_control() {
  if (!Machine->input_ports)
    return false;
  for (const InputPort* row = Machine->input_ports; (row->type & IPT_TYPE_MASK) != IPT_TERMINATOR; ++row) {
    const uint32_t kind = row->type & IPT_TYPE_MASK;
    if (kind >= IPT_PADDLE && kind <= IPT_PEDAL && (!(row->type & IPF_NEEDS_CHEATS) || run_options.cheat))
      return true;
  }
  return false;
}

// The host leads the user through its steps, one instruction text a step;
// each waits for Select (the host records the axes) or Esc (back, the host
// not told). A null instruction ends it.
int calibration_dialog(Bitmap* bitmap, int state) {
  int sel = state - 1;
  if (!calibration.running) {
    osd_axis_setup_open();
    calibration.running = true;
    calibration.text[0] = '\0';
  }
  if (sel & mode_bit) {  // waiting for the user
    if (ui_key_hit(IPT_UI_CANCEL)) {
      sel = -1;
      calibration.running = false;
    } else {
      if (ui_key_hit(IPT_UI_SELECT)) {
        osd_axis_setup_record();
        sel &= ~mode_bit;
      }
      ui_wrapped_text_box(bitmap, calibration.text);
    }
  } else {
    const char* hint = osd_axis_setup_hint();
    mark_frame_for_redraw();
    if (!hint) {
      osd_axis_setup_close();
      calibration.running = false;
      sel = -1;
    } else {
      std::snprintf(calibration.text, sizeof calibration.text, "%s", hint);
      ui_wrapped_text_box(bitmap, calibration.text);
      sel |= mode_bit;
    }
  }
  if (ui_key_hit(IPT_UI_CONFIG_MENU))
    sel = -2;
  if (sel == -1 || sel == -2)
    mark_frame_for_redraw();
  return sel + 1;
}

}  // namespace

void ui_setup_menu_build() {
  menu.count = 0;
  menu.texts[0] = nullptr;
  menu.remembered = 0;
  calibration.running = false;
  setup_menu_state.input_record_replace = 1;

  add_entry(51, ENTRY_INPUT_GENERAL, ui_input_general_menu);
  add_entry(56, ENTRY_INPUT_MACHINE, ui_input_machine_menu);
  add_entry(52, ENTRY_DIP_SWITCHES, ui_dip_switch_menu);
  if (has_analog_control())
    add_entry(53, ENTRY_ANALOG, ui_analog_menu);
  if (osd_axis_setup_required())
    add_entry(54, ENTRY_CALIBRATE, calibration_dialog);
  add_entry(61, ENTRY_IMAGE_INFO, image_info_screen);
  add_entry(62, ENTRY_FILE_MANAGER, file_manager_menu);
  if (system_has_cassette())
    add_entry(63, ENTRY_TAPE, tape_control_menu);
  add_entry(58, ENTRY_HISTORY, ui_history_screen);
  if (run_options.cheat)
    add_entry(64, ENTRY_CHEAT, cheats_top_menu);
  add_entry(60, ENTRY_RETURN, nullptr);
}

int ui_setup_menu(Bitmap* bitmap, int state) {
  if (menu.count == 0)
    return 0;
  int sel = state == -1 ? menu.remembered : state - 1;
  if (sel < 0 || (sel & entry_bits) >= menu.count)
    sel = 0;

  if (sel > entry_bits) {
    const int entry = sel & entry_bits;
    const MenuFn open = menu.entries[entry].open;
    const int r = open ? open(bitmap, sel >> 12) : 0;
    if (r < 0) {  // every menu closed: the next opening comes back to this sub-menu and row
      menu.remembered = sel;
      return 0;
    }
    return ((r << 12) | entry) + 1;
  }

  ui_menu_render(bitmap, menu.texts, nullptr, nullptr, sel, 0);
  if (ui_key_hit_repeat(IPT_UI_DOWN, key_speed))
    sel = (sel + 1) % menu.count;
  if (ui_key_hit_repeat(IPT_UI_UP, key_speed))
    sel = (sel + menu.count - 1) % menu.count;
  if (ui_key_hit(IPT_UI_SELECT)) {
    if (menu.entries[sel].kind == ENTRY_RETURN) {
      menu.remembered = 0;
      sel = -1;
    } else {
      sel |= mode_bit;  // the sub-menu starts on its first row
      mark_frame_for_redraw();
    }
  }
  const bool cancel = ui_key_hit(IPT_UI_CANCEL) != 0;
  const bool config = ui_key_hit(IPT_UI_CONFIG_MENU) != 0;
  if ((cancel || config) && sel != -1) {
    menu.remembered = sel;
    sel = -1;
  }
  if (sel == -1)
    mark_frame_for_redraw();
  return sel + 1;
}
