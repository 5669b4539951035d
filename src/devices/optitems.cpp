/*
 * Keeps a caller-owned list of option items and runs it as a menu, one call a frame.
 * option_item_menu turns the shown items into rows, draws them, then reads the keys that move the
 * selection, change a choice or call an action, and hands back the next selection. The rows are
 * rebuilt on every call, so items may be shown or hidden between frames. A choice's index lives in
 * the item's value; the menu, option_item_select and option_items_load all store it before calling
 * the change callback.
 */
#include "src/devices/optitems.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "src/devices/menu_services.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"

OptionItemList* host_option_items = nullptr;

namespace {

OptionItem* find_item(OptionItemList* list, int id) {
  for (int i = 0; i < list->count; ++i)
    if (list->items[i].id == id)
      return &list->items[i];
  return nullptr;
}

bool is_choice(const OptionItem& item, int index) {
  return index >= 0 && index < OPTION_CHOICES && item.choices[index];
}

// The nearest choice before (step -1) or after (step 1) the current one; -1 when none.
int next_choice(const OptionItem& item, int step) {
  // Null entries are skipped and the ends do not wrap: with choices at 0 and 3 only, value 0 steps
  // right to 3 and left to -1.
  for (int i = item.value + step; i >= 0 && i < OPTION_CHOICES; i += step)
    if (item.choices[i])
      return i;
  return -1;
}

bool selectable(const OptionItem& item) { return item.kind == OPTION_ACTION || item.kind == OPTION_CHOICE; }

// The menu's rows: the shown items, their texts, and each row's item.
struct Rows {
  std::vector<const char*> items, subitems;
  std::vector<OptionItem*> of_row;
  int count() const { return static_cast<int>(of_row.size()); }
};

Rows rows_of(OptionItemList* list) {
  Rows rows;
  for (int i = 0; i < list->count; ++i) {
    OptionItem& item = list->items[i];
    if (!item.shown)
      continue;
    const char* text = item.label;
    const char* sub = "";
    // The kind is tested first because value means a layout only for the other kinds: a choice at
    // index 1 must not be read as OPTION_LABEL_RIGHT.
    if (item.kind == OPTION_CHOICE) {
      sub = is_choice(item, item.value) ? item.choices[item.value] : "";
    } else if (item.value == OPTION_LABEL_RIGHT) {
      text = "";
      sub = item.label;
    } else if (item.value == OPTION_LABEL_ALONE) {
      sub = nullptr;
    }
    rows.items.push_back(text ? text : "");
    rows.subitems.push_back(sub);
    rows.of_row.push_back(&item);
  }
  // The closing nulls go to the drawn lists only; of_row gets none, so count() stays the number of
  // real rows.
  rows.items.push_back(nullptr);
  rows.subitems.push_back(nullptr);
  return rows;
}

// The next selectable row from row in direction step, wrapping; row when
// there is no other.
int step_row(const Rows& rows, int row, int step) {
  const int n = rows.count();
  for (int k = 1; k < n; ++k) {
    // Adding n before the second % keeps a step up from row 0 in range: with n = 4, -1 % 4 is -1
    // and becomes 3.
    int r = ((row + step * k) % n + n) % n;
    if (selectable(*rows.of_row[r]))
      return r;
  }
  return row;
}

int choice_arrows(const OptionItem& item) {
  if (item.kind != OPTION_CHOICE)
    return 0;
  return (next_choice(item, -1) >= 0 ? 1 : 0) | (next_choice(item, 1) >= 0 ? 2 : 0);
}

void change_choice(OptionItem& item, int step) {
  int to = next_choice(item, step);
  if (to < 0)
    return;
  item.value = to;
  if (item.change)
    item.change(item.id, to);
  mark_frame_for_redraw();
}

}  // namespace

void option_item_add(OptionItemList* list, int id, int shown, int kind, const OptionItemData& data) {
  if (kind < OPTION_TEXT || kind > OPTION_CHOICE) {
    std::printf("fatal: option_item_add called with kind %d\n", kind);
    std::exit(1);
  }
  if (list->count >= list->capacity)
    return;
  // Starts zeroed, so fields of other kinds stay null. Label and choice texts are kept by pointer
  // and must outlive the list.
  OptionItem item{};
  item.id = id;
  item.shown = shown;
  item.kind = kind;
  item.label = data.label;
  item.value = data.value;
  if (kind == OPTION_ACTION)
    item.action = data.action;
  if (kind == OPTION_CHOICE) {
    item.change = data.change;
    for (int i = 0; i < OPTION_CHOICES; ++i)
      item.choices[i] = data.choices[i];
    item.changeable = data.changeable;
  }
  list->items[list->count++] = item;
}

