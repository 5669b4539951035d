/*
 * Reads cheat files into a fixed array, keeping the lines that fit the running system and its
 * images, and carries out the active cheats' memory writes frame by frame. cheats_begin_run clears
 * the watches and loads the list; cheat_action_set_type turns each type number into the delay,
 * limits and flags that the rest relies on. cheat_set_active starts or stops an entry, and
 * cheat_apply_frame then draws the watches, steps each active entry's actions and handles the
 * toggle key. Everything shares cheat_state, where entries are known by their index and
 * active_cheat_count must match the number of entries with CF_ACTIVE.
 */
#include "src/ui/cheat.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "src/cpu/cpuintrf.h"
#include "src/devices/device.h"
#include "src/hex_digit.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/cpu_table.h"
#include "src/machine/hiscore.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/ui/cheat_search.h"
#include "src/ui/ui.h"
#include "src/ui/uitext.h"

CheatState cheat_state;

// The -1 ends the scan in cheat_type_is_valid. Types 22-24 and 42-44 are not listed, though
// action_step carries them out, and the file reader does not consult this table.
const int32_t cheat_valid_types[CHEAT_VALID_TYPES + 1] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,   // bytes
    20, 21, 40, 41,                                   // bits
    60, 61, 62, 63, 64, 65, 70, 71, 72, 73, 74, 75,   // chosen values
    998, 999, -1,
};
static_assert(sizeof cheat_valid_types / sizeof cheat_valid_types[0] == CHEAT_VALID_TYPES + 1);

void cheat_state_reset() { cheat_state = CheatState{}; }

