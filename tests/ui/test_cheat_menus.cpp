// The cheat menus as the user drives them with real keys through the headless
// host, on a fake CPU of 64 KB whose write map has RAM at 0x6000-0x60FF, a
// bank at 0x7000-0x700F and ROM and a handler elsewhere: the top menu's rows
// and where each leads and comes back from, the search kinds step by step,
// the results list, switching cheats in the list with its value page, the
// editor's rows and keys, saving, and the watch list and editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/machine/cpu_table.h"
#include "src/machine/hiscore.h"
#include "src/memory/memory.h"
#include "src/ui/cheat.h"
#include "src/ui/cheat_menus.h"
#include "src/ui/cheat_search.h"
#include "tests/support/fake_cpus.h"
#include "tests/support/process.h"
#include "tests/ui/test_setupmenu_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace menutest;

// CPU 0's 64 KB alone, so the index is the address.
auto& memory = testsupport::fake_cpu_memory[0];

namespace k {
// Key codes for the scripts. Here d is the letter while d1 to d0 are digits, and the letter a
// serves both as the Add key and as hex digit A when an address is typed.
constexpr uint8_t a = 0x1e, d = 0x20, s = 0x1f, w = 0x11, lshift = 0x2a, lalt = 0x38;
constexpr uint8_t d1 = 0x02, d2 = 0x03, d6 = 0x07, d0 = 0x0b;
}  // namespace k

// Does nothing. It gives the maps a row with a real handler, which a search has to leave out.
void device_write(uint32_t, int) {}

// The searchable part is 0x100 bytes of RAM and 0x10 of the bank, and tests below count on exactly
// 0x110 candidates. Changing either range means changing those counts.
const WriteMapRow write_map[] = {
    MEMPORT_WRITE_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8),
    {0x0000, 0x1FFF, HANDLER_ROM, nullptr, nullptr},
    {0x6000, 0x60FF, HANDLER_RAM, nullptr, nullptr},
    {0x7000, 0x700F, HANDLER_BANK1, nullptr, nullptr},
    {0x8000, 0x8000, map_fn(device_write), nullptr, nullptr},
    MEMPORT_END<WriteMapRow>(),
};

// Nothing here is RAM or a bank, so a search has no bytes to look at.
const WriteMapRow rom_and_device_map[] = {
    MEMPORT_WRITE_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8),
    {0x0000, 0x7FFF, HANDLER_ROM, nullptr, nullptr},
    {0x8000, 0x8000, map_fn(device_write), nullptr, nullptr},
    MEMPORT_END<WriteMapRow>(),
};

// 0x400 bytes, 1024 of them, to go beyond the 500 rows the results list shows.
const WriteMapRow wide_ram_map[] = {
    MEMPORT_WRITE_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8),
    {0x6000, 0x63FF, HANDLER_RAM, nullptr, nullptr},
    MEMPORT_END<WriteMapRow>(),
};

// Puts one fake CPU, a write map and empty cheat, search and menu states on top of the menu
// fixture. Tests feed key scripts to a menu function and then read its returned state, the popup
// text, the drawn picture or the global states.
class CheatMenus : public MenuMachine {
 protected:
  void SetUp() override {
    // The base comes first, because the lines below adjust the machine, setup and driver it
    // provides.
    MenuMachine::SetUp();
    globals.keep(cpu_table, cpu_memory_switch_hook, cheat_state, cheat_search_state, cheat_menu_state, run_state);
    old_cwd = fs::current_path();
    fs::current_path(dir.path);
    cpu_table.cpu_total = 1;
    cpu_table.cpu_slots[0].intf = &testsupport::fake_cpu_row;
    cpu_table.active_cpu = -1;
    cpu_memory_switch_hook = [](int cpu) { testsupport::fake_cpu_context = cpu; };
    // Decides which addresses a search covers; tests swap in another map when they need more RAM
    // or none.
    setup.cpus[0].mem_write_map = write_map;
    driver.name = "coleco";
    Machine->ui_char_height = 8;
    // The watch editor's X position wraps at this width, so the 255 expected there comes from it.
    Machine->ui_width = 256;
    Machine->ui_height = 192;
    std::fill(std::begin(memory), std::end(memory), 0);
    // The three states are globals that outlive a test, and open sub-pages and search settings are
    // kept in them, so each is reset.
    cheat_state_reset();
    cheat_search_state_reset();
    cheat_menu_state_reset();
    cheat_state.cheat_file = "cheat.dat";
    // The folder is still empty, so the run starts with no cheats.
    cheats_begin_run();
  }
  // Undoes the set-up in reverse: the run ends and the folder is left while the base fixture's
  // machine still exists.
  void TearDown() override {
    cheats_end_run();
    fs::current_path(old_cwd);
    MenuMachine::TearDown();
  }

  std::string popup() const { return ui_state.popup_text; }
  static CheatEntry& cheat(int i) { return cheat_state.cheat_list[i]; }

  // The candidates' addresses in list order.
  static std::vector<uint32_t> candidates() {
    std::vector<uint32_t> found;
    // Each region's buffer holds one flag per byte, at index address minus start, and a non-zero
    // flag marks a candidate. The end address is inclusive, and a region without a buffer has no
    // flags to read and is skipped.
    for (const SearchRegion& r : cheat_search_state.lists[SEARCH_CANDIDATES])
      for (uint32_t a = r.start; !r.buffer.empty() && a <= r.end; ++a)
        if (r.buffer[a - r.start])
          found.push_back(a);
    return found;
  }

