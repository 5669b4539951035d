/*
 * Searches one CPU's memory for the bytes behind a number or state seen in the game, by narrowing
 * a set of candidates. A start saves the RAM and bank ranges the CPU can write, and marks their
 * bytes as candidates. Each later step compares memory as it is now with the last saved values,
 * clears the candidates that do not fit and saves the new values. The lists share one layout, so a
 * range index and an offset mean the same address in all of them. A backup taken before each step
 * lets that one step be undone.
 */
#include "src/ui/cheat_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "src/cpu/cpuintrf.h"
#include "src/devices/menu_services.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/cpu_table.h"
#include "src/machine/hiscore.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "src/ui/cheat.h"
#include "src/ui/ui.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitext.h"

CheatSearchState cheat_search_state;

void cheat_search_state_reset() { cheat_search_state = CheatSearchState{}; }

namespace {

CheatSearchState& ss = cheat_search_state;

constexpr int key_speed = 8;
constexpr int ui_text_return = 5, ui_text_cpu = 13;
constexpr int ui_text_lives = 110, ui_text_timers = 111, ui_text_energy = 112, ui_text_status = 113;
constexpr int ui_text_matches = 115, ui_text_restore_first = 116;
constexpr int ui_text_all_saved = 121, ui_text_one_match = 122;

// The rows of the start and continue menus.
enum SearchRow { ROW_CPU, ROW_LIVES, ROW_TIMERS, ROW_ENERGY, ROW_STATUS, ROW_RETURN, SEARCH_ROWS };

// The order must match the cases of energy_match: index 0 is equal, index 6 its default case.
constexpr const char* compare_names[7] = {"E", "L", "G", "LE", "GE", "NE", "FE"};

SearchRegion* list(SearchList which) { return ss.lists[which]; }

// Every range of the lists, in order, with its index.
template <typename Fn>
void for_each_range(Fn fn) {
  // The first empty buffer ends the walk. The candidate list stands for all lists, because
  // search_regions_build fills them in step.
  for (int r = 0; r < SEARCH_REGION_ROOM && !ss.lists[SEARCH_CANDIDATES][r].buffer.empty(); ++r)
    fn(r, ss.lists[SEARCH_CANDIDATES][r]);
}

// The end address belongs to the range: 0xC000 to 0xC7FF gives 0x800 bytes.
uint32_t range_length(const SearchRegion& range) { return range.end - range.start + 1; }

// The bytes read now into one list.
void read_into(SearchList which) {
  for_each_range([&](int r, const SearchRegion& range) {
    uint8_t* buffer = list(which)[r].buffer.data();
    for (uint32_t i = 0; i < range_length(range); ++i)
      buffer[i] = static_cast<uint8_t>(cpu_peek_byte(ss.search_cpu, range.start + i));
  });
}

void copy_list(SearchList from, SearchList to) {
  for_each_range([&](int r, const SearchRegion& range) {
    // Relies on buffer r having the same length in both lists, as the build makes them.
    std::memcpy(list(to)[r].buffer.data(), list(from)[r].buffer.data(), range_length(range));
  });
}

void report_result(int count) {
  // A single match is turned into a cheat at once, without a visit to the results menu; 0 is its
  // index as the first candidate.
  if (count == 1) {
    search_match_to_cheat(0);
    ui_popup_message_timed(1, "%s", ui_text_lookup(ui_text_one_match));
  } else {
    ui_popup_message_timed(1, "%s: %d", ui_text_lookup(ui_text_matches), count);
  }
}

// A game may store the number shown or one less, so a search for 3 keeps bytes holding 3 or 2. For
// 0 the second test looks for -1, which no byte equals.
bool lives_match(int v) { return v == ss.search_value || v == ss.search_value - 1; }

bool energy_match(int v, int p) {
  switch (ss.search_compare) {
    case 0: return v == p;
    case 1: return v < p;
    case 2: return v > p;
    case 3: return v <= p;
    case 4: return v >= p;
    case 5: return v != p;
    default: return v == p || v + 1 == p;  // unchanged or down by exactly one
  }
}

// One step of a kind over every candidate; the candidates that stay.
int narrow(int kind) {
  // Compares with SEARCH_LAST but does not refresh it; the caller must do that afterwards. A mask
  // of 0 is skipped, so a byte once ruled out stays out until a restore or a new start.
  int count = 0;
  for_each_range([&](int r, const SearchRegion& range) {
    uint8_t* mask = list(SEARCH_CANDIDATES)[r].buffer.data();
    const uint8_t* last = list(SEARCH_LAST)[r].buffer.data();
    for (uint32_t i = 0; i < range_length(range); ++i) {
      if (mask[i] == 0)
        continue;
      const int v = cpu_peek_byte(ss.search_cpu, range.start + i);
      const int p = last[i];
      bool keep = true;
      switch (kind) {
        case ROW_LIVES: keep = lives_match(v); break;
        // The sum is made in long long so that a large delta cannot overflow an int. With a delta
        // of -1, a byte that was 5 stays if it is now 4.
        case ROW_TIMERS: keep = static_cast<long long>(v) == p + static_cast<long long>(ss.search_delta); break;
        case ROW_ENERGY: keep = energy_match(v, p); break;
        case ROW_STATUS:
          // For this kind the mask holds the single bits still possible, not just yes or no. With
          // mask 0xFF, a last value of 0x05 and 0x04 now, p ^ v is 0x01: the changed mode leaves
          // 0x01, the unchanged mode 0xFE. The byte drops out when no bit is left.
          mask[i] = static_cast<uint8_t>(ss.search_bit_mode ? mask[i] & (p ^ v) : mask[i] & ~(p ^ v));
          keep = mask[i] != 0;
          break;
      }
      if (!keep)
        mask[i] = 0;
      else
        ++count;
    }
  });
  return count;
}

// The ranges must be built first, since the other steps write into their buffers. SEARCH_LAST is
// copied from the start values instead of read again, so both hold the same snapshot.
void start_search(int kind) {
  search_regions_build(ss.search_cpu);
  read_into(SEARCH_START);
  copy_list(SEARCH_START, SEARCH_LAST);
  for_each_range([](int r, const SearchRegion& range) {
    std::memset(list(SEARCH_CANDIDATES)[r].buffer.data(), 0xFF, range_length(range));
  });
  // Lives is the one kind that has a value to test at the start. The others need a later reading
  // to compare with, so they keep every byte.
  if (kind == ROW_LIVES) {
    int count = 0;
    for_each_range([&](int r, const SearchRegion& range) {
      uint8_t* mask = list(SEARCH_CANDIDATES)[r].buffer.data();
      const uint8_t* start = list(SEARCH_START)[r].buffer.data();
      for (uint32_t i = 0; i < range_length(range); ++i) {
        if (lives_match(start[i]))
          ++count;
        else
          mask[i] = 0;
      }
    });
    report_result(count);
  } else {
    ui_popup_message_timed(1, "%s", ui_text_lookup(ui_text_all_saved));
  }
  // The backups are taken after the first narrowing, so they hold the search as it stands at the
  // end of the start.
  copy_list(SEARCH_LAST, SEARCH_BACKUP_VALUES);
  copy_list(SEARCH_CANDIDATES, SEARCH_BACKUP_CANDIDATES);
  ss.search_state = 1;
}

// The order matters: the backup comes before the masks change, or there would be nothing to go
// back to, and the new values are read after narrowing, which still needs the old ones. State 3 is
// what lets search_restore_previous act.
void continue_search(int kind) {
  copy_list(SEARCH_LAST, SEARCH_BACKUP_VALUES);
  copy_list(SEARCH_CANDIDATES, SEARCH_BACKUP_CANDIDATES);
  const int count = narrow(kind);
  read_into(SEARCH_LAST);
  ss.search_state = 3;
  report_result(count);
}

// Candidate n in list order: its range and offset; false past the last.
bool find_candidate(int n, int* range_index, uint32_t* offset) {
  // The walk over the ranges cannot be left early, so this flag stops the inner loop in the ranges
  // that follow the hit.
  bool found = false;
  for_each_range([&](int r, const SearchRegion& range) {
    const uint8_t* mask = list(SEARCH_CANDIDATES)[r].buffer.data();
    for (uint32_t i = 0; i < range_length(range) && !found; ++i)
      if (mask[i] != 0 && n-- == 0) {
        *range_index = r;
        *offset = i;
        found = true;
      }
  });
  return found;
}

// Up and Down with wrap-around.
int move_cursor(int sel, int total) {
  if (ui_key_hit_repeat(IPT_UI_DOWN, key_speed))
    sel = (sel + 1) % total;
  if (ui_key_hit_repeat(IPT_UI_UP, key_speed))
    sel = (sel + total - 1) % total;
  return sel;
}

// Left (-1) or Right (+1) this frame, both read so that each repeat sees its key let go.
int left_right() {
  const bool left = ui_key_hit_repeat(IPT_UI_LEFT, 1) != 0;
  const bool right = ui_key_hit_repeat(IPT_UI_RIGHT, 1) != 0;
  return right ? 1 : left ? -1 : 0;
}

const char* kind_label(int row) {
  // In the order of SearchRow, which indexes it.
  static constexpr int texts[SEARCH_ROWS] = {ui_text_cpu, ui_text_lives, ui_text_timers, ui_text_energy,
                                             ui_text_status, ui_text_return};
  return ui_text_lookup(texts[row]);
}

// Select and the leave keys of the start and continue menus: Select on the
// Return row goes back, on a kind runs that kind's step; the answer is the
// menu's.
int kind_keys(int sel, void (*step)(int kind)) {
  if (ui_key_hit(IPT_UI_SELECT)) {
    if (sel == ROW_RETURN) {
      mark_frame_for_redraw();
      return 0;
    }
    if (sel != ROW_CPU)
      step(sel);
  }
  return menu_leave_keys(sel) + 1;
}

// The rows of the start and continue menus, with the values given.
void draw_search_menu(Bitmap* bitmap, const char* const values[SEARCH_ROWS], int sel) {
  const char* items[SEARCH_ROWS + 1];
  const char* subitems[SEARCH_ROWS + 1];
  for (int row = 0; row < SEARCH_ROWS; ++row) {
    items[row] = kind_label(row);
    subitems[row] = values[row];
  }
  items[SEARCH_ROWS] = subitems[SEARCH_ROWS] = nullptr;
  ui_menu_render(bitmap, items, subitems, nullptr, sel, 0);
}

// The first range that holds the address no longer has it as a candidate.
void drop_candidate(uint32_t address) {
  // A plain loop, so that it can return at the first hit. The backup is left alone, so restoring
  // the previous step also brings back a candidate dropped since.
  for (int r = 0; r < SEARCH_REGION_ROOM && !ss.lists[SEARCH_CANDIDATES][r].buffer.empty(); ++r) {
    SearchRegion& range = ss.lists[SEARCH_CANDIDATES][r];
    if (address >= range.start && address <= range.end) {
      range.buffer[address - range.start] = 0;
      return;
    }
  }
}

// Hexadecimal digits of a result's address: four for 16-19 address bits, one
// more for each further four up to 35; 0 for plain %X.
int address_digits(int bits) {
  // 16 bits give 4 digits, 20 give 5, 24 give 6 and 35 give 4 + 19 / 4 = 8.
  if (bits >= 16 && bits <= 35)
    return 4 + (bits - 16) / 4;
  return 0;  // plain %X
}

}  // namespace

