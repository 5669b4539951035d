// The serial EEPROM bit by bit: a table of command sequences (read, write,
// erase, lock, unlock, sequential reads, resets, overflow) with the words
// and log lines they leave, the busy bit after a reset, the size of a
// chip, the contents through a memory file, and a state round trip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/chips/eeprom.h"
#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"
#include "tests/support/state_file.h"
#include "tests/support/stream_handle.h"

namespace {

// 64 words of 16 bits; the commands are this board's own.
const EepromInterface board = {6, 16, "0110", "0101", "0111", "0100000000", "0100110000", 1};

class Eeprom : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(eeprom_state, *Machine);
    driver.name = "eepromtest";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    state_registry_clear();
    eeprom_start(&board);
  }
  void TearDown() override { state_registry_clear(); }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
};

// A sequence in a few letters, so that a table row reads as the wires do:
// '0' and '1' clock a bit in, 's' selects the chip (reset line low), 'd'
// deselects it, 'r' clocks once and reads the data-out bit into the result.
std::string run_sequence(const char* steps) {
  std::string bits;
  for (const char* p = steps; *p; ++p) {
    switch (*p) {
      case '0':
      case '1':
        eeprom_data_in(*p - '0');
        eeprom_clock(0);
        eeprom_clock(1);
        break;
      case 's': eeprom_select(0); break;
      case 'd': eeprom_select(1); break;
      case 'r':
        eeprom_clock(0);
        eeprom_clock(1);
        bits += static_cast<char>('0' + eeprom_data_out());
        break;
      default: break;  // spaces and bars only group the bits
    }
  }
  return bits;
}

int word_at(int address) { return eeprom_state.data[2 * address] << 8 | eeprom_state.data[2 * address + 1]; }

