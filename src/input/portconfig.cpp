#include "src/input/portconfig.h"

#include <cstring>
#include <iterator>
#include <string>

#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/osd.h"

PortConfigState port_config;
SettingsFileHooks settings_file_hooks;

void port_config_reset() { port_config = PortConfigState{}; }

namespace {

// "TOBUDEF" with 4-7 and "TOBUCFG" with 5-8 both name sequence formats 5-8.
constexpr char defaults_magic[7] = {'T', 'O', 'B', 'U', 'D', 'E', 'F'};
constexpr char system_magic[7] = {'T', 'O', 'B', 'U', 'C', 'F', 'G'};
constexpr uint8_t defaults_format_written = 7;  // sequence format 8
constexpr uint8_t system_format_written = 8;

constexpr int max_codes = 16;

bool read_exact(FakeFileHandle* f, void* out, int n) { return osd_handle_read(f, out, n) == n; }

bool read_u16(FakeFileHandle* f, uint32_t* v) {
  uint8_t b[2];
  if (!read_exact(f, b, 2))
    return false;
  *v = uint32_t{b[0]} << 8 | b[1];
  return true;
}

bool read_u32(FakeFileHandle* f, uint32_t* v) {
  uint8_t b[4];
  if (!read_exact(f, b, 4))
    return false;
  *v = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  return true;
}

void write_u16(FakeFileHandle* f, uint32_t v) {
  const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  osd_handle_write(f, b, 2);
}

void write_u32(FakeFileHandle* f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  osd_handle_write(f, b, 4);
}

// The sequence format a file's 8-byte head names (5-8), or 0 for a foreign head.
int format_of_head(FakeFileHandle* f, const char (&magic)[7], int first_byte) {
  uint8_t head[8];
  if (!read_exact(f, head, 8) || std::memcmp(head, magic, sizeof magic) != 0)
    return 0;
  if (head[7] < first_byte || head[7] > first_byte + 3)
    return 0;
  return 5 + head[7] - first_byte;
}

int combo_length(const InputCombo* c) {
  int n = 0;
  while (n < max_codes && c->codes[n] != IC_NONE)
    ++n;
  return n;
}

void combo_store(FakeFileHandle* f, const InputCombo* c) {
  int n = combo_length(c);
  write_u16(f, static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i)
    write_u32(f, input_code_pack_stored(c->codes[i]));
}

bool is_standard(uint32_t code) { return code <= IC_JOY_LAST; }
bool standard_or_not(uint32_t code) { return is_standard(code) || code == IC_NOT; }

// An old file's groups together may hold more codes than a sequence: the
// codes past its end are dropped, their words still read.
void put_code(InputCombo* c, int* position, uint32_t code) {
  if (*position < max_codes)
    c->codes[(*position)++] = code;
}

int row_count(const InputPort* rows) {
  int n = 0;
  while (rows && rows[n].type != IPT_TERMINATOR)
    ++n;
  return n;
}

bool same_row(const InputPort& a, const InputPort& b) {
  return a.mask == b.mask && a.default_value == b.default_value && a.type == b.type &&
         combo_compare(&a.combo, &b.combo) == 0;
}

int port_row_load(FakeFileHandle* f, InputPort* row, int format) {
  uint32_t type, mask, default_value;
  InputCombo combo;
  if (!read_u32(f, &type) || !read_u16(f, &mask) || !read_u16(f, &default_value) ||
      combo_read_stored(f, &combo, format) != 0)
    return -1;
  row->type = type;
  row->mask = static_cast<uint16_t>(mask);
  row->default_value = static_cast<uint16_t>(default_value);
  row->combo = combo;
  return 0;
}

// Old-style u16 words, alike for keys and joystick codes: 0 is no code,
// 0xff01 + k the kind's k-th standard code, the two words after those a
// host-only item and no code, and the top five words the special codes. Any
// other word is a host item's own code.
struct LegacyCodes {
  uint32_t first_code;  // the standard code of word 0xff01
  uint32_t count;       // standard codes with a word
  uint32_t (*host_code)(uint32_t host_item);
};
constexpr LegacyCodes legacy_keys{IC_KEY_A, IC_KEY_CAPS_LOCK + 1, input_code_add_key};
constexpr LegacyCodes legacy_joysticks{IC_JOY1_LEFT, IC_JOY_LAST - IC_JOY1_LEFT + 1, input_code_add_joy};

constexpr uint32_t legacy_special[5] = {IC_FROM_TABLE, IC_NONE, IC_FROM_ABOVE, IC_NOT, IC_OR};  // 0xffff down

constexpr uint32_t legacy_pairs(const LegacyCodes& t) { return 1 + t.count + 2 + std::size(legacy_special); }
static_assert(legacy_pairs(legacy_keys) == 110 && legacy_pairs(legacy_joysticks) == 48);

int legacy_code(const LegacyCodes& t, uint32_t word) {
  const uint32_t first = 0xff01, host_only = first + t.count;
  if (word == 0 || word == host_only + 1)
    return IC_NONE;
  if (word >= first && word < host_only)
    return static_cast<int>(t.first_code + (word - first));
  if (word == host_only)
    return IC_HOST_ONLY;
  if (word > 0xffff - std::size(legacy_special) && word <= 0xffff)
    return static_cast<int>(legacy_special[0xffff - word]);
  uint32_t code = t.host_code(word);
  return code == IC_NONE ? -1 : static_cast<int>(code);
}

const char* system_name() { return Machine && Machine->system ? Machine->system->name : nullptr; }

bool at_file_end(FakeFileHandle* f) {
  const int b = osd_handle_next_byte(f);
  if (b < 0)
    return true;
  osd_handle_push_back(b, f);
  return false;
}

// The first free name for a kept copy of name's settings: "<name>.old", then
// "<name>.old2" to "<name>.old99", so a copy kept by an earlier run is never
// written over. Empty when all are taken.
std::string free_old_name(const char* name) {
  for (int n = 1; n <= 99; ++n) {
    std::string old_name = std::string(name) + ".old";
    if (n > 1)
      old_name += std::to_string(n);
    FakeFileHandle* there = osd_fopen(old_name.c_str(), nullptr, FK_SETTINGS, 0);
    if (!there)
      return old_name;
    osd_handle_close(there);
  }
  return {};
}

// Copies the settings file of name to a free kept-copy name: false when a
// copy was due and could not be made whole, and the file must then not be
// written over.
bool keep_old_copy(const char* name) {
  FakeFileHandle* from = osd_fopen(name, nullptr, FK_SETTINGS, 0);
  if (!from)
    return true;  // nothing there any more
  const std::string old_name = free_old_name(name);
  FakeFileHandle* to = old_name.empty() ? nullptr : osd_fopen(old_name.c_str(), nullptr, FK_SETTINGS, 1);
  bool whole = to != nullptr;
  uint8_t chunk[65536];
  for (int got; whole && (got = osd_handle_read(from, chunk, sizeof chunk)) > 0;)
    whole = osd_handle_write(to, chunk, got) == got;
  osd_handle_close(to);
  osd_handle_close(from);
  return whole;
}

// The system's file after its open: head, rows, counters, levels. A part
// that does not read or match ends the load where it stands: what was read
// before it is kept. True when the file was read whole.
bool read_system_file(FakeFileHandle* f) {
  InputPort* defaults = Machine->input_ports_default;
  InputPort* rows = Machine->input_ports;
  const uint32_t n = static_cast<uint32_t>(row_count(defaults));
  const int format = format_of_head(f, system_magic, 5);
  uint32_t count;
  if (format == 0 || !read_u32(f, &count) || count != n)
    return false;
  // Nothing changes unless the file was written for this very port list.
  for (uint32_t i = 0; i < n; ++i) {
    InputPort saved = defaults[i];
    if (port_row_load(f, &saved, format) != 0 || !same_row(saved, defaults[i]))
      return false;
  }
  for (uint32_t i = 0; rows && i < n && rows[i].type != IPT_TERMINATOR; ++i) {
    InputPort saved = rows[i];
    // an end row here would hide the rows after it for the rest of the run
    if (port_row_load(f, &saved, format) != 0 || saved.type == IPT_TERMINATOR)
      return false;
    rows[i] = saved;
  }
  for (int c = 0; c < 4; ++c) {
    coin_state.coin_counters[c] = 0;
    coin_state.coin_last_state[c] = 0;
    coin_state.coin_lockout[c] = 0;
  }
  port_config.dispensed_tickets = 0;
  for (uint32_t& c : coin_state.coin_counters)
    if (!read_u32(f, &c))
      return false;
  if (!read_u32(f, &port_config.dispensed_tickets))
    return false;
  if (settings_file_hooks.levels_load)
    settings_file_hooks.levels_load(f);
  return at_file_end(f);
}

}  // namespace