namespace {

CheatState& cs = cheat_state;

constexpr int device_type_last = 12;  // device type numbers searched for an image's CRC
constexpr int ui_text_on = 7, ui_text_off = 8, ui_text_none = 12;
constexpr int ui_text_cheats = 93, ui_text_watchpoints = 94, ui_text_conflict = 102;
constexpr int watch_text_size = 256;  // a watch's text: 255 characters

// Never null, because callers build a std::string or std::string_view from the result.
const char* system_name() { return Machine->system && Machine->system->name ? Machine->system->name : ""; }

// The fraction is dropped, so 59.9 counts as 59; without a config the delays derived from this are
// 0.
int frames_per_second() { return Machine->config ? static_cast<int>(Machine->config->frame_rate) : 0; }

bool in_range(int type, int low, int high) { return type >= low && type <= high; }

// The low 32 bits of the hexadecimal digits the field starts with.
uint32_t hex_field(const char* p) {
  // Older digits are shifted out at the top: 123456789 reads as 23456789. A field without a
  // leading digit gives 0.
  uint32_t value = 0;
  for (int d; (d = hex_digit(*p)) >= 0; ++p)
    value = value << 4 | static_cast<uint32_t>(d);
  return value;
}

// The decimal number the field starts with (a sign allowed), held within
// the 32-bit range: a field of many digits reads as the nearest end.
int32_t decimal_field(const char* p) {
  bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  int64_t value = 0;
  // Capping at 2147483648, one above INT32_MAX, keeps the 64-bit product from overflowing and
  // still lets a negative field reach INT32_MIN exactly.
  for (; *p >= '0' && *p <= '9'; ++p)
    value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{INT32_MAX} + 1);
  if (negative)
    value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The fields of a line, cut at ':' in place; a run of ':' is one separator.
int split_fields(char* line, char* fields[], int most) {
  // The pointers lead into line, so they last only as long as it does. Since empty fields vanish,
  // "a::b:c" gives a, b, c and later fields move up. Text after the last field taken is ignored.
  int count = 0;
  char* p = line;
  while (count < most) {
    while (*p == ':')
      ++p;
    if (!*p)
      break;
    fields[count++] = p;
    while (*p && *p != ':')
      ++p;
    if (*p)
      *p++ = '\0';
  }
  return count;
}

// The text of a name or comment field: the line's newline (and the one
// character before the end it stands for) dropped.
std::string field_text(const char* field) {
  std::string text = field;
  if (text.find('\n') != std::string::npos && !text.empty())
    text.pop_back();
  return text;
}

// bytes at 0 is what marks a slot free. The screen position is kept, so a watch opened here later
// appears in the same place.
void close_watch(CheatWatch& w) {
  w.owner = 0;
  w.address = 0;
  w.cpu = 0;
  w.bytes = 0;
  w.label_type = 0;
  w.label[0] = '\0';
}

void reset_watches() {
  for (int i = 0; i < MAX_WATCHES; ++i) {
    CheatWatch& w = cs.cheat_watches[i];
    close_watch(w);
    // Set after close_watch, which leaves 0, a real cheat index; -1 belongs to no cheat.
    w.owner = -1;
    w.x = 0;
    // Each slot gets a text row of its own, which is why the UI font height must be known before
    // this runs.
    w.y = static_cast<uint16_t>(i * Machine->ui_char_height);
  }
}

bool valid_index(int index) { return index >= 0 && index < cs.cheat_count; }

// Two actions at one address that cannot both be on: a whole-byte write
// against anything that changes the byte, or bit operations on a shared bit.
bool actions_conflict(const CheatAction& a, const CheatAction& b) {
  // Masks 0x01 and 0x03 share bit 0 and conflict, while 0x01 and 0x02 can both be on. An action
  // with neither flag, such as a watch or a comment, conflicts with nothing.
  if (a.flags & AF_BIT_OP)
    return ((b.flags & AF_BYTE_WRITE) && a.data != 0) || ((b.flags & AF_BIT_OP) && (a.data & b.data));
  if (a.flags & AF_BYTE_WRITE)
    return (b.flags & AF_BYTE_WRITE) || ((b.flags & AF_BIT_OP) && b.data != 0);
  return false;
}

// The first active cheat that conflicts with cheat index, or -1.
int conflicting_cheat(int index) {
  // The cheat itself is skipped, so switching on one that is already active is not refused, and
  // its own actions are not compared with each other.
  for (const CheatAction& a : cs.cheat_list[index].actions)
    for (int j = 0; j < cs.cheat_count; ++j) {
      if (j == index || !(cs.cheat_list[j].flags & CF_ACTIVE))
        continue;
      for (const CheatAction& b : cs.cheat_list[j].actions)
        if (b.address == a.address && actions_conflict(a, b))
          return j;
    }
  return -1;
}


// One line of a cheat file into the list, when it is for this system and whole.
void read_line(char* line, std::string_view system) {
  // The colon test keeps a system from taking the lines of another whose name merely begins the
  // same. Equal prefixes mean the line is at least that long, so the index stays inside the
  // string.
  if (line[0] == ';' || std::strncmp(line, system.data(), system.size()) != 0 || line[system.size()] != ':')
    return;
  char* fields[9];
  // The fields are system, CRC, kind, CPU, address, data, type, name and comment. The first seven
  // are enough for a further action of an existing cheat.
  const int count = split_fields(line, fields, 9);
  if (count < 7)
    return;
  const uint32_t crc = hex_field(fields[1]);
  if (crc != 0 && !cheat_crc_matches(crc))
    return;
  const char kind = fields[2][0] == 'C' ? 'C' : 'D';
  const int32_t cpu = decimal_field(fields[3]);
  // Checked before the CPU number is used to look up the address mask.
  if (cpu < 0 || cpu >= cpu_count())
    return;
  CheatAction action{};
  action.cpu = cpu;
  action.address = hex_field(fields[4]) & indexed_cpu_addr_mask(cpu);
  action.data = static_cast<uint8_t>(hex_field(fields[5]));
  int32_t type = decimal_field(fields[6]);

  // A type from 500 to 599 adds an action to the entry read last: 520 is an action of type 20.
  // With no entry yet there is nothing to extend and the line is dropped.
  if (in_range(type, 500, 599)) {
    if (cs.cheat_count == 0)
      return;
    const int index = cs.cheat_count - 1;
    std::vector<CheatAction>& actions = cs.cheat_list[index].actions;
    try {
      actions.push_back(action);
    } catch (const std::bad_alloc&) {
      return;
    }
    cheat_action_set_type(&actions.back(), type - 500, index);
    return;
  }

  if (count < 8)
    return;
  // Only a first line with its name makes an entry; one without leaves the
  // list as it was.
  CheatEntry& entry = cs.cheat_list[cs.cheat_count];
  // The entry is filled in the slot just past the counted ones and counted last. cheats_read_file
  // stops at MAX_CHEATS, which guarantees the slot exists.
  entry = CheatEntry{};
  entry.crc = crc;
  entry.kind = kind;
  entry.name = field_text(fields[7]);
  entry.comment = count > 8 ? field_text(fields[8]) : std::string();
  entry.actions.push_back(action);
  cheat_action_set_type(&entry.actions.back(), type, cs.cheat_count);
  ++cs.cheat_count;
}

// Writes go through the CPU's own accessors, as an emulated access would.
void write_byte(const CheatAction& a, int value) { cpu_poke_byte(a.cpu, a.address, value); }

// Advances one action by one frame. AF_DONE ends it until the cheat is switched on again,
// countdown holds it back for whole frames, and AF_PENDING marks the second half of the types that
// look first and write later.
void action_step(CheatAction& a) {
  if (a.flags & AF_DONE)
    return;
  // Rewritten every frame, with no look at the byte or the countdown.
  if (a.type == 0) {
    write_byte(a, a.data);
    return;
  }
  // A countdown of 60 uses up 60 calls and the 61st acts, so a type 2 cheat at 60 frames per
  // second writes every 61 frames.
  if (a.countdown != 0) {
    --a.countdown;
    return;
  }
  const int v = cpu_peek_byte(a.cpu, a.address);
  const int t = a.type;
  if (t == 1 || in_range(t, 70, 75)) {
    write_byte(a, a.data);
    a.flags |= AF_DONE;
  } else if (in_range(t, 2, 4)) {
    write_byte(a, a.data);
    a.countdown = a.delay;
  } else if (in_range(t, 5, 7)) {
    // Waits until the byte differs from data, lets the delay pass, then writes whatever the byte
    // holds by then.
    if (a.flags & AF_PENDING) {
      write_byte(a, a.data);
      a.flags &= ~AF_PENDING;
    } else if (v != a.data) {
      a.countdown = a.delay;
      a.flags |= AF_PENDING;
    }
  } else if (in_range(t, 8, 11)) {
    // Remembers the byte, lets one frame pass, then writes unless the byte equals the remembered
    // value plus t - 9: one less for type 8, the same for 9, one more for 10, two more for 11. A
    // remembered 5 with type 8 is left alone only if it has become 4.
    if (a.flags & AF_PENDING) {
      // whole numbers: a remembered 0 with type 8 compares with -1
      if (v != a.remembered + t - 9)
        write_byte(a, a.data);
      a.flags &= ~AF_PENDING;
    } else {
      a.remembered = static_cast<uint8_t>(v);
      a.countdown = 1;
      a.flags |= AF_PENDING;
    }
  } else if (t == 20 || t == 21 || in_range(t, 22, 24)) {
    // Sets the bits of data and keeps the others: 0x81 with data 0x02 becomes 0x83. Type 20
    // repeats every frame, 21 runs once, 22-24 repeat after their delay.
    write_byte(a, v | a.data);
    if (t == 21)
      a.flags |= AF_DONE;
    else if (t != 20)
      a.countdown = a.delay;
  } else if (t == 40 || t == 41 || in_range(t, 42, 44)) {
    // The mirror of the case above, clearing the bits of data: 0x83 with data 0x02 becomes 0x81.
    write_byte(a, v & ~a.data);
    if (t == 41)
      a.flags |= AF_DONE;
    else if (t != 40)
      a.countdown = a.delay;
  } else if (in_range(t, 60, 65)) {
    // Writes once, at the first change from the remembered value. Until then AF_PENDING stays set
    // and the byte is compared again every frame.
    if (a.flags & AF_PENDING) {
      if (v != a.remembered) {
        write_byte(a, a.data);
        a.flags |= AF_DONE;
      }
    } else {
      a.remembered = static_cast<uint8_t>(v);
      a.countdown = 1;
      a.flags |= AF_PENDING;
    }
  }
}

void toggle_key_step() {
  if (!ui_key_hit(IPT_UI_TOGGLE_CHEAT))
    return;
  if (input_code_down(IC_KEY_LSHIFT) || input_code_down(IC_KEY_RSHIFT)) {
    cs.watches_shown ^= 1;
    // the screen is not drawn anew every frame: hidden watches would stay on it
    if (!cs.watches_shown)
      mark_frame_for_redraw();
    ui_popup_message_timed(1, "%s %s", ui_text_lookup(ui_text_watchpoints),
                           ui_text_lookup(cs.watches_shown ? ui_text_on : ui_text_off));
  } else if (cs.active_cheat_count != 0) {
    // The entries keep CF_ACTIVE, so switching back on resumes the same cheats. With none active
    // the key does nothing.
    cs.cheats_enabled ^= 1;
    ui_popup_message_timed(1, "%s %s", ui_text_lookup(ui_text_cheats),
                           ui_text_lookup(cs.cheats_enabled ? ui_text_on : ui_text_off));
  }
}

}  // namespace

