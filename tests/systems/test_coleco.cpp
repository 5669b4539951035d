// The ColecoVision driver: the controllers read through the real input ports
// from held host keys, the cartridge loader over temporary software folders,
// and the machine's CPU 0 with its real maps for the RAM ranges and the NMI
// that the VDP's interrupt line raises.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "src/devices/device.h"
#include "tests/devices/device_support.h"
#include "src/host/fileio.h"
#include "src/cpu/z80/z80.h"
#include "src/cpu/cpuintrf.h"
#include "src/memory/memory.h"
#include "src/machine/regions.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "support/error_log.h"
#include "support/process.h"
#include "src/systems/coleco.h"
#include "tests/cpu/z80/z80_machine.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace inputtest;

// Controller reads: keys held on the host, the port update, then the read
// handler at an offset of the 0xE0-0xFF range.
class ColecoControllers : public InputMachine {
 protected:
  void SetUp() override {
    InputMachine::SetUp();
    globals.keep(coleco_state);
    Machine->input_ports = port_rows_expand(coleco_input_ports);
    ASSERT_NE(Machine->input_ports, nullptr);
  }
  int read_with(std::initializer_list<uint8_t> keys, uint32_t offset) {
    hold(keys);
    port_values_refresh();
    int value = coleco_controller_r(offset);
    port_values_after_vblank();
    return value;
  }
};

TEST_F(ColecoControllers, KeypadAndJoystickModesDecodeAsTheTableSays) {
  enum Mode { keypad, joystick };
  struct Case {
    const char* name;
    Mode mode;
    std::initializer_list<uint8_t> keys;
    uint32_t offset;  // port - 0xE0
    int want;
  };
  const Case cases[] = {
      {"keypad, nothing held", keypad, {}, 0, 0x7F},
      {"key 0", keypad, {scan::d0}, 0, 0x7A},
      {"key 1", keypad, {scan::d1}, 0, 0x7D},
      {"key 5", keypad, {scan::d5}, 0, 0x73},
      {"keys 3 and 7: the earlier in the table", keypad, {scan::d3, scan::d7}, 0, 0x7C},
      {"key # (minus)", keypad, {scan::minus}, 0, 0x76},
      {"key . (equals)", keypad, {scan::equals}, 0, 0x79},
      {"key 7 and #: K1 before K2", keypad, {scan::d7, scan::minus}, 0, 0x75},
      {"fire 2 alone", keypad, {scan::lalt}, 0, 0x3F},
      {"fire 2 with key 2", keypad, {scan::lalt, scan::d2}, 0, 0x37},
      {"pad 2 key 2 on controller 2", keypad, {scan::kp2}, 2, 0x77},
      {"pad 2 key # (keypad minus)", keypad, {scan::kp_minus}, 2, 0x76},
      {"controller 2 fire 2", keypad, {scan::s}, 2, 0x3F},
      {"port 0xE1 reads controller 1", keypad, {scan::d1}, 1, 0x7D},
      {"port 0xE2 does not see pad 1", keypad, {scan::d1}, 2, 0x7F},
      {"port 0xFF reads controller 2", keypad, {scan::kp2}, 0x1F, 0x77},
      {"joystick, nothing held", joystick, {}, 0, 0xFF},
      {"up and fire 1", joystick, {scan::up, scan::lctrl}, 0, 0xBE},
      {"right and down", joystick, {scan::right, scan::down}, 0, 0xF9},
      {"left", joystick, {scan::left}, 0, 0xF7},
      {"keypad keys are not seen", joystick, {scan::d1, scan::lalt}, 0, 0xFF},
      {"controller 2 up and fire 1", joystick, {scan::r, scan::a}, 2, 0xBE},
      {"controller 1's stick on controller 2's port", joystick, {scan::up}, 2, 0xFF},
  };
  for (const Case& c : cases) {
    if (c.mode == keypad)
      coleco_keypad_mode_w(0, 0);
    else
      coleco_joystick_mode_w(0, 0);
    EXPECT_EQ(read_with(c.keys, c.offset), c.want) << c.name;
  }
}

