// The input settings files on a small test system: what a save and a load
// carry from run to run (assignments, switches, flip-flops, counters, mixer
// levels, the default table's changes), what a file written for another port
// list or damaged on the way leaves alone, and the old sequence formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "src/host/fileio.h"
#include "src/input/portconfig.h"
#include "src/run/wiring.h"
#include "src/sound/mixer.h"
#include "tests/support/input_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using inputtest::combo;

constexpr uint32_t key(char letter) { return IC_KEY_A + static_cast<uint32_t>(letter - 'A'); }

// Port 0: an active-low button, a flip-flop, a two-setting switch and a key
// of its own; port 1: a paddle (sensitivity 50, delta 4) centred at 0x80.
const InputPortDef test_ports[] = {
    {0, 0, PORT_START, nullptr},
    {0x01, 0x01, IPT_BUTTON_1, IP_NAME_FROM_TABLE},
    {0x02, 0x00, IPT_BUTTON_2 | IPF_FLIPFLOP, "Flip"},
    {0x0c, 0x04, IPT_DIP_NAME, "Lives"},
    {0x04, 0x04, IPT_DIP_SETTING, "3"},
    {0x08, 0x08, IPT_DIP_SETTING, "5"},
    {0x10, 0x10, IPT_TILT_SWITCH, "Key"},
    {IC_KEY_A, IC_NONE, IPT_CONTINUATION, nullptr},
    {0, 0, PORT_START, nullptr},
    {0xff, 0x80, IPT_PADDLE, "Paddle"},
    {0x10, 0xf0, ipt_analog_params(50, 4), nullptr},
    {0, 0, IPT_TERMINATOR, nullptr},
};
constexpr int flip_row = 2, switch_row = 3, key_row = 6, row_total = 10;

Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xffff);
}

uint32_t get32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A format-8 sequence as the files hold it.
void put_combo(Bytes& b, std::initializer_list<uint32_t> stored) {
  put16(b, static_cast<uint32_t>(stored.size()));
  for (uint32_t s : stored)
    put32(b, s);
}

// A sequence of keys (and IC_FROM_TABLE) in a stored format: format 8
// counted, formats 5-7 as 1, 2 or 8 key words and as many joystick words.
void put_sequence(Bytes& b, int format, const std::vector<uint32_t>& codes) {
  if (format == 8) {
    put16(b, static_cast<uint32_t>(codes.size()));
    for (uint32_t c : codes)
      put32(b, 0x10000000 | c);
    return;
  }
  const size_t words = format == 5 ? 1 : format == 6 ? 2 : 8;
  for (size_t i = 0; i < 2 * words; ++i)
    put16(b, i >= codes.size() ? 0 : codes[i] == IC_FROM_TABLE ? 0xffff : 0xff01 + codes[i]);
}

// The levels hook, counting its reads around the mixer's own.
int levels_reads = 0;
void counted_levels_load(FakeFileHandle* f) {
  ++levels_reads;
  mixdown_levels_load(f);
}