// Machine must be set up by now, since the watch rows use its font height and the reader compares
// lines with its system name.
void cheats_begin_run() {
  cs.cheat_used = 0;
  cs.cheats_enabled = 1;
  search_lists_free_all();
  cheat_search_state.search_state = 0;
  cs.any_watch_active = 0;
  cs.watches_shown = 1;
  reset_watches();
  cheats_read_all_files();
}

// Assigning empty entries releases their strings and action lists. The counts are left as they are
// until cheats_read_all_files zeroes them.
void cheats_end_run() {
  for (CheatEntry& entry : cs.cheat_list)
    entry = CheatEntry{};
  search_lists_free_all();
}

void cheats_read_all_files() {
  cs.active_cheat_count = 0;
  cs.cheat_count = 0;
  char list[CHEAT_NAME_SIZE];
  // Worked on as a copy, because the names are cut apart by writing terminators over the
  // semicolons. Empty names are skipped: "a;;b" reads two files.
  std::snprintf(list, sizeof list, "%s", cs.cheat_file ? cs.cheat_file : "");
  for (char* name = list; name;) {
    char* end = std::strchr(name, ';');
    if (end)
      *end = '\0';
    if (*name)
      cheats_read_file(1, name);
    name = end ? end + 1 : nullptr;
  }
}

