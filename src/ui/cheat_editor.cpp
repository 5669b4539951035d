// The add/edit list and the editor of one cheat; the watch list and the
// editor of one watch.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "src/cpu/cpuintrf.h"
#include "src/devices/menu_services.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/ui/cheat.h"
#include "src/ui/cheat_menus.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitext.h"

// Runs one frame of the cheat list, the cheat editor, the watch list or the watch editor on each
// call. A state is the cursor row plus one; the answer is the next state, 0 to go back or -1 to
// close the menus. While a list's sub-state in cheat_menu_state is not 0, the list hands the frame
// to its editor and passes its own row as the index. A page is drawn first and reads its keys
// afterwards, so an edit shows on the next frame. Edits go straight into cheat_state; a cheat
// reaches the file only through the save key of the cheat list.
const char* const cheat_canned_names[CHEAT_CANNED_NAMES + 1] = {
    "Infinite Lives", "Infinite Lives PL1", "Infinite Lives PL2",
    "Infinite Time", "Infinite Time PL1", "Infinite Time PL2",
    "Invincibility", "Invincibility PL1", "Invincibility PL2",
    "Infinite Energy", "Infinite Energy PL1", "Infinite Energy PL2",
    "Select next level", "Select current level",
    "Infinite Ammo", "Infinite Ammo PL1", "Infinite Ammo PL2",
    "Infinite Bombs", "Infinite Bombs PL1", "Infinite Bombs PL2",
    "Infinite Smart Bombs", "Infinite Smart Bombs PL1", "Infinite Smart Bombs PL2",
    "Select Score PL1", "Select Score PL2",
    "Drain all Energy Now! PL1", "Drain all Energy Now! PL2",
    "Watch me for good answer", "Infinite", "Always have", "Get", "Lose", "Finish this",
    "---> <ENTER> To Edit <---", "",
};
static_assert(sizeof cheat_canned_names / sizeof cheat_canned_names[0] == CHEAT_CANNED_NAMES + 1);