int search_regions_build(int cpu) {
  // A build that failed has already freed all lists on its way out, so there is nothing to free
  // after one.
  if (!ss.search_alloc_failed)
    for (int l = 0; l < SEARCH_LISTS; ++l)
      search_list_free(static_cast<SearchList>(l));
  ss.search_alloc_failed = 0;
  // Without a machine configuration, or with a CPU index out of range, there are no rows to walk:
  // the lists stay empty and the answer is 0.
  const WriteMapRow* row =
      Machine->config && cpu >= 0 && cpu < MAX_CPU ? Machine->config->cpus[cpu].mem_write_map : nullptr;
  int ranges = 0;
  // The map ends at a row with the marker as start and 0 as end. A marker row with another end
  // describes no addresses and is passed over.
  for (; row && !(row->start == MEMPORT_MARKER && row->end == 0); ++row) {
    if (row->start == MEMPORT_MARKER)
      continue;
    const bool searched = row->handler == HANDLER_RAM || (row->handler >= HANDLER_BANK1 && row->handler <= HANDLER_BANK8);
    // The last slot is left free, so an empty range always follows the filled ones. Further rows
    // of the map are ignored once the others are full.
    if (!searched || row->end < row->start || ranges >= SEARCH_REGION_ROOM - 1)
      continue;
    // Widened to 64 bits before the + 1, so that a range over all 32-bit addresses does not wrap
    // to 0.
    const uint64_t length = uint64_t{row->end} - row->start + 1;
    // The buffers for all lists are made here first and moved in only when every one was
    // allocated, so no range can exist in some lists and be absent from others.
    std::vector<uint8_t> buffers[SEARCH_LISTS];
    try {
      for (auto& b : buffers)
        b.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      ss.search_alloc_failed = 1;
    }
    if (ss.search_alloc_failed)
      break;
    for (int l = 0; l < SEARCH_LISTS; ++l) {
      SearchRegion& range = ss.lists[l][ranges];
      range.start = row->start;
      range.end = row->end;
      range.region = static_cast<uint8_t>(REGION_CPU0 + cpu);
      range.buffer = std::move(buffers[l]);
    }
    ++ranges;
  }
  // A failure at any range also gives up the ranges already built: a search covers the whole map
  // or nothing.
  if (ss.search_alloc_failed)
    for (int l = 0; l < SEARCH_LISTS; ++l)
      search_list_free(static_cast<SearchList>(l));
  return ss.search_alloc_failed;
}