void cheats_read_file(int append, const char* name) {
  // Replacing clears the list before the file is opened, so a missing file then leaves no cheats,
  // whereas appending leaves the list untouched.
  if (!append) {
    cs.cheat_count = 0;
    cs.active_cheat_count = 0;
  }
  FakeFileHandle* file = osd_fopen(nullptr, name, FK_CHEAT, 0);
  if (!file)
    return;
  const std::string_view system = system_name();
  char line[CHEAT_LINE_SIZE];
  // The line read while the list is full and the rest of the file go unused.
  while (osd_handle_line(line, sizeof line, file) && cs.cheat_count < MAX_CHEATS)
    read_line(line, system);
  osd_handle_close(file);
}

void cheats_append_to_file(int index) {
  if (!valid_index(index))
    return;
  char first[CHEAT_NAME_SIZE];
  std::snprintf(first, sizeof first, "%s", cs.cheat_file ? cs.cheat_file : "");
  char* name = first;
  // New cheats go to the first non-empty name in the list of files; leading semicolons are passed
  // over to find it.
  while (*name == ';')
    ++name;
  if (char* end = std::strchr(name, ';'))
    *end = '\0';
  if (!*name)
    return;
  FakeFileHandle* file = osd_fopen(nullptr, name, FK_CHEAT, 1);
  if (!file)
    return;
  const CheatEntry& entry = cs.cheat_list[index];
  for (size_t i = 0; i < entry.actions.size(); ++i) {
    const CheatAction& a = entry.actions[i];
    // For types 60-75 cheat_action_set_type has moved the file's number to maximum. Writing
    // maximum back lets a reread give the same limits, whatever value is currently chosen.
    const int data = in_range(a.type, 60, 75) ? a.maximum : a.data;
    // Later actions are written as continuation lines, type 20 as 520. They repeat the name and
    // comment, which the reader ignores there.
    const int type = i == 0 ? a.type : a.type + 500;
    std::string line(system_name());
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, ":%08X:%c:%d:%08X:%02X:%03d:", entry.crc, entry.kind, a.cpu, a.address,
                  data, type);
    line += numbers;
    line += entry.name;
    if (!entry.comment.empty())
      line += ":" + entry.comment;
    line += '\n';
    osd_handle_write(file, line.data(), static_cast<int>(line.size()));
  }
  osd_handle_close(file);
}