int input_legacy_key_code(uint32_t old_code) { return legacy_code(legacy_keys, old_code); }
int input_legacy_joy_code(uint32_t old_code) { return legacy_code(legacy_joysticks, old_code); }

int combo_read_old_format(FakeFileHandle* f, InputCombo* c, int* position, int words,
                          int (*translate)(uint32_t old_code)) {
  if (*position < 0 || *position > max_codes || words < 1)
    return -1;
  uint32_t word;
  if (!read_u16(f, &word))
    return -1;
  int translated = translate(word);
  if (translated < 0)
    return -1;
  const auto first = static_cast<uint32_t>(translated);
  int consumed = 1;
  // The joystick codes replace a lone IC_FROM_TABLE.
  if (*position == 1 && c->codes[0] == IC_FROM_TABLE && standard_or_not(first))
    *position = 0;
  bool storing = first != IC_NONE && (*position == 0 || standard_or_not(c->codes[0]));
  if (storing && *position != 0) {
    storing = standard_or_not(first);
    if (storing)
      put_code(c, position, IC_OR);
  }
  if (storing) {
    put_code(c, position, first);
    for (; consumed < words; ++consumed) {
      if (!read_u16(f, &word) || (translated = translate(word)) < 0)
        return -1;
      if (static_cast<uint32_t>(translated) == IC_NONE) {
        ++consumed;
        break;
      }
      put_code(c, position, static_cast<uint32_t>(translated));
    }
  }
  for (; consumed < words; ++consumed)
    if (!read_u16(f, &word))
      return -1;
  return 0;
}