void search_list_free(SearchList which) {
  // Assigning an empty range releases its buffer and makes it an end mark for the walk over the
  // ranges.
  for (SearchRegion& range : ss.lists[which])
    range = SearchRegion{};
}

void search_lists_free_all() {
  for (int l = 0; l < SEARCH_LISTS; ++l)
    search_list_free(static_cast<SearchList>(l));
}

int search_candidate_count() {
  int count = 0;
  for_each_range([&](int r, const SearchRegion& range) {
    const uint8_t* mask = list(SEARCH_CANDIDATES)[r].buffer.data();
    // Counts the zeros and subtracts them, because a status search leaves masks with any value
    // other than 0.
    count += static_cast<int>(range_length(range) - std::count(mask, mask + range_length(range), 0));
  });
  return count;
}

void search_match_to_cheat(int n) {
  int r = 0;
  uint32_t offset = 0;
  if (!find_candidate(n, &r, &offset))
    return;
  // The cheat gets the byte as it was when the search started, not as it is now. An n past the
  // last candidate has added nothing by this point.
  const SearchRegion& range = list(SEARCH_START)[r];
  cheat_add_found(range.start + offset, range.buffer[offset], ss.search_cpu);
}

void search_restore_previous() {
  // The message goes by the state before it changes: 0 no search yet, 1 just started, 2 already
  // restored, 3 a step to undo. Each has its own text, numbered from ui_text_restore_first.
  ui_popup_message_timed(1, "%s", ui_text_lookup(ui_text_restore_first + std::clamp(ss.search_state, 0, 3)));
  if (ss.search_state != 3)
    return;
  // The values go back together with the candidates, so that the next step compares with the
  // snapshot that belongs to them. State 2 then refuses a second restore, as there is only one
  // backup.
  copy_list(SEARCH_BACKUP_VALUES, SEARCH_LAST);
  copy_list(SEARCH_BACKUP_CANDIDATES, SEARCH_CANDIDATES);
  ss.search_state = 2;
}

