#include "src/input/inputports.h"

#include <cstdlib>
#include <cstring>

#include "src/input/input_state.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/machine/regions.h"
#include "src/machine/profiler.h"

PortState port_state;
InputLoopHooks input_loop_hooks;

namespace {

bool is_end(const InputPortDef& d) { return d.type == IPT_TERMINATOR; }
bool is_end(const InputPort& r) { return r.type == IPT_TERMINATOR; }
bool is_port_start(const InputPort& r) { return port_type_of(&r) == PORT_START; }
bool is_keys_row(const InputPortDef& d) { return d.type == IPT_CONTINUATION; }
bool is_analog_def(const InputPortDef& d) { return is_analog_type(d.type & IPT_TYPE_MASK); }

// An analog row and its parameter row go together; a parameter row missing
// before the list's end is not looked for past it.
int group_size(const InputPortDef* d) { return is_analog_def(*d) && !is_end(d[1]) ? 2 : 1; }

// A folded keys row: key code k in its mask, joystick code j in its default.
InputCombo combo_of_keys(const InputPortDef& keys) {
  uint32_t k = keys.mask, j = keys.default_value;
  InputCombo c;
  if (k > IC_JOY_LAST)
    combo_of_one(&c, k == IC_NONE ? j : k);
  else if (j > IC_JOY_LAST)
    combo_of_one(&c, k);
  else
    combo_of_three(&c, k, IC_OR, j);
  return c;
}

constexpr InputCombo no_combo = {{IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE,
                                  IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE, IC_NONE}};

bool is_array_start(const InputPort* row) {
  return row == Machine->input_ports || row == Machine->input_ports_default;
}

// The default table row for a port row: the first of its type and player;
// for a parameter row, the table row after the control's.
const DefaultInputRow* table_row_for(uint32_t type, bool parameter_row) {
  uint32_t wanted = type & (IPT_TYPE_MASK | IPF_PLAYER_MASK);
  const DefaultInputRow* t = default_input_table;
  while (t->type != IPT_TERMINATOR && t->type != wanted)
    ++t;
  if (parameter_row && t->type != IPT_TERMINATOR)
    ++t;
  return t;
}

bool combo_has_code(const InputCombo* c) { return c->codes[0] != IC_NONE; }

// Each row's sequence in force, found once. It depends only on the type
// words and first codes of the row and of the rows above it, on where the
// arrays start and on the cheat switch (the default table's types never
// change): those are kept and compared each frame, and any difference finds
// them all again. The sequences' codes are read afresh each frame, so a new
// assignment counts at once.
//
// The type words also say which rows take part in each served port and
// which are sticks; when the whole array is kept, those lists are kept too
// and the refresh walks them instead of every row. A longer array takes the
// walk over every row, which stays the reference.
struct ResolvedRows {
  const InputPort* rows = nullptr;
  const InputPort* defaults = nullptr;
  bool cheat = false;
  int count = -1;  // rows before the end row, at most MAX_INPUT_ROWS kept
  uint32_t type[MAX_INPUT_ROWS];
  uint32_t first_code[MAX_INPUT_ROWS];
  const InputCombo* combo[MAX_INPUT_ROWS];
  KeptCombo kept[MAX_INPUT_ROWS];  // each row's last result: a stick's stamp and bit share it
  bool listed = false;  // the whole array kept: the lists below hold
  int port_count = 0;
  int port_first[MAX_INPUT_PORTS + 1];  // where each port's rows start in live
  uint16_t live[MAX_INPUT_ROWS];        // rows that set or change their port's bits
  int stick_count = 0;
  uint16_t sticks[MAX_INPUT_ROWS];      // the served ports' stick rows
  bool has_vblank = false;              // among the live rows
  bool has_analog = false;
};

// What the refresh now running did that a repeat of it would not leave as
// it is: a row's press memory changed, an impulse running, an analog
// control started, a warning written; and what it asked.
struct RefreshRun {
  bool changed = false;
  bool long_sequence = false;  // a sequence asked that does not end within the kept codes
  int first_asked = -1;        // the row whose sequence it asked first
  int primed_row = -1;         // a row whose first asking in the run is answered already
  int primed_held = 0;
};

// A refresh of a kept array that changed nothing a repeat would change again
// (no row's press memory or impulse, no press memory of a code, no
// analog start, no warning), whose answers may repeat and whose sequences
// end within the kept codes, is left here. The next refresh that finds the
// rows, the sequences in force, the coin lockouts and the press memories as
// that one left them, and whose key answers repeat those it had, would find
// the same ports and again change nothing: it takes the ports left here.
// Its first question is asked all the same (it may poll, and the host's
// epoch after it says whether answers repeat); when they do not, the full
// refresh goes on with that answer as its own first. The full refresh stays
// the reference.

// A row's sequence in force that lies outside the row (the table's, the row
// above's, or none), as it was.
struct ComboAsLeft {
  const InputCombo* combo;
  uint32_t codes[kept_combo_codes];
};
static_assert(sizeof(InputPort) == 80, "rows are compared whole, padding and all");

struct SteadyRefresh {
  bool valid = false;
  QueryRunMark mark = {};
  int first_asked = -1;
  int coin_lockout[4] = {};
  uint16_t value[MAX_INPUT_PORTS] = {};
  uint16_t vblank_bits[MAX_INPUT_PORTS] = {};
  const InputPort* analog_row[MAX_INPUT_PORTS] = {};
  InputPort rows[MAX_INPUT_ROWS];  // the array as left, its end row too
  int elsewhere_count = 0;
  ComboAsLeft elsewhere[MAX_INPUT_ROWS];
};

// The refresh's state. It outlives a machine's ports (a new row array only
// forgets the refresh left), so it stands beside port_state, which each new
// array starts afresh.
struct PortRefresh {
  ResolvedRows resolved;
  RefreshRun run;
  SteadyRefresh steady;
  bool repeats_allowed = true;
  bool last_repeated = false;
  // The default table's row of each player 1 type, found once: the user
  // interface asks for them every frame.
  const DefaultInputRow* row_of_type[IPT_TYPE_MASK + 1] = {};
};

PortRefresh port_refresh;

bool resolved_still_hold(const InputPort* rows) {
  ResolvedRows& resolved = port_refresh.resolved;
  if (resolved.rows != rows || resolved.defaults != Machine->input_ports_default ||
      resolved.cheat != (run_options.cheat != 0))
    return false;
  int i = 0;
  for (; !is_end(rows[i]) && i < MAX_INPUT_ROWS; ++i)
    if (rows[i].type != resolved.type[i] || rows[i].combo.codes[0] != resolved.first_code[i])
      return false;
  return i == resolved.count;
}

bool takes_part(uint32_t type) { return type != IPT_DIP_SETTING && type != IPT_CONTINUATION; }
bool is_stick(uint32_t type) { return type >= IPT_STICK_UP && type <= IPT_LSTICK_RIGHT; }

// The rows the refresh visits, port by port, as its walk over every row
// would meet them.
void list_rows(const InputPort* rows) {
  ResolvedRows& resolved = port_refresh.resolved;
  int port = -1, live = 0, sticks = 0;
  resolved.has_vblank = resolved.has_analog = false;
  for (int i = 0; !is_end(rows[i]); ++i) {
    if (is_port_start(rows[i])) {
      if (++port >= MAX_INPUT_PORTS)
        break;
      resolved.port_first[port] = live;
      continue;
    }
    if (port < 0)
      continue;  // before the first port start: no port takes it
    uint32_t type = port_type_of(&rows[i]);
    if (takes_part(type))
      resolved.live[live++] = static_cast<uint16_t>(i);
    if (is_stick(type))
      resolved.sticks[sticks++] = static_cast<uint16_t>(i);
    resolved.has_vblank |= type == IPT_VBLANK;
    resolved.has_analog |= is_analog_type(type);
  }
  resolved.port_count = port < MAX_INPUT_PORTS ? port + 1 : MAX_INPUT_PORTS;
  resolved.port_first[resolved.port_count] = live;
  resolved.stick_count = sticks;
}

void resolve_rows(const InputPort* rows) {
  ResolvedRows& resolved = port_refresh.resolved;
  resolved.rows = rows;
  resolved.defaults = Machine->input_ports_default;
  resolved.cheat = run_options.cheat != 0;
  int i = 0;
  for (; !is_end(rows[i]) && i < MAX_INPUT_ROWS; ++i) {
    resolved.type[i] = rows[i].type;
    resolved.first_code[i] = rows[i].combo.codes[0];
    resolved.combo[i] = port_row_active_combo(&rows[i]);
  }
  resolved.count = i;
  resolved.listed = i < MAX_INPUT_ROWS;  // the end row found, and checked each frame
  if (resolved.listed)
    list_rows(rows);
}

const InputCombo* active_combo_at(const InputPort* rows, int index) {
  ResolvedRows& resolved = port_refresh.resolved;
  return index < resolved.count ? resolved.combo[index] : port_row_active_combo(&rows[index]);
}

bool ends_within_kept(const InputCombo* combo) {
  for (int i = 0; i < kept_combo_codes; ++i)
    if (combo->codes[i] == IC_NONE)
      return true;
  return false;
}

int row_combo_held(const InputCombo* combo, int index) {
  ResolvedRows& resolved = port_refresh.resolved;
  RefreshRun& run = port_refresh.run;
  if (index == run.primed_row) {
    run.primed_row = -1;
    return run.primed_held;
  }
  if (run.first_asked < 0)
    run.first_asked = index;
  if (!ends_within_kept(combo))
    run.long_sequence = true;
  return index < resolved.count ? combo_held_kept(combo, &resolved.kept[index]) : combo_held(combo);
}

void process_stick(const InputPort& row, uint16_t& value) {
  uint32_t t = port_type_of(&row) - IPT_STICK_UP;
  const int* stick = port_state.stamps[port_player_of(&row)][t / 4];
  int dir = static_cast<int>(t % 4);
  uint16_t flip = row.mask;
  if (stick[dir ^ 1] != 0)  // up against down, left against right
    flip = 0;
  if (row.type & IPF_NO_DIAGONALS) {
    // The most recent press is the highest stamp; among equal stamps the
    // lowest direction counts as the most recent.
    int latest = -1, latest_stamp = 0;
    bool other = false;
    for (int d = 0; d < 4; ++d) {
      if (stick[d] > latest_stamp) {
        latest = d;
        latest_stamp = stick[d];
      }
      if (d != dir && stick[d] != 0)
        other = true;
    }
    if (latest == dir && other)
      flip = 0;
  }
  value ^= flip;
}

void process_row(InputPort* rows, int index, int port) {
  RefreshRun& run = port_refresh.run;
  InputPort& row = rows[index];
  uint16_t& value = port_state.value[port];
  uint32_t type = port_type_of(&row);
  if (type == IPT_DIP_SETTING || type == IPT_CONTINUATION)
    return;
  if (type == IPT_VBLANK) {
    value ^= row.mask;
    port_state.vblank_bits[port] ^= row.mask;
    if (Machine->config && Machine->config->vblank_duration == 0)
      log_to_error_file(
          "Warning: you are using IPT_VBLANK with vblank_duration = 0. You need to increase vblank_duration "
          "for IPT_VBLANK to work.\n");
    return;
  }
  if (is_analog_type(type)) {
    port_state.analog_row[port] = &row;
    if (port_state.analog_init[port]) {
      port_state.analog_init[port] = false;
      run.changed = true;
      int s = static_cast<int>((rows[index + 1].type >> 8) & 0xff);
      if (s == 0)
        s = 100;  // a sensitivity of 0 would divide by zero: take the port's own steps
      port_state.analog_current[port] = port_state.analog_previous[port] = row.default_value * 100 / s;
    }
    return;
  }
  if (index >= MAX_INPUT_ROWS)
    return;  // no press memory for it: the row keeps its default
  uint8_t& was_held = port_state.was_held[index];
  int& impulse_left = port_state.impulse_left[index];
  const uint8_t held_before = was_held;
  const int impulse_before = impulse_left;
  const InputCombo* combo = active_combo_at(rows, index);
  if (!combo_has_code(combo) || !row_combo_held(combo, index)) {  // an empty sequence asks nothing
    was_held = 0;
  } else {
    if (type >= IPT_COIN_1 && type <= IPT_COIN_1 + 3 && coin_state.coin_lockout[type - IPT_COIN_1])
      return;  // a locked-out coin slot takes nothing this frame
    if ((row.type & IPF_PULSE_RESET) && !was_held && input_loop_hooks.reset_pulse)
      input_loop_hooks.reset_pulse(0);
    if (row.type & IPF_IMPULSE) {
      int length = static_cast<int>((row.type >> 8) & 0xff);
      if (length == 0) {
        log_to_error_file("error in input port definition: IPF_IMPULSE with length = 0\n");
        run.changed = true;
      }
      if (!was_held)
        impulse_left = length;
    } else if (row.type & IPF_FLIPFLOP) {
      if (!was_held) {
        row.default_value ^= row.mask;
        value ^= row.mask;
      }
    } else if (type >= IPT_STICK_UP && type <= IPT_LSTICK_RIGHT) {
      process_stick(row, value);
    } else {
      value ^= row.mask;
    }
    was_held = 1;
  }
  if ((row.type & IPF_IMPULSE) && impulse_left > 0) {
    --impulse_left;
    was_held = 1;
    value ^= row.mask;
  }
  if (was_held != held_before || impulse_left != impulse_before || impulse_left != 0)
    run.changed = true;
}

void stamp_stick(const InputPort* rows, int index) {
  const InputCombo* combo = active_combo_at(rows, index);
  if (!combo_has_code(combo))
    return;
  uint32_t t = port_type_of(&rows[index]) - IPT_STICK_UP;
  int& stamp = port_state.stamps[port_player_of(&rows[index])][t / 4][t % 4];
  // Stamping again with the same answers leaves every stamp as it is: a
  // repeated refresh need not look at them, only count on.
  if (row_combo_held(combo, index)) {
    if (stamp == 0)
      stamp = port_state.stamp_counter;
  } else {
    stamp = 0;
  }
}

void stamp_sticks(const InputPort* rows) {
  ResolvedRows& resolved = port_refresh.resolved;
  if (resolved.listed) {
    for (int k = 0; k < resolved.stick_count; ++k)
      stamp_stick(rows, resolved.sticks[k]);
  } else {
    int port = -1;
    for (const InputPort* r = rows; !is_end(*r); ++r) {
      if (is_port_start(*r)) {
        if (++port >= MAX_INPUT_PORTS)
          break;
        continue;
      }
      if (is_stick(port_type_of(r)))
        stamp_stick(rows, static_cast<int>(r - rows));
    }
  }
  ++port_state.stamp_counter;
}

void set_default_bits(const InputPort& row, uint16_t& value) {
  value = static_cast<uint16_t>((value & ~row.mask) | (row.default_value & row.mask));
}

void refresh_listed_ports(InputPort* rows) {
  ResolvedRows& resolved = port_refresh.resolved;
  for (int port = 0; port < resolved.port_count; ++port) {
    const uint16_t* first = resolved.live + resolved.port_first[port];
    const uint16_t* last = resolved.live + resolved.port_first[port + 1];
    for (const uint16_t* i = first; i < last; ++i)
      set_default_bits(rows[*i], port_state.value[port]);
    for (const uint16_t* i = first; i < last; ++i)
      process_row(rows, *i, port);
  }
}

void refresh_every_row(InputPort* rows) {
  int start = 0;  // a PORT_START row
  for (int port = 0; port < MAX_INPUT_PORTS && !is_end(rows[start]); ++port) {
    int stop = start + 1;
    while (!is_end(rows[stop]) && !is_port_start(rows[stop]))
      ++stop;
    for (int i = start + 1; i < stop; ++i)
      if (takes_part(port_type_of(&rows[i])))
        set_default_bits(rows[i], port_state.value[port]);
    for (int i = start + 1; i < stop; ++i)
      process_row(rows, i, port);
    start = stop;
  }
}

// After a full refresh of a kept array: leave it for a repeat, or not.
void leave_refresh(const InputPort* rows, uint32_t version_before) {
  ResolvedRows& resolved = port_refresh.resolved;
  RefreshRun& run = port_refresh.run;
  SteadyRefresh& steady = port_refresh.steady;
  QueryRunMark mark = input_code_run_mark();
  steady.valid = resolved.listed && !run.changed && !run.long_sequence && run.first_asked >= 0 &&
                 mark.epoch != 0 && mark.version == version_before;
  if (!steady.valid)
    return;
  steady.mark = mark;
  steady.first_asked = run.first_asked;
  std::memcpy(steady.coin_lockout, coin_state.coin_lockout, sizeof steady.coin_lockout);
  std::memcpy(steady.value, port_state.value, sizeof steady.value);
  std::memcpy(steady.vblank_bits, port_state.vblank_bits, sizeof steady.vblank_bits);
  std::memcpy(steady.analog_row, port_state.analog_row, sizeof steady.analog_row);
  // A listed array has fewer than MAX_INPUT_ROWS rows before its end.
  std::memcpy(steady.rows, rows, (resolved.count + 1) * sizeof(InputPort));
  int n = 0;
  for (int i = 0; i < resolved.count; ++i) {
    if (resolved.combo[i] == &rows[i].combo)
      continue;
    steady.elsewhere[n].combo = resolved.combo[i];
    std::memcpy(steady.elsewhere[n].codes, resolved.combo[i]->codes, sizeof steady.elsewhere[n].codes);
    ++n;
  }
  steady.elsewhere_count = n;
}

// Whether the refresh left may be repeated as far as can be told before a
// question is asked. An array comes only from port_rows_expand, which
// forgets the refresh left: the same array is still there, as long as it was.
bool left_refresh_holds(const InputPort* rows) {
  ResolvedRows& resolved = port_refresh.resolved;
  SteadyRefresh& steady = port_refresh.steady;
  if (!steady.valid || !port_refresh.repeats_allowed || profiler.profiler_on || resolved.rows != rows ||
      resolved.defaults != Machine->input_ports_default || resolved.cheat != (run_options.cheat != 0))
    return false;
  if (input_code_run_mark().version != steady.mark.version ||
      std::memcmp(steady.coin_lockout, coin_state.coin_lockout, sizeof steady.coin_lockout) != 0)
    return false;
  if (resolved.has_vblank && Machine->config && Machine->config->vblank_duration == 0)
    return false;  // the refresh warns every time
  if (resolved.has_analog)
    for (int port = 0; port < MAX_INPUT_PORTS; ++port)
      if (steady.analog_row[port] && port_state.analog_init[port])
        return false;
  // The rows whole, then the sequences in force that lie outside them (the
  // rows' own types and first codes still pick those).
  if (std::memcmp(rows, steady.rows, (resolved.count + 1) * sizeof(InputPort)) != 0)
    return false;
  for (int k = 0; k < steady.elsewhere_count; ++k) {
    const ComboAsLeft& e = steady.elsewhere[k];
    if (std::memcmp(e.combo->codes, e.codes, sizeof e.codes) != 0)
      return false;
  }
  return true;
}

// The refresh left, repeated when the first answer says the answers repeat;
// else that answer waits for the full refresh.
bool repeat_left_refresh() {
  ResolvedRows& resolved = port_refresh.resolved;
  RefreshRun& run = port_refresh.run;
  SteadyRefresh& steady = port_refresh.steady;
  int first = steady.first_asked;
  run.primed_held = row_combo_held(resolved.combo[first], first);
  run.primed_row = first;
  QueryRunMark mark = input_code_run_mark();
  if (mark.epoch == 0 || mark.epoch != steady.mark.epoch || mark.version != steady.mark.version)
    return false;
  run.primed_row = -1;
  std::memcpy(port_state.value, steady.value, sizeof port_state.value);
  std::memcpy(port_state.vblank_bits, steady.vblank_bits, sizeof port_state.vblank_bits);
  std::memcpy(port_state.analog_row, steady.analog_row, sizeof port_state.analog_row);
  ++port_state.stamp_counter;  // as the stamping does
  return true;
}

}  // namespace