int combo_read_format8(FakeFileHandle* f, InputCombo* c) {
  uint32_t n;
  if (!read_u16(f, &n) || n > max_codes)
    return -1;
  InputCombo read;
  combo_clear(&read);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t stored;
    if (!read_u32(f, &stored))
      return -1;
    read.codes[i] = input_code_unpack_stored(stored);
  }
  *c = read;
  return 0;
}

int combo_read_stored(FakeFileHandle* f, InputCombo* c, int format) {
  if (format == 8)
    return combo_read_format8(f, c);
  static constexpr int words_of_format[3] = {1, 2, 8};  // formats 5, 6, 7
  if (format < 5 || format > 7)
    return -1;
  const int words = words_of_format[format - 5];
  InputCombo read;
  combo_clear(&read);
  int position = 0;
  if (combo_read_old_format(f, &read, &position, words, input_legacy_key_code) != 0 ||
      combo_read_old_format(f, &read, &position, words, input_legacy_joy_code) != 0)
    return -1;
  *c = read;
  return 0;
}

int port_row_load_format5(FakeFileHandle* f, InputPort* row) { return port_row_load(f, row, 5); }
int port_row_load_format6(FakeFileHandle* f, InputPort* row) { return port_row_load(f, row, 6); }
int port_row_load_format7(FakeFileHandle* f, InputPort* row) { return port_row_load(f, row, 7); }
int port_row_load_format8(FakeFileHandle* f, InputPort* row) { return port_row_load(f, row, 8); }