int option_item_show(OptionItemList* list, int id, int shown) {
  OptionItem* item = find_item(list, id);
  if (!item)
    return -1;
  item->shown = shown;
  return static_cast<int>(item - list->items);
}

int option_item_value(const OptionItemList* list, int id) {
  const OptionItem* item = find_item(const_cast<OptionItemList*>(list), id);
  return item ? item->value : -1;
}

void option_item_select(OptionItemList* list, int id, int index) {
  OptionItem* item = find_item(list, id);
  if (!item || index < 0 || index >= OPTION_CHOICES || item->value == index)
    return;
  item->value = index;
  if (item->change)
    item->change(item->id, index);
}

int option_item_menu(OptionItemList* list, Bitmap* bitmap, int selection) {
  Rows rows = rows_of(list);
  const int n = rows.count();
  if (n == 0)
    return 0;
  int sel = selection - 1;
  // No key is read on this path. A selection of 258 gives sel 257, and its low 8 bits draw row 1
  // counted from 0.
  if (selection >= 256) {
    device_menu_draw(bitmap, rows.items.data(), rows.subitems.data(), nullptr, sel & 0xff, 3);
    return selection;
  }
  // Starting from the last row, a step of 1 tries row 0 first. With nothing selectable it gives n
  // - 1, which the next test turns into row 0.
  if (sel < 0 || sel >= n || !selectable(*rows.of_row[sel]))
    sel = step_row(rows, n - 1, 1);  // the first selectable row
  if (!selectable(*rows.of_row[sel]))
    sel = 0;
  // This stays the row drawn in this frame: a Down or Up read below moves only sel, and Left,
  // Right and Select still act on the drawn row.
  OptionItem& item = *rows.of_row[sel];
  device_menu_draw(bitmap, rows.items.data(), rows.subitems.data(), nullptr, sel, choice_arrows(item));

  if (ui_key_hit_repeat(IPT_UI_DOWN, 8))
    sel = step_row(rows, sel, 1);
  if (ui_key_hit_repeat(IPT_UI_UP, 8))
    sel = step_row(rows, sel, -1);
  if (item.kind == OPTION_CHOICE && item.changeable) {
    if (ui_key_hit_repeat(IPT_UI_RIGHT, 8))
      change_choice(item, 1);
    if (ui_key_hit_repeat(IPT_UI_LEFT, 8))
      change_choice(item, -1);
  }
  if (ui_key_hit(IPT_UI_SELECT) && item.kind == OPTION_ACTION && item.action)
    item.action(item.id);
  return menu_leave_keys(sel) + 1;
}

int host_option_item_menu(Bitmap* bitmap, int selection) {
  return host_option_items ? option_item_menu(host_option_items, bitmap, selection) : 0;
}

void option_items_save(const OptionItemList* list, FakeFileHandle* file) {
  for (int i = 0; i < list->count; ++i) {
    const OptionItem& item = list->items[i];
    if (item.kind != OPTION_CHOICE)
      continue;
    uint8_t byte = static_cast<uint8_t>(item.value);
    osd_handle_write(file, &byte, 1);
  }
}

// Bytes are matched to choice items by order alone. After an early stop the later items keep their
// present index.
void option_items_load(OptionItemList* list, FakeFileHandle* file) {
  for (int i = 0; i < list->count; ++i) {
    OptionItem& item = list->items[i];
    if (item.kind != OPTION_CHOICE)
      continue;
    uint8_t byte;
    // a byte naming no choice is as good as a failed read: a damaged file
    // must not leave an index past the choices
    if (osd_handle_read(file, &byte, 1) != 1 || !is_choice(item, byte))
      break;
    item.value = byte;
  }
  // The callbacks wait until reading has ended, so none sees a half-loaded list. They run for
  // unchanged indices too, unlike in option_item_select.
  for (int i = 0; i < list->count; ++i) {
    OptionItem& item = list->items[i];
    if (item.kind == OPTION_CHOICE && item.change)
      item.change(item.id, item.value);
  }
}