void port_refresh_reset() { port_refresh = PortRefresh{}; }

InputPort* port_rows_expand(const InputPortDef* defs) {
  size_t count = 1;  // the end row
  for (const InputPortDef* d = defs; !is_end(*d);) {
    if (is_keys_row(*d)) {
      ++d;
      continue;
    }
    int n = group_size(d);
    count += n;
    d += n;
  }
  auto* rows = static_cast<InputPort*>(std::calloc(count, sizeof(InputPort)));
  if (!rows)
    return nullptr;

  InputPort* out = rows;
  const InputPortDef* d = defs;
  while (!is_end(*d)) {
    if (is_keys_row(*d)) {  // a keys row with no row before it to take it
      ++d;
      continue;
    }
    int n = group_size(d);
    const InputPortDef* next = d + n;
    uint32_t first_type = d->type & IPT_TYPE_MASK;
    bool no_sequence = first_type == IPT_TERMINATOR || first_type == PORT_START || first_type == IPT_DIP_NAME ||
                       first_type == IPT_DIP_SETTING;
    for (int i = 0; i < n; ++i, ++out) {
      out->mask = d[i].mask;
      out->default_value = d[i].default_value;
      out->type = d[i].type;
      out->name = d[i].name;
      if (is_keys_row(*next))
        out->combo = combo_of_keys(*next++);
      else if (no_sequence)
        combo_of_one(&out->combo, IC_NONE);
      else
        combo_of_one(&out->combo, IC_FROM_TABLE);
    }
    d = next;
  }
  out->type = IPT_TERMINATOR;
  combo_clear(&out->combo);

  // A new machine's ports start afresh, and no refresh before them repeats.
  port_state = PortState{};
  port_state.stamp_counter = 1;
  port_refresh.steady.valid = false;
  return rows;
}