class PortConfig : public inputtest::InputMachine {
 protected:
  void SetUp() override {
    InputMachine::SetUp();
    globals.keep(host_options, coin_state, port_config, default_input_table, settings_file_hooks);
    wiring_install();
    settings_file_hooks.levels_load = counted_levels_load;
    levels_reads = 0;
    folder = testing::TempDir() + "portcfg_" + std::to_string(getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    folder_text = folder.string();
    host_options.cfg_directory = folder_text.data();
    driver.name = "testsys";
    Machine->system = &driver;
    Machine->sample_rate = 0;
    new_machine();
  }

  void TearDown() override {
    port_rows_free(Machine->input_ports_default);
    Machine->input_ports_default = nullptr;
    if (mixer_started)
      mixdown_stop();
    InputMachine::TearDown();
    fs::remove_all(folder);
  }

  // The machine of a new run: driver rows, no counters.
  void new_machine() {
    port_rows_free(Machine->input_ports);
    port_rows_free(Machine->input_ports_default);
    Machine->input_ports = port_rows_expand(test_ports);
    Machine->input_ports_default = port_rows_expand(test_ports);
    ASSERT_NE(Machine->input_ports, nullptr);
    for (int c = 0; c < 4; ++c) coin_state.coin_counters[c] = 0;
    port_config.dispensed_tickets = 0;
  }

  // The mixer as a run starts it, with one channel of default level 50.
  void start_mixer() {
    if (mixer_started)
      mixdown_stop();
    ASSERT_EQ(mixdown_start(), 0);
    mixer_started = true;
    mixdown_take_channel(mixdown_level_spec(50, 0, 0));
  }

  InputPort* rows() { return Machine->input_ports; }
  fs::path system_file() const { return folder / "testsys.cfg"; }
  fs::path default_file() const { return folder / "default.cfg"; }

  // A saved run whose user changed every kind of setting.
  void save_changed_settings() {
    port_config_load();
    start_mixer();
    rows()[key_row].combo = combo({key('B')});
    rows()[switch_row].default_value = 0x08;
    hold({inputtest::scan::lalt});  // P1 Button 2's default key: the flip-flop toggles
    port_values_refresh();
    hold({});
    port_values_refresh();
    ASSERT_EQ(rows()[flip_row].default_value, 0x02);
    for (int c = 0; c < 4; ++c) coin_state.coin_counters[c] = 10u + c;
    port_config.dispensed_tickets = 77;
    mixdown_level_set(0, 30);
    port_config_save();
  }

  fs::path folder;
  std::string folder_text;
  SystemDriver driver{};
  bool mixer_started = false;
};

TEST_F(PortConfig, ASaveAndALoadCarryEverySettingToTheNextRun) {
  save_changed_settings();
  const Bytes file = read_bytes(system_file());
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), std::string("TOBUCFG\x08", 8));
  EXPECT_EQ(get32(file, 8), uint32_t{row_total});
  EXPECT_GT(read_bytes(default_file()).size(), 8u) << "default.cfg written";

  new_machine();
  EXPECT_EQ(port_config_load(), 1);
  start_mixer();
  struct Case {
    const char* name;
    uint32_t got, expected;
  };
  const Case cases[] = {
      {"key assignment", rows()[key_row].combo.codes[0], key('B')},
      {"key assignment's end", rows()[key_row].combo.codes[1], IC_NONE},
      {"switch setting", rows()[switch_row].default_value, 0x08},
      {"flip-flop state", rows()[flip_row].default_value, 0x02},
      {"coin counter 1", coin_state.coin_counters[0], 10},
      {"coin counter 4", coin_state.coin_counters[3], 13},
      {"tickets", port_config.dispensed_tickets, 77},
      {"mixer level", uint32_t(mixdown_level(0)), 30},
      {"driver's rows untouched", Machine->input_ports_default[key_row].combo.codes[0], key('A')},
      // the load's refresh already shows them: switch bits and the flip-flop
      {"port 0 after the load", port_value_get(0), 0x01 | 0x02 | 0x08 | 0x10},
      {"paddle at its centre", port_value_get(1), 0x80},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.name;
}

