// The setup menu's list sub-menus: the DIP switches, the input assignments
// of the default table and of the running machine, and the analog controls.
// Each collects its rows afresh every frame into tables of fixed room; rows
// past the room are left out of the menu (never written past the tables).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/ui/setupmenu.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitext.h"

SetupMenuState setup_menu_state;

void setup_menu_state_reset() { setup_menu_state = SetupMenuState{}; }

namespace {

constexpr int mode_bit = 1 << 12;  // a list menu's own mode in its selection
constexpr int row_bits = mode_bit - 1;
constexpr int key_speed = 8;

constexpr int text_return_to_main = 4;
constexpr int text_on = 7;
constexpr int text_off = 8;
constexpr int text_invalid = 11;
constexpr int text_key_speed = 66;
constexpr int text_reverse = 67;
constexpr int text_sensitivity = 68;

constexpr int dip_room = 47;        // switches
constexpr int input_room = SetupMenuState::input_room;
constexpr int label_size = SetupMenuState::label_size;
constexpr int analog_room = SetupMenuState::analog_room;
constexpr int analog_text_size = SetupMenuState::analog_text_size;

auto& items = setup_menu_state.items;
auto& subitems = setup_menu_state.subitems;
auto& highlight = setup_menu_state.highlight;
auto& labels = setup_menu_state.labels;

constexpr char recording_blanks[] = "    ";  // between both triangles while a key is recorded

// Rows the cheat option keeps out of the menus while it is off.
bool allowed(uint32_t type) { return !(type & IPF_NEEDS_CHEATS) || run_options.cheat; }

uint32_t kind_of(uint32_t type) { return type & IPT_TYPE_MASK; }

bool is_analog(uint32_t type) {
  uint32_t t = kind_of(type);
  return t >= IPT_PADDLE && t <= IPT_PEDAL;
}

// Ends the row list with "Return to Main Menu" and the null end; the row count
// with the Return row.
int finish_rows(int count) {
  items[count] = ui_text_lookup(text_return_to_main);
  subitems[count] = nullptr;
  highlight[count] = 0;
  items[count + 1] = nullptr;
  return count + 1;
}

// A selection that the rows no longer reach lands on the Return row.
int row_of(int state, int count) {
  int row = (state - 1) & row_bits;
  return row < count ? row : count - 1;
}

// Down and Up, wrapping over every row; true when either moved.
bool move_keys(int* sel, int count) {
  bool moved = false;
  if (ui_key_hit_repeat(IPT_UI_DOWN, key_speed)) {
    *sel = (*sel + 1) % count;
    moved = true;
  }
  if (ui_key_hit_repeat(IPT_UI_UP, key_speed)) {
    *sel = (*sel + count - 1) % count;
    moved = true;
  }
  return moved;
}

// Select on the Return row and Esc go back (-1), the menu key closes every
// menu (-2); the screen is drawn in full when the menu goes.
int leave_keys(int sel, int count, bool select) {
  if (select && sel == count - 1)
    sel = -1;
  if (ui_key_hit(IPT_UI_CANCEL))
    sel = -1;
  if (ui_key_hit(IPT_UI_CONFIG_MENU))
    sel = -2;
  if (sel == -1 || sel == -2)
    mark_frame_for_redraw();
  return sel;
}

// ---- DIP switches ----------------------------------------------------------

bool is_setting(const InputPort& row) { return kind_of(row.type) == IPT_DIP_SETTING; }
bool selectable_setting(const InputPort& row) { return is_setting(row) && allowed(row.type); }

// The setting row in force for the switch at rows[0], or null when no
// setting's value matches (the switch shows "INVALID").
const InputPort* current_setting(const InputPort* sw) {
  for (const InputPort* s = sw + 1; is_setting(*s); ++s)
    if (s->default_value == sw->default_value)
      return s;
  return nullptr;
}

// The ui_menu_render arrow flags: 1 left, 2 right.
int setting_arrows(const InputPort* sw) {
  const InputPort* now = current_setting(sw);
  if (!now)
    return 3;
  int arrows = 0;
  if (now - 1 != sw && selectable_setting(now[-1]))
    arrows |= 1;
  if (selectable_setting(now[1]))
    arrows |= 2;
  return arrows;
}

// The switch moved one setting on (step 1) or back (-1); from a value that
// matches no setting, to the first setting.
void step_setting(InputPort* sw, int step) {
  const InputPort* now = current_setting(sw);
  const InputPort* next = nullptr;
  if (!now)
    next = is_setting(sw[1]) ? &sw[1] : nullptr;
  else if (step > 0 && selectable_setting(now[1]))
    next = &now[1];
  else if (step < 0 && now - 1 != sw && selectable_setting(now[-1]))
    next = &now[-1];
  if (next)
    sw->default_value = next->default_value & sw->mask;
}

// ---- input assignments -----------------------------------------------------

SetupMenuState::InputRows& input_rows = setup_menu_state.input_rows;

// The recording mode of either input menu, one frame: the row shows blanks
// between both triangles until the recording ends, with the same row
// selected.
int record_frame(Bitmap* bitmap, int sel, int count) {
  const int row = std::min(sel & row_bits, count - 1);
  if (row >= input_rows.count)  // the rows changed under the recording
    return row + 1;
  subitems[row] = recording_blanks;
  ui_menu_render(bitmap, items.data(), subitems.data(), highlight.data(), row, 3);
  InputCombo* combo = input_rows.combo[row];
  int r = combo_capture_step(combo, setup_menu_state.input_record_replace);
  if (r < 0)
    return sel + 1;
  if (r > 0 || combo->codes[0] == IC_NONE) {  // cancelled, or nothing valid recorded
    combo_of_one(combo, input_rows.cleared);
    r = 1;
  }
  mark_frame_for_redraw();
  setup_menu_state.input_record_replace = r != 0 ? 1 : 0;
  return row + 1;
}

// The frame both input menus share once their rows are collected.
int input_menu_frame(Bitmap* bitmap, int state) {
  const int count = finish_rows(input_rows.count);
  int sel = state - 1;
  if (sel >= 0 && (sel & mode_bit))
    return record_frame(bitmap, sel, count);
  sel = row_of(state, count);
  ui_menu_render(bitmap, items.data(), subitems.data(), highlight.data(), sel, 0);
  if (move_keys(&sel, count))
    setup_menu_state.input_record_replace = 1;
  const bool select = ui_key_hit(IPT_UI_SELECT) != 0;
  if (select && sel < count - 1) {
    combo_capture_begin();
    sel |= mode_bit;
    mark_frame_for_redraw();
  }
  sel = leave_keys(sel, count, select);
  if (sel < 0)
    setup_menu_state.input_record_replace = 1;
  return sel + 1;
}

// ---- analog controls -------------------------------------------------------

// One step of an analog control's value row: 0 the key/joystick speed (the
// parameter row's bits 16-23), 1 the axis reversed (the control's own type
// word), 2 the sensitivity in percent (bits 8-15). Speed and sensitivity stay
// within 1-255.
void analog_step(InputPort* row, InputPort* params, int value_row, int step) {
  if (value_row == 1) {
    row->type ^= IPF_INVERT_AXIS;
    return;
  }
  const int shift = value_row == 0 ? 16 : 8;
  const int value = std::clamp(static_cast<int>((params->type >> shift) & 0xff) + step, 1, 255);
  params->type = (params->type & ~(0xffu << shift)) | (static_cast<uint32_t>(value) << shift);
}

}  // namespace