void port_rows_free(InputPort* rows) { std::free(rows); }

const InputCombo* port_row_active_combo(const InputPort* row) {
  while (row->combo.codes[0] == IC_FROM_ABOVE && !is_array_start(row))
    --row;
  bool parameter_row = port_type_of(row) == IPT_CONTINUATION && !is_array_start(row);
  uint32_t deciding = parameter_row ? row[-1].type : row->type;
  if ((deciding & IPF_HIDDEN) || ((deciding & IPF_NEEDS_CHEATS) && !run_options.cheat))
    return &no_combo;
  if (row->combo.codes[0] != IC_FROM_TABLE)
    return &row->combo;
  return &table_row_for(deciding, parameter_row)->combo;
}

const char* port_row_title(const InputPort* row) {
  if (row->name != IP_NAME_FROM_TABLE)
    return row->name;
  bool parameter_row = port_type_of(row) == IPT_CONTINUATION && !is_array_start(row);
  return table_row_for(parameter_row ? row[-1].type : row->type, parameter_row)->name;
}

const InputCombo* type_default_combo(uint32_t type) {
  // The table's types never change, so a player 1 type's row is looked for once.
  const DefaultInputRow** row_of_type = port_refresh.row_of_type;
  if (type <= IPT_TYPE_MASK && row_of_type[type])
    return &row_of_type[type]->combo;
  const DefaultInputRow* t = default_input_table;
  while (t->type != IPT_TERMINATOR && t->type != type)
    ++t;
  if (type <= IPT_TYPE_MASK)
    row_of_type[type] = t;
  return &t->combo;
}