namespace {

CheatMenuState& ms = cheat_menu_state;
CheatState& cs = cheat_state;

constexpr int key_speed = 8;
// These are indexes for ui_text_lookup, so they have to stay in step with the table it reads.
constexpr int ui_text_return = 5, ui_text_none = 12, ui_text_cpu = 13, ui_text_address = 14, ui_text_value = 15;
constexpr int ui_text_text = 21, ui_text_watchpoint = 91, ui_text_disabled = 92;
constexpr int ui_text_name = 97, ui_text_description = 98, ui_text_code = 99, ui_text_max = 100;
constexpr int ui_text_bytes = 104, ui_text_label_type = 105, ui_text_label = 106;
constexpr int ui_text_x = 107, ui_text_y = 108;
constexpr int editor_actions_shown = 8;  // Name, Description, 8 actions of 4 rows, Return: 35 rows
constexpr int backspace = 8;
// One more character makes 254, which with its terminator still fits the 256 bytes of
// CheatWatch::label.
constexpr int label_most = 253;  // a label takes a typed character while this long or shorter

// The cheat editor's rows: Name, Description, four a action, Return.
enum EditorField { FIELD_CPU, FIELD_ADDRESS, FIELD_VALUE, FIELD_CODE };
// An action's rows start at 2 + 4 * action, and the editor reverses this: row 11 gives (11 - 2) /
// 4 = 2 and (11 - 2) % 4 = 1, the address of the third action. The 2 is written out there, so a
// new row above the actions means changing those sums too.
constexpr int ROW_NAME = 0, ROW_DESCRIPTION = 1, ROW_FIRST_ACTION = 2;

// The order is that of the labels table in watch_editor_menu and also indexes ms.values, so a row
// added here needs its entry there.
enum WatchRow { WROW_CPU, WROW_ADDRESS, WROW_BYTES, WROW_LABEL_TYPE, WROW_LABEL, WROW_X, WROW_Y, WROW_RETURN,
                WATCH_ROWS };

// Moves the cursor with wrapping at both ends; total must be at least 1, which the Return row of
// every page provides. moved reports a key, not a changed row: with Down and Up in the same frame
// the row stays but moved is true.
int move_cursor(int sel, int total, bool* moved = nullptr) {
  bool hit = false;
  if (ui_key_hit_repeat(IPT_UI_DOWN, key_speed)) {
    sel = (sel + 1) % total;
    hit = true;
  }
  if (ui_key_hit_repeat(IPT_UI_UP, key_speed)) {
    sel = (sel + total - 1) % total;
    hit = true;
  }
  if (moved)
    *moved = hit;
  return sel;
}

// A closed editor (-1) is stored as 0, so that the list itself shows when the menus are opened
// again; a positive answer is kept as the editor's next state.
int sub_state_from(int result) { return result < 0 ? 0 : result; }

const char* address_format(int cpu) { return indexed_cpu_addr_bits(cpu) > 16 ? "%08X" : "%04X"; }

// The direction of Left (-1) or Right (+1) this frame, 0 for neither. Both
// keys are read every frame, so that each one's repeat sees it let go.
int left_right(int speed) {
  const bool left = ui_key_hit_repeat(IPT_UI_LEFT, speed) != 0;
  const bool right = ui_key_hit_repeat(IPT_UI_RIGHT, speed) != 0;
  // Right wins when both keys hit in the same frame.
  return right ? 1 : left ? -1 : 0;
}

// The next member of the editor's types from type in that direction,
// wrapping between 0 and 999. A type from a file may lie far outside.
int next_valid_type(int type, int direction) {
  // Type 5000 from a file steps up to 5001, which is outside and becomes 0, or down to 4999, which
  // becomes 999; the search then goes on from there.
  long t = type;
  // The 1001 steps are enough to try all of 0 to 999 from any start, and they end the loop even if
  // no type is valid.
  for (int steps = 0; steps <= 1000; ++steps) {
    t += direction;
    // Walking down, anything outside meets 999 first; walking up, 0.
    if (t < 0 || t > 999)
      t = direction < 0 ? 999 : 0;
    if (cheat_type_is_valid(static_cast<int>(t)))
      return static_cast<int>(t);
  }
  return type;
}

// Select and the leave keys of the add/edit list and the watch list: Select
// on the Return row goes back, on another opens its editor at the first row;
// the answer is the list's.
int list_select_keys(int sel, int return_row, int* sub_state) {
  // Storing 1 in the sub-state is all that opening takes: the list's next call sees it and runs
  // the editor instead of drawing itself.
  if (ui_key_hit(IPT_UI_SELECT)) {
    mark_frame_for_redraw();
    if (sel == return_row)
      return 0;
    *sub_state = 1;
  }
  return menu_leave_keys(sel) + 1;
}

// Select and the leave keys of an editor with rows that take typed input.
// Select on the Return row goes back; on a typed row it drops the characters
// waiting and flips entry mode; elsewhere it only draws anew. Cancel goes
// back and the menu key closes, both with entry mode off and the waiting
// characters dropped. The answer: 0 or -1 when the editor goes, else 1.
int editor_select_keys(int sel, int return_row, bool typed_row, int* entry_mode) {
  if (ui_key_hit(IPT_UI_SELECT)) {
    if (sel == return_row) {
      *entry_mode = 0;
      mark_frame_for_redraw();
      return 0;
    }
    if (typed_row) {
      // Without this, characters typed while the cursor was only moving about would run into the
      // text as soon as entry mode starts.
      osd_read_typed_char(1);
      *entry_mode ^= 1;
    } else {
      mark_frame_for_redraw();
    }
  }
  // The row passes through menu_leave_keys and comes back as a positive number when no leave key
  // was hit. It is reduced to 1 because the editors work out their own next state from sel.
  const int answer = menu_leave_keys(sel) + 1;
  if (answer > 0)
    return 1;
  *entry_mode = 0;
  osd_read_typed_char(1);
  return answer;
}

// A typed character into a name, comment or label: backspace empties it.
void take_typed(std::string& text) {
  // At most one character is taken per call, and so per frame. Codes outside printable ASCII,
  // other than backspace, leave the text alone.
  const int c = osd_read_typed_char(0);
  if (c == backspace)
    text.clear();
  else if (c >= 0x20 && c < 0x7F)
    text += static_cast<char>(c);
}

// A hexadecimal digit shifted into the address from the right.
void take_hex_digit(uint32_t* address, int cpu) {
  // The mask drops the oldest digit, so a new address can be typed over the old one: with a 16-bit
  // mask, 12AB and the digit 5 give 12AB5, kept as 2AB5. A negative digit means none was hit.
  const int digit = input_code_poll_hex_digit();
  if (digit >= 0)
    *address = (*address * 16 + static_cast<uint32_t>(digit)) & indexed_cpu_addr_mask(cpu);
}

}  // namespace

