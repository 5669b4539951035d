// The option-item menu on the headless keyboard, its rows read from the menu
// service it draws through; the list's settings file; and the small text,
// BCD and date functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/devices/menu_services.h"
#include "src/devices/optitems.h"
#include "src/devices/text.h"
#include "src/osd.h"
#include "tests/support/input_fixture.h"
#include "tests/support/process.h"
#include "tests/support/stream_handle.h"

namespace {

namespace scan_ui {
constexpr uint8_t down = 0xd0, up = 0xc8, left = 0xcb, right = 0xcd, enter = 0x1c, esc = 0x01, tab = 0x0f;
}

// What the menu drew last: "text|sub-item" per row ("text" alone for no
// sub-item), the selected row and the arrow flags.
struct Drawn {
  std::vector<std::string> rows;
  // Both stay -1 until the menu service is called, so a test can tell a frame that drew nothing
  // from one that drew row 0 without arrows.
  int selected = -1, arrows = -1;
};
// Held at file level because the menu service is a plain function pointer and has no argument
// through which a fixture could be passed.
Drawn drawn;

// The item array ends at a null pointer. A null sub-item adds no bar, but an empty one does, which
// is why a left-hand label is recorded as "left|" and one standing alone as "alone".
void record_menu(Bitmap*, const char* const* items, const char* const* subitems, const uint8_t*, int selected,
                 int arrow_flags) {
  drawn = Drawn{};
  for (int i = 0; items[i]; ++i)
    drawn.rows.push_back(std::string(items[i]) + (subitems[i] ? std::string("|") + subitems[i] : ""));
  drawn.selected = selected;
  drawn.arrows = arrow_flags;
}

std::vector<std::string> calls;
void on_action(int id) { calls.push_back("action " + std::to_string(id)); }
void on_change(int id, int index) { calls.push_back("change " + std::to_string(id) + " " + std::to_string(index)); }

class OptionItems : public inputtest::InputMachine {
 protected:
  void SetUp() override {
    InputMachine::SetUp();
    // This comes before the pointer is replaced below. It takes in run_state as well, because the
    // key test writes the refresh flag there.
    globals.keep(device_menu_render, run_state);
    device_menu_render = record_menu;
    // Both records are globals that outlive a fixture, so what an earlier test left in them must
    // go before the next one compares.
    calls.clear();
    drawn = Drawn{};
  }

  void add(int id, int shown, int kind, const OptionItemData& data) { option_item_add(&list, id, shown, kind, data); }

  // A list of a heading, an action, a choice of indexes 0, 2 and 5 and a
  // second choice that cannot be changed.
  void sample_list() {
    add(1, 1, OPTION_TEXT, {.label = "Settings", .value = OPTION_LABEL_ALONE});
    add(2, 1, OPTION_ACTION, {.label = "Reset", .value = OPTION_LABEL_LEFT, .action = on_action});
    // The null entries are gaps that the arrow keys must step over: from index 0, Right goes to 2
    // and then to 5.
    add(3, 1, OPTION_CHOICE,
        {.label = "Speed", .value = 0, .change = on_change, .choices = {"slow", nullptr, "fast", nullptr, nullptr, "max"},
         .changeable = 1});
    // With changeable left at zero the keys cannot alter this choice, yet option_item_select and a
    // load still can; the settings test depends on that.
    add(4, 1, OPTION_CHOICE, {.label = "Model", .value = 1, .change = on_change, .choices = {"A", "B"}});
  }

  // One frame of the menu with these keys newly pressed, then a frame with
  // them let go, as the UI's keys see it, so the next press is a new one.
  int frame(int selection, std::initializer_list<uint8_t> keys = {}) {
    hold(keys);
    int next = option_item_menu(&list, nullptr, selection);
    hold({});
    // The menu need not have asked about every key, so each one is polled here with nothing held.
    // The arrows go through the repeating poll and the others through the plain one. Without this,
    // pressing Right in three steps running could count as one long press.
    for (uint32_t type : {IPT_UI_DOWN, IPT_UI_UP, IPT_UI_LEFT, IPT_UI_RIGHT})
      ui_key_hit_repeat(static_cast<int>(type), 8);
    for (uint32_t type : {IPT_UI_SELECT, IPT_UI_CANCEL, IPT_UI_CONFIG_MENU})
      ui_key_hit(static_cast<int>(type));
    return next;
  }

