// The serial EEPROM on a test machine of ours, run twice through the real
// run sequence and main loop, headless: the first run writes a word over
// the serial lines, and the machine's memory file keeps the chip's contents
// (written through the host's replacing write); the second run starts from
// that file and reads the word back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/chips/eeprom.h"
#include "src/host/frame.h"
#include "src/host/options.h"
#include "src/host/window.h"
#include "src/memory/memory.h"
#include "tests/support/test_machine.h"

namespace {

const EepromInterface board_chip = {6, 16, "0110", "0101", "0111", "0100000000", "0100110000", 0};

struct Board {
  int frame = 0;
  bool write = false;     // this run writes the word
  int word_read = -1;     // what this run read back
  int loads_without_file = 0;
};
Board board;

void send(const char* bits) {
  for (const char* p = bits; *p; ++p) {
    eeprom_data_in(*p - '0');
    eeprom_clock(0);
    eeprom_clock(1);
  }
}

void frame_end() {
  if (++board.frame != 3)
    return;
  if (board.write) {
    eeprom_select(0);
    send("0100110000");  // unlock
    eeprom_select(1);
    eeprom_select(0);
    send("0101" "001001" "1011111011101111");  // 0xBEEF to address 9
    eeprom_select(1);
    return;
  }
  eeprom_select(0);
  send("0110" "001001");
  int word = 0;
  for (int i = 0; i < 16; ++i) {
    eeprom_clock(0);
    eeprom_clock(1);
    word = word << 1 | eeprom_data_out();
  }
  eeprom_select(1);
  board.word_read = word;
}

void machine_init() { eeprom_start(&board_chip); }

void nvram(FakeFileHandle* file, int write) {
  if (write)
    eeprom_store_to(file);
  else if (file)
    eeprom_restore_from(file);
  else
    ++board.loads_without_file;
}

class EepromMachine : public testsupport::TestMachine {
 protected:
  EepromMachine() : TestMachine("tests/chips/machine", "eeprommc", "EEPROM Test Machine") {}
  void SetUp() override {
    TestMachine::SetUp();
    globals.keep(eeprom_state);
    z80(1000000, testsupport::all_ram_read, testsupport::all_ram_write, nullptr, nullptr);  // the CPU runs NOPs
    setup.total_colors = 2;
    setup.colortable_length = 2;
    setup.video_eof_cb = frame_end;
    setup.nvram_cb = nvram;
    driver.init_cb = machine_init;
    host_options.frames_to_run = 6;
  }
  int run_once(bool write) {
    board = Board{};
    board.write = write;
    // what the run before left: a process runs once otherwise
    frame_state = FrameState{};
    window_state.host_quit_requested = 0;
    skip_start_screens();
    return run();
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(EepromMachine, TheContentsLastFromOneRunToTheNext) {
  ASSERT_EQ(run_once(true), 0) << out << err;
  EXPECT_EQ(board.loads_without_file, 1) << "the first run had no memory file";
  const std::string nv = folder + "/eeprommc.nv";
  std::ifstream in(nv, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 128u) << "the chip's 64 words";
  EXPECT_EQ(bytes[18], 0xBE);
  EXPECT_EQ(bytes[19], 0xEF);
  EXPECT_EQ(bytes[0], 0xFF) << "the rest as the chip starts";
  for (const std::string& name : files()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

  ASSERT_EQ(run_once(false), 0) << out << err;
  EXPECT_EQ(board.loads_without_file, 0);
  EXPECT_EQ(board.word_read, 0xBEEF);
}

}  // namespace