// A file that is not for this port list, or not a settings file at all,
// changes nothing: ports at the driver's values, counters and levels unread.
// Damage after the port rows keeps what came before it.
TEST_F(PortConfig, AFileThatDoesNotMatchOrReadChangesOnlyWhatCameBeforeTheDamage) {
  save_changed_settings();
  const Bytes saved = read_bytes(system_file());
  const size_t counters_at = saved.size() - 32 - 20;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool rows_read;
    int counters_read;  // of the four coin counters and the ticket counter; -1: their part not reached
    bool levels_read;
    bool copy_kept;  // the file as it was kept as "testsys.old" before the save writes over it
  };
  const Case cases[] = {
      {"as written", [](Bytes&) {}, true, 5, true, false},
      {"another row count", [](Bytes& b) { b[11] += 1; }, false, -1, false, true},
      // the button's default, low byte: after the port start's 10-byte record, 7 into its own
      {"a driver row's default changed", [](Bytes& b) { b[12 + 10 + 7] ^= 1; }, false, -1, false, true},
      {"foreign head", [](Bytes& b) { b[6] = 'X'; }, false, -1, false, true},
      {"format 9", [](Bytes& b) { b[7] = 9; }, false, -1, false, true},
      {"empty", [](Bytes& b) { b.clear(); }, false, -1, false, true},
      {"binary noise", [](Bytes& b) { b.assign(300, 0xA5); }, false, -1, false, true},
      {"cut in the second counter", [&](Bytes& b) { b.resize(counters_at + 6); }, true, 1, false, true},
      {"cut in the tickets", [&](Bytes& b) { b.resize(counters_at + 18); }, true, 4, false, true},
      // the save writes more than such a file held: nothing to keep
      {"cut before the levels", [&](Bytes& b) { b.resize(counters_at + 20); }, true, 5, true, false},
      {"over-long", [](Bytes& b) { b.resize(b.size() + 100, 0xFF); }, true, 5, true, true},
  };
  const fs::path old_copy = folder / "testsys.old.cfg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = saved;
    c.damage(b);
    write_bytes(system_file(), b);
    new_machine();
    uint32_t* const counters[5] = {&coin_state.coin_counters[0], &coin_state.coin_counters[1],
                                   &coin_state.coin_counters[2], &coin_state.coin_counters[3],
                                   &port_config.dispensed_tickets};
    const uint32_t written[5] = {10, 11, 12, 13, 77};
    for (uint32_t* counter : counters)
      *counter = 999;  // kept unless the counters' part is reached
    levels_reads = 0;
    EXPECT_EQ(port_config_load(), 1) << "the file was there";
    EXPECT_EQ(rows()[key_row].combo.codes[0], c.rows_read ? key('B') : key('A'));
    EXPECT_EQ(rows()[switch_row].default_value, c.rows_read ? 0x08 : 0x04);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(*counters[i], c.counters_read < 0 ? 999u : i < c.counters_read ? written[i] : 0u)
          << "counter " << i;
    EXPECT_EQ(levels_reads, c.levels_read ? 1 : 0);
    fs::remove(old_copy);
    port_config_save();  // restores the default table for the next case
    EXPECT_EQ(fs::exists(old_copy), c.copy_kept);
    if (c.copy_kept) {
      EXPECT_EQ(read_bytes(old_copy), b) << "kept byte for byte";
    }
    EXPECT_EQ(read_bytes(system_file()).size(), saved.size()) << "the run's settings written whole";
  }
}

// A damaged file found after an earlier run kept one: the earlier copy stays
// and this one is kept beside it, so neither is lost.
TEST_F(PortConfig, ASecondDamagedFileIsKeptBesideTheFirstCopy) {
  const Bytes first(40, 0xA5), second(50, 0x5A);
  write_bytes(folder / "testsys.old.cfg", first);
  write_bytes(folder / "testsys.old2.cfg", Bytes(3, 0x11));  // a third run's copy, as taken
  write_bytes(system_file(), second);
  new_machine();
  EXPECT_EQ(port_config_load(), 1);
  port_config_save();
  EXPECT_EQ(read_bytes(folder / "testsys.old.cfg"), first) << "the first kept copy stays";
  EXPECT_EQ(read_bytes(folder / "testsys.old2.cfg"), Bytes(3, 0x11));
  EXPECT_EQ(read_bytes(folder / "testsys.old3.cfg"), second) << "the new damaged file, kept";
  EXPECT_NE(read_bytes(system_file()), second) << "the run's settings written";
}

