// A made-up system for the tests, run headless through the real run sequence
// and main loop. The fixture owns the machine and driver records, set to plain
// defaults the test then changes (60 frames a second, a 256 x 192 screen shown
// whole, no input ports, CPU 0's 64 KB of memory and no ROM files); keeps the
// globals a run changes and puts them back; makes a folder of the process's
// own that the host's per-system files go to; and runs the system. A fixture
// names its system and fills in the rest:
//   class DaisyMachine : public testsupport::TestMachine {
//    protected:
//     DaisyMachine() : TestMachine("tests/z80daisy", "z80daisy", "Z80 daisy chain test machine") {}
//     void SetUp() override {
//       TestMachine::SetUp();
//       z80(4000000, readmem, writemem, readport, writeport);
//       driver.init_cb = machine_init;
//     }
//   };
//   TEST_F(DaisyMachine, ...) { keys(answered_screens(18)); ASSERT_EQ(run(), 0) << out; ... }
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "src/drawing/drawgfx.h"
#include "src/host/dirtymap.h"
#include "src/host/entry.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/options.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/console.h"
#include "src/host/platform/input.h"
#include "src/host/window.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/memory/memory.h"
#include "src/romsets/roms.h"
#include "src/run/run_sequence.h"
#include "src/run/wiring.h"
#include "tests/support/globals_guard.h"

namespace testsupport {

inline const InputPortDef no_input_ports[] = {{0, 0, IPT_TERMINATOR, nullptr}};
// CPU 0's memory, which the driver's init fills instead of ROM files.
inline const RomModule cpu0_memory[] = {rom_region(0x10000, REGION_CPU0, 0), rom_end()};
// A CPU's whole 64 KB as RAM, for a program the test lays out there (or the
// NOPs of cleared memory).
inline constexpr uint32_t ram_map_kind = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;
inline const ReadMapRow all_ram_read[] = {MEMPORT_READ_START(ram_map_kind), {0x0000, 0xFFFF, HANDLER_RAM},
                                          MEMPORT_END()};
inline const WriteMapRow all_ram_write[] = {MEMPORT_WRITE_START(ram_map_kind),
                                            {0x0000, 0xFFFF, HANDLER_RAM, nullptr, nullptr},
                                            MEMPORT_END<WriteMapRow>()};

class TestMachine : public testing::Test {
 protected:
  TestMachine(const char* source_path, const char* name, const char* description) {
    driver.source_path = source_path;
    driver.name = name;
    driver.description = description;
  }
  ~TestMachine() override {
    if (!folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }

  void SetUp() override {
    wiring_install();
    // A run sets the whole machine record, the run state, the drawing's
    // colour mode, the display's pacing and skip level, the dirty map and
    // the window, and logs as the options say.
    globals.keep(system_list[0], *Machine, run_options, run_state, entry_state)
        .keep(drawgfx_state)
        .keep(frame_state, host_options, dirty_map_state)
        .keep(window_state, geometry_state)
        .keep_backend()
        .keep_standins();
    setup.frame_rate = 60.0f;
    setup.screen_width = 256;
    setup.screen_height = 192;
    setup.default_visible_rect = {0, 255, 0, 191};
    driver.config = &setup;
    driver.port_defs = no_input_ports;
    driver.rom_list = cpu0_memory;
    system_list[0] = &driver;
    // the options as the configuration leaves them: the debugger's bitmap
    // at its 640 x 480
    run_options = RunOptions{};
    run_options.debugger_pixels_across = 640;
    run_options.debugger_pixels_down = 480;
    plat::set_backend(plat::Backend::headless);
    plat::console::headless::reset();
    // one folder per process: ctest runs the cases of a binary side by side
    folder = testing::TempDir() + "plen_" + driver.name + "_" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    host_folders(folder.data());
  }

  // The folders the host writes the system's settings, memory, memory cards,
  // input logs, high scores, saved states and snapshots into; null: none.
  void host_folders(char* dir) {
    host_options.cfg_directory = host_options.nvram_directory = host_options.memcard_directory = dir;
    host_options.input_directory = host_options.hiscore_directory = dir;
    host_options.state_directory = host_options.snapshot_directory = dir;
  }

  // CPU 0 a Z80 at clock_hz on these maps; the rest of its row is the test's.
  CpuSetup& z80(int32_t clock_hz, const ReadMapRow* mem_read, const WriteMapRow* mem_write,
                const ReadMapRow* port_read, const ReadMapRow* port_write) {
    CpuSetup& cpu = setup.cpus[0];
    cpu.type_word = CPU_Z80;
    cpu.clock_hz = clock_hz;
    cpu.mem_read_map = mem_read;
    cpu.mem_write_map = mem_write;
    cpu.port_read_map = port_read;
    cpu.port_write_map = port_write;
    return cpu;
  }

  // The keys of the next run, one "<presented frame> <key> down|up" a line,
  // from its first presented frame on.
  void keys(const std::string& script) {
    plat::input::headless::reset();
    plat::reset_frames_presented();
    const std::string path = folder + "/keys.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(script.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(plat::input::load_script(path.c_str()), plat::ok) << script;
  }

  // The next run goes straight into the emulation: a settings file, empty
  // when no run before left one, means no legal notice, and the system and
  // image information screens take a key each.
  void skip_start_screens() {
    const std::string settings = folder + "/" + driver.name + ".cfg";
    if (!std::filesystem::exists(settings))
      std::fclose(std::fopen(settings.c_str(), "wb"));
    keys("1 Space down\n3 Return down\n");
  }

  // Keys by presented frame: the legal notice gets O then K, the system and
  // image information a key each, and Esc ends the run at escape_frame. Keys
  // stay held: each counts at its press.
  static std::string answered_screens(int escape_frame) {
    return "1 O down\n2 K down\n4 Space down\n6 Return down\n" + std::to_string(escape_frame) + " Escape down\n";
  }

  // Runs the system; its standard output and error land in out and err.
  int run() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = emulate_system(0);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }

  GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
  std::string folder;  // the host's folders point here; gone after the test
  std::string out, err;
};

}  // namespace testsupport