void port_values_refresh() {
  ResolvedRows& resolved = port_refresh.resolved;
  std::memset(port_state.value, 0, sizeof port_state.value);
  std::memset(port_state.vblank_bits, 0, sizeof port_state.vblank_bits);
  for (const InputPort*& r : port_state.analog_row)
    r = nullptr;

  port_refresh.last_repeated = false;
  InputPort* rows = Machine->input_ports;
  if (!rows || is_end(rows[0]))
    return;
  if (!is_port_start(rows[0])) {
    log_to_error_file("Error in InputPort definition: expecting PORT_START\n");
    return;
  }
  const bool repeatable = left_refresh_holds(rows);
  if (!repeatable && !resolved_still_hold(rows))
    resolve_rows(rows);
  const uint32_t version_before = input_code_run_mark().version;
  port_refresh.run = RefreshRun{};
  input_code_queries_begin();
  port_refresh.last_repeated = repeatable && repeat_left_refresh();
  if (!port_refresh.last_repeated) {
    stamp_sticks(rows);
    if (resolved.listed)
      refresh_listed_ports(rows);
    else
      refresh_every_row(rows);
    leave_refresh(rows, version_before);
  }
  input_code_queries_end();
}

void port_refresh_repeats_allow(int allow) { port_refresh.repeats_allowed = allow != 0; }
int port_refresh_repeated() { return port_refresh.last_repeated ? 1 : 0; }

uint16_t port_value_get(int port) {
  if (port < 0 || port >= MAX_INPUT_PORTS)
    return 0;
  if (port_state.analog_row[port])
    input_analog_read(port);
  return port_state.value[port];
}