int ui_dip_switch_menu(Bitmap* bitmap, int state) {
  InputPort* switches[dip_room];
  int count = 0;
  if (Machine->input_ports)
    for (InputPort* row = Machine->input_ports; kind_of(row->type) != IPT_TERMINATOR && count < dip_room; ++row)
      if (kind_of(row->type) == IPT_DIP_NAME && port_row_title(row) && !(row->type & IPF_HIDDEN) &&
          allowed(row->type)) {
        const InputPort* now = current_setting(row);
        switches[count] = row;
        items[count] = port_row_title(row);
        subitems[count] = now ? port_row_title(now) : ui_text_lookup(text_invalid);
        ++count;
      }
  if (count == 0)
    return 0;
  const int switch_count = count;
  count = finish_rows(count);
  int sel = row_of(state, count);

  ui_menu_render(bitmap, items.data(), subitems.data(), nullptr, sel,
                 sel < switch_count ? setting_arrows(switches[sel]) : 0);
  move_keys(&sel, count);
  if (sel < switch_count) {
    const bool right = ui_key_hit_repeat(IPT_UI_RIGHT, key_speed) != 0;
    const bool left = ui_key_hit_repeat(IPT_UI_LEFT, key_speed) != 0;
    if (right)
      step_setting(switches[sel], 1);
    if (left)
      step_setting(switches[sel], -1);
    if (right || left)
      mark_frame_for_redraw();
  }
  return leave_keys(sel, count, ui_key_hit(IPT_UI_SELECT) != 0) + 1;
}

