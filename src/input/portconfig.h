// Input settings files: the user's key and joystick assignments, switch
// settings, coin and ticket counters and mixer levels, kept from run to run.
//
// Two files through the host's settings kind (FK_SETTINGS, "<cfg>/<name>.cfg"):
// "default", the user's changes to the default input table for every system,
// and one per system, named after it, with that system's port rows. Every
// number in them is big-endian. A missing, foreign or damaged file is ignored
// silently from the first part that does not read or match; nothing is
// logged, and write failures are not reported.
//
// "default": "TOBUDEF", a format byte (4-7 for sequence formats 5-8; written
// as 7), then per default-table row before the end row: u32 type word, the
// built-in sequence, the user's sequence.
// Per system: "TOBUCFG", a format byte (5-8; written as 8), u32 row count n
// of Machine->input_ports_default, n port records of the default rows, n of
// the running rows, four u32 coin counters, a u32 ticket counter, 16 default
// mixer levels and 16 mixer levels (a byte each).
// Port record: u32 type word, u16 mask, u16 default, then the sequence.
// Sequence, format 8: u16 count (codes before the first IC_NONE, at most 16),
// then each code in its stored 32-bit form (input_code_pack_stored). Formats
// 5, 6 and 7 (read only): 1, 2 or 8 old-style u16 key words, then as many
// joystick words.
#pragma once

#include <cstdint>

#include "src/input/inputports.h"

struct FakeFileHandle;

struct PortConfigState {
  uint32_t dispensed_tickets = 0;  // tickets paid out; kept with the coin counters
  // The built-in default table, kept while the user's sequences are in it.
  DefaultInputRow defaults_backup[DEFAULT_INPUT_ROWS] = {};
  // Whether each file, when the run found it, was read whole: every part read
  // and matched and nothing after them. A file that was not (another
  // program's, a damaged one, one for another port list or with more than
  // this reads) would lose what it held when the run's settings are written
  // over it, so a copy of it is kept first as "<name>.old" beside it (or
  // under the next free numbered name, when an earlier run kept one).
  bool default_file_whole = true;
  bool system_file_whole = true;
};
extern PortConfigState port_config;
void port_config_reset();  // no tickets, no backup, both files whole, as at program start

// The mixer's levels in the per-system file, filled in from above
// (src/run/wiring.h). Null: the levels are neither read nor written.
struct SettingsFileHooks {
  void (*levels_load)(FakeFileHandle* file);  // 32 bytes; missing bytes read as 255
  void (*levels_save)(FakeFileHandle* file);
};
extern SettingsFileHooks settings_file_hooks;

void input_defaults_load();  // host remap, backup of the table, then "default"
void input_defaults_save();  // writes "default"; the table back to its built-in sequences
int port_config_load();      // 1 when the system's own file could be opened, whatever it holds
void port_config_save();

// Record readers: 0, or -1 when the record cannot be read whole. A port
// record reader fills row's mask, default, type and sequence (its name stays).
int port_row_load_format5(FakeFileHandle* file, InputPort* row);
int port_row_load_format6(FakeFileHandle* file, InputPort* row);
int port_row_load_format7(FakeFileHandle* file, InputPort* row);
int port_row_load_format8(FakeFileHandle* file, InputPort* row);
// One group of w old-style words, translated and stored from *position on
// (joined to earlier codes by IC_OR); exactly w words are read.
int combo_read_old_format(FakeFileHandle* file, InputCombo* combo, int* position, int words,
                          int (*translate)(uint32_t old_code));
int combo_read_format8(FakeFileHandle* file, InputCombo* combo);
int combo_read_stored(FakeFileHandle* file, InputCombo* combo, int format);  // format 5-8, else -1
void port_row_store(FakeFileHandle* file, const InputPort* row);             // a format-8 record

// Old-style u16 codes: the code, or -1 when none can be made for it.
int input_legacy_key_code(uint32_t old_code);
int input_legacy_joy_code(uint32_t old_code);
