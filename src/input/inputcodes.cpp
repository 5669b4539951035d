#include "src/input/inputcodes.h"

#include <cstring>
#include <new>
#include <vector>

#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/profiler.h"

namespace {


struct InputCodeEntry {
  uint8_t memory;      // 1: already reported, or ignored until released
  uint8_t kind;        // IC_KIND_KEY or IC_KIND_JOY
  // What a state test asks the host: the item the host's lists give a
  // standard code (kind 0: they have none), an appended code's own.
  uint8_t ask_kind;
  uint8_t kept_held;    // the key's answer under kept_epoch
  uint32_t host_code;   // 0 for the standard codes
  uint32_t ask_code;
  uint32_t kept_epoch;  // 0: no answer kept
};
static_assert(sizeof(InputCodeEntry) == 16, "a power of two keeps the table's bounds test a shift");

struct RepeatState {
  int counter = 0;
  int delay = 0;
};

constexpr int ui_type_count = 88;  // input types 0-87 have a press memory
constexpr int max_recorded = 16;
constexpr uint32_t record_window_ms = 666;

struct CodeState {
  std::vector<InputCodeEntry> table;
  // The standard codes' host items are found in the host's lists once: a
  // state test then costs an index instead of a walk through a list. Found
  // again after code_init and whenever the host reports new lists.
  bool standard_asks_found = false;
  RepeatState code_repeat;
  RepeatState ui_repeat;
  uint8_t ui_memory[ui_type_count] = {};
  uint32_t recorded[max_recorded] = {};
  int recorded_count = 0;
  uint32_t last_press_ms = 0;
  // A query run (one frame's port refresh) asks each key once while the host
  // says its answers repeat: its first key query goes to the host (it may
  // poll), then the host's epoch says whether, and how long, answers keep.
  bool run_open = false;
  bool run_asked = false;  // the run's first key query is done
  bool joy_asked = false;  // a joystick item was asked: such answers are never kept
  bool run_joy_asked = false;  // the same, for the whole run
  uint32_t epoch = 0;      // the run's kept answers are of this epoch; 0: ask every time
  uint32_t last_epoch = 0;
  // Each user-interface type's default sequence, found once (the table's
  // rows stay where they are), and its last result.
  const InputCombo* ui_combo[ui_type_count] = {};
  KeptCombo ui_kept[ui_type_count] = {};
};

CodeState cs;
// Outside the record, so that code_init neither resets nor repeats them.
bool keep_answers_allowed = true;
// Changes with anything a sequence's result depends on but its codes and the
// keys' answers: a press memory, the table's length, the host items asked.
uint32_t code_version = 1;

void code_changed() { ++code_version; }

void set_memory(InputCodeEntry& e, uint8_t memory) {
  if (e.memory != memory) {
    e.memory = memory;
    code_changed();
  }
}

bool in_table(uint32_t code) { return code < cs.table.size(); }

const HostCodeInfo* host_list(uint32_t kind) {
  return kind == IC_KIND_KEY ? osd_keyboard_items() : kind == IC_KIND_JOY ? osd_stick_items() : nullptr;
}

uint32_t standard_kind(uint32_t code) { return code <= IC_KEY_LAST ? IC_KIND_KEY : IC_KIND_JOY; }

// The host item of a list whose standard code is code, or null.
const HostCodeInfo* item_of_standard(uint32_t code) {
  const HostCodeInfo* item = host_list(standard_kind(code));
  for (; item && item->name; ++item)
    if (item->standard_code == code)
      return item;
  return nullptr;
}

// The keys' kept answers, and through the version the rows' kept results.
void forget_kept_answers() {
  for (InputCodeEntry& e : cs.table)
    e.kept_epoch = 0;
  code_changed();
}

// Kept out of line: the state test it serves stays small enough to inline.
[[gnu::noinline, gnu::cold]] void find_standard_asks() {
  for (uint32_t code = 0; code <= IC_JOY_LAST; ++code) {
    const HostCodeInfo* item = item_of_standard(code);
    cs.table[code].ask_kind = item ? static_cast<uint8_t>(standard_kind(code)) : 0;
    cs.table[code].ask_code = item ? item->host_code : 0;
  }
  forget_kept_answers();  // asked of other items now
  cs.standard_asks_found = true;
}

// The run's first key query has been answered: from now until the run ends
// no query polls, so the host's epoch tells whether answers repeat.
[[gnu::noinline]] void first_key_of_run(InputCodeEntry& e, int held) {
  cs.run_asked = true;
  uint32_t epoch = keep_answers_allowed ? osd_key_answers_epoch() : 0;
  if (epoch == 0)
    return;
  if (epoch < cs.last_epoch)
    forget_kept_answers();  // the host's count wrapped: an old number may come back
  cs.last_epoch = cs.epoch = epoch;
  e.kept_epoch = epoch;
  e.kept_held = static_cast<uint8_t>(held);
}

// The host's raw state of a code in the table.
int state_at(uint32_t code) {
  if (!cs.standard_asks_found)
    find_standard_asks();
  InputCodeEntry& e = cs.table[code];
  if (e.ask_kind == IC_KIND_KEY) {
    if (cs.epoch != 0) {
      if (e.kept_epoch != cs.epoch) {
        e.kept_held = osd_key_code_pressed(e.ask_code) ? 1 : 0;
        e.kept_epoch = cs.epoch;
      }
      return e.kept_held;
    }
    int held = osd_key_code_pressed(e.ask_code) ? 1 : 0;
    if (cs.run_open && !cs.run_asked)
      first_key_of_run(e, held);
    return held;
  }
  if (e.ask_kind == IC_KIND_JOY) {
    cs.joy_asked = cs.run_joy_asked = true;
    return osd_joy_code_pressed(e.ask_code) ? 1 : 0;
  }
  return 0;
}

// input_code_down for a code known to be in the table.
int down_at(uint32_t code) {
  profiler_category_switch(PROFILER_INPUT);
  int held = state_at(code);
  profiler_category_switch(PROFILER_END);
  return held;
}

bool append(uint32_t host_code, uint32_t kind) {
  try {
    auto k = static_cast<uint8_t>(kind);
    cs.table.push_back({0, k, k, 0, host_code, host_code, 0});
  } catch (const std::bad_alloc&) {
    return false;
  }
  code_changed();
  return true;
}

// Held, with the press memory's rule: a held code is reported once.
int down_once_at(uint32_t code) {
  if (down_at(code)) {
    if (cs.table[code].memory == 0) {
      set_memory(cs.table[code], 1);
      return 1;
    }
    return 0;
  }
  set_memory(cs.table[code], 0);
  return 0;
}

int repeat_step(RepeatState& r, uint8_t& memory, bool held, int speed) {
  if (!held) {
    memory = 0;
    return 0;
  }
  if (memory == 0) {
    memory = 1;
    r.delay = 3;
    r.counter = 0;
    return 1;
  }
  double fps = (Machine && Machine->config) ? Machine->config->frame_rate : 60.0;
  bool due = r.counter + 1 > speed * r.delay * fps / 60;
  ++r.counter;
  if (due) {
    r.delay = 1;
    r.counter = 0;
    return 1;
  }
  return 0;
}

int combo_length(const InputCombo* combo) {
  int n = 0;
  while (n < 16 && combo->codes[n] != IC_NONE)
    ++n;
  return n;
}

// No not after not, no or after not or in an alternative without a code,
// a code not under not in every alternative, and a code at the end.
bool combo_valid(const InputCombo* combo) {
  int n = combo_length(combo);
  bool after_not = false, has_code = false, has_plain = false;
  for (int i = 0; i < n; ++i) {
    uint32_t c = combo->codes[i];
    if (c == IC_NOT) {
      if (after_not)
        return false;
      after_not = true;
    } else if (c == IC_OR) {
      if (after_not || !has_code || !has_plain)
        return false;
      has_code = has_plain = false;
    } else {
      if (!after_not)
        has_plain = true;
      has_code = true;
      after_not = false;
    }
  }
  return n > 0 && !after_not && combo->codes[n - 1] != IC_OR && has_plain;
}

}  // namespace