int cheat_edit_list_menu(Bitmap* bitmap, int state) {
  const int count = cs.cheat_count;
  const int total = count + 1;
  // The list may have become shorter since the state was returned, so the row is brought back into
  // range before it is used as an index.
  int sel = std::clamp(state - 1, 0, total - 1);
  if (ms.edit_list_sub != 0) {
    const int result = cheat_editor_menu(bitmap, ms.edit_list_sub, sel);
    ms.edit_list_sub = sub_state_from(result);
    // When the editor goes back, its 0 is not passed on: the list returns its own row and
    // reappears with the cursor on the cheat just edited. Only a close travels up.
    return result < 0 ? -1 : sel + 1;
  }

  const char* items[CheatMenuState::row_room + 1];
  for (int i = 0; i < count; ++i)
    items[i] = cs.cheat_list[i].name.c_str();
  items[count] = ui_text_lookup(ui_text_return);
  items[total] = nullptr;
  // The rows point into the cheats' own name strings, so drawing has to come before the insert and
  // delete keys, which may move or free them.
  ui_menu_render(bitmap, items, nullptr, nullptr, sel, 0);

  if (ui_key_hit_repeat(IPT_UI_ADD_CHEAT, key_speed))
    cheat_insert(sel);  // on the Return row: at the end
  if (ui_key_hit_repeat(IPT_UI_DELETE_CHEAT, key_speed) && cs.cheat_count > 0) {
    // Delete on the Return row removes the last cheat: with 5 cheats and the cursor on row 5,
    // cheat 4 goes and the cursor moves to row 4. On a cheat's row the cursor stays and then
    // stands on the cheat that followed.
    if (sel >= cs.cheat_count) {
      cheat_delete(cs.cheat_count - 1);
      sel = cs.cheat_count;  // the new Return row
    } else {
      cheat_delete(sel);
    }
  }
  // Tested against cs.cheat_count and not count, because the keys above may have changed the list
  // in this frame.
  const bool on_cheat = sel < cs.cheat_count;
  if (ui_key_hit(IPT_UI_SAVE_CHEAT) && on_cheat)
    cheats_append_to_file(sel);
  if (ui_key_hit(IPT_UI_WATCH_VALUE) && on_cheat) {
    // Relies on a cheat having at least one action; the editor refuses to delete the last one. The
    // owner -1 marks the watch as opened by hand, so switching the cheat off does not close it.
    const CheatAction& first = cs.cheat_list[sel].actions[0];
    cheat_watch_open(-1, first.address, first.cpu);
  }
  sel = move_cursor(sel, cs.cheat_count + 1);
  return list_select_keys(sel, cs.cheat_count, &ms.edit_list_sub);
}