// Sets everything that follows from the type. The entry's kind flags are rebuilt from this one
// type, so with several actions the one set last decides them, while CF_ACTIVE is kept. An index
// outside the list still sets up the action alone.
void cheat_action_set_type(CheatAction* action, int type, int index) {
  // the reader sets the type of a cheat it has not counted yet
  const bool listed = index >= 0 && index <= cs.cheat_count && index < MAX_CHEATS;
  CheatEntry* entry = listed ? &cs.cheat_list[index] : nullptr;
  uint8_t flags = entry ? entry->flags : 0;
  flags &= ~(CF_WATCH_ONLY | CF_COMMENT | CF_SELECT_VALUE | CF_SELECT_BCD | CF_ONE_SHOT);
  action->flags &= ~(AF_BIT_OP | AF_BYTE_WRITE);

  const int fps = frames_per_second();
  // Delays are one, two or five seconds in frames: type 4 at 60 frames per second gives 300. Other
  // types keep 0.
  action->delay = 0;
  if (type == 2 || type == 5 || type == 22 || type == 42)
    action->delay = fps;
  else if (type == 3 || type == 6 || type == 23 || type == 43)
    action->delay = fps * 2;
  else if (type == 4 || type == 7 || type == 24 || type == 44)
    action->delay = fps * 5;
  if (type == 998) {
    action->data = 0;
    flags |= CF_WATCH_ONLY;
  } else if (type == 999) {
    action->address = 0;
    action->data = 0;
    flags |= CF_COMMENT;
  }

  if (type == 1 || type == 21 || type == 41 || in_range(type, 60, 75))
    flags |= CF_ONE_SHOT;
  action->minimum = (type == 62 || type == 65 || type == 72 || type == 75) ? 1 : 0;
  // data must hold the largest allowed value when this runs: it becomes maximum, and data restarts
  // at 0 for the user's choice. A line with data 09 and type 62 gives a range of 1 to 9.
  if (in_range(type, 60, 75)) {
    action->maximum = action->data;
    action->data = 0;
  } else {
    action->maximum = 255;
  }
  if (in_range(type, 60, 62) || in_range(type, 70, 72))
    flags |= CF_SELECT_VALUE;
  if (in_range(type, 63, 65) || in_range(type, 73, 75))
    flags |= CF_SELECT_BCD;
  if (in_range(type, 20, 24) || in_range(type, 40, 44))
    action->flags |= AF_BIT_OP;
  if (in_range(type, 0, 11) || in_range(type, 60, 75))
    action->flags |= AF_BYTE_WRITE;
  action->type = type;
  if (entry)
    entry->flags = flags;
}

// Switches a cheat on or off. Both ways may be repeated, because the active count changes only
// when CF_ACTIVE does.
void cheat_set_active(int index, int on) {
  if (!valid_index(index))
    return;
  CheatEntry& entry = cs.cheat_list[index];
  if (!on) {
    for (CheatAction& a : entry.actions) {
      a.countdown = 0;
      a.remembered = 0;
    }
    if (entry.flags & CF_ACTIVE) {
      entry.flags &= ~CF_ACTIVE;
      --cs.active_cheat_count;
    }
    for (CheatWatch& w : cs.cheat_watches)
      if (w.owner == index) {
        // A closed slot has owner 0 and so can match cheat 0; only a slot with bytes had text on
        // the screen.
        if (w.bytes != 0)
          mark_frame_for_redraw();  // its text goes from the screen
        close_watch(w);
      }
    return;
  }

  // Looked up before anything changes, so a refused cheat keeps its earlier state. The message
  // names the cheat in the way.
  const int other = conflicting_cheat(index);
  if (other >= 0) {
    const std::string& name = cs.cheat_list[other].name;
    ui_popup_message_timed(1, "%s %s", ui_text_lookup(ui_text_conflict),
                           name.empty() ? ui_text_lookup(ui_text_none) : name.c_str());
    return;
  }
  // Each start is a fresh one: finished one-shot actions run again and no half-done comparison
  // carries over. A watch-only cheat opens one watch per action.
  for (CheatAction& a : entry.actions) {
    a.countdown = 0;
    a.remembered = 0;
    a.flags &= ~(AF_DONE | AF_PENDING);
    if (entry.flags & CF_WATCH_ONLY)
      cheat_watch_open(index, a.address, a.cpu);
  }
  if (!(entry.flags & CF_ACTIVE)) {
    entry.flags |= CF_ACTIVE;
    ++cs.active_cheat_count;
  }
  cs.cheat_used = 1;
}