// The head's format byte names the records' format: 4-7 in "default" and
// 5-8 in the system's file stand for formats 5-8; any other byte is foreign.
TEST_F(PortConfig, TheFormatByteOfEachFileNamesTheFormatOfItsRecords) {
  struct Case {
    const char* name;
    bool defaults_file;
    uint8_t head_byte;
    int format;  // of the records that follow
    bool loaded;
  };
  const Case cases[] = {
      {"system file, 5", false, 5, 5, true},
      {"system file, 6", false, 6, 6, true},
      {"system file, 7", false, 7, 7, true},
      {"system file, 8", false, 8, 8, true},
      {"system file, 4", false, 4, 5, false},
      {"default, 4", true, 4, 5, true},
      {"default, 5", true, 5, 6, true},
      {"default, 6", true, 6, 7, true},
      {"default, 7", true, 7, 8, true},
      {"default, 8", true, 8, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    new_machine();
    fs::remove(default_file());
    Bytes b;
    const char* magic = c.defaults_file ? "TOBUDEF" : "TOBUCFG";
    b.assign(magic, magic + 7);
    b.push_back(c.head_byte);
    if (c.defaults_file) {
      put32(b, IPT_UI_PAUSE);
      put_sequence(b, c.format, {key('P')});
      put_sequence(b, c.format, {key('Q')});
      write_bytes(default_file(), b);
    } else {
      put32(b, row_total);
      for (const InputPort* list : {Machine->input_ports_default, Machine->input_ports})
        for (int i = 0; i < row_total; ++i) {
          const InputPort& r = list[i];
          put32(b, r.type);
          put16(b, r.mask);
          put16(b, r.default_value);
          std::vector<uint32_t> codes;
          for (int k = 0; k < 16 && r.combo.codes[k] != IC_NONE; ++k)
            codes.push_back(r.combo.codes[k]);
          put_sequence(b, c.format, list == Machine->input_ports && i == key_row ? std::vector{key('B')} : codes);
        }
      b.resize(b.size() + 20, 0);
      write_bytes(system_file(), b);
    }
    port_config_load();
    const uint32_t got = c.defaults_file ? type_default_combo(IPT_UI_PAUSE)->codes[0] : rows()[key_row].combo.codes[0];
    const uint32_t changed = c.defaults_file ? key('Q') : key('B');
    const uint32_t kept = c.defaults_file ? key('P') : key('A');
    EXPECT_EQ(got, c.loaded ? changed : kept);
    port_config_save();  // the default table back as built
  }
}

TEST_F(PortConfig, WithoutASystemFileTheLoadAnswersZeroAndSetsThePortsUp) {
  EXPECT_EQ(port_config_load(), 0);
  EXPECT_EQ(port_value_get(0), 0x01 | 0x04 | 0x10);
  EXPECT_EQ(port_value_get(1), 0x80);
  port_config_save();
  EXPECT_TRUE(fs::exists(system_file()));
}

TEST_F(PortConfig, TheDefaultTablesChangesAreKeptAndTheBuiltInTableComesBack) {
  const auto pause = [] { return type_default_combo(IPT_UI_PAUSE)->codes[0]; };
  port_config_load();
  InputCombo q = combo({key('Q')});
  const_cast<InputCombo*>(type_default_combo(IPT_UI_PAUSE))->codes[0] = key('Q');
  port_config_save();
  EXPECT_EQ(pause(), key('P')) << "the built-in table back after the save";
  port_config_load();
  EXPECT_EQ(combo_compare(type_default_combo(IPT_UI_PAUSE), &q), 0) << "the user's change loaded";
  port_config_save();
  EXPECT_EQ(pause(), key('P'));
}

// Records find their row by type word and built-in sequence: one whose
// built-in sequence is not the program's any more is left out, and of two
// rows with one type word (Save State and the paddle's second row, 80) only
// the row whose sequence the record names changes. A record cut short ends
// the loading and changes nothing.
TEST_F(PortConfig, ADefaultRecordChangesOnlyTheRowWhoseBuiltInSequenceItNames) {
  constexpr uint32_t std_code = 0x10000000;
  Bytes b = {'T', 'O', 'B', 'U', 'D', 'E', 'F', 7};
  put32(b, IPT_UI_PAUSE);  // built-in F1: not the program's P
  put_combo(b, {std_code | IC_KEY_F1});
  put_combo(b, {std_code | key('Q')});
  put32(b, IPT_UI_THROTTLE);
  put_combo(b, {std_code | (IC_KEY_F1 + 9)});
  put_combo(b, {std_code | key('T')});
  put32(b, IPT_PADDLE + IPT_EXTENSION);
  put_combo(b, {std_code | IC_KEY_RIGHT, std_code | IC_OR, std_code | IC_JOY1_RIGHT});
  put_combo(b, {std_code | key('X')});
  put32(b, IPT_UI_SHOW_GFX);  // cut short in the user's sequence: the loading ends
  put_combo(b, {std_code | (IC_KEY_F1 + 3)});
  put16(b, 1);
  write_bytes(default_file(), b);

  const DefaultInputRow* paddle = default_input_table;
  while (paddle->type != IPT_PADDLE)
    ++paddle;
  ++paddle;  // its second row, type 80
  input_defaults_load();
  EXPECT_EQ(type_default_combo(IPT_UI_PAUSE)->codes[0], key('P'));
  EXPECT_EQ(type_default_combo(IPT_UI_THROTTLE)->codes[0], key('T'));
  EXPECT_EQ(paddle->combo.codes[0], key('X'));
  EXPECT_EQ(paddle->combo.codes[1], IC_NONE);
  EXPECT_EQ(type_default_combo(IPT_UI_SAVE_STATE)->codes[0], IC_KEY_F1 + 6) << "Save State keeps F7";
  EXPECT_EQ(type_default_combo(IPT_UI_SHOW_GFX)->codes[0], IC_KEY_F1 + 3) << "the cut record changes nothing";
  input_defaults_save();
  EXPECT_EQ(paddle->combo.codes[0], IC_KEY_RIGHT);
  EXPECT_EQ(read_bytes(folder / "default.old.cfg"), b) << "the file it could not read whole, kept";

  // a file read whole is written over without a copy
  fs::remove(folder / "default.old.cfg");
  input_defaults_load();
  input_defaults_save();
  EXPECT_FALSE(fs::exists(folder / "default.old.cfg"));
}

TEST_F(PortConfig, OldCodesTranslate) {
  struct Case {
    const char* name;
    int (*translate)(uint32_t);
    uint32_t old_code;
    int code;
  };
  const Case cases[] = {
      {"key 0", input_legacy_key_code, 0, int(IC_NONE)},
      {"key A", input_legacy_key_code, 0xff01, int(key('A'))},
      {"key 101, caps lock", input_legacy_key_code, 0xff01 + 101, int(IC_KEY_CAPS_LOCK)},
      {"key host only", input_legacy_key_code, 0xff67, int(IC_HOST_ONLY)},
      {"key none", input_legacy_key_code, 0xff68, int(IC_NONE)},
      {"key from table", input_legacy_key_code, 0xffff, int(IC_FROM_TABLE)},
      {"key none too", input_legacy_key_code, 0xfffe, int(IC_NONE)},
      {"key from above", input_legacy_key_code, 0xfffd, int(IC_FROM_ABOVE)},
      {"key not", input_legacy_key_code, 0xfffc, int(IC_NOT)},
      {"key or", input_legacy_key_code, 0xfffb, int(IC_OR)},
      {"joy 1 left", input_legacy_joy_code, 0xff01, int(IC_JOY1_LEFT)},
      {"joy 4 button 6", input_legacy_joy_code, 0xff28, int(IC_JOY_LAST)},
      {"joy host only", input_legacy_joy_code, 0xff29, int(IC_HOST_ONLY)},
      {"joy none", input_legacy_joy_code, 0xff2a, int(IC_NONE)},
      {"joy from table", input_legacy_joy_code, 0xffff, int(IC_FROM_TABLE)},
      {"joy or", input_legacy_joy_code, 0xfffb, int(IC_OR)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.translate(c.old_code), c.code) << c.name;
  // Any other word is a host code: appended once, the same code after.
  const int host_key = input_legacy_key_code(0x1234);
  EXPECT_GE(host_key, int(IC_FIRST_APPENDED));
  EXPECT_EQ(input_legacy_key_code(0x1234), host_key);
  EXPECT_NE(input_legacy_joy_code(0x1234), host_key) << "a joystick code of its own";
}

// Sequences in each stored format, read from a handle over the bytes; a
// marker word after them shows exactly the sequence's bytes were taken.
TEST_F(PortConfig, SequencesReadInEveryFormatAndNeverPastTheirRoom) {
  constexpr uint32_t s = 0x10000000;
  const uint32_t host_code = 0x4321;
  struct Case {
    const char* name;
    int format;
    std::vector<uint32_t> words;  // u16 words (formats 5-7) or the format-8 count and u32 codes
    int result;
    std::vector<uint32_t> codes;  // expected, before IC_NONE
  };
  const Case cases[] = {
      {"5: the table's, then joystick right", 5, {0xffff, 0xff02}, 0, {IC_JOY1_RIGHT}},
      {"5: a key or a joystick code", 5, {0xff03, 0xff02}, 0, {key('C'), IC_OR, IC_JOY1_RIGHT}},
      {"5: the joystick code alone", 5, {0, 0xff02}, 0, {IC_JOY1_RIGHT}},
      {"6: two keys, then a joystick code", 6, {0xff01, 0xff02, 0xff03, 0}, 0,
       {key('A'), key('B'), IC_OR, IC_JOY1_UP}},
      {"6: not A", 6, {0xfffc, 0xff01, 0, 0}, 0, {IC_NOT, key('A')}},
      {"5: a host key keeps the joystick code out", 5, {host_code, 0xff02}, 0, {IC_FIRST_APPENDED}},
      {"5: a special joystick word is not joined", 5, {0xff01, 0xfffd}, 0, {key('A')}},
      {"5: the table's stays before a special joystick word", 5, {0xffff, 0xfffd}, 0, {IC_FROM_TABLE}},
      {"6: a joystick group may start with not", 6, {0xff01, 0, 0xfffc, 0xff01}, 0,
       {key('A'), IC_OR, IC_NOT, IC_JOY1_LEFT}},
      {"7: a none ends a group", 7, {0xff01, 0, 0xff02, 0xff03, 0xff04, 0xff05, 0xff06, 0xff07,
                                     0, 0, 0, 0, 0, 0, 0, 0}, 0, {key('A')}},
      {"7: seventeen codes keep sixteen", 7,
       {0xff01, 0xff02, 0xff03, 0xff04, 0xff05, 0xff06, 0xff07, 0xff08,
        0xff01, 0xff02, 0xff03, 0xff04, 0xff05, 0xff06, 0xff07, 0xff08}, 0,
       {key('A'), key('B'), key('C'), key('D'), key('E'), key('F'), key('G'), key('H'), IC_OR,
        105, 106, 107, 108, 109, 110, 111}},
      {"6: cut short", 6, {0xff01, 0xff02, 0xff03}, -1, {key('Z')}},
      {"8: codes", 8, {3, s | key('A'), s | IC_OR, s | IC_JOY1_BUTTON1}, 0,
       {key('A'), IC_OR, IC_JOY1_BUTTON1}},
      {"8: a standard code past the table", 8, {2, s | 200, s | key('A')}, 0, {IC_NONE, key('A')}},
      {"8: a host key of no standard code", 8, {1, 0x20000000 | host_code}, 0, {IC_FIRST_APPENDED}},
      {"8: seventeen codes", 8, {17}, -1, {key('Z')}},
      {"8: cut short", 8, {2, s | key('A')}, -1, {key('Z')}},
      {"4: no such format", 4, {0xff01, 0xff02}, -1, {key('Z')}},
  };
  const fs::path path = folder / "combo.bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(input_code_count(), IC_FIRST_APPENDED) << "no host code appended yet";
    Bytes b;
    for (size_t i = 0; i < c.words.size(); ++i)
      if (c.format == 8 && i > 0)
        put32(b, c.words[i]);
      else
        put16(b, c.words[i]);
    const bool complete = c.result == 0;
    if (complete)
      put16(b, 0xBEEF);
    write_bytes(path, b);
    FILE* f = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    FakeFileHandle h{};
    h.file = f;
    InputCombo got = combo({key('Z')});
    EXPECT_EQ(combo_read_stored(&h, &got, c.format), c.result);
    InputCombo expected;
    combo_clear(&expected);
    for (size_t i = 0; i < c.codes.size(); ++i)
      expected.codes[i] = c.codes[i];
    EXPECT_EQ(inputtest::label(got), inputtest::label(expected));
    EXPECT_EQ(combo_compare(&got, &expected), 0);
    if (complete) {
      uint8_t marker[2] = {};
      EXPECT_EQ(std::fread(marker, 1, 2, f), 2u);
      EXPECT_EQ(marker[0] << 8 | marker[1], 0xBEEF);
    }
    std::fclose(f);
    if (c.codes.size() == 1 && c.codes[0] == IC_FIRST_APPENDED) {
      EXPECT_EQ(input_code_pack_stored(got.codes[0]), 0x20000000 | host_code) << "stored back as it came";
    }
    // each case starts from the standard codes alone
    input_codes_free();
    ASSERT_EQ(code_init(), 0);
  }
}

// A format-5 port record: type, mask, default, one key word, one joystick word.
TEST_F(PortConfig, AFormat5RecordGivesItsRow) {
  Bytes b;
  put32(b, IPT_BUTTON_1 | IPF_PLAYER2);
  put16(b, 0x40);
  put16(b, 0x40);
  put16(b, 0xffff);
  put16(b, 0xff02);
  const fs::path path = folder / "record.bin";
  write_bytes(path, b);
  FakeFileHandle h{};
  h.file = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(h.file, nullptr);
  InputPort row{};
  row.name = "kept";
  EXPECT_EQ(port_row_load_format5(&h, &row), 0);
  std::fclose(h.file);
  EXPECT_EQ(row.type, IPT_BUTTON_1 | IPF_PLAYER2);
  EXPECT_EQ(row.mask, 0x40);
  EXPECT_EQ(row.default_value, 0x40);
  const InputCombo right = combo({IC_JOY1_RIGHT});
  EXPECT_EQ(combo_compare(&row.combo, &right), 0);
  EXPECT_STREQ(row.name, "kept");
}

}  // namespace
