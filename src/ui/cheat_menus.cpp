// The cheat top menu, the list that switches cheats on and off, and its
// pages: the value of a user-value cheat, a cheat's comment, the help.
#include "src/ui/cheat_menus.h"

#include <algorithm>
#include <cstdio>

#include "src/devices/menu_services.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/ui/cheat.h"
#include "src/ui/cheat_search.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitext.h"

CheatMenuState cheat_menu_state;

void cheat_menu_state_reset() { cheat_menu_state = CheatMenuState{}; }

namespace {

CheatMenuState& ms = cheat_menu_state;
CheatState& cs = cheat_state;

constexpr int key_speed = 8;
constexpr int ui_text_main_menu = 4, ui_text_return = 5, ui_text_on = 7, ui_text_off = 8, ui_text_ok = 10;
constexpr int ui_text_left_arrow = 36, ui_text_right_arrow = 37;
constexpr int ui_text_first_top_row = 83;  // "Enable/Disable a Cheat" to "General Help"
constexpr int ui_text_more_info = 95, ui_text_more_info_for = 96, ui_text_set = 101, ui_text_no_help = 103;
constexpr int ui_text_select_value = 120;

enum TopRow { TOP_LIST, TOP_EDIT, TOP_SEARCH_START, TOP_SEARCH_CONTINUE, TOP_RESULTS, TOP_RESTORE, TOP_WATCHES,
              TOP_HELP, TOP_RETURN, TOP_ROWS };

// The page's last line: its one choice between the two arrow glyphs.
std::string choice_line(int text) {
  return std::string("\t") + ui_text_lookup(ui_text_left_arrow) + " " + ui_text_lookup(text) + " " +
         ui_text_lookup(ui_text_right_arrow);
}

// A page's keys: Select and Cancel back, the menu key closes.
int page_keys(int state) {
  // The keys are tested in this order so that the menu key wins when it comes in the same frame as
  // Select or Cancel: -1 overwrites the 0.
  if (ui_key_hit(IPT_UI_SELECT) || ui_key_hit(IPT_UI_CANCEL))
    state = 0;
  if (ui_key_hit(IPT_UI_CONFIG_MENU))
    state = -1;
  if (state <= 0)
    mark_frame_for_redraw();
  return state;
}

// The bound makes the Return row, whose index equals cheat_count, answer false. That ends the
// loops in which the list's cursor skips comment lines. The index must not be negative.
bool is_comment(int index) { return index < cs.cheat_count && (cs.cheat_list[index].flags & CF_COMMENT); }

void switch_on(int index) {
  cheat_set_active(index, 1);
  cs.cheats_enabled = 1;
}

// A sub-level's answer as the parent's sub-state: -1 (close) leaves none.
int sub_state_from(int result) { return result < 0 ? 0 : result; }

}  // namespace

int cheats_top_menu(Bitmap* bitmap, int state) {
  // The incoming state is the row + 1, so state 1 is row 0. The clamp keeps an out-of-range state
  // from selecting a row that does not exist.
  int sel = std::clamp(state - 1, 0, TOP_ROWS - 1);
  // While a sub-level is open this menu reads no keys itself, so sel stays put and the switch
  // reaches the same sub-level each frame. Restore and Return have no case because neither of them
  // sets top_sub.
  if (ms.top_sub != 0) {
    int result = 0;
    switch (sel) {
      case TOP_LIST: result = cheat_list_menu(bitmap, ms.top_sub); break;
      case TOP_EDIT: result = cheat_edit_list_menu(bitmap, ms.top_sub); break;
      case TOP_SEARCH_START: result = search_start_menu(bitmap, ms.top_sub); break;
      case TOP_SEARCH_CONTINUE: result = search_continue_menu(bitmap, ms.top_sub); break;
      case TOP_RESULTS: result = search_results_menu(bitmap, ms.top_sub); break;
      case TOP_WATCHES: result = watch_list_menu(bitmap, ms.top_sub); break;
      case TOP_HELP: result = cheat_help_page(bitmap, ms.top_sub); break;
    }
    // a sub-level that closes the menus only comes back to this one
    ms.top_sub = sub_state_from(result);
    return sel + 1;
  }

  const char* items[TOP_ROWS + 1];
  // The texts have consecutive numbers, so the order of TopRow must follow them: TOP_LIST takes 83
  // and TOP_HELP, row 7, takes 90. A row inserted in the enum alone would shift the labels after
  // it.
  for (int row = 0; row < TOP_RETURN; ++row)
    items[row] = ui_text_lookup(ui_text_first_top_row + row);
  items[TOP_RETURN] = ui_text_lookup(ui_text_main_menu);
  items[TOP_ROWS] = nullptr;
  ui_menu_render(bitmap, items, nullptr, nullptr, sel, 0);

  if (ui_key_hit_repeat(IPT_UI_DOWN, key_speed))
    sel = (sel + 1) % TOP_ROWS;
  if (ui_key_hit_repeat(IPT_UI_UP, key_speed))
    sel = (sel + TOP_ROWS - 1) % TOP_ROWS;
  if (ui_key_hit(IPT_UI_SELECT)) {
    if (sel == TOP_RETURN) {
      // The + 1 at the end turns this -1 into 0, one level back; the -2 of the menu key likewise
      // becomes -1, close.
      sel = -1;
    } else if (sel == TOP_RESTORE) {
      search_restore_previous();
    } else {
      // The sub-level is first called in the next frame, with state 1, its first row.
      ms.top_sub = 1;
      mark_frame_for_redraw();
    }
  }
  if (ui_key_hit(IPT_UI_CANCEL))
    sel = -1;
  if (ui_key_hit(IPT_UI_CONFIG_MENU))
    sel = -2;
  return sel + 1;
}