void port_row_store(FakeFileHandle* f, const InputPort* row) {
  write_u32(f, row->type);
  write_u16(f, row->mask);
  write_u16(f, row->default_value);
  combo_store(f, &row->combo);
}

void input_defaults_load() {
  osd_hotrod_remap(default_input_table);
  std::memcpy(port_config.defaults_backup, default_input_table, sizeof port_config.defaults_backup);
  port_config.default_file_whole = true;
  FakeFileHandle* f = osd_fopen("default", nullptr, FK_SETTINGS, 0);
  if (!f)
    return;
  const int format = format_of_head(f, defaults_magic, 4);
  port_config.default_file_whole = format != 0;
  while (format != 0 && !at_file_end(f)) {
    uint32_t type;
    InputCombo built_in, user;
    if (!read_u32(f, &type) || combo_read_stored(f, &built_in, format) != 0 ||
        combo_read_stored(f, &user, format) != 0) {
      port_config.default_file_whole = false;
      break;
    }
    // A record finds its row by type and built-in sequence: one whose
    // built-in sequence has since changed is left out.
    bool found = false;
    for (DefaultInputRow* row = default_input_table;
         row < default_input_table + DEFAULT_INPUT_ROWS && row->type != IPT_TERMINATOR; ++row)
      if (row->type == type && combo_compare(&row->combo, &built_in) == 0) {
        row->combo = user;
        found = true;
      }
    port_config.default_file_whole = port_config.default_file_whole && found;
  }
  osd_handle_close(f);
}

void input_defaults_save() {
  FakeFileHandle* f = port_config.default_file_whole || keep_old_copy("default")
                          ? osd_fopen("default", nullptr, FK_SETTINGS, 1)
                          : nullptr;
  if (f) {
    osd_handle_write(f, defaults_magic, sizeof defaults_magic);
    osd_handle_write(f, &defaults_format_written, 1);
    for (int i = 0; i < DEFAULT_INPUT_ROWS && default_input_table[i].type != IPT_TERMINATOR; ++i) {
      write_u32(f, default_input_table[i].type);
      combo_store(f, &port_config.defaults_backup[i].combo);
      combo_store(f, &default_input_table[i].combo);
    }
    osd_handle_close(f);
  }
  std::memcpy(default_input_table, port_config.defaults_backup, sizeof port_config.defaults_backup);
}

int port_config_load() {
  input_defaults_load();
  FakeFileHandle* f = system_name() ? osd_fopen(system_name(), nullptr, FK_SETTINGS, 0) : nullptr;
  port_config.system_file_whole = true;
  if (f) {
    port_config.system_file_whole = read_system_file(f);
    osd_handle_close(f);
  }
  port_analog_init_request();
  port_values_refresh();
  return f ? 1 : 0;
}

void port_config_save() {
  input_defaults_save();
  if (!system_name() || (!port_config.system_file_whole && !keep_old_copy(system_name())))
    return;
  FakeFileHandle* f = osd_fopen(system_name(), nullptr, FK_SETTINGS, 1);
  if (!f)
    return;
  const InputPort* defaults = Machine->input_ports_default;
  const InputPort* rows = Machine->input_ports;
  const int n = row_count(defaults);
  osd_handle_write(f, system_magic, sizeof system_magic);
  osd_handle_write(f, &system_format_written, 1);
  write_u32(f, static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i)
    port_row_store(f, &defaults[i]);
  for (int i = 0; rows && rows[i].type != IPT_TERMINATOR; ++i)
    port_row_store(f, &rows[i]);
  for (uint32_t c : coin_state.coin_counters) write_u32(f, c);
  write_u32(f, port_config.dispensed_tickets);
  if (settings_file_hooks.levels_save)
    settings_file_hooks.levels_save(f);
  osd_handle_close(f);
}