int cheat_editor_menu(Bitmap* bitmap, int state, int cheat) {
  // Also covers the cheat having gone from the list while its editor's state was kept; the list
  // then shows again.
  if (cheat < 0 || cheat >= cs.cheat_count)
    return 0;
  CheatEntry& entry = cs.cheat_list[cheat];
  // Computed anew at each use, since the add and delete keys change the number of actions in the
  // middle of a frame. Actions beyond the eighth stay in the cheat but have no rows.
  auto shown_actions = [&] { return std::min<int>(static_cast<int>(entry.actions.size()), editor_actions_shown); };
  auto total_rows = [&] { return ROW_FIRST_ACTION + 4 * shown_actions() + 1; };
  int sel = std::clamp(state - 1, 0, total_rows() - 1);

  const char* items[CheatMenuState::row_room + 1];
  const char* values[CheatMenuState::row_room + 1];
  // For cheats whose value the user chooses, the value row shows and edits the action's maximum
  // instead of its data. This is read once per frame, so a type change below alters the row from
  // the next frame.
  const bool user_value = entry.flags & (CF_SELECT_VALUE | CF_SELECT_BCD);
  const char* none = ui_text_lookup(ui_text_none);
  items[ROW_NAME] = ui_text_lookup(ui_text_name);
  std::snprintf(ms.values[ROW_NAME], sizeof ms.values[0], "%.29s", entry.name.empty() ? none : entry.name.c_str());
  items[ROW_DESCRIPTION] = ui_text_lookup(ui_text_description);
  std::snprintf(ms.values[ROW_DESCRIPTION], sizeof ms.values[0], "%.29s",
                entry.comment.empty() ? none : entry.comment.c_str());
  for (int a = 0; a < shown_actions(); ++a) {
    const CheatAction& action = entry.actions[a];
    const int row = ROW_FIRST_ACTION + 4 * a;
    items[row + FIELD_CPU] = ui_text_lookup(ui_text_cpu);
    std::snprintf(ms.values[row + FIELD_CPU], sizeof ms.values[0], "%d", action.cpu);
    items[row + FIELD_ADDRESS] = ui_text_lookup(ui_text_address);
    std::snprintf(ms.values[row + FIELD_ADDRESS], sizeof ms.values[0], address_format(action.cpu), action.address);
    items[row + FIELD_VALUE] = ui_text_lookup(user_value ? ui_text_max : ui_text_value);
    const int value = user_value ? action.maximum : action.data;
    std::snprintf(ms.values[row + FIELD_VALUE], sizeof ms.values[0], "%.2X (%d)", value, value);
    items[row + FIELD_CODE] = ui_text_lookup(ui_text_code);
    std::snprintf(ms.values[row + FIELD_CODE], sizeof ms.values[0], "%d", action.type);
  }
  int return_row = total_rows() - 1;
  for (int row = 0; row < return_row; ++row)
    values[row] = ms.values[row];
  items[return_row] = ui_text_lookup(ui_text_return);
  values[return_row] = nullptr;
  items[return_row + 1] = values[return_row + 1] = nullptr;
  uint8_t highlight[CheatMenuState::row_room + 1] = {};
  // Entry mode is 0 or 1 and serves directly as the highlight of the cursor's row.
  highlight[sel] = static_cast<uint8_t>(ms.cheat_entry_mode);
  ui_menu_render(bitmap, items, values, highlight, sel, 0);

  // the action under the cursor, or -1 on Name, Description and Return
  auto action_at = [&](int row) { return row >= ROW_FIRST_ACTION && row < return_row ? (row - 2) / 4 : -1; };
  // Add and delete are not read during typed entry, so the rows cannot shift under the text being
  // typed.
  if (!ms.cheat_entry_mode) {
    if (ui_key_hit_repeat(IPT_UI_ADD_CHEAT, key_speed)) {
      // On an action's row the new action takes that position; on the other rows it goes to the
      // end, which may lie past the actions shown.
      const int a = action_at(sel);
      cheat_action_insert(cheat, a >= 0 ? a : entry.last_action() + 1);
    }
    // At least one action has to remain: the watch key of the cheat list reads actions[0] without
    // a test. On a row of no action the last one is deleted, even if it is not shown.
    if (ui_key_hit_repeat(IPT_UI_DELETE_CHEAT, key_speed) && entry.actions.size() > 1) {
      const int a = action_at(sel);
      cheat_action_delete(cheat, a >= 0 ? a : entry.last_action());
    }
    // the keys after these meet the rows as they are now
    return_row = total_rows() - 1;
    // With two actions the Return row is 10; after deleting one it is 6, and a cursor left at 10
    // would point past the rows.
    sel = std::min(sel, return_row);
  }
  bool moved = false;
  sel = move_cursor(sel, total_rows(), &moved);
  if (moved)
    ms.cheat_entry_mode = 0;

  // Worked out after the cursor has moved and the rows have been counted again, so the edits below
  // act on the row the cursor is on now.
  const int a = action_at(sel);
  const int field = a >= 0 ? (sel - 2) % 4 : -1;
  const int direction = left_right(1);
  if (direction) {
    // With left Alt held a step is 16, which moves the second hexadecimal digit of an address or
    // value.
    const int step = a >= 0 && input_code_down(IC_KEY_LALT) ? 16 : 1;
    if (sel == ROW_NAME) {
      // The index is kept in the menu state and not looked up from the name, so the first press
      // continues from the name picked last, even in another cheat, and replaces whatever was
      // typed.
      int& n = ms.canned_name_index;
      n += direction;
      if (n < 0)
        n = CHEAT_CANNED_NAMES - 1;
      else if (n >= CHEAT_CANNED_NAMES)
        n = 0;
      entry.name = cheat_canned_names[n];
    } else if (a >= 0) {
      CheatAction& action = entry.actions[a];
      switch (field) {
        case FIELD_CPU:
          action.cpu = cheat_step_cpu(action.cpu, direction);
          // The new CPU may have fewer address bits, so the old address is cut to its range.
          action.address &= indexed_cpu_addr_mask(action.cpu);
          break;
        case FIELD_ADDRESS:
          ms.cheat_entry_mode = 0;
          // Unsigned arithmetic and the mask wrap the address at both ends: with 16 bits, 0000
          // stepped left becomes FFFF.
          action.address = (action.address + static_cast<uint32_t>(direction * step)) & indexed_cpu_addr_mask(action.cpu);
          break;
        case FIELD_VALUE: {
          ms.cheat_entry_mode = 0;
          uint8_t& value = user_value ? action.maximum : action.data;
          // The cast wraps within a byte: F8 plus 16 gives 08, and 0 minus 1 gives FF.
          value = static_cast<uint8_t>(value + direction * step);
          break;
        }
        case FIELD_CODE:
          ms.cheat_entry_mode = 0;
          // The cheat's index goes along because the type also sets flags of the whole cheat, not
          // only fields of the action.
          cheat_action_set_type(&action, next_valid_type(action.type, direction), cheat);
          break;
      }
    }
  }

  const bool typed_row = sel == ROW_NAME || sel == ROW_DESCRIPTION || field == FIELD_ADDRESS;
  if (const int answer = editor_select_keys(sel, return_row, typed_row, &ms.cheat_entry_mode); answer <= 0)
    return answer;

  // Addresses take their digits from input_code_poll_hex_digit, names and comments from the typed
  // characters. An edit takes effect at once, so leaving the editor does not undo it.
  if (ms.cheat_entry_mode) {
    if (field == FIELD_ADDRESS)
      take_hex_digit(&entry.actions[a].address, entry.actions[a].cpu);
    else if (sel == ROW_NAME)
      take_typed(entry.name);
    else if (sel == ROW_DESCRIPTION)
      take_typed(entry.comment);
  }
  return sel + 1;
}