// Either port of a pair switches both controllers, until the other pair is
// written; the data do not matter.
TEST_F(ColecoControllers, ModeWritesSwitchBothControllers) {
  coleco_keypad_mode_w(0x1F, 0x00);
  EXPECT_EQ(read_with({}, 2), 0x7F);
  coleco_joystick_mode_w(0x00, 0x12);  // port 0xC0
  EXPECT_EQ(read_with({}, 0), 0xFF);
  EXPECT_EQ(read_with({}, 2), 0xFF);
  coleco_joystick_mode_w(0x1F, 0xFF);  // 0xDF: still joystick
  EXPECT_EQ(read_with({}, 2), 0xFF);
  coleco_keypad_mode_w(0x00, 0x34);    // 0x80
  EXPECT_EQ(read_with({}, 0), 0x7F);
}

// The cartridge slot over a temporary software folder.
class ColecoCart : public devtest::DeviceTest {
 protected:
  testsupport::TempDir tmp;
  uint8_t* region = nullptr;
  std::string console;  // of the last load

  void SetUp() override {
    DeviceTest::SetUp();
    Machine->system = &coleco;
    file_layer_reset();
    set_software_paths(tmp.path.string().c_str());
    ASSERT_EQ(region_alloc(0x81, 0x10000, 0), 0);
    region = region_base(0x81);
  }
  void TearDown() override {
    region_release(0x81);
    file_layer_reset();
    DeviceTest::TearDown();
  }
  void put(const std::string& name, const std::string& bytes) { testsupport::write_file(tmp.path / name, bytes); }
  // Attaches name (or nothing) and runs the slot's init; answers its result,
  // with the driver's own log lines (the image lookup logs its steps too) and
  // what it told the user in console.
  int load(const char* name, std::string& log) {
    if (name)
      register_quietly({{DEVICE_TYPE_CARTRIDGE, name}});
    int result = -1;
    std::string all = error_log_of([&] {
      console = console_of([&] {
        if (images_assign_to_types() == 0)
          result = coleco_cart_load(0);
      });
    });
    log.clear();
    for (size_t at = 0; (at = all.find("Coleco - ", at)) != std::string::npos;) {
      size_t end = all.find('\n', at);
      log += all.substr(at, end - at + 1);
      at = end;
    }
    return result;
  }
};

std::string bytes(std::initializer_list<int> head, size_t size, char fill = 'x') {
  std::string s(size, fill);
  size_t i = 0;
  for (int b : head) s[i++] = static_cast<char>(b);
  return s;
}

// The console line names the file and says why it cannot be used, or that
// a longer one is cut to the slot's 32 KB.
TEST_F(ColecoCart, HeaderCheckAndSizes) {
  struct Case {
    const char* name;
    std::string file;
    int preset_8001;  // the region's byte at 0x8001 before loading
    int want;
    const char* log;
    const char* console;
  };
  const char* const pass = "Coleco - Image verify PASS\n";
  const char* const fail = "Coleco - Image verify FAIL\n";
  const Case cases[] = {
      {"0xAA 0x55", bytes({0xAA, 0x55}, 0x4000), 0, 0, pass, ""},
      {"0x55 0xAA", bytes({0x55, 0xAA}, 0x4000), 0, 0, pass, ""},
      {"0xAA 0xAA", bytes({0xAA, 0xAA}, 0x4000), 0, 1, fail,
       "Cartridge game.rom cannot be used: bad header (AA AA, not AA 55 or 55 AA)\n"},
      {"empty file", "", 0, 1, fail, "Cartridge game.rom cannot be used: the file is empty\n"},
      {"one byte, completed by the region", bytes({0xAA}, 1), 0x55, 0, pass, ""},
      {"one byte, not completed", bytes({0xAA}, 1), 0xAA, 1, fail,
       "Cartridge game.rom cannot be used: too short for a header (1 byte)\n"},
      {"exactly 32 KB", bytes({0x55, 0xAA}, 0x8000, 'e'), 0, 0, pass, ""},
      {"longer than 32 KB", bytes({0x55, 0xAA}, 0x9000, 'L'), 0, 0, pass,
       "Warning: cartridge game.rom is 36864 bytes, the slot takes 32768: the rest is not loaded\n"},
      {"longer than 32 KB, bad header", bytes({0x00, 0xAA}, 0x9000, 'L'), 0, 1, fail,
       "Cartridge game.rom cannot be used: bad header (00 AA, not AA 55 or 55 AA)\n"},
  };
  for (const Case& c : cases) {
    fresh();
    std::memset(region + 0x8000, 0xEE, 0x8000);
    region[0x8001] = static_cast<uint8_t>(c.preset_8001);
    put("game.rom", c.file);
    std::string log;
    EXPECT_EQ(load("game.rom", log), c.want) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(console, c.console) << c.name;
    size_t copied = std::min<size_t>(c.file.size(), 0x8000);
    EXPECT_EQ(std::memcmp(region + 0x8000, c.file.data(), copied), 0) << c.name << ": the bytes read stay";
    if (copied >= 2 && copied < 0x8000) {
      EXPECT_EQ(region[0x8000 + copied], 0xEE) << c.name << ": the rest as it was";
    }
  }
}