int search_start_menu(Bitmap* bitmap, int state) {
  int sel = std::clamp(state - 1, 0, SEARCH_ROWS - 1);
  char cpu[16], value[16];
  std::snprintf(cpu, sizeof cpu, "%d", ss.search_cpu);
  std::snprintf(value, sizeof value, "%.2X (%d)", ss.search_value, ss.search_value);
  const char* values[SEARCH_ROWS] = {cpu, value, nullptr, nullptr, nullptr, nullptr};
  draw_search_menu(bitmap, values, sel);

  sel = move_cursor(sel, SEARCH_ROWS);
  const int direction = left_right();
  // Tests the row after the cursor has moved, so Left or Right in the same frame as Up or Down
  // acts on the new row.
  if (direction && sel == ROW_CPU)
    ss.search_cpu = cheat_step_cpu(ss.search_cpu, direction);
  else if (direction && sel == ROW_LIVES)
    ss.search_value = (ss.search_value + direction) & 0xFF;
  return kind_keys(sel, start_search);
}

int search_continue_menu(Bitmap* bitmap, int state) {
  int sel = std::clamp(state - 1, 0, SEARCH_ROWS - 1);
  char cpu[16], value[16], delta[16];
  std::snprintf(cpu, sizeof cpu, "%d", ss.search_cpu);
  std::snprintf(value, sizeof value, "%.2X (%d)", ss.search_value, ss.search_value);
  std::snprintf(delta, sizeof delta, "%+d", ss.search_delta);
  const char* values[SEARCH_ROWS] = {cpu, value, delta, compare_names[std::clamp(ss.search_compare, 0, 6)],
                                     ss.search_bit_mode ? "NE" : "E", nullptr};
  draw_search_menu(bitmap, values, sel);

  sel = move_cursor(sel, SEARCH_ROWS);
  const int direction = left_right();
  if (direction) {
    // The CPU row has no case here: the saved ranges and values belong to the CPU searched, and
    // another one's memory could not be compared with them.
    switch (sel) {
      case ROW_LIVES: ss.search_value = (ss.search_value + direction) & 0xFF; break;
      case ROW_TIMERS: ss.search_delta += direction; break;
      // The + 7 keeps the index from going negative: Left from 0 gives 6.
      case ROW_ENERGY: ss.search_compare = (ss.search_compare + direction + 7) % 7; break;
      case ROW_STATUS: ss.search_bit_mode = direction > 0; break;
    }
  }
  return kind_keys(sel, continue_search);
}