void cheat_insert(int position) {
  if (cs.cheat_count >= MAX_CHEATS)
    return;
  const int p = std::clamp(position, 0, cs.cheat_count);
  // Moved from the back because the ranges overlap. Inserting at 1 among three entries sends 2 to
  // 3, then 1 to 2; the check for a full list guarantees the extra slot.
  std::move_backward(cs.cheat_list + p, cs.cheat_list + cs.cheat_count, cs.cheat_list + cs.cheat_count + 1);
  CheatEntry& entry = cs.cheat_list[p];
  entry = CheatEntry{};
  entry.name = ui_text_lookup(ui_text_none);
  // An entry starts with one action, which cheat_add_found relies on and cheat_action_delete
  // preserves.
  entry.actions.push_back(CheatAction{});
  ++cs.cheat_count;
}

void cheat_delete(int position) {
  if (cs.cheat_count == 0)
    return;
  const int p = std::clamp(position, 0, cs.cheat_count - 1);
  // The active count is corrected before the move overwrites the entry and its flags.
  if (cs.cheat_list[p].flags & CF_ACTIVE)
    --cs.active_cheat_count;
  std::move(cs.cheat_list + p + 1, cs.cheat_list + cs.cheat_count, cs.cheat_list + p);
  // The last slot is emptied too, so no moved-from entry is left beyond the count.
  cs.cheat_list[--cs.cheat_count] = CheatEntry{};
}

void cheat_action_insert(int index, int position) {
  if (!valid_index(index))
    return;
  std::vector<CheatAction>& actions = cs.cheat_list[index].actions;
  // A position equal to the size is allowed and appends. If memory runs out the list stays as it
  // was.
  const int p = std::clamp(position, 0, static_cast<int>(actions.size()));
  try {
    actions.insert(actions.begin() + p, CheatAction{});
  } catch (const std::bad_alloc&) {
  }
}

void cheat_action_delete(int index, int position) {
  if (!valid_index(index))
    return;
  std::vector<CheatAction>& actions = cs.cheat_list[index].actions;
  // The last remaining action cannot be deleted.
  if (actions.size() <= 1)
    return;
  const int p = std::clamp(position, 0, static_cast<int>(actions.size()) - 1);
  actions.erase(actions.begin() + p);
}

// Appends a search result as a type 0 cheat, not yet active. Address 0x1234 on CPU 0 with value
// 0x63 is named "00001234 (0) = 63".
void cheat_add_found(uint32_t address, int value, int cpu) {
  if (cs.cheat_count >= MAX_CHEATS)
    return;
  const int index = cs.cheat_count;
  cheat_insert(index);
  CheatEntry& entry = cs.cheat_list[index];
  char name[48];
  std::snprintf(name, sizeof name, "%.8X (%d) = %.2X", address, cpu, value);
  entry.name = name;
  CheatAction& a = entry.actions[0];
  a.cpu = cpu;
  a.address = address;
  a.data = static_cast<uint8_t>(value);
  cheat_action_set_type(&a, 0, index);
}

int cheat_type_is_valid(int type) {
  for (const int32_t* t = cheat_valid_types; *t >= 0; ++t)
    if (*t == type)
      return 1;
  return 0;
}