  OptionItem storage[8]{};
  // The list starts with no items and room for eight, in an array the fixture owns, so each test
  // builds its own.
  OptionItemList list{0, 8, storage};
};

TEST_F(OptionItems, RowsShowTheLabelsByLayoutAndTheCurrentChoice) {
  add(1, 1, OPTION_TEXT, {.label = "left", .value = OPTION_LABEL_LEFT});
  add(2, 1, OPTION_TEXT, {.label = "right", .value = OPTION_LABEL_RIGHT});
  add(3, 0, OPTION_ACTION, {.label = "hidden", .value = OPTION_LABEL_LEFT, .action = on_action});
  add(4, 1, OPTION_ACTION, {.label = "alone", .value = OPTION_LABEL_ALONE, .action = on_action});
  add(5, 1, OPTION_CHOICE, {.label = "pick", .value = 1, .choices = {"a", "b", "c"}, .changeable = 1});
  // Item 3 is hidden, so the visible rows are left, right, alone and pick. The first that can be
  // selected is "alone", at index 2, which makes it selection 3.
  EXPECT_EQ(frame(0), 3) << "no selection yet: the first selectable row";
  EXPECT_EQ(drawn.rows, (std::vector<std::string>{"left|", "|right", "alone", "pick|b"}));
  EXPECT_EQ(drawn.selected, 2);
  EXPECT_EQ(drawn.arrows, 0);
  EXPECT_EQ(frame(9), 3) << "a selection past the end: the first selectable row";
  EXPECT_EQ(frame(1), 3) << "a text row cannot be selected";
  EXPECT_EQ(frame(4), 4);
  // The flags combine 1 for the left arrow and 2 for the right. Choice "b" has a neighbour on both
  // sides, giving 3.
  EXPECT_EQ(drawn.arrows, 3) << "choices before and after the current one";
  // The answer is the item's index in the list, hidden items included: id 3 is at index 2. An id
  // that is not in the list gives -1.
  EXPECT_EQ(option_item_show(&list, 3, 1), 2);
  EXPECT_EQ(option_item_show(&list, 9, 1), -1);
  // Showing item 3 moves the later rows down by one, so selection 4, which was "pick" before, is
  // now "alone".
  EXPECT_EQ(frame(4), 4);
  EXPECT_EQ(drawn.rows[2], "hidden|") << "shown again";
  EXPECT_EQ(frame(300), 300) << "256 and up only draws";
  // The row handed to the service is 299 cut to its low byte, 43, although the list has only five
  // rows.
  EXPECT_EQ(drawn.selected, (300 - 1) & 0xff);
  EXPECT_EQ(drawn.arrows, 3);
}

TEST_F(OptionItems, ListWithEveryItemHiddenShowsNothingAndGoesBack) {
  add(1, 0, OPTION_ACTION, {.label = "a", .action = on_action});
  add(2, 0, OPTION_CHOICE, {.label = "b", .choices = {"x"}});
  EXPECT_EQ(frame(1), 0);
  EXPECT_TRUE(drawn.rows.empty());
  EXPECT_EQ(host_option_item_menu(nullptr, 1), 0) << "the host offers no list";
}

// All steps work on one list, so the speed carries over from step to step: 0, 2, 5, 5, 2, 0.
// Moving or removing a step changes what the later ones must expect. The selection does not carry
// over; each step names its own.
TEST_F(OptionItems, KeysMoveBetweenSelectableRowsChangeChoicesAndLeave) {
  sample_list();
  struct Step {
    const char* name;
    int selection;
    uint8_t key;
    int next;
    std::vector<std::string> calls;
    int speed;  // the choice of item 3 after the step
  };
  const Step steps[] = {
      {"Down from the action to the choice", 2, scan_ui::down, 3, {}, 0},
      {"Down past the last row wraps over the heading", 4, scan_ui::down, 2, {}, 0},
      {"Up from the first selectable row wraps to the last", 2, scan_ui::up, 4, {}, 0},
      {"Right skips the empty choices", 3, scan_ui::right, 3, {"change 3 2"}, 2},
      {"and again", 3, scan_ui::right, 3, {"change 3 5"}, 5},
      {"nothing after the last choice", 3, scan_ui::right, 3, {}, 5},
      {"Left goes back", 3, scan_ui::left, 3, {"change 3 2"}, 2},
      {"and back to the first", 3, scan_ui::left, 3, {"change 3 0"}, 0},
      {"an unchangeable choice stays", 4, scan_ui::left, 4, {}, 0},
      {"Select on the action calls it", 2, scan_ui::enter, 2, {"action 2"}, 0},
      {"Select on a choice does nothing", 3, scan_ui::enter, 3, {}, 0},
      {"Cancel goes back", 3, scan_ui::esc, 0, {}, 0},
      {"the Config Menu key closes every menu", 3, scan_ui::tab, -1, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    calls.clear();
    // The flag would otherwise stay set from an earlier step and hide a missing or an unwanted
    // refresh.
    run_state.full_refresh_pending = 0;
    EXPECT_EQ(frame(s.selection, {s.key}), s.next);
    EXPECT_EQ(calls, s.calls);
    EXPECT_EQ(option_item_value(&list, 3), s.speed);
    // The first letter tells "change" from "action", so calling an action asks for no refresh. A
    // next selection of 0 or -1 means that the menu was left.
    EXPECT_EQ(run_state.full_refresh_pending, (!s.calls.empty() && s.calls[0][0] == 'c') || s.next <= 0 ? 1 : 0)
        << "a changed choice or a menu left is redrawn";
  }
  EXPECT_EQ(frame(3), 3);
  EXPECT_EQ(drawn.arrows, 2) << "at the first choice only a right arrow";
}

// Of the four calls only the second counts: index 0 is already current, 10 is out of range and id
// 9 is not in the list.
TEST_F(OptionItems, SelectCallsBackOnlyForAChange) {
  sample_list();
  option_item_select(&list, 3, 0);
  option_item_select(&list, 3, 5);
  option_item_select(&list, 3, 10);  // past the ten choices: ignored
  option_item_select(&list, 9, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"change 3 5"}));
  EXPECT_EQ(option_item_value(&list, 3), 5);
  // For an item that is not a choice, the value is the label layout it was added with.
  EXPECT_EQ(option_item_value(&list, 2), OPTION_LABEL_LEFT);
  EXPECT_EQ(option_item_value(&list, 9), -1);
}