TEST_F(Eeprom, CommandSequences) {
  struct Case {
    const char* name;
    const char* steps;
    std::string bits_read;
    int address, word;  // a word afterwards
    const char* log;
  };
  // Addresses 6 bits, data 16 bits. 0x1234 = 0001 0010 0011 0100.
  const Case cases[] = {
      {"locked at start: a write is refused", "s 0101 000101 0001001000110100 d", "", 5, 0xFFFF,
       "EEPROM write 1234 to address 05\nError: EEPROM is locked\n"},
      {"unlock, write, read back", "s 0100110000 d s 0101 000101 0001001000110100 d s 0110 000101 rrrrrrrrrrrrrrrr d",
       "0001001000110100", 5, 0x1234,
       "EEPROM unlock\nEEPROM write 1234 to address 05\nEEPROM read 1234 from address 05\n"},
      {"erase after unlock", "s 0100110000 d s 0111 000011 d", "", 3, 0x0000,
       "EEPROM unlock\nEEPROM erase address 03\n"},
      {"locked again: erase refused", "s 0100110000 d s 0100000000 d s 0111 000011 d", "", 3, 0xFFFF,
       "EEPROM unlock\nEEPROM lock\nEEPROM erase address 03\nError: EEPROM is locked\n"},
      {"sequential read wraps to address 0",
       "s 0100110000 d s 0101 000000 1010101111001101 d s 0110 111111 rrrrrrrrrrrrrrrr rrrrrrrrrrrrrrrr d", 
       "11111111111111111010101111001101", 0, 0xABCD,
       "EEPROM unlock\nEEPROM write abcd to address 00\nEEPROM read ffff from address 3f\n"
       "EEPROM read abcd from address 00\n"},
      {"bits while deselected are not taken", "d 0100110000 s 0101 000101 0001001000110100 d", "", 5, 0xFFFF,
       "EEPROM write 1234 to address 05\nError: EEPROM is locked\n"},
      {"deselect drops a half command", "s 0100110 d s 000 d", "", 0, 0xFFFF,
       "EEPROM reset, buffer = 0100110\nEEPROM reset, buffer = 000\n"},
      {"no command in 39 bits: overflow", "s 111111111111111111111111111111111111111 1 d", "", 0, 0xFFFF,
       "error: EEPROM serial buffer overflow\n"
       "EEPROM reset, buffer = 111111111111111111111111111111111111111\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_registry_clear();
    eeprom_start(&board);
    std::string bits;
    const std::string log = error_log_of([&] { bits = run_sequence(c.steps); });
    EXPECT_EQ(bits, c.bits_read);
    EXPECT_EQ(word_at(c.address), c.word);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(Eeprom, ReadShiftsAZeroBeforeTheWordAndBusyAnswersFiveReads) {
  eeprom_preload(reinterpret_cast<const uint8_t*>("\x80\x01"), 2);
  error_log_of([] { run_sequence("s 0110 000000"); });
  EXPECT_EQ(eeprom_data_out(), 0) << "the dummy bit before the first clock";
  EXPECT_EQ(run_sequence("r"), "1");
  EXPECT_EQ(run_sequence("rrrrrrrrrrrrrrr"), "000000000000001");
  EXPECT_EQ(run_sequence("r"), "1") << "the next word, all ones, follows";

  eeprom_select(1);
  std::string ready;
  for (int i = 0; i < 7; ++i) ready += static_cast<char>('0' + eeprom_data_out());
  EXPECT_EQ(ready, "0000011");
}

TEST_F(Eeprom, WithoutSequentialReadsOnesFollowTheWordForAsLongAsItIsClocked) {
  EepromInterface single = board;
  single.enable_multi_read = 0;
  single.cmd_unlock = nullptr;
  state_registry_clear();
  eeprom_start(&single);
  eeprom_preload(reinterpret_cast<const uint8_t*>("\x00\x00\x12\x34"), 4);
  std::string bits;
  error_log_of([&] { bits = run_sequence("s 0110 000001 rrrrrrrrrrrrrrrr"); });
  EXPECT_EQ(bits, "0001001000110100");
  EXPECT_EQ(run_sequence(std::string(100, 'r').c_str()), std::string(100, '1'));
}

TEST_F(Eeprom, AClockPulseCountsAsAnEdge) {
  eeprom_select(0);
  for (char bit : std::string("0100110000")) {
    eeprom_data_in(bit - '0');
    eeprom_clock(3);  // the line stays high between pulses
  }
  EXPECT_EQ(eeprom_state.locked, 0);
}

TEST_F(Eeprom, SizeFollowsTheWidths) {
  struct Case {
    int address_bits, data_bits, bytes;
  };
  for (const Case& c : {Case{6, 16, 128}, Case{7, 8, 128}, Case{10, 8, 1024}, Case{9, 16, 1024}, Case{0, 8, 1}}) {
    EepromInterface i = board;
    i.address_bits = c.address_bits;
    i.data_bits = c.data_bits;
    i.cmd_unlock = nullptr;
    state_registry_clear();
    eeprom_start(&i);
    EXPECT_EQ(eeprom_state.size, c.bytes) << c.address_bits << " x " << c.data_bits;
    EXPECT_EQ(eeprom_state.locked, 0) << "no unlock command: never locked";
    EXPECT_EQ(eeprom_state.data[c.bytes - 1], 0xFF);
  }
}

TEST_F(Eeprom, AChipPastTheLimitEndsTheProgram) {
  EepromInterface big = board;
  big.address_bits = 10;  // 2048 bytes
  EXPECT_EXIT(eeprom_start(&big), testing::ExitedWithCode(1), "");
  big.address_bits = 40;
  EXPECT_EXIT(eeprom_start(&big), testing::ExitedWithCode(1), "");
  // a fault of the board's own record: the user is told on standard output,
  // with or without a log (here sent where the death test reads)
  EXPECT_EXIT((dup2(2, 1), eeprom_start(&big)), testing::ExitedWithCode(1),
              "fatal: EEPROM larger than 1024 bytes or of an unknown width");
}

TEST_F(Eeprom, ContentsGoToAndComeFromTheMemoryFile) {
  const std::string path = testing::TempDir() + "plen_eeprom_" + std::to_string(getpid()) + ".nv";
  error_log_of([] { run_sequence("s 0100110000 d s 0101 000001 1100101011111110 d"); });
  FakeFileHandle* out = testsupport::open_stream_handle(path, "wb");
  ASSERT_NE(out, nullptr);
  eeprom_store_to(out);
  osd_handle_close(out);
  std::vector<uint8_t> stored(256);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  stored.resize(std::fread(stored.data(), 1, stored.size(), f));
  std::fclose(f);
  ASSERT_EQ(stored.size(), 128u) << "the chip's size, no more";
  EXPECT_EQ(stored[2], 0xCA) << "high byte first";
  EXPECT_EQ(stored[3], 0xFE);

  state_registry_clear();
  eeprom_start(&board);
  EXPECT_EQ(word_at(1), 0xFFFF);
  FakeFileHandle* in = testsupport::open_stream_handle(path, "rb");
  ASSERT_NE(in, nullptr);
  eeprom_restore_from(in);
  osd_handle_close(in);
  EXPECT_EQ(word_at(1), 0xCAFE);
  eeprom_restore_from(nullptr);  // nothing saved yet: the power-on contents stay
  EXPECT_EQ(word_at(1), 0xCAFE);
  std::remove(path.c_str());
}

TEST_F(Eeprom, AStateRoundTripRestoresTheChipAndABadStateStaysInBounds) {
  testsupport::StateFile file("plen_eeprom_");
  error_log_of([] { run_sequence("s 0100110000 d s 0101 000010 0000000011111111 d s 0101 00"); });
  const EepromState before = eeprom_state;
  file.save();
  error_log_of([] { run_sequence("0010 0000000000000000 d s 0100000000 d"); });
  file.load();
  EXPECT_EQ(std::memcmp(eeprom_state.data, before.data, sizeof before.data), 0);
  EXPECT_STREQ(eeprom_state.serial_buffer, "010100");
  EXPECT_EQ(eeprom_state.serial_count, 6);
  EXPECT_EQ(eeprom_state.locked, 0);
  EXPECT_EQ(eeprom_state.reset_line, 0);
  // the rest of the command lands on the restored buffer
  error_log_of([] { run_sequence("0011 0000000000000001 d"); });
  EXPECT_EQ(word_at(3), 0x0001);

  // counts and widths a damaged state file holds
  eeprom_state.serial_count = 1000;
  eeprom_state.intf.data_bits = 99;
  eeprom_state.address = -7;
  file.save();
  file.load();
  EXPECT_EQ(eeprom_state.serial_count, 0);
  EXPECT_EQ(eeprom_state.intf.data_bits, 16);
  EXPECT_GE(eeprom_state.address, 0);
  EXPECT_LT(eeprom_state.address, 64);
  error_log_of([] { run_sequence("s 0110 000011 rrrrrrrrrrrrrrrr d"); });

  // a clock count at the top of its range, loaded while a read runs: the
  // read goes on shifting ones and the count never wraps
  error_log_of([] { run_sequence("s 0110 000011 rrrrrrrrrrrrrrrr"); });
  eeprom_state.clock_count = INT_MAX;
  file.save();
  file.load();
  EXPECT_EQ(run_sequence("rrrr"), "1111");
  EXPECT_GE(eeprom_state.clock_count, 0);
}

}  // namespace