  // A few key frames at a menu row: Select on it, then the rest.
  int at_row(MenuFn menu, int row, const Script& script) { return run_last(menu, row + 1, script); }

  testsupport::TempDir dir;
  fs::path old_cwd;
};

TEST_F(CheatMenus, TopMenuRowsAndEveryBranchComesBackToIt) {
  // The picture's selected row counts from 0 and the menu state from 1, so state 1 is compared
  // with row 0.
  EXPECT_TRUE(frame_picture(cheats_top_menu, 1) ==
              menu_picture({"Enable/Disable a Cheat", "Add/Edit a Cheat", "Start a New Cheat Search", "Continue Search",
                            "View Last Results", "Restore Previous Results", "Configure Watchpoints", "General Help",
                            "Return to Main Menu"},
                           {}, {}, 0, 0));
  struct Case {
    int row;
    std::vector<const char*> first_rows;  // of the branch, empty for a page
  };
  // Row 5, the restore, is not in the table; the restore test below covers what it does. Rows with
  // no first rows listed are checked for opening and closing only.
  const Case cases[] = {
      {0, {"Return to Prior Menu"}},
      {1, {"Return to Prior Menu"}},
      {2, {"CPU", "Lives (or another value)", "Timers (+/- some value)", "Energy (greater or less)",
           "Status (bits or flags)", "Return to Prior Menu"}},
      {3, {"CPU", "Lives (or another value)", "Timers (+/- some value)", "Energy (greater or less)",
           "Status (bits or flags)", "Return to Prior Menu"}},
      {4, {"Return to Prior Menu"}},
      {6, {}},
      {7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    int state = at_row(cheats_top_menu, c.row, {{}, {key::enter}, {}});
    // While a branch is open, the returned state is still the top menu's row, which is how that
    // row is found again when the branch closes.
    EXPECT_EQ(state, c.row + 1);
    EXPECT_EQ(cheat_menu_state.top_sub, 1) << "the branch is open";
    if (!c.first_rows.empty()) {
      // The start menu shows values for the CPU and the lives rows only; the continue menu also
      // shows the timer step, the comparison and the bit mode.
      std::vector<const char*> values;
      if (c.row == 2)
        values = {"0", "00 (0)"};
      if (c.row == 3)
        values = {"0", "00 (0)", "+0", "E", "E"};
      EXPECT_TRUE(frame_picture(cheats_top_menu, state) == menu_picture(c.first_rows, values, {}, 0, 0));
    }
    // Cancel comes back to the top menu; so does the menu key.
    state = run_last(cheats_top_menu, state, {{key::esc}, {}});
    EXPECT_EQ(cheat_menu_state.top_sub, 0);
    EXPECT_EQ(state, c.row + 1);
    state = run_last(cheats_top_menu, state, {{key::enter}, {}, {key::tab}, {}});
    EXPECT_EQ(cheat_menu_state.top_sub, 0) << "the menu key inside a branch returns to the top menu";
    EXPECT_EQ(state, c.row + 1);
  }
  // A menu answers 0 to go back one level, -1 to close the menus altogether, and otherwise the row
  // to stay on, counted from 1.
  EXPECT_EQ(run_last(cheats_top_menu, 9, {{key::enter}}), 0) << "Return to Main Menu";
  EXPECT_EQ(run_last(cheats_top_menu, 1, {{key::esc}}), 0);
  EXPECT_EQ(run_last(cheats_top_menu, 1, {{key::tab}}), -1) << "the menu key at the top closes";
  EXPECT_EQ(run_last(cheats_top_menu, 1, {{key::up}}), 9) << "wraps";
  EXPECT_EQ(run_last(cheats_top_menu, 9, {{key::down}}), 1);
}

// Each step from the start menu's or continue menu's row of its kind, with
// the memory before the start, after the start, and at the step.
TEST_F(CheatMenus, SearchKindsKeepTheBytesThatPassTheirRule) {
  // The values are the kinds' row numbers in both search menus, where row 0 is the CPU, so a kind
  // can be passed to at_row as it is.
  enum { LIVES = 1, TIMERS, ENERGY, STATUS };
  struct Byte {
    uint32_t address;
    uint8_t at_start, at_step;
  };
  // A null popup marks a case whose closing popup is not compared.
  struct Case {
    const char* name;
    int kind;
    int value, delta, compare, bit_mode;
    std::vector<Byte> bytes;  // everything else stays 0
    std::vector<uint32_t> kept;
    const char* popup;
  };
  // Lives 3 keeps the value and the one below it. The timer step of -1 takes 10 to 9 but does not
  // wrap, so 0 to 255 is no match. FE accepts 7 to 6 and refuses 7 to 5 and 7 to 8. For the
  // status, 41 to 49 flips bit 08, and that one differing bit is enough to keep the byte.
  const Case cases[] = {
      {"lives 3 keeps 3 and 2 from the start", LIVES, 3, 0, 0, 0,
       {{0x6001, 3, 3}, {0x6002, 2, 2}, {0x6003, 4, 4}, {0x7003, 3, 3}}, {0x6001, 0x6002, 0x7003}, "Matches found: 3"},
      {"timers -1: 10 to 9 kept, 0 to 255 dropped", TIMERS, 0, -1, 0, 0, {{0x6010, 10, 9}, {0x6011, 0, 255}},
       {0x6010}, nullptr},
      {"energy FE: equal or down by one", ENERGY, 0, 0, 6, 0, {{0x6020, 7, 6}, {0x6021, 7, 5}, {0x6022, 7, 8}},
       {}, nullptr},
      {"energy G", ENERGY, 0, 0, 2, 0, {{0x6030, 1, 2}, {0x7000, 5, 6}, {0x6031, 4, 3}}, {0x6030, 0x7000},
       "Matches found: 2"},
      {"status NE: the flipped bit alone", STATUS, 0, 0, 0, 1, {{0x6040, 0x41, 0x49}}, {0x6040}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroes the bytes of the case before, which would otherwise still match or spoil the counts.
    std::fill(std::begin(memory), std::end(memory), 0);
    for (const Byte& b : c.bytes)
      memory[b.address] = b.at_start;
    // The settings go straight into the search state; stepping them with keys is the next test's
    // business.
    cheat_search_state.search_value = c.value;
    cheat_search_state.search_delta = c.delta;
    cheat_search_state.search_compare = c.compare;
    cheat_search_state.search_bit_mode = c.bit_mode;
    at_row(search_start_menu, c.kind, {{}, {key::enter}, {}});
    EXPECT_EQ(cheat_search_state.search_state, 1);
    // Lives already filters when the search starts, so its result is complete here. The other
    // kinds only save the bytes at the start and need a second step to compare with.
    if (c.kind == LIVES) {
      EXPECT_EQ(candidates(), c.kept);
      EXPECT_EQ(popup(), c.popup);
      continue;
    }
    EXPECT_EQ(popup(), "All values saved");
    // A start of these kinds makes every searchable byte a candidate: 0x110 in all, whatever its
    // value.
    EXPECT_EQ(candidates().size(), 0x100u + 0x10u) << "RAM and the bank, nothing else";
    for (const Byte& b : c.bytes)
      memory[b.address] = b.at_step;
    at_row(search_continue_menu, c.kind, {{}, {key::enter}, {}});
    EXPECT_EQ(cheat_search_state.search_state, 3);
    if (c.kind != ENERGY || c.compare != 6) {
      if (c.kind == TIMERS || c.kind == STATUS) {
        EXPECT_EQ(candidates(), c.kept);
      } else {
        EXPECT_EQ(candidates(), c.kept);
        EXPECT_EQ(popup(), c.popup);
      }
    } else {
      // every unchanged zero stays, with the 7 that went to 6
      std::vector<uint32_t> found = candidates();
      // Of 0x110 candidates only 6021 and 6022 fall out; the untouched zeros are equal and
      // therefore pass FE.
      EXPECT_EQ(found.size(), 0x110u - 2);
      EXPECT_NE(std::find(found.begin(), found.end(), 0x6020u), found.end());
    }
  }
  // The list is not cleared between cases, so it adds up over the loop. The lives case had three
  // matches and energy G two, which adds no cheat.
  EXPECT_EQ(cheat_state.cheat_count, 2) << "the single matches of the timers and the status";
  // 0A is the 10 from before the step, not the 9 found at it: a cheat made from a search takes the
  // value saved at the start.
  EXPECT_EQ(cheat(0).name, "00006010 (0) = 0A");
  EXPECT_EQ(cheat(1).name, "00006040 (0) = 41");
  // Empties the list, so that the single match below becomes entry 0.
  cheats_begin_run();
  // Lives 0 keeps only zeros; a single match becomes a cheat at once.
  std::fill(std::begin(memory), std::end(memory), 1);
  // One zero among ones, so exactly one byte in the searchable ranges fits.
  memory[0x6000] = 0;
  cheat_search_state.search_value = 0;
  at_row(search_start_menu, LIVES, {{}, {key::enter}, {}});
  EXPECT_EQ(candidates(), std::vector<uint32_t>{0x6000});
  EXPECT_EQ(popup(), "One match found - added to list");
  ASSERT_EQ(cheat_state.cheat_count, 1);
  EXPECT_EQ(cheat(0).name, "00006000 (0) = 00");
}

TEST_F(CheatMenus, ContinueSettingsStepAndRestoreUndoesOneStep) {
  // All four settings are compared after each step, so a key that also changed another row's
  // setting would show. The steps build on each other and cannot be reordered.
  struct Step {
    int row;
    Script keys;
    int value, delta, compare, bit_mode;
  };
  // The lives value wraps in a byte: 0 down is 255, and two up from there is 1. The comparison
  // runs round 0 to 6, so left from 0 gives 6 and two to the right give 1. The bit mode does not
  // wrap: two presses to the right from 0 end at 1.
  const Step steps[] = {
      {1, taps({key::left}), 255, 0, 0, 0},
      {1, taps({key::right, key::right}), 1, 0, 0, 0},
      {2, taps({key::left, key::left}), 1, -2, 0, 0},
      {3, taps({key::left}), 1, -2, 6, 0},
      {3, taps({key::right, key::right}), 1, -2, 1, 0},
      {4, taps({key::right, key::right}), 1, -2, 1, 1},
      {4, taps({key::left}), 1, -2, 1, 0},
  };
  for (const Step& s : steps) {
    at_row(search_continue_menu, s.row, s.keys);
    EXPECT_EQ(cheat_search_state.search_value, s.value);
    EXPECT_EQ(cheat_search_state.search_delta, s.delta);
    EXPECT_EQ(cheat_search_state.search_compare, s.compare);
    EXPECT_EQ(cheat_search_state.search_bit_mode, s.bit_mode);
  }

  search_restore_previous();
  EXPECT_EQ(popup(), "Search not initialized");
  memory[0x6005] = 9;
  at_row(search_start_menu, 3, {{}, {key::enter}, {}});  // energy: every byte saved
  // A start saves one set of values, so there is nothing before it to go back to.
  search_restore_previous();
  EXPECT_EQ(popup(), "No previous values saved");
  // 6005 goes from 9 to 10 while the other bytes stay 0, so "greater" leaves this address alone.
  memory[0x6005] = 10;
  cheat_search_state.search_compare = 2;  // greater
  at_row(search_continue_menu, 3, {{}, {key::enter}, {}});
  EXPECT_EQ(candidates(), std::vector<uint32_t>{0x6005});
  EXPECT_EQ(popup(), "One match found - added to list");
  EXPECT_EQ(cheat(0).name, "00006005 (0) = 09") << "named from the value at the start";
  EXPECT_EQ(cheat(0).actions[0].data, 9);
  // restore from the top menu's row
  run_last(cheats_top_menu, 6, {{}, {key::enter}, {}});
  EXPECT_EQ(popup(), "Restoration successful");
  // The restore brings back the whole candidate list from before the step, not just its last
  // match.
  EXPECT_EQ(candidates().size(), 0x110u);
  // One step is kept, so a second restore in a row is refused.
  search_restore_previous();
  EXPECT_EQ(popup(), "Previous values already restored");
}

TEST_F(CheatMenus, ResultsListRowsAndKeys) {
  memory[0x6001] = 0x12;
  memory[0x7002] = 0x12;
  memory[0x6003] = 0x11;
  // Searching for 12 keeps 12 and 11, which gives three rows from two different regions.
  cheat_search_state.search_value = 0x12;
  at_row(search_start_menu, 1, {{}, {key::enter}, {}});
  EXPECT_TRUE(frame_picture(search_results_menu, 1) ==
              menu_picture({"6001 = 12", "6003 = 11", "7002 = 12", "Return to Prior Menu"}, {}, {}, 0, 0));
  // Row 1 is the second result, 6003. One script opens a watch on it and then adds it as a cheat;
  // neither key takes the row out of the list.
  int state = at_row(search_results_menu, 1, {{}, {k::w}, {}, {k::a}, {}});
  EXPECT_EQ(cheat_state.cheat_watches[0].address, 0x6003u);
  EXPECT_EQ(cheat_state.cheat_watches[0].bytes, 1);
  EXPECT_EQ(cheat_state.any_watch_active, 1);
  ASSERT_EQ(cheat_state.cheat_count, 1);
  EXPECT_EQ(cheat(0).name, "00006003 (0) = 11");
  // Delete removes the result from the candidates themselves, not only from the rows shown.
  state = run_last(search_results_menu, state, {{k::d}, {}});
  EXPECT_EQ(candidates(), (std::vector<uint32_t>{0x6001, 0x7002}));
  // The cursor is on row 2, which now shows 7002; one step down reaches the Return row, where
  // Select answers 0.
  EXPECT_EQ(run_last(search_results_menu, state, {{key::down}, {}, {key::enter}}), 0)
      << "the row gone the next frame, the Return row after the last";
}

TEST_F(CheatMenus, ResultsListStopsAt500RowsAndAMapWithoutRamSearchesNothing) {
  // The map is swapped before the search starts, since the regions are built from it.
  setup.cpus[0].mem_write_map = wide_ram_map;
  at_row(search_start_menu, 1, {{}, {key::enter}, {}});  // Lives 0: every zero byte
  EXPECT_EQ(popup(), "Matches found: 1024");
  // Going up from the first row wraps to the last, so the answer tells how many rows there are:
  // 500 results and the Return row.
  EXPECT_EQ(run_last(search_results_menu, 1, {{key::up}}), 501) << "the Return row follows the 500th";
  EXPECT_EQ(run_last(search_results_menu, 501, {{key::enter}}), 0);
  EXPECT_TRUE(frame_picture(search_results_menu, 500) == [&] {
    std::vector<const char*> rows;
    for (uint32_t a = 0x6000; a < 0x6000 + 500; ++a) {
      // The rows hold bare pointers and this buffer ends with each pass, so the text is handed to
      // keep() before it goes into the list.
      char text[16];
      std::snprintf(text, sizeof text, "%04X = 00", a);
      rows.push_back(keep(text));
    }
    rows.push_back("Return to Prior Menu");
    return menu_picture(rows, {}, {}, 499, 0);
  }()) << "the first 500 in address order";

  setup.cpus[0].mem_write_map = rom_and_device_map;
  // One kind that filters at the start and one that filters at the step, so both ways of ending
  // with no match are taken.
  for (int kind : {1, 3}) {
    at_row(search_start_menu, kind, {{}, {key::enter}, {}});
    at_row(search_continue_menu, kind, {{}, {key::enter}, {}});
    EXPECT_EQ(popup(), "Matches found: 0");
    EXPECT_TRUE(candidates().empty());
  }
}

TEST_F(CheatMenus, CheatListSwitchesAndSkipsCommentLines) {
  // One cheat for each way the list treats a row: type 0 with a comment, a type-999 text line, a
  // one-time type 1 and a type 72 whose user value goes up to 9.
  testsupport::write_file(dir.path / "cheat.dat",
                          "coleco:0:C:0:6000:05:000:Lives:keeps five\n"
                          "coleco:0:C:0:0:0:999:A line of text\n"
                          "coleco:0:C:0:6001:01:001:Once\n"
                          "coleco:0:C:0:6002:09:072:Level\n");
  cheats_begin_run();
  // Only the type-0 cheat shows an on/off state. The text line has no value, and the one-time and
  // user-value cheats show "Set".
  EXPECT_TRUE(frame_picture(cheat_list_menu, 1) ==
              menu_picture({"Lives (More Info...)", "A line of text", "Once", "Level", "Return to Prior Menu"},
                           {"Off", "", "Set", "Set"}, {}, 0, 0));
  // The cursor moves from row 1 to row 3 here and back again below, so the text line is passed
  // over in both directions.
  EXPECT_EQ(run_last(cheat_list_menu, 1, {{key::down}}), 3) << "over the comment line";
  EXPECT_EQ(run_last(cheat_list_menu, 3, {{key::up}}), 1);
  EXPECT_EQ(run_last(cheat_list_menu, 1, {{}, {key::up}}), 5) << "wraps to the Return row";

  // Right switches on and left off; Select is not a switch for this cheat, because its comment
  // gives Select a page to open.
  run_last(cheat_list_menu, 1, {{key::right}, {}});
  EXPECT_TRUE(cheat(0).flags & CF_ACTIVE);
  run_last(cheat_list_menu, 1, {{key::left}, {}});
  EXPECT_FALSE(cheat(0).flags & CF_ACTIVE);
  run_last(cheat_list_menu, 3, {{key::right}, {}});
  EXPECT_FALSE(cheat(2).flags & CF_ACTIVE) << "a one-time cheat is not switched by the arrows";
  run_last(cheat_list_menu, 3, {{key::enter}, {}});
  EXPECT_TRUE(cheat(2).flags & CF_ACTIVE) << "Select sets it";

  // Select on a cheat with a comment opens its info page; Select leaves it.
  int state = run_last(cheat_list_menu, 1, {{key::enter}, {}});
  // 1 is the info page and 2 the value page; 0 means the list itself has the keys.
  EXPECT_EQ(cheat_menu_state.list_sub, 1);
  EXPECT_TRUE(frame_picture(cheat_list_menu, state) == drawn([&] {
    ui_wrapped_text_box(bitmap, "\tMore Info for\n\tLives\n\nkeeps five\n\n\t\x1A Return to Prior Menu \x1B");
  }));
  state = run_last(cheat_list_menu, state, {{key::enter}, {}});
  EXPECT_EQ(cheat_menu_state.list_sub, 0);
  EXPECT_EQ(state, 1);

  // The value page of a type-72 cheat with maximum 9 runs 1..9 round.
  state = run_last(cheat_list_menu, 4, {{key::enter}, {}});
  ASSERT_EQ(cheat_menu_state.list_sub, 2);
  // The page opens on the cheat's current data, 0, although that lies below the minimum of 1.
  EXPECT_TRUE(frame_picture(cheat_list_menu, state) == drawn([&] {
    ui_wrapped_text_box(bitmap, "\tSelect a value\n\t00 (0)\n\t\x1A OK \x1B");
  }));
  // From 0, right gives 1, left goes round to the maximum 9, and right returns to 1. The script
  // after that steps to 2 and accepts it.
  run_last(cheat_list_menu, state, {{key::right}, {}});
  EXPECT_EQ(cheat_menu_state.value_page_value, 1);
  run_last(cheat_list_menu, state, {{key::left}, {}});
  EXPECT_EQ(cheat_menu_state.value_page_value, 9) << "below the minimum of 1: the maximum";
  run_last(cheat_list_menu, state, {{key::right}, {}});
  EXPECT_EQ(cheat_menu_state.value_page_value, 1);
  state = run_last(cheat_list_menu, state, {{key::right}, {}, {key::enter}, {}});
  EXPECT_EQ(cheat_menu_state.list_sub, 0);
  // Accepting stores the value in the action and switches the cheat on in one go.
  EXPECT_EQ(cheat(3).actions[0].data, 2);
  EXPECT_TRUE(cheat(3).flags & CF_ACTIVE);
  // -1 means that no value is being chosen, so the next page starts from its cheat's own data.
  EXPECT_EQ(cheat_menu_state.value_page_value, -1);
}

TEST_F(CheatMenus, BcdValuesSkipNonDecimalBytesAndCancelKeepsTheValue) {
  // Type 75 chooses among BCD values up to 25; type 70 belongs to a second cheat, used to see what
  // a page opens with after a cancel.
  testsupport::write_file(dir.path / "cheat.dat", "coleco:0:C:0:6002:25:075:Score\ncoleco:0:C:0:6003:40:070:Other\n");
  cheats_begin_run();
  // Binds the cheat's index, so that the page takes the two arguments a menu function has.
  auto page = [](Bitmap* b, int s) { return cheat_value_page(b, s, 0); };
  auto other_page = [](Bitmap* b, int s) { return cheat_value_page(b, s, 1); };
  cheat_menu_state.value_page_value = 0x09;
  EXPECT_EQ(run_last(page, 2, {{}}), 2);
  struct Step {
    uint8_t key;
    int value;
  };
  // Right from 09 skips 0A to 0F and gives 10, and left skips them on the way back. From 09 down
  // to 08 nothing needs skipping.
  const Step steps[] = {{key::right, 0x10}, {key::left, 0x09}, {key::left, 0x08}};
  for (const Step& s : steps) {
    run(page, 2, {{s.key}, {}});
    EXPECT_EQ(cheat_menu_state.value_page_value, s.value);
  }
  // 25 is the maximum from the file. The next BCD value, 26, is beyond it, so the value goes round
  // to 01.
  cheat_menu_state.value_page_value = 0x25;
  run(page, 2, {{key::right}, {}});
  EXPECT_EQ(cheat_menu_state.value_page_value, 0x01) << "past the maximum: the minimum";
  // Leaving with Cancel does not put value_page_value back to -1, which is why the page opened
  // next starts at 01.
  EXPECT_EQ(run_last(page, 2, {{key::esc}}), 0);
  run(other_page, 2, {{}});
  EXPECT_EQ(cheat_menu_state.value_page_value, 0x01) << "another cheat's page starts from the kept value";
}

TEST_F(CheatMenus, EditListAddsDeletesSavesAndWatches) {
  // With no cheats the Return row is row 1, and Add works from there. The second Add brings the
  // list to two cheats, with the Return row third.
  int state = run_last(cheat_edit_list_menu, 1, {{k::a}, {}, {k::a}, {}});
  EXPECT_EQ(cheat_state.cheat_count, 2);
  EXPECT_EQ(cheat(0).name, "(none)");
  EXPECT_TRUE(frame_picture(cheat_edit_list_menu, 3) ==
              menu_picture({"(none)", "(none)", "Return to Prior Menu"}, {}, {}, 2, 0));
  cheat(0).name = "First";
  cheat(0).actions[0].address = 0x6010;
  run_last(cheat_edit_list_menu, 3, {{k::s}, {}});
  EXPECT_FALSE(fs::exists(dir.path / "cheat.dat")) << "Save on the Return row writes nothing";
  // On a cheat's own row, Save appends that cheat to the file and the watch key opens a watch on
  // its address.
  run_last(cheat_edit_list_menu, 1, {{k::s}, {}, {k::w}, {}});
  // A cheat made by Add is of kind D, with CPU 0, data 00 and type 0.
  EXPECT_EQ(testsupport::read_file(dir.path / "cheat.dat"), "coleco:00000000:D:0:00006010:00:000:First\n");
  EXPECT_EQ(cheat_state.cheat_watches[0].address, 0x6010u);
  // -1 says that the watch belongs to no cheat. A watch opened by switching a cheat on carries
  // that cheat's index instead.
  EXPECT_EQ(cheat_state.cheat_watches[0].owner, -1);
  // Delete on the Return row takes the last cheat, so the Return row moves up from 3 to 2 and the
  // cursor goes with it.
  state = run_last(cheat_edit_list_menu, 3, {{k::d}, {}});
  EXPECT_EQ(state, 2) << "the last cheat gone, the cursor on the new Return row";
  EXPECT_EQ(cheat_state.cheat_count, 1);
  state = run_last(cheat_edit_list_menu, 1, {{key::enter}, {}});
  EXPECT_EQ(cheat_menu_state.edit_list_sub, 1) << "the editor at its first row";
  state = run_last(cheat_edit_list_menu, state, {{key::esc}, {}});
  EXPECT_EQ(cheat_menu_state.edit_list_sub, 0);
  // Back in the list, the cursor is on the cheat that was being edited.
  EXPECT_EQ(state, 1);
  EXPECT_EQ(run_last(cheat_edit_list_menu, 2, {{key::enter}}), 0);
}

TEST_F(CheatMenus, EditorRowsAndTheirKeys) {
  cheat_insert(0);
  cheat(0).name = "Lives";
  cheat_action_insert(0, 1);
  cheat(0).actions[1].address = 0x6002;
  cheat(0).actions[1].data = 0x63;
  cheat_action_set_type(&cheat(0).actions[1], 5, 0);
  // Two rows for the cheat, four for each action and the Return row. With two actions the states
  // are 3 to 6 for the first, 7 to 10 for the second and 11 for Return, and the numbers passed to
  // the editor below follow from that.
  EXPECT_TRUE(frame_picture([](Bitmap* b, int s) { return cheat_editor_menu(b, s, 0); }, 1) ==
              menu_picture({"Name", "Description", "CPU", "Address", "Value", "Code", "CPU", "Address", "Value", "Code",
                            "Return to Prior Menu"},
                           {"Lives", "(none)", "0", "0000", "00 (0)", "0", "0", "6002", "63 (99)", "5"}, {}, 0, 0));
  auto editor = [](Bitmap* b, int s) { return cheat_editor_menu(b, s, 0); };

  // Canned names from the shared index: right first gives the second.
  run_last(editor, 1, {{key::right}, {}});
  EXPECT_EQ(cheat(0).name, "Infinite Lives PL1");
  run_last(editor, 1, {{key::left}, {}, {key::left}, {}});
  EXPECT_EQ(cheat(0).name, "---> <ENTER> To Edit <---");

  struct Code {
    int from;
    uint8_t key;
    int to;
  };
  // The code steps through the valid types and jumps the gaps, such as 11 to 20 and 75 to 998. The
  // two ends join: 999 is followed by 0, and 0 is preceded by 999.
  const Code codes[] = {{11, key::right, 20}, {999, key::right, 0}, {0, key::left, 999}, {21, key::right, 40},
                        {41, key::right, 60}, {75, key::right, 998}, {20, key::left, 11}};
  for (const Code& c : codes) {
    // Set through the function and not the field, so that whatever depends on the type is set
    // along with it.
    cheat_action_set_type(&cheat(0).actions[0], c.from, 0);
    run_last(editor, 6, {{c.key}, {}});
    EXPECT_EQ(cheat(0).actions[0].type, c.to) << c.from;
  }
  cheat_action_set_type(&cheat(0).actions[0], 0, 0);

  // Address: the arrows step, 16 with Alt; typed digits shift in from the right.
  run_last(editor, 4, {{key::right}, {}, {k::lalt, key::right}, {}, {key::left}, {}});
  EXPECT_EQ(cheat(0).actions[0].address, 0x10u);
  // Select starts typing. The digits 6, 0, 1, 2 give 6012, and A shifts in to make 6012A, of which
  // a 16-bit address keeps 012A.
  run_last(editor, 4, {{}, {key::enter}, {}, {k::d6}, {}, {k::d0}, {}, {k::d1}, {}, {k::d2}, {}, {k::a}, {}});
  EXPECT_EQ(cheat(0).actions[0].address, 0x012Au) << "the fifth digit drops the top one";
  // The same key adds an action when no address is being typed.
  EXPECT_EQ(cheat_state.cheat_list[0].actions.size(), 2u) << "no action added while digits are typed";
  EXPECT_EQ(cheat_menu_state.cheat_entry_mode, 1);
  // Moving off the row ends typing, so letter keys act as commands again.
  run_last(editor, 4, {{key::down}, {}});
  EXPECT_EQ(cheat_menu_state.cheat_entry_mode, 0);

  // Value wraps within 8 bits.
  run_last(editor, 5, {{key::left}, {}});
  EXPECT_EQ(cheat(0).actions[0].data, 0xFF);

  // Add on the second action's Code row puts one between; Delete there takes it out again.
  run_last(editor, 10, {{k::a}, {}});
  ASSERT_EQ(cheat(0).actions.size(), 3u);
  EXPECT_EQ(cheat(0).actions[1].address, 0u);
  EXPECT_EQ(cheat(0).actions[2].address, 0x6002u);
  run_last(editor, 10, {{k::d}, {}});
  ASSERT_EQ(cheat(0).actions.size(), 2u);
  EXPECT_EQ(cheat(0).actions[1].address, 0x6002u);
  run_last(editor, 1, {{k::d}, {}, {k::d}, {}});
  EXPECT_EQ(cheat(0).actions.size(), 1u) << "from the Name row the last one; a single action stays";

  // With one action left, the Return row is 7.
  EXPECT_EQ(run_last(editor, 7, {{key::enter}}), 0) << "Return";
  EXPECT_EQ(run_last(editor, 2, {{key::tab}}), -1);
}

// Add or Delete in the frame of another key: the other key meets the rows as
// they became (Add on the Return row puts the new action's rows under the
// cursor; Delete there leaves the cursor on the new Return row).
TEST_F(CheatMenus, EditorKeysInTheFrameOfAnAddOrDeleteSeeTheNewRows) {
  auto editor = [](Bitmap* b, int s) { return cheat_editor_menu(b, s, 0); };
  // The Return row is 3 + 4 * actions: 7 for one action and 11 for two.
  struct Case {
    const char* name;
    int actions;
    int state;  // the Return row + 1
    Keys keys;
    size_t actions_after;
    int answer;
  };
  // Deleting one of two actions moves the Return row from 11 to 7. The cursor must follow before
  // Select is handled, or Select would miss it. With Add, row 7 turns into the CPU row of the new
  // action, where Select changes nothing, so the answer is still 7.
  const Case cases[] = {
      {"Delete and Select on the Return row: back", 2, 11, {k::d, key::enter}, 1, 0},
      {"Add and Select on the Return row: the new CPU row, which stays", 1, 7, {k::a, key::enter}, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases begin with a single new cheat, so the first one's edits do not reach the second.
    cheat_state_reset();
    cheat_insert(0);
    for (int a = 1; a < c.actions; ++a)
      cheat_action_insert(0, a);
    // Both keys are in one frame; put in separate frames, Select would come after the rows had
    // settled and the case would show nothing.
    EXPECT_EQ(run_last(editor, c.state, {{}, c.keys}), c.answer);
    EXPECT_EQ(cheat(0).actions.size(), c.actions_after);
  }
}

// Three CPUs, the second an audio CPU, the third of 12 address bits: every
// CPU field steps by the same rule, and a field beside an address masks it.
TEST_F(CheatMenus, CpuFieldsPassOverAnAudioCpuWhileSoundIsOffAndWrap) {
  CpuIntfEntry narrow_row = testsupport::fake_cpu_row;
  // An address moved to this CPU is cut to 0xFFF.
  narrow_row.addr_bits = 12;
  cpu_table.cpu_total = 3;
  cpu_table.cpu_slots[1].intf = &testsupport::fake_cpu_row;
  cpu_table.cpu_slots[2].intf = &narrow_row;
  // With a sample rate of 0, a CPU flagged this way is passed over. CPU 0 and CPU 2 do not have
  // the flag set here and can be chosen at any rate.
  setup.cpus[1].type_word = CPU_Z80 | CPU_FLAG_MUTE_HALTS;
  const int sample_rate = Machine->sample_rate;
  struct Case {
    int rate;
    int from;
    uint8_t key;
    int to;
  };
  // At rate 0 the choice goes between 0 and 2 in both directions, wrapping at either end. At 44100
  // CPU 1 is back in the round and is reached from both sides.
  const Case cases[] = {
      {0, 0, key::right, 2},     {0, 2, key::left, 0}, {0, 2, key::right, 0}, {0, 0, key::left, 2},
      {44100, 0, key::right, 1}, {44100, 2, key::left, 1},
  };
  auto watch_editor = [](Bitmap* b, int s) { return watch_editor_menu(b, s, 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz from " + std::to_string(c.from));
    Machine->sample_rate = c.rate;
    cheat_search_state.search_cpu = c.from;
    run(search_start_menu, 1, {{}, {c.key}, {}});
    EXPECT_EQ(cheat_search_state.search_cpu, c.to) << "the search's CPU";
    CheatWatch& w = cheat_state.cheat_watches[0];
    w.cpu = static_cast<int16_t>(c.from);
    // Set again for each case, because a step to CPU 2 cuts 6123 to 123 and a step back would not
    // restore the lost digit.
    w.address = 0x6123;
    run(watch_editor, 1, {{}, {c.key}, {}});
    EXPECT_EQ(w.cpu, c.to) << "the watch's CPU";
    EXPECT_EQ(w.address, c.to == 2 ? 0x123u : 0x6123u);
  }
  Machine->sample_rate = sample_rate;
}

TEST_F(CheatMenus, WatchListAndEditor) {
  cheat_watch_open(-1, 0x6000, 0);
  cheat_watch_open(-1, 0x6001, 0);
  std::vector<const char*> rows;
  // Each text is built on the spot, so it goes through keep() to outlive its pass of the loop.
  for (int i = 0; i < MAX_WATCHES; ++i)
    rows.push_back(keep("Watchpoint " + std::to_string(i) + ": " + (i == 0 ? "6000" : i == 1 ? "6001" : "Disabled")));
  rows.push_back("Return to Prior Menu");
  EXPECT_TRUE(frame_picture(watch_list_menu, 1) == menu_picture(rows, {}, {}, 0, 0));
  // Row 2 is watch 1. A watch with 0 bytes is closed, and only this one is expected to be.
  run_last(watch_list_menu, 2, {{k::d}, {}});
  EXPECT_EQ(cheat_state.cheat_watches[1].bytes, 0);
  EXPECT_EQ(cheat_state.cheat_watches[0].bytes, 1);
  // Opens watch 1 again, so that the delete-all has more than one watch to close.
  cheat_watch_open(-1, 0x6001, 0);
  // Row 5 is a watch that is closed already: with Shift held, the row under the cursor does not
  // matter.
  run_last(watch_list_menu, 5, {{k::lshift, k::d}, {}});
  EXPECT_EQ(watch_find_free(), 0) << "with Shift all are closed";
  EXPECT_EQ(cheat_state.cheat_watches[1].bytes, 0);

  int state = run_last(watch_list_menu, 3, {{key::enter}, {}});
  ASSERT_EQ(cheat_menu_state.watch_list_sub, 1);
  // Row 3 of the list is watch 2, so the editor is bound to index 2.
  auto editor = [](Bitmap* b, int s) { return watch_editor_menu(b, s, 2); };
  // The closed watch already has a Y position of 16, two text lines of 8 pixels down.
  EXPECT_TRUE(frame_picture(editor, 1) ==
              menu_picture({"CPU", "Address", "Number of bytes", "Label type", "Label", "X position", "Y position",
                            "Return to Prior Menu"},
                           {"0", "0000", "0", "(none)", "(none)", "0", "16"}, {}, 0, 0));
  const CheatWatch& w = cheat_state.cheat_watches[2];
  // Select starts the typing and a second Select ends it, leaving the four digits as the address.
  run_last(editor, 2, {{}, {key::enter}, {}, {k::d6}, {}, {k::d0}, {}, {k::d0}, {}, {k::d2}, {}, {key::enter}, {}});
  EXPECT_EQ(w.address, 0x6002u);
  // A watch is open when it shows at least one byte, so stepping the count from 0 to 1 is what
  // opens it.
  run_last(editor, 3, {{key::right}, {}});
  EXPECT_EQ(w.bytes, 1);
  EXPECT_EQ(cheat_state.any_watch_active, 1);
  run_last(editor, 3, {{key::left}, {}});
  EXPECT_EQ(w.bytes, 0);
  EXPECT_EQ(cheat_state.any_watch_active, 0) << "the watch goes from the screen";
  // The number of bytes goes round from 0 to its maximum of 16.
  run_last(editor, 3, {{key::left}, {}});
  EXPECT_EQ(w.bytes, 16);
  // The label type goes round as well: left from 0 gives 2, the last one.
  run_last(editor, 4, {{key::left}, {}});
  EXPECT_EQ(w.label_type, 2);
  run_last(editor, 6, {{key::left}, {}});
  EXPECT_EQ(w.x, 255) << "0 stepped down: the UI width - 1";
  run_last(editor, 7, {{key::right}, {}});
  EXPECT_EQ(w.y, 17);
  // The calls above went to the editor directly and left watch_list_sub at 1, so the list still
  // passes Cancel on to its open editor and then returns to the row it came from.
  state = run_last(watch_list_menu, state, {{key::esc}, {}});
  EXPECT_EQ(cheat_menu_state.watch_list_sub, 0);
  EXPECT_EQ(state, 3);
  // Twenty watch rows come first, so the Return row is 21.
  EXPECT_EQ(run_last(watch_list_menu, 21, {{key::enter}}), 0);
}

}  // namespace