int watch_list_menu(Bitmap* bitmap, int state) {
  constexpr int total = MAX_WATCHES + 1;
  int sel = std::clamp(state - 1, 0, total - 1);
  if (ms.watch_list_sub != 0) {
    const int result = watch_editor_menu(bitmap, ms.watch_list_sub, sel);
    ms.watch_list_sub = sub_state_from(result);
    return result < 0 ? -1 : sel + 1;
  }

  const char* items[total + 1];
  for (int i = 0; i < MAX_WATCHES; ++i) {
    const CheatWatch& w = cs.cheat_watches[i];
    char* text = ms.rows[i];
    const int length = std::snprintf(text, sizeof ms.rows[0], "%s %d: ", ui_text_lookup(ui_text_watchpoint), i);
    // snprintf returns the length the text would have had, so the rest is appended only if the
    // start fitted; otherwise the remaining size would be computed below zero.
    if (length >= 0 && length < static_cast<int>(sizeof ms.rows[0])) {
      if (w.bytes)
        std::snprintf(text + length, sizeof ms.rows[0] - length, address_format(w.cpu), w.address);
      else
        std::snprintf(text + length, sizeof ms.rows[0] - length, "%s", ui_text_lookup(ui_text_disabled));
    }
    items[i] = text;
  }
  items[MAX_WATCHES] = ui_text_lookup(ui_text_return);
  items[total] = nullptr;
  ui_menu_render(bitmap, items, nullptr, nullptr, sel, 0);

  // A watch is freed by setting its byte count to 0; its address, label and position stay and show
  // again in its editor. With left Shift every watch is freed, wherever the cursor is.
  if (ui_key_hit(IPT_UI_DELETE_CHEAT)) {
    if (input_code_down(IC_KEY_LSHIFT)) {
      for (CheatWatch& w : cs.cheat_watches)
        w.bytes = 0;
    } else if (sel < MAX_WATCHES) {
      cs.cheat_watches[sel].bytes = 0;
    }
  }
  sel = move_cursor(sel, total);
  // Free watches open the editor as well, which is how one is set up by hand: raising its byte
  // count from 0 puts it in use.
  return list_select_keys(sel, MAX_WATCHES, &ms.watch_list_sub);
}