int search_results_menu(Bitmap* bitmap, int state) {
  // Two entries more than the results: the Return row and the closing null.
  const char* items[SEARCH_RESULT_ROWS + 2];
  uint32_t addresses[SEARCH_RESULT_ROWS];
  int rows = 0;
  const int digits = address_digits(indexed_cpu_addr_bits(ss.search_cpu));
  for_each_range([&](int r, const SearchRegion& range) {
    const uint8_t* mask = list(SEARCH_CANDIDATES)[r].buffer.data();
    const uint8_t* start = list(SEARCH_START)[r].buffer.data();
    // Rows are filled in the order find_candidate counts in, so a row's number is also its
    // candidate number; Add Cheat below relies on this. Candidates beyond SEARCH_RESULT_ROWS are
    // not listed until earlier ones are dropped.
    for (uint32_t i = 0; i < range_length(range) && rows < SEARCH_RESULT_ROWS; ++i) {
      if (mask[i] == 0)
        continue;
      char* text = ss.result_rows[rows];
      const uint32_t address = range.start + i;
      if (digits)
        std::snprintf(text, sizeof ss.result_rows[0], "%0*X = %02X", digits, address, start[i]);
      else
        std::snprintf(text, sizeof ss.result_rows[0], "%X = %02X", address, start[i]);
      addresses[rows] = address;
      items[rows++] = text;
    }
  });
  items[rows] = ui_text_lookup(ui_text_return);
  items[rows + 1] = nullptr;
  const int total = rows + 1;
  int sel = std::clamp(state - 1, 0, total - 1);
  ui_menu_render(bitmap, items, nullptr, nullptr, sel, 0);

  sel = move_cursor(sel, total);
  if (sel < rows) {
    if (ui_key_hit(IPT_UI_WATCH_VALUE))
      cheat_watch_open(-1, addresses[sel], ss.search_cpu);
    if (ui_key_hit(IPT_UI_ADD_CHEAT))
      search_match_to_cheat(sel);
    if (ui_key_hit_repeat(IPT_UI_DELETE_CHEAT, 6)) {
      // The rows are built anew in the next frame, so the cursor then stands on the candidate that
      // followed, or on Return if the last row was dropped.
      drop_candidate(addresses[sel]);
    }
  }
  if (ui_key_hit(IPT_UI_SELECT)) {
    mark_frame_for_redraw();
    if (sel == rows)
      return 0;
  }
  return menu_leave_keys(sel) + 1;
}