int code_init() {
  cs = CodeState{};
  code_changed();
  try {
    cs.table.reserve(256);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (uint32_t code = 0; code <= IC_JOY_LAST; ++code)
    cs.table.push_back({0, static_cast<uint8_t>(standard_kind(code)), 0, 0, 0, 0, 0});
  return 0;
}

void input_code_queries_begin() {
  osd_key_queries_begin();
  cs.run_open = true;
  cs.run_asked = false;
  cs.run_joy_asked = false;
  cs.epoch = 0;
}

void input_code_queries_end() {
  cs.run_open = false;
  cs.epoch = 0;
  osd_key_queries_end();
}

QueryRunMark input_code_run_mark() {
  // A joystick's answer is never kept, and the profiler counts each query.
  bool repeat = cs.run_open && cs.epoch != 0 && !cs.run_joy_asked && !profiler.profiler_on;
  return {repeat ? cs.epoch : 0, code_version};
}

void input_code_keep_answers(int allow) {
  keep_answers_allowed = allow != 0;
  forget_kept_answers();
}

void input_code_host_lists_changed() { cs.standard_asks_found = false; }

void input_codes_free() {
  code_changed();
  cs.table.clear();
  cs.table.shrink_to_fit();
}

uint32_t input_code_count() { return static_cast<uint32_t>(cs.table.size()); }

uint32_t input_code_find_host(uint32_t host_code, uint32_t kind) {
  for (uint32_t code = IC_FIRST_APPENDED; code < cs.table.size(); ++code)
    if (cs.table[code].kind == kind && cs.table[code].host_code == host_code)
      return code;
  for (const HostCodeInfo* item = host_list(kind); item && item->name; ++item)
    if (item->host_code == host_code)
      return item->standard_code == IC_HOST_ONLY ? IC_NONE : item->standard_code;
  return IC_NONE;
}

int input_code_state(uint32_t code) { return in_table(code) ? state_at(code) : 0; }

const char* input_code_host_name(uint32_t code) {
  if (!in_table(code))
    return "n/a";
  if (code < IC_FIRST_APPENDED) {
    const HostCodeInfo* item = item_of_standard(code);
    return item ? item->name : "n/a";
  }
  const InputCodeEntry& e = cs.table[code];
  for (const HostCodeInfo* item = host_list(e.kind); item && item->name; ++item)
    if (item->standard_code == IC_HOST_ONLY && item->host_code == e.host_code)
      return item->name;
  return "n/a";
}

void input_code_add_host_codes() {
  for (uint32_t kind : {IC_KIND_KEY, IC_KIND_JOY})
    for (const HostCodeInfo* item = host_list(kind); item && item->name; ++item)
      if (item->standard_code == IC_HOST_ONLY && input_code_find_host(item->host_code, kind) == IC_NONE)
        append(item->host_code, kind);  // a failed growth skips the item
}

static uint32_t add_host(uint32_t host_code, uint32_t kind) {
  uint32_t code = input_code_find_host(host_code, kind);
  if (code != IC_NONE)
    return code;
  if (!append(host_code, kind))
    return IC_NONE;
  return static_cast<uint32_t>(cs.table.size() - 1);
}

uint32_t input_code_add_key(uint32_t host_key) { return add_host(host_key, IC_KIND_KEY); }
uint32_t input_code_add_joy(uint32_t host_joy) { return add_host(host_joy, IC_KIND_JOY); }

// Stored form: 0x1 in the top nibble for standard and special codes (the code
// below), 0x2 and 0x3 for appended keys and joystick items (the host code
// below), so that appended codes survive a run that numbers them otherwise.
uint32_t input_code_pack_stored(uint32_t code) {
  if (code >= IC_FIRST_APPENDED && in_table(code)) {
    const InputCodeEntry& e = cs.table[code];
    if (e.kind == IC_KIND_KEY)
      return 0x20000000 | e.host_code;
    if (e.kind == IC_KIND_JOY)
      return 0x30000000 | e.host_code;
    return 0;
  }
  return 0x10000000 | code;
}

uint32_t input_code_unpack_stored(uint32_t stored) {
  uint32_t low = stored & 0x0fffffff;
  switch (stored >> 28) {
    case 1:
      // a damaged file may name a code this run has not made
      if (in_table(low) || (low >= IC_NONE && low <= IC_OR))
        return low;
      return IC_NONE;
    case 2: return input_code_add_key(low);
    case 3: return input_code_add_joy(low);
    default: return IC_NONE;
  }
}

const char* input_code_label(uint32_t code) {
  if (in_table(code))
    return input_code_host_name(code);
  switch (code) {
    case IC_NONE: return "None";
    case IC_NOT: return "not";
    case IC_OR: return "or";
    default: return "n/a";
  }
}

int input_code_down(uint32_t code) {
  if (in_table(code))
    return down_at(code);
  // the profiler sees the query all the same
  profiler_category_switch(PROFILER_INPUT);
  profiler_category_switch(PROFILER_END);
  return 0;
}

int input_code_down_once(uint32_t code) {
  if (!in_table(code))
    return 0;
  return down_once_at(code);
}

int input_code_down_repeat(uint32_t code, int speed) {
  if (!in_table(code))
    return 0;
  uint8_t memory = cs.table[code].memory;
  int hit = repeat_step(cs.code_repeat, memory, input_code_down(code) != 0, speed);
  set_memory(cs.table[code], memory);
  return hit;
}

uint32_t input_code_poll_new_press() {
  input_code_add_host_codes();
  for (uint32_t code = 0; code < cs.table.size(); ++code)
    if (down_once_at(code))
      return code;
  return IC_NONE;
}

int input_code_poll_hex_digit() {
  uint32_t code = input_code_poll_new_press();
  if (code <= IC_KEY_A + 5)
    return static_cast<int>(code - IC_KEY_A) + 10;
  if (code >= IC_KEY_0 && code <= IC_KEY_0 + 9)
    return static_cast<int>(code - IC_KEY_0);
  return -1;
}

void combo_clear(InputCombo* combo) {
  for (uint32_t& c : combo->codes)
    c = IC_NONE;
}

void combo_of_one(InputCombo* combo, uint32_t a) {
  combo_clear(combo);
  combo->codes[0] = a;
}

void combo_of_two(InputCombo* combo, uint32_t a, uint32_t b) {
  combo_of_one(combo, a);
  combo->codes[1] = b;
}

void combo_of_three(InputCombo* combo, uint32_t a, uint32_t b, uint32_t c) {
  combo_of_two(combo, a, b);
  combo->codes[2] = c;
}

void combo_copy(InputCombo* to, const InputCombo* from) { *to = *from; }

int combo_compare(const InputCombo* a, const InputCombo* b) {
  return std::memcmp(a->codes, b->codes, sizeof a->codes) == 0 ? 0 : -1;
}

namespace {

// A code of the table in a sequence: held, and not ignored until released.
bool held_in_combo(uint32_t code) {
  bool held = down_at(code) != 0;
  InputCodeEntry& e = cs.table[code];
  if (!held)
    set_memory(e, 0);
  else if (e.memory)
    held = false;
  return held;
}

// Whether the codes a sequence's result can depend on fit in a kept prefix:
// its evaluation ends at the first IC_NONE.
bool ends_within(const InputCombo* combo, int n) {
  for (int i = 0; i < n; ++i)
    if (combo->codes[i] == IC_NONE)
      return true;
  return false;
}

}  // namespace

namespace {

// Kept results hold only in a run whose key answers repeat, and never while
// the profiler counts each query.
bool kept_holds(const InputCombo* combo, const KeptCombo* kept) {
  return cs.epoch != 0 && kept->epoch == cs.epoch && kept->version == code_version && !profiler.profiler_on &&
         std::memcmp(kept->codes, combo->codes, sizeof kept->codes) == 0;
}

[[gnu::noinline]] int held_and_kept(const InputCombo* combo, KeptCombo* kept) {
  cs.joy_asked = false;
  int held = combo_held(combo);
  // The same codes, answers and memories give the same result, and an
  // evaluation again would change no memory.
  if (cs.epoch != 0 && !cs.joy_asked && !profiler.profiler_on && ends_within(combo, kept_combo_codes)) {
    std::memcpy(kept->codes, combo->codes, sizeof kept->codes);
    kept->epoch = cs.epoch;
    kept->version = code_version;
    kept->held = static_cast<uint8_t>(held);
  } else {
    kept->epoch = 0;
  }
  return held;
}

}  // namespace

int combo_held_kept(const InputCombo* combo, KeptCombo* kept) {
  return kept_holds(combo, kept) ? kept->held : held_and_kept(combo, kept);
}

int combo_held(const InputCombo* combo) {
  // The codes of the table come first; a table long enough to reach the
  // special codes' numbers still leaves them their meaning.
  const uint32_t table_codes = cs.table.size() < IC_NONE ? static_cast<uint32_t>(cs.table.size()) : IC_NONE;
  bool alive = true, invert = false;
  int count = 0;
  for (uint32_t code : combo->codes) {
    if (code < table_codes) {
      if (alive) {
        if (held_in_combo(code) == invert)
          alive = false;
      }
      invert = false;
      ++count;
    } else if (code == IC_NONE) {
      break;
    } else if (code == IC_NOT) {
      invert = !invert;
    } else if (code == IC_OR) {
      if (alive && count > 0)
        return 1;
      alive = true;
      count = 0;
    } else {
      if (alive) {
        bool held = false;
        if (in_table(code))
          held = held_in_combo(code);
        else
          input_code_down(code);
        if (held == invert)
          alive = false;
      }
      invert = false;
      ++count;
    }
  }
  return alive && count > 0 ? 1 : 0;
}

void combo_label(const InputCombo* combo, char* buffer, int size) {
  if (size <= 0)
    return;
  buffer[0] = '\0';
  int used = 0;
  for (int i = 0; i < 16 && combo->codes[i] != IC_NONE; ++i) {
    if (i > 0 && size - used >= 2) {
      buffer[used++] = ' ';
      buffer[used] = '\0';
    }
    const char* name = input_code_label(combo->codes[i]);
    if (!name)
      break;
    int len = static_cast<int>(std::strlen(name));
    if (len + 1 <= size - used) {
      std::memcpy(buffer + used, name, len + 1);
      used += len;
    }
  }
  if (used == 0 && size > 4)
    std::memcpy(buffer, "None", 5);
}

void combo_capture_begin() {
  cs.recorded_count = 0;
  cs.last_press_ms = osd_clock_ms();
  for (InputCodeEntry& e : cs.table)
    set_memory(e, 1);  // keys held now count only after a release
}

int combo_capture_step(InputCombo* combo, int replace) {
  if (ui_key_hit(IPT_UI_CANCEL))
    return 1;
  if (cs.recorded_count < max_recorded &&
      (cs.recorded_count == 0 || osd_clock_ms() - cs.last_press_ms <= record_window_ms)) {
    uint32_t code = input_code_poll_new_press();
    if (code != IC_NONE) {
      // the same key twice: "not" that key
      if (cs.recorded_count > 0 && cs.recorded[cs.recorded_count - 1] == code)
        cs.recorded[cs.recorded_count - 1] = IC_NOT;
      cs.recorded[cs.recorded_count++] = code;
      cs.last_press_ms = osd_clock_ms();
    }
    return -1;
  }

  int existing = combo_length(combo);
  int at = 0;
  // Appending to an empty sequence needs no "or": it would make the result
  // invalid and clear it.
  if (!replace && existing > 0 && existing + 1 + cs.recorded_count <= 16) {
    at = existing;
    combo->codes[at++] = IC_OR;
  }
  for (int i = 0; i < cs.recorded_count; ++i)
    combo->codes[at++] = cs.recorded[i];
  while (at < 16)
    combo->codes[at++] = IC_NONE;
  if (!combo_valid(combo))
    combo_clear(combo);
  return 0;
}

namespace {

[[gnu::noinline]] int ui_type_held_afresh(int type) {
  const InputCombo*& combo = cs.ui_combo[type];
  if (!combo)
    combo = type_default_combo(static_cast<uint32_t>(type));
  return held_and_kept(combo, &cs.ui_kept[type]);
}

int ui_type_held(int type) {
  const InputCombo* combo = cs.ui_combo[type];
  const KeptCombo* kept = &cs.ui_kept[type];
  return combo && kept_holds(combo, kept) ? kept->held : ui_type_held_afresh(type);
}

}  // namespace

int ui_key_hit(int type) {
  if (type < 0 || type >= ui_type_count)
    return 0;
  uint8_t& memory = cs.ui_memory[type];
  if (ui_type_held(type)) {
    if (memory == 0) {
      memory = 1;
      return 1;
    }
    return 0;
  }
  memory = 0;
  return 0;
}

int ui_key_hit_repeat(int type, int speed) {
  if (type < 0 || type >= ui_type_count)
    return 0;
  bool held = ui_type_held(type) != 0;
  return repeat_step(cs.ui_repeat, cs.ui_memory[type], held, speed);
}