int ui_input_general_menu(Bitmap* bitmap, int state) {
  if (!Machine->input_ports)
    return 0;
  int count = 0;
  for (DefaultInputRow* row = default_input_table; row->type != IPT_TERMINATOR && count < input_room; ++row) {
    if (!row->name || kind_of(row->type) == IPT_UNLISTED || (row->type & IPF_HIDDEN) || !allowed(row->type))
      continue;
    combo_label(&row->combo, labels[count], label_size);
    input_rows.combo[count] = &row->combo;
    items[count] = row->name;
    subitems[count] = labels[count];
    highlight[count] = 0;
    ++count;
  }
  if (count == 0)
    return 0;
  input_rows.count = count;
  input_rows.cleared = IC_NONE;
  return input_menu_frame(bitmap, state);
}

int ui_input_machine_menu(Bitmap* bitmap, int state) {
  if (!Machine->input_ports)
    return 0;
  int count = 0;
  for (InputPort* row = Machine->input_ports; kind_of(row->type) != IPT_TERMINATOR && count < input_room; ++row) {
    const char* title = port_row_title(row);
    // A parameter row is hidden or cheat-only with the control it follows.
    const uint32_t deciding = kind_of(row->type) == IPT_CONTINUATION && row != Machine->input_ports ? row[-1].type
                                                                                                   : row->type;
    if (!title || row->combo.codes[0] == IC_NONE || kind_of(row->type) == IPT_UNLISTED ||
        (deciding & IPF_HIDDEN) || !allowed(deciding))
      continue;
    combo_label(port_row_active_combo(row), labels[count], label_size);
    input_rows.combo[count] = &row->combo;
    items[count] = title;
    subitems[count] = labels[count];
    highlight[count] = row->combo.codes[0] != IC_FROM_TABLE ? 1 : 0;  // its own assignment
    ++count;
  }
  if (count == 0)
    return 0;
  input_rows.count = count;
  input_rows.cleared = IC_FROM_TABLE;
  return input_menu_frame(bitmap, state);
}

int ui_analog_menu(Bitmap* bitmap, int state) {
  struct Control {
    InputPort* row;
    InputPort* params;
  };
  Control controls[analog_room];
  auto& texts = setup_menu_state.analog_texts;
  int controls_found = 0;
  if (Machine->input_ports)
    for (InputPort* row = Machine->input_ports;
         kind_of(row->type) != IPT_TERMINATOR && controls_found < analog_room; ++row)
      if (is_analog(row->type) && allowed(row->type) && kind_of(row[1].type) == IPT_CONTINUATION)
        controls[controls_found++] = {row, row + 1};
  if (controls_found == 0)
    return 0;

  const int text_numbers[3] = {text_key_speed, text_reverse, text_sensitivity};
  for (int j = 0; j < controls_found; ++j) {
    const char* title = port_row_title(controls[j].row);
    const uint32_t params = controls[j].params->type;
    for (int k = 0; k < 3; ++k) {
      char(&text)[2][analog_text_size] = texts[3 * j + k];
      std::snprintf(text[0], analog_text_size, "%s %s", title ? title : "", ui_text_lookup(text_numbers[k]));
      if (k == 0)
        std::snprintf(text[1], analog_text_size, "%d", static_cast<int>((params >> 16) & 0xff));
      else if (k == 1)
        std::snprintf(text[1], analog_text_size, "%s",
                      ui_text_lookup(controls[j].row->type & IPF_INVERT_AXIS ? text_on : text_off));
      else
        std::snprintf(text[1], analog_text_size, "%3d%%", static_cast<int>((params >> 8) & 0xff));
      items[3 * j + k] = text[0];
      subitems[3 * j + k] = text[1];
    }
  }
  const int value_rows = 3 * controls_found;
  const int count = finish_rows(value_rows);
  int sel = row_of(state, count);

  ui_menu_render(bitmap, items.data(), subitems.data(), nullptr, sel, sel < value_rows ? 3 : 0);
  move_keys(&sel, count);
  if (sel < value_rows) {
    const Control& c = controls[sel / 3];
    if (ui_key_hit_repeat(IPT_UI_LEFT, key_speed))
      analog_step(c.row, c.params, sel % 3, -1);
    if (ui_key_hit_repeat(IPT_UI_RIGHT, key_speed))
      analog_step(c.row, c.params, sel % 3, 1);
  }
  return leave_keys(sel, count, ui_key_hit(IPT_UI_SELECT) != 0) + 1;
}