// Files of 2 GB and more, sparse: their length must not wrap to a small one
// that hides the warning or calls the file empty.
TEST_F(ColecoCart, FilesOf2GBAndMoreAreToldAsLong) {
  struct Case {
    const char* name;
    std::string head;
    std::uintmax_t size;
    int want;
    const char* console;
  };
  const char* const cut =
      "Warning: cartridge huge.rom is 2147483647 bytes or more, the slot takes 32768: the rest is not loaded\n";
  const Case cases[] = {
      {"3 GB", bytes({0x55, 0xAA}, 2), 3000000000u, 0, cut},
      {"4 GiB and 2 bytes", bytes({0xAA, 0x55}, 2), 0x100000002u, 0, cut},
      {"exactly 4 GiB, bad header", bytes({0x12, 0x34}, 2), 0x100000000u, 1,
       "Cartridge huge.rom cannot be used: bad header (12 34, not AA 55 or 55 AA)\n"},
  };
  for (const Case& c : cases) {
    fresh();
    if (!testsupport::write_sparse_file(tmp.path / "huge.rom", c.head, c.size)) {
      std::printf("note: the file system refuses a sparse file of %s: that case is left out\n", c.name);
      continue;
    }
    std::string log;
    EXPECT_EQ(load("huge.rom", log), c.want) << c.name;
    EXPECT_EQ(console, c.console) << c.name;
    EXPECT_EQ(std::memcmp(region + 0x8000, c.head.data(), 2), 0) << c.name;
  }
}

TEST_F(ColecoCart, NoCartridgeRunsOnTheBiosAndAMissingOneFails) {
  std::string log;
  EXPECT_EQ(load(nullptr, log), 0);
  EXPECT_EQ(log, "Coleco - warning: no cartridge specified!\n");
  EXPECT_EQ(console, "");
  fresh();
  EXPECT_EQ(load("absent.rom", log), 1);
  EXPECT_EQ(log, "Coleco - Unable to locate cartridge: absent.rom\n");
  EXPECT_EQ(console, "Cartridge absent.rom cannot be used: not found\n");
}