int cheat_list_menu(Bitmap* bitmap, int state) {
  const int count = cs.cheat_count;
  const int total = count + 1;
  int sel = std::clamp(state - 1, 0, total - 1);
  // An open page gets the keys and the cursor stands still, so sel still names the cheat whose
  // comment is shown. The value page uses the index stored when it was opened.
  if (ms.list_sub != 0) {
    const int result = ms.list_sub == 1 ? cheat_info_page(bitmap, ms.list_sub, sel)
                                        : cheat_value_page(bitmap, ms.list_sub, ms.value_page_cheat);
    ms.list_sub = sub_state_from(result);
    // Unlike the top menu, the list passes a close on to its caller. list_sub is already 0 by
    // then, so the next opening shows the rows again.
    return result < 0 ? -1 : sel + 1;
  }

  // Needs count to be at most MAX_CHEATS: the Return row and the closing null then just fit behind
  // the cheats.
  const char* items[CheatMenuState::row_room + 1];
  const char* values[CheatMenuState::row_room + 1];
  for (int i = 0; i < count; ++i) {
    const CheatEntry& entry = cs.cheat_list[i];
    if (entry.comment.empty())
      std::snprintf(ms.rows[i], sizeof ms.rows[i], "%s", entry.name.c_str());
    else
      std::snprintf(ms.rows[i], sizeof ms.rows[i], "%s (%s...)", entry.name.c_str(), ui_text_lookup(ui_text_more_info));
    items[i] = ms.rows[i];
    // The comment flag is tested first, so a comment line shows no value even if other flags are
    // set.
    if (entry.flags & CF_COMMENT)
      values[i] = "";
    else if (entry.flags & CF_ONE_SHOT)
      values[i] = ui_text_lookup(ui_text_set);
    else
      values[i] = ui_text_lookup(entry.flags & CF_ACTIVE ? ui_text_on : ui_text_off);
  }
  items[count] = ui_text_lookup(ui_text_return);
  values[count] = nullptr;
  items[total] = values[total] = nullptr;
  ui_menu_render(bitmap, items, values, nullptr, sel, 0);

  // The cursor passes over comment lines, and stops at the Return row.
  if (ui_key_hit_repeat(IPT_UI_DOWN, key_speed)) {
    // Moving down needs no wrap inside the loop, since the Return row below the cheats is no
    // comment. With 3 cheats, Down on Return gives (3 + 1) % 4 = 0, and the loop then passes any
    // comment lines at the top.
    sel = (sel + 1) % total;
    while (is_comment(sel))
      ++sel;
  }
  if (ui_key_hit_repeat(IPT_UI_UP, key_speed)) {
    // Going up, comment lines at the very top lead on from row 0 to the Return row, where the loop
    // ends.
    sel = sel == 0 ? count : sel - 1;
    while (is_comment(sel))
      sel = sel == 0 ? count : sel - 1;
  }
  const bool left = ui_key_hit_repeat(IPT_UI_LEFT, key_speed) != 0;
  const bool right = ui_key_hit_repeat(IPT_UI_RIGHT, key_speed) != 0;
  // Left and Right do the same thing, flipping CF_ACTIVE. The test of sel against count must come
  // before the flags are read, because the Return row has no cheat entry.
  if ((left || right) && sel < count && !(cs.cheat_list[sel].flags & (CF_COMMENT | CF_ONE_SHOT))) {
    cheat_set_active(sel, !(cs.cheat_list[sel].flags & CF_ACTIVE));
    cs.cheats_enabled = 1;
  }
  if (ui_key_hit(IPT_UI_SELECT)) {
    if (sel == count) {
      mark_frame_for_redraw();
      return 0;
    }
    const CheatEntry& entry = cs.cheat_list[sel];
    if (entry.flags & CF_ONE_SHOT) {
      // A cheat with a user-chosen value is not switched on here; the value page does that once a
      // value is confirmed.
      if (entry.flags & (CF_SELECT_VALUE | CF_SELECT_BCD)) {
        ms.value_page_cheat = sel;
        ms.list_sub = 2;
        mark_frame_for_redraw();
      } else {
        switch_on(sel);  // restarts one that is still on
      }
    } else if (!entry.comment.empty()) {
      ms.list_sub = 1;
      mark_frame_for_redraw();
    }
  }
  return menu_leave_keys(sel) + 1;
}

