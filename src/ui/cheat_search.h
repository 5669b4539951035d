// The cheat search: finds the address of a game value by narrowing a set of
// candidate bytes of one CPU's RAM (the RAM and bank 1-8 rows of its memory
// write map) step by step. A start saves every byte; each continue step keeps
// the bytes that pass its rule; a single remaining candidate becomes a cheat
// at once. The last step can be undone once. Its three menus and the restore
// command hang under the cheat top menu (cheat_menus.h).
//
// Search kinds: "Lives" keeps bytes that hold the value or one less; "Timers"
// those that moved by the delta since the last step; "Energy" those that
// compare with their last byte as chosen (E L G LE GE NE, FE: equal or down by
// one); "Status" narrows each byte to the bits that kept (E) or changed (NE)
// their value. Every byte is read through the CPU's own handlers.
#pragma once

#include <cstdint>
#include <vector>

struct Bitmap;

constexpr int SEARCH_REGION_ROOM = 64;  // a list ends at the first entry without a buffer: 63 ranges
constexpr int SEARCH_RESULT_ROWS = 500;

// One range of the searched CPU's memory; the five lists hold the same ranges.
struct SearchRegion {
  uint32_t start = 0;
  uint32_t end = 0;    // inclusive
  uint8_t region = 0;  // the CPU's memory region: 0x81 + its index
  std::vector<uint8_t> buffer;  // a byte per address; empty ends the list
};

enum SearchList { SEARCH_START, SEARCH_LAST, SEARCH_CANDIDATES, SEARCH_BACKUP_VALUES, SEARCH_BACKUP_CANDIDATES,
                  SEARCH_LISTS };

// The search's only mutable state. The settings stay for the whole program
// run; search_state goes back to 0 at every run start.
struct CheatSearchState {
  // search_start_values, search_last_values, search_candidates (0 = no longer
  // a candidate, else the bits still in question), and the last two as they
  // were before the last step.
  SearchRegion lists[SEARCH_LISTS][SEARCH_REGION_ROOM];
  int search_cpu = 0;
  int search_value = 0;    // "Lives", 0-255
  int search_delta = 0;    // "Timers", unbounded
  int search_compare = 0;  // "Energy", 0-6
  int search_bit_mode = 0; // "Status": 0 unchanged bits, 1 changed bits
  int search_state = 0;    // 0 not started, 1 values saved, 2 restored, 3 a step can be undone
  int search_alloc_failed = 0;
  char result_rows[SEARCH_RESULT_ROWS][24];  // the results menu's row texts
};
extern CheatSearchState cheat_search_state;
void cheat_search_state_reset();  // as the program starts

int search_regions_build(int cpu);  // the five lists anew for that CPU; 1 when a buffer could not be had
void search_list_free(SearchList list);
void search_lists_free_all();        // every list freed (run start and end)
void search_match_to_cheat(int n);   // candidate n (list order) as a new cheat, off
void search_restore_previous();      // undoes the last step once, with a pop-up
int search_candidate_count();

// Menus under the cheat top menu (menu protocol of setupmenu.h).
int search_start_menu(Bitmap* bitmap, int state);
int search_continue_menu(Bitmap* bitmap, int state);
int search_results_menu(Bitmap* bitmap, int state);