int watch_editor_menu(Bitmap* bitmap, int state, int watch) {
  if (watch < 0 || watch >= MAX_WATCHES)
    return 0;
  CheatWatch& w = cs.cheat_watches[watch];
  int sel = std::clamp(state - 1, 0, WATCH_ROWS - 1);

  static constexpr int labels[WATCH_ROWS] = {ui_text_cpu, ui_text_address, ui_text_bytes, ui_text_label_type,
                                             ui_text_label, ui_text_x, ui_text_y, ui_text_return};
  static constexpr int label_types[3] = {ui_text_none, ui_text_address, ui_text_text};
  const char* items[WATCH_ROWS + 1];
  const char* values[WATCH_ROWS + 1];
  for (int row = 0; row < WATCH_ROWS; ++row)
    items[row] = ui_text_lookup(labels[row]);
  std::snprintf(ms.values[WROW_CPU], sizeof ms.values[0], "%d", w.cpu);
  std::snprintf(ms.values[WROW_ADDRESS], sizeof ms.values[0], address_format(w.cpu), w.address);
  std::snprintf(ms.values[WROW_BYTES], sizeof ms.values[0], "%d", w.bytes);
  std::snprintf(ms.values[WROW_LABEL_TYPE], sizeof ms.values[0], "%s", ui_text_lookup(label_types[w.label_type % 3]));
  std::snprintf(ms.values[WROW_X], sizeof ms.values[0], "%d", w.x);
  std::snprintf(ms.values[WROW_Y], sizeof ms.values[0], "%d", w.y);
  for (int row = 0; row < WROW_RETURN; ++row)
    values[row] = ms.values[row];
  // The label is passed directly instead of through a buffer in ms.values, replacing the pointer
  // the loop above put there.
  values[WROW_LABEL] = w.label[0] ? w.label : ui_text_lookup(ui_text_none);
  values[WROW_RETURN] = nullptr;
  items[WATCH_ROWS] = values[WATCH_ROWS] = nullptr;
  uint8_t highlight[WATCH_ROWS + 1] = {};
  highlight[sel] = static_cast<uint8_t>(ms.watch_entry_mode);
  ui_menu_render(bitmap, items, values, highlight, sel, 0);

  bool moved = false;
  sel = move_cursor(sel, WATCH_ROWS, &moved);
  if (moved)
    ms.watch_entry_mode = 0;
  const int direction = left_right(key_speed);
  if (direction) {
    // The lower bound of 1 keeps the remainders below from dividing by zero.
    const int width = std::max(Machine->ui_width, 1), height = std::max(Machine->ui_height, 1);
    switch (sel) {
      case WROW_CPU:
        w.cpu = static_cast<int16_t>(cheat_step_cpu(w.cpu, direction));
        // As in the cheat editor, the address must fit the CPU just chosen.
        w.address &= indexed_cpu_addr_mask(w.cpu);
        break;
      case WROW_ADDRESS:
        ms.watch_entry_mode = 0;
        w.address = (w.address + static_cast<uint32_t>(direction)) & indexed_cpu_addr_mask(w.cpu);
        break;
      case WROW_BYTES:
        // Cycles through 0 to 16, with 17 added to keep the sum from going negative: 0 stepped
        // left is 16, and 16 stepped right is 34 % 17 = 0, which frees the watch.
        w.bytes = static_cast<uint8_t>((w.bytes + direction + 17) % 17);
        if (w.bytes == 0)
          mark_frame_for_redraw();  // the watch goes from the screen
        break;
      case WROW_LABEL_TYPE: w.label_type = static_cast<uint8_t>((w.label_type + direction + 3) % 3); break;
      case WROW_LABEL: ms.watch_entry_mode = 0; break;
      // Wraps at the edges of the UI area: at a width of 320, 0 stepped left becomes 319. A
      // position beyond the width is also brought inside by the remainder.
      case WROW_X: w.x = static_cast<uint16_t>((w.x + direction + width) % width); break;
      case WROW_Y: w.y = static_cast<uint16_t>((w.y + direction + height) % height); break;
    }
  }
  // Counted afresh from all watches after the byte count may have changed, and before the leave
  // keys can return, so the flag is right even in the frame the editor is left.
  cs.any_watch_active = 0;
  for (const CheatWatch& each : cs.cheat_watches)
    if (each.bytes)
      cs.any_watch_active = 1;

  const bool typed_row = sel == WROW_ADDRESS || sel == WROW_LABEL;
  if (const int answer = editor_select_keys(sel, WROW_RETURN, typed_row, &ms.watch_entry_mode); answer <= 0)
    return answer;

  if (ms.watch_entry_mode) {
    if (sel == WROW_ADDRESS) {
      take_hex_digit(&w.address, w.cpu);
    } else if (sel == WROW_LABEL && std::strlen(w.label) <= label_most) {
      // take_typed works on a std::string, so the label is copied out, changed and written back
      // cut to its array.
      std::string label = w.label;
      take_typed(label);
      std::snprintf(w.label, sizeof w.label, "%s", label.c_str());
    }
  }
  return sel + 1;
}
