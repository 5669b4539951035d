// Option items: a list of settings a system driver may publish (text lines,
// actions and multiple-choice items), shown by the UI as a menu and saved to a
// file one byte per choice. No system of this build publishes one, so nothing
// calls the menu yet.
//
// Settings file: the current index of every choice item, one byte each, in
// list order; nothing else.
#pragma once

#include <cstdint>

struct Bitmap;
struct FakeFileHandle;

constexpr int OPTION_TEXT = 0;    // a line of text
constexpr int OPTION_ACTION = 1;  // Select calls its action
constexpr int OPTION_CHOICE = 2;  // Left and Right step through its choices

// Where a text or action row shows its label.
constexpr int OPTION_LABEL_LEFT = 0;   // the row's text
constexpr int OPTION_LABEL_RIGHT = 1;  // the sub-item, with an empty text
constexpr int OPTION_LABEL_ALONE = 2;

constexpr int OPTION_CHOICES = 10;

// One item: the 17 words of the list's layout, by name.
struct OptionItem {
  int id;
  int shown;             // 0: not listed
  int kind;              // OPTION_TEXT, OPTION_ACTION or OPTION_CHOICE
  const char* label;
  int value;             // text and action: OPTION_LABEL_*; choice: index of the current choice
  void (*action)(int id);                 // action items
  void (*change)(int id, int new_index);  // choice items; may be null
  const char* choices[OPTION_CHOICES];    // null: no choice at that index
  int changeable;        // choice items: 0 keeps the choice as it is
};

// The caller's storage for up to capacity items, of which count are used.
struct OptionItemList {
  int count;
  int capacity;
  OptionItem* items;
};

// What option_item_add takes from the data of each kind: text label and
// layout; action label, layout and action; choice label, current index,
// change callback, choices and the changeable flag.
struct OptionItemData {
  const char* label = nullptr;
  int value = 0;
  void (*action)(int id) = nullptr;
  void (*change)(int id, int new_index) = nullptr;
  const char* choices[OPTION_CHOICES] = {};
  int changeable = 0;
};

// Appends an item (none when the list is full); any other kind is a fault of
// the driver's tables: a text and the end of the program with status 1.
void option_item_add(OptionItemList* list, int id, int shown, int kind, const OptionItemData& data);
int option_item_show(OptionItemList* list, int id, int shown);  // index of item id, or -1
int option_item_value(const OptionItemList* list, int id);      // its value word, or -1
// Makes index the current choice of item id (0-9 only), calling its change
// callback when the choice changed.
void option_item_select(OptionItemList* list, int id, int index);

// The menu function: called once a frame with the selection (1-based) and
// answering the next one; 0 goes back, -1 closes all menus. A selection of 256
// or more only draws the row of its low 8 bits with both arrows.
int option_item_menu(OptionItemList* list, Bitmap* bitmap, int selection);

// The list the host offers the menu (none here: null), and the menu on it.
extern OptionItemList* host_option_items;
int host_option_item_menu(Bitmap* bitmap, int selection);  // 0 without a list

void option_items_save(const OptionItemList* list, FakeFileHandle* file);
// Reads one byte per choice item, stopping at the first that cannot be read
// or names no choice; then tells every choice item's callback its index.
void option_items_load(OptionItemList* list, FakeFileHandle* file);