// What stands in the cartridge's place is named; the name is the one given,
// even when the lookup also tried it with the slot's extension.
TEST_F(ColecoCart, WhatStandsInTheCartridgesPlaceIsNamed) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* given;
    std::function<void(const fs::path&)> make;
    const char* console;
  };
  const Case cases[] = {
      {"a folder under the extension tried", "dir", [](const fs::path& p) { fs::create_directory(p / "dir.rom"); },
       "Cartridge dir cannot be used: a folder, not a file\n"},
      {"a link to itself", "loop.rom", [](const fs::path& p) { fs::create_symlink("loop.rom", p / "loop.rom"); },
       "Cartridge loop.rom cannot be used: unreadable (Too many levels of symbolic links)\n"},
      {"a zip archive in its place", "zipped.rom",
       [](const fs::path& p) { testsupport::write_file(p / "zipped.zip", "not an archive"); },
       "Cartridge zipped.rom cannot be used: not read from "},
  };
  for (const Case& c : cases) {
    fresh();
    c.make(tmp.path);
    std::string log, zip_lines;
    EXPECT_EQ(load(c.given, log), 1) << c.name;
    EXPECT_EQ(log, std::string("Coleco - Unable to locate cartridge: ") + c.given + "\n") << c.name;
    // the zip reader's own two lines come first
    size_t at = console.find("Cartridge ");
    ASSERT_NE(at, std::string::npos) << c.name << ": " << console;
    EXPECT_EQ(console.substr(at, std::strlen(c.console)), c.console) << c.name;
    EXPECT_EQ(console.find('\n', at), console.size() - 1) << c.name << ": one line";
  }
}

// CPU 0 with the machine's real maps over a 64 KB region, released from
// reset and active.
class ColecoCpu : public z80test::Z80Machine {
 protected:
  void SetUp() override {
    Z80Machine::SetUp();
    restart(CPU_Z80, nullptr, {coleco_readmem, coleco_writemem, coleco_readport, coleco_writeport});
    cpu_wait_reasons_update(0, 0, WAIT_ANY_REASON);
    globals.keep(coleco_state);
    coleco_state.coleco_last_vdp_line = 0;
  }
  // One scheduling point: the due timers fire; no slice is run.
  static void fire() {
    int cpu = 0, cycles = 0;
    if (sched_due_slice(&cpu, &cycles))
      cpu_time_advance(cpu, 0);
  }

  uint8_t*& ram = z80test::ram;
};

// Each NMI pushes the PC: the stack's depth counts them.
TEST_F(ColecoCpu, TheVdpLineGivesOneNmiPerRisingEdge) {
  struct Case {
    const char* name;
    std::vector<int> line;  // states reported, one scheduling point each
    int nmis;
  };
  const Case cases[] = {
      {"one rise", {1}, 1},
      {"high across frames", {1, 1, 1}, 1},
      {"lowered by a status read, raised again", {1, 0, 1}, 2},
      {"low only", {0, 0}, 0},
      {"three rises", {1, 0, 1, 0, 1}, 3},
  };
  for (const Case& c : cases) {
    coleco_state.coleco_last_vdp_line = 0;
    row().register_poke(Z80_SP, 0x7F00);
    row().register_poke(Z80_PC, 0x6000);
    for (int state : c.line) {
      coleco_vdp_line_change(state);
      fire();
    }
    int pushed = (0x7F00 - static_cast<int>(row().register_peek(Z80_SP))) / 2;
    EXPECT_EQ(pushed, c.nmis) << c.name;
    if (c.nmis) {
      EXPECT_EQ(row().register_peek(Z80_PC), 0x0066u) << c.name;
    }
    EXPECT_EQ(coleco_state.coleco_last_vdp_line, c.line.back()) << c.name;
  }
}

// Eight separate 1 KB ranges: no range mirrors another; BIOS and cartridge
// are read-only to the CPU.
TEST_F(ColecoCpu, RamRangesAreSeparateAndRomIsReadOnly) {
  for (uint32_t a = 0x6000; a < 0x8000; a += 0x400) mem_store_u8_a16(a, static_cast<int>(a >> 10));
  for (uint32_t a = 0x6000; a < 0x8000; a += 0x400)
    EXPECT_EQ(mem_load_u8_a16(a), static_cast<int>((a >> 10) & 0xFF)) << std::hex << a;
  EXPECT_EQ(ram[0x6400], 0x19);
  EXPECT_EQ(ram[0x6000], 0x18);
  ram[0x0010] = 0x11;
  ram[0x8010] = 0x22;
  mem_store_u8_a16(0x0010, 0x99);
  mem_store_u8_a16(0x8010, 0x99);
  EXPECT_EQ(mem_load_u8_a16(0x0010), 0x11);
  EXPECT_EQ(mem_load_u8_a16(0x8010), 0x22);
}

}  // namespace