TEST_F(OptionItems, ChoicesSaveAsOneByteEachAndLoadUpToTheFirstBadByte) {
  testsupport::TempDir dir;
  const std::string path = (dir.path / "options.bin").string();
  sample_list();
  option_item_select(&list, 3, 5);
  FakeFileHandle* out = testsupport::open_stream_handle(path, "wb");
  ASSERT_NE(out, nullptr);
  option_items_save(&list, out);
  osd_handle_close(out);
  // Only the two choices are written, in list order: speed 5, then model 1. The heading and the
  // action take no byte.
  EXPECT_EQ(testsupport::read_file(path), std::string("\x05\x01", 2));

  struct Case {
    const char* name;
    std::string file;
    int speed, model;
  };
  // The explicit length keeps the zero byte in the file, since a string built from a bare literal
  // ends at the first zero. In the third case byte 1 names an empty speed, so the load stops there
  // and the model keeps its 1 although a 0 follows.
  const Case cases[] = {
      {"both", std::string("\x02\x00", 2), 2, 0},
      {"a short file loads what it holds", "\x02", 2, 1},
      {"a byte naming no choice stops the load", std::string("\x01\x00", 2), 0, 1},
      {"and so does one past the ten choices", "\xff\x00", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from speed 0 and model 1. The calls are cleared afterwards, so that setting
    // these values is not counted as part of the load.
    option_item_select(&list, 3, 0);
    option_item_select(&list, 4, 1);
    calls.clear();
    testsupport::write_file(path, c.file);
    FakeFileHandle* in = testsupport::open_stream_handle(path, "rb");
    ASSERT_NE(in, nullptr);
    option_items_load(&list, in);
    osd_handle_close(in);
    EXPECT_EQ(option_item_value(&list, 3), c.speed);
    EXPECT_EQ(option_item_value(&list, 4), c.model);
    // Unlike a selection, a load reports a choice even when its index is unchanged: the third case
    // still gives "change 3 0" and "change 4 1".
    EXPECT_EQ(calls, (std::vector<std::string>{"change 3 " + std::to_string(c.speed),
                                               "change 4 " + std::to_string(c.model)}))
        << "every choice told its index";
  }
}

TEST(OptionItemAdd, AnUnknownKindEndsTheProgram) {
  OptionItem storage[1]{};
  OptionItemList list{0, 1, storage};
  // The exit happens in a child process, so this process's list stays empty and its single slot is
  // still free for the adds below.
  EXPECT_EXIT(option_item_add(&list, 1, 1, 3, {.label = "x"}), testing::ExitedWithCode(1),
              "");
  option_item_add(&list, 1, 1, OPTION_TEXT, {.label = "x"});
  option_item_add(&list, 2, 1, OPTION_TEXT, {.label = "y"});
  EXPECT_EQ(list.count, 1) << "a full list takes no more";
}

TEST(TextFunctions, TrimPathBcdAndDates) {
  struct Trim {
    const char* in;
    const char* out;
  };
  // Only spaces are trimmed. In "a b\t " the last space goes and the tab stops the scan.
  for (const Trim& t : {Trim{"abc  ", "abc"}, Trim{"   ", ""}, Trim{"a b\t ", "a b\t"}, Trim{"", ""}}) {
    std::string text = t.in;
    text_trim_right(text.data());
    // Compared as a C string because trimming writes into the buffer and leaves the std::string's
    // own length as it was.
    EXPECT_STREQ(text.c_str(), t.out) << '"' << t.in << '"';
  }
  EXPECT_STREQ(path_file_part("C:\\games\\coleco.rom"), "coleco.rom");
  EXPECT_STREQ(path_file_part("coleco.rom"), "coleco.rom");
  EXPECT_STREQ(path_file_part("dir\\"), "");

  struct Bcd {
    int in, adjusted;
  };
  // A low digit above 9 adds 6, then a high digit above 9 adds 0x60: 0x1f becomes 0x25, and 0x9a
  // becomes 0xa0 and then 0x100.
  for (const Bcd& b : {Bcd{0x09, 0x09}, Bcd{0x0a, 0x10}, Bcd{0x1f, 0x25}, Bcd{0xa0, 0x100}, Bcd{0x9a, 0x100}})
    EXPECT_EQ(bcd_adjust(b.in), b.adjusted) << std::hex << b.in;
  for (int n : {0, 7, 10, 42, 99}) {
    EXPECT_EQ(bcd_to_number(number_to_bcd(n)), n);
  }
  // The round trip above would also pass if both functions returned their argument, so each
  // direction is pinned to a known value here.
  EXPECT_EQ(number_to_bcd(42), 0x42);
  EXPECT_EQ(bcd_to_number(0x99), 99);

  struct Year {
    int year, leap;
  };
  for (const Year& y : {Year{2000, 1}, Year{2004, 1}, Year{1900, 0}, Year{2003, 0}})
    EXPECT_EQ(is_leap_year(y.year), y.leap) << y.year;
  const int days_2003[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(days_in_month(m, 2003), days_2003[m - 1]) << m;
  EXPECT_EQ(days_in_month(2, 2000), 29);
  EXPECT_EQ(days_in_month(2, 1900), 28);
  EXPECT_EQ(days_in_month(0, 2000), 0);
  EXPECT_EQ(days_in_month(13, 2000), 0);

  // Filled beforehand so that the terminator must really be written for the string to come out
  // empty.
  char small[4] = "xyz";
  bounded_strcpy(small, "abc", 1);
  EXPECT_STREQ(small, "") << "size 1 leaves room for the terminator only";
}

}  // namespace