int cheat_value_page(Bitmap* bitmap, int state, int cheat) {
  if (cheat < 0 || cheat >= cs.cheat_count)
    return 0;
  // The page reads and changes the first action alone, so the cheat must have at least one.
  CheatAction& action = cs.cheat_list[cheat].actions[0];
  // The value is edited in the menu state, and the cheat's own data stays unchanged until Select.
  if (ms.value_page_value == -1)
    ms.value_page_value = action.data;
  char text[64];
  std::snprintf(text, sizeof text, "\t%s\n\t%.2X (%d)\n", ui_text_lookup(ui_text_select_value), ms.value_page_value,
                ms.value_page_value);
  ms.page_text = text + choice_line(ui_text_ok);
  ui_wrapped_text_box(bitmap, ms.page_text.c_str());

  int direction = 0;
  if (ui_key_hit_repeat(IPT_UI_LEFT, 2))
    direction = -1;
  if (ui_key_hit_repeat(IPT_UI_RIGHT, 2))
    direction = 1;
  if (ui_key_hit(IPT_UI_SELECT)) {
    // The data is stored before the cheat is switched on, so that it starts with the chosen value.
    // The -1 makes the next showing load from its cheat again.
    action.data = static_cast<uint8_t>(ms.value_page_value);
    switch_on(cheat);
    ms.value_page_value = -1;
    mark_frame_for_redraw();
    return 0;
  }
  // Cancel keeps the value: the next showing starts from it.
  if (ui_key_hit(IPT_UI_CANCEL))
    state = 0;
  if (ui_key_hit(IPT_UI_CONFIG_MENU))
    state = -1;
  // Leaving comes before the change of value, so a Left or Right in the same frame as Cancel has
  // no effect.
  if (state <= 0) {
    mark_frame_for_redraw();
    return state;
  }
  if (direction) {
    const bool bcd = cs.cheat_list[cheat].flags & CF_SELECT_BCD;
    int value = ms.value_page_value;
    // Each step wraps between the action's minimum and maximum. For a BCD cheat it goes on to the
    // next valid value: Right from 0x09 passes 0x0A to 0x0F and stops at 0x10 if the maximum
    // allows it. The limit of 1000 steps ends the search when the range holds no BCD value.
    for (int step = 0; step < 1000; ++step) {
      value += direction;
      if (value < action.minimum)
        value = action.maximum;
      else if (value > action.maximum)
        value = action.minimum;
      if (!bcd || value_is_bcd(value))
        break;
    }
    ms.value_page_value = value;
  }
  return state;
}

int cheat_info_page(Bitmap* bitmap, int state, int cheat) {
  // An index outside the list or a cheat without a comment goes straight back to the list.
  if (cheat < 0 || cheat >= cs.cheat_count || cs.cheat_list[cheat].comment.empty())
    return 0;
  const CheatEntry& entry = cs.cheat_list[cheat];
  ms.page_text = std::string("\t") + ui_text_lookup(ui_text_more_info_for) + "\n\t" + entry.name + "\n\n" +
                 entry.comment + "\n\n" + choice_line(ui_text_return);
  if (ms.page_text.size() > 2047)
    ms.page_text.resize(2047);
  ui_wrapped_text_box(bitmap, ms.page_text.c_str());
  return page_keys(state);
}

int cheat_help_page(Bitmap* bitmap, int state) {
  ms.page_text = std::string(ui_text_lookup(ui_text_no_help)) + "\n\n" + choice_line(ui_text_return);
  ui_wrapped_text_box(bitmap, ms.page_text.c_str());
  return page_keys(state);
}