int cheat_crc_matches(uint32_t crc) {
  if (crc == 0)
    return 1;
  // One matching image of any device type is enough; CRC 0 has already passed as fitting every
  // image.
  for (int type = 0; type <= device_type_last; ++type)
    for (int id = 0; id < images_of_type_count(type); ++id)
      if (mounted_image_checksum(type, id) == crc)
        return 1;
  return 0;
}

// Tests both digits of the low byte: 0x59 passes, 0x5A does not.
int value_is_bcd(int byte) { return (byte & 0x0f) <= 9 && (byte >> 4 & 0x0f) <= 9; }

// With every slot taken the request is dropped silently. any_watch_active is not cleared when
// cheat_set_active closes a watch, so watches_draw still tests each slot.
void cheat_watch_open(int owner, uint32_t address, int cpu) {
  int free = watch_find_free();
  if (free < 0)
    return;
  CheatWatch& w = cs.cheat_watches[free];
  w.owner = owner;
  w.address = address;
  w.cpu = static_cast<int16_t>(cpu);
  w.bytes = 1;
  w.label_type = 0;
  w.label[0] = '\0';
  cs.any_watch_active = 1;
}

int watch_find_free() {
  for (int i = 0; i < MAX_WATCHES; ++i)
    if (cs.cheat_watches[i].bytes == 0)
      return i;
  return -1;
}

void watches_draw(Bitmap* bitmap) {
  if (!cs.any_watch_active || !cs.watches_shown)
    return;
  for (const CheatWatch& w : cs.cheat_watches) {
    if (w.bytes == 0)
      continue;
    char text[watch_text_size];
    // length counts only the byte values, at most 16 of them or 47 characters, so the room left
    // for a label stays positive; a label too long for it is cut.
    int length = std::snprintf(text, sizeof text, "%.2X", cpu_peek_byte(w.cpu, w.address));
    for (int i = 1; i < w.bytes && i < 16; ++i)
      length += std::snprintf(text + length, sizeof text - length, " %02X",
                              cpu_peek_byte(w.cpu, w.address + static_cast<uint32_t>(i)));
    if (w.label_type == 1)
      std::snprintf(text + length, sizeof text - length,
                    indexed_cpu_addr_bits(w.cpu) > 16 ? " (%08X)" : " (%04X)", w.address);
    else if (w.label_type == 2)
      std::snprintf(text + length, sizeof text - length, " (%.254s)", w.label);
    ui_put_string(bitmap, text, w.x, w.y);
  }
}

// Watches are drawn first and so show memory before this frame's cheat writes. The toggle key
// comes last, so it affects cheats from the next call on.
void cheat_apply_frame(Bitmap* bitmap) {
  watches_draw(bitmap);
  if (cs.cheats_enabled && cs.active_cheat_count != 0) {
    for (int i = 0; i < cs.cheat_count; ++i) {
      CheatEntry& entry = cs.cheat_list[i];
      if (!(entry.flags & CF_ACTIVE))
        continue;
      // Every action is stepped before its flag is tested, so an unfinished one does not hold up
      // those after it. A cheat switches itself off once all its actions are done.
      bool all_done = true;
      for (CheatAction& a : entry.actions) {
        action_step(a);
        all_done = all_done && (a.flags & AF_DONE);
      }
      if (all_done)
        cheat_set_active(i, 0);
    }
  }
  toggle_key_step();
}

// Moves the CPU selection and wraps at both ends. With the sample rate at 0, a CPU flagged
// CPU_FLAG_MUTE_HALTS is stepped over: of two CPUs with the second flagged, going up from 0
// reaches 1, then 2, which wraps to 0.
int cheat_step_cpu(int cpu, int direction) {
  const int count = cpu_count();
  if (count <= 0)
    return 0;
  cpu += direction;
  if (cpu >= 0 && cpu < count && Machine->config && (Machine->config->cpus[cpu].type_word & CPU_FLAG_MUTE_HALTS) &&
      Machine->sample_rate == 0)
    cpu += direction;
  if (cpu < 0)
    return count - 1;
  if (cpu >= count)
    return 0;
  return cpu;
}
