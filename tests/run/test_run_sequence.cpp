// The run sequence on a test system: colour depth and orientation from the
// driver and the options, the order of the start-up and shutdown steps, the
// one failure line of each failing stage, the start-up screens, and the frame
// refresh. The services below the sequence still standing in record their
// calls; a test makes one of them fail by giving it an answer. The UI font,
// the UI area and the UI orientation bracket are real and record nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/dirtymap.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/console.h"
#include "src/host/platform/input.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/element.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/run_options.h"
#include "src/memory/memory.h"
#include "src/osd.h"
#include "src/romsets/roms.h"
#include "src/run/run_sequence.h"
#include "src/sound/sndintrf.h"
#include "src/machine/standin.h"
#include "src/ui/ui.h"
#include "src/ui/uitext.h"
#include "src/chips/sn76496.h"
#include "src/devices/device.h"
#include "tests/support/test_machine.h"
#include "tests/support/sanitizer.h"

namespace {

using Calls = std::vector<std::string>;

constexpr const char* main_loop_step = "hiscore_read_definitions";  // the main loop's first step
// Every run is given a language file naming text 0; the release frees its translation.
const std::string language_file = "[Strings]\nPLEN\nPLEN translated\n";
std::string text_0_at_init;  // text 0 as the driver's init saw it
const std::string devices_ready = "Device Initialision Complete!\n";  // every device start prints it

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool called(const char* name) {
  const Calls& calls = standin_calls();
  return std::find(calls.begin(), calls.end(), name) != calls.end();
}

constexpr int gfx_region = 0x89;
constexpr uint32_t gfx_region_bytes = 0x800;

// The driver's first element bank as the video start found it decoded.
struct DecodedBank {
  bool present;
  int element_count;
  uint8_t first_pixel;  // pixel (0, 0) of element 0
};
DecodedBank decoded_bank{};
uint32_t gfx_marked_bit = UINT32_MAX;  // the one bit set in the graphics region

// The test system's callbacks report to the same recorder as the stand-ins.
int test_video_start() {
  const ElementSet* set = Machine->gfx[0];
  decoded_bank = {set != nullptr, set ? set->element_count : 0,
                  set && set->element_count > 0 ? set->pixel_data[0] : uint8_t{0xff}};
  return standin_call("video_start_cb");
}
void test_video_stop() { standin_call("video_stop_cb"); }
void test_video_update(Bitmap*, int full) { standin_call(full ? "video_update_cb full" : "video_update_cb"); }
void test_video_eof() { standin_call("video_eof_cb"); }
void test_nvram(FakeFileHandle* f, int write) {
  standin_call(write ? "nvram_cb save" : f ? "nvram_cb load" : "nvram_cb load nothing");
}

// Stands in for the ROM files: the graphics region the decode list reads (the
// ROM list's one region, or made here for a test system without a ROM list),
// clear but for gfx_marked_bit (bits counted from the top bit of each byte).
void test_init() {
  standin_call("init_cb");
  text_0_at_init = ui_text_lookup(0);
  if (!region_base(gfx_region) && region_alloc(gfx_region, gfx_region_bytes, 0) != 0)
    return;
  uint8_t* base = region_base(gfx_region);
  std::memset(base, 0, gfx_region_bytes);
  if (gfx_marked_bit < 8 * gfx_region_bytes)
    base[gfx_marked_bit / 8] = static_cast<uint8_t>(0x80 >> gfx_marked_bit % 8);
}

// The same, and then the main window is closed, before the display opens.
void init_then_window_closed() {
  test_init();
  window_shutdown();
}

const RomModule test_roms[] = {rom_region(gfx_region_bytes, gfx_region, 0), rom_end()};

class RunSequence : public testsupport::TestMachine {
 protected:
  RunSequence() : TestMachine("tests/system", "testsys", "Test System") {}
  void SetUp() override {
    TestMachine::SetUp();
    // No settings, memory or states are kept unless a case names its
    // settings folder.
    host_folders(nullptr);
    setup.video_start_cb = test_video_start;
    setup.video_stop_cb = test_video_stop;
    setup.video_update_cb = test_video_update;
    setup.video_eof_cb = test_video_eof;
    driver.init_cb = test_init;
    driver.rom_list = test_roms;
    language.file = std::tmpfile();
    ASSERT_NE(language.file, nullptr);
    std::fwrite(language_file.data(), 1, language_file.size(), language.file);
    run_options.language = &language;
    text_0_at_init.clear();
    gfx_marked_bit = UINT32_MAX;
    decoded_bank = {};
    start_recording();
  }
  // The run's settings folder, this process's own: without the test system's
  // settings file, or holding it (empty: only its being there counts for the
  // notice).
  std::string settings_folder(bool with_file) {
    host_options.cfg_directory = folder.data();
    const std::string file = folder + "/testsys.cfg";
    std::filesystem::remove(file);
    if (with_file)
      std::fclose(std::fopen(file.c_str(), "wb"));
    return file;
  }
  // The start-up screens answered, and Esc at the machine's first frame.
  void start_recording(const std::string& script = answered_screens(8)) {
    plat::console::headless::reset();  // the host's stop turns the lights off: its trace
    keys(script);
    standin_reset();
    standin_record(true);
  }
  ~RunSequence() override {
    ui_text_free();
    if (language.file)
      std::fclose(language.file);
  }
  // The machine release ran: the preparation read the language file, and its
  // translation is gone again.
  bool released() {
    return std::ftell(language.file) > 0 && std::string(ui_text_lookup(0)) == ui_text_table[0];
  }
  int run() {
    std::rewind(language.file);
    const int status = TestMachine::run();
    // The ROM loader always clears its progress line; these tests read what follows it.
    const std::string cleared = std::string(20, ' ') + "\r";
    if (out.rfind(cleared, 0) == 0)
      out.erase(0, cleared.size());
    return status;
  }

  FakeFileHandle language{};
};

TEST_F(RunSequence, ColourDepthFromTheDriverAndTheBppOption) {
  struct Case {
    const char* name;
    uint32_t video_flags;
    uint32_t driver_flags;
    int bpp;
    int depth;
    int direct;
  };
  constexpr uint32_t direct = VIDEO_DIRECT_COLOUR;
  constexpr uint32_t deep = VIDEO_DIRECT_COLOUR | VIDEO_DEEP_COLOUR;
  const Case cases[] = {
      {"palette driver", 0, 0, 0, 8, 0},
      {"16-bit driver", 0, SYSFLAG_NEEDS_16BIT, 0, 16, 0},
      {"direct colour", direct, 0, 0, 15, 1},
      {"deep direct colour", deep, 0, 0, 32, 1},
      {"bpp 8 always 8", 0, SYSFLAG_NEEDS_16BIT, 8, 8, 0},
      {"bpp 8 on direct colour", deep, 0, 8, 8, 0},
      {"bpp 16 on palette driver", 0, 0, 16, 16, 0},
      {"bpp 16 ignored on direct colour", direct, 0, 16, 15, 1},
      {"bpp 16 ignored on deep colour", deep, 0, 16, 32, 1},
      {"bpp 32 ignored on palette driver", 0, 0, 32, 8, 0},
      {"bpp 32 ignored on 16-bit driver", 0, SYSFLAG_NEEDS_16BIT, 32, 16, 0},
      {"bpp 15 ignored on palette driver", 0, 0, 15, 8, 0},
      {"bpp 32 on direct colour", direct, 0, 32, 32, 1},
      {"bpp 15 on deep colour", deep, 0, 15, 15, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup.video_flags = c.video_flags;
    driver.flags = c.driver_flags;
    run_options.bpp = c.bpp;
    start_recording();
    drawgfx_state.alpha_src_row = nullptr;
    EXPECT_EQ(run(), 0) << out;
    EXPECT_EQ(Machine->colour_depth, c.depth);
    EXPECT_EQ(drawgfx_state.direct_color_enabled, c.direct);
    EXPECT_EQ(drawgfx_state.alpha_src_row == alpha_table[256], c.direct == 1) << "blend tables built";
  }
}

TEST_F(RunSequence, OrientationFromTheDriverAndTheRotationOptions) {
  struct Case {
    const char* name;
    uint32_t driver_orientation;
    int norotate, ror, rol, flipx, flipy;
    int machine, ui;
  };
  const Case cases[] = {
      {"driver's own", 3, 0, 0, 0, 0, 0, 3, 0},
      {"norotate drops it", 6, 1, 0, 0, 0, 0, 0, 0},
      {"norotate with ror", 6, 1, 1, 0, 0, 0, 5, 5},
      {"ror on mirror x", 1, 0, 1, 0, 0, 0, 7, 5},
      {"ror on mirror y", 2, 0, 1, 0, 0, 0, 4, 5},
      {"ror on 180 degrees", 3, 0, 1, 0, 0, 0, 6, 5},
      {"rol on none", 0, 0, 0, 1, 0, 0, 6, 6},
      {"rol on mirror x", 1, 0, 0, 1, 0, 0, 4, 6},
      {"ror then rol cancel out", 0, 0, 1, 1, 0, 0, 0, 0},
      {"flipx and flipy", 4, 0, 0, 0, 1, 1, 7, 3},
      {"ror then flipx", 0, 0, 1, 0, 1, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.flags = c.driver_orientation;
    run_options.norotate = c.norotate;
    run_options.ror = c.ror;
    run_options.rol = c.rol;
    run_options.flipx = c.flipx;
    run_options.flipy = c.flipy;
    EXPECT_EQ(run(), 0) << out;
    EXPECT_EQ(Machine->orientation, c.machine);
    EXPECT_EQ(Machine->ui_orientation, c.ui);
  }
}

TEST_F(RunSequence, ANormalRunTakesEveryStepInOrderAndUndoesThemInReverse) {
  setup.nvram_cb = test_nvram;
  Machine->ui_x = Machine->ui_y = Machine->ui_width = Machine->ui_height = -1;
  Machine->ui_char_width = Machine->ui_char_height = 0;
  const std::string settings = settings_folder(false);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, devices_ready);
  EXPECT_TRUE(std::filesystem::exists(settings)) << "the input settings saved at the end";
  // The input codes and ports, devices, memory, element decoding, sound, pixel
  // accessors, the host's display and input, and the UI font, UI area and UI
  // orientation bracket are real: only the steps still standing in show here.
  const Calls expected = {
      // machine preparation
      "init_cb",
      // machine run
      "tilelayer_init", "spritegroup_init", "video_start_cb",
      "nvram_cb load nothing",
      // main loop: the reset, one frame ended by the UI, the end
      "hiscore_read_definitions", "hiscore_mark_memory", "hiscore_poll",
      // drawn in full: the start-up screens were drawn over the last one
      "video_update_cb full", "hiscore_poll", "hiscore_finish",
      "video_stop_cb", "artwork_release_all", "spritegroup_close", "tilelayer_close"};
  EXPECT_EQ(standin_calls(), expected);
  // The preparation read the language file before the driver's init; the
  // release dropped its translation.
  EXPECT_EQ(text_0_at_init, "PLEN translated");
  EXPECT_TRUE(released());
  // The host started a window, the display sized and showed it for the
  // visible area, and the display's close took it away, which ends the run.
  EXPECT_EQ(window_state.visible_width, 256);
  EXPECT_EQ(window_state.visible_height, 192);
  EXPECT_TRUE(geometry_state.window_sized);
  EXPECT_EQ(window_state.main_window, plat::window::no_window);
  EXPECT_EQ(window_state.host_quit_requested, 1);
  // The real video-open steps took place: the UI area is the default visible
  // area, the font's cell was chosen for it, and the bracket is closed.
  EXPECT_EQ(Machine->ui_x, 0);
  EXPECT_EQ(Machine->ui_y, 0);
  EXPECT_EQ(Machine->ui_width, 256);
  EXPECT_EQ(Machine->ui_height, 192);
  EXPECT_EQ(Machine->ui_char_width, 6);
  EXPECT_EQ(Machine->ui_char_height, 8);
  EXPECT_EQ(ui_state.ui_orientation_depth, 0);
  // What the real steps built is gone again, and the host stopped.
  EXPECT_EQ(Machine->ui_font, nullptr);
  EXPECT_EQ(input_code_count(), 0u);
  EXPECT_EQ(Machine->input_ports, nullptr);
  EXPECT_FALSE(plat::console::headless::leds_history().empty());
}

// A sound chip whose start fails, a CPU whose maps memory_init refuses, a
// device whose start fails and an element bank too large for memory.
int failing_chip_start(const SoundSetup*) { return 1; }
int failing_device_init(int) { return 1; }
DeviceEntry failing_device[2] = {{.type = 1, .count = 1, .file_extensions = "rom\0"}, {}};
const SnPsgConfig one_psg = {1, {3579545}, {100}};
const ReadMapRow ports_as_memory[] = {MEMPORT_READ_START(MEMPORT_TYPE_IO | MEMPORT_WIDTH_8), MEMPORT_END<ReadMapRow>()};
// A driver table fault: a read map opened as a write map.
const ReadMapRow read_map_marked_write[] = {MEMPORT_WRITE_START<ReadMapRow>(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8),
                                            MEMPORT_END<ReadMapRow>()};

TEST_F(RunSequence, EachFailingStagePrintsOneLineAndEndsWithStatusOne) {
  struct Case {
    const char* stage;  // the stand-in made to fail, or a real step the case breaks
    void (*arrange)(MachineSetup&);
    const char* line;   // all of standard output
    const char* log;    // the error log's text for the stage, or ""
    bool host_stopped;  // osd_shutdown ran
    bool released;      // release_machine ran
    void (*arrange_driver)(SystemDriver&) = nullptr;
  };
  const char* prep = "Unable to initialize machine emulation\n";
  const char* video = "Unable to start video emulation\n";
  auto faulty_table = [](MachineSetup& m) {
    m.cpus[0].type_word = CPU_Z80;
    m.cpus[0].clock_hz = 3579545;
    m.cpus[0].mem_read_map = read_map_marked_write;
  };
  auto bad_map = [](MachineSetup& m) {
    m.cpus[0].type_word = CPU_Z80;
    m.cpus[0].clock_hz = 3579545;
    m.cpus[0].mem_read_map = ports_as_memory;
  };
  auto failing_sound = [](MachineSetup& m) {
    m.sounds[0] = {SOUND_SN76496, &one_psg};
    sound_chip_table[SOUND_SN76496].start = failing_chip_start;
  };
  auto failing_devices = [](SystemDriver& d) {
    failing_device[0].init = failing_device_init;
    d.device_list = failing_device;
  };
  static const ElementLayout layout = {8, 8, 1, 1, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};
  static const ElementDecodeRow gfx[] = {{gfx_region, 0, &layout, 0, 1}, {-1, 0, nullptr, 0, 0}};
  // every element of the bank reads the same bytes (stride 0), so it fits its region
  static const ElementLayout huge_layout = {64, 64, 0x7fffffffu, 1, {0}, {}, {}, 0};
  static const ElementDecodeRow huge_gfx[] = {{gfx_region, 0, &huge_layout, 0, 1}, {-1, 0, nullptr, 0, 0}};
  auto huge_bank = [](MachineSetup& m) { m.gfx_decode_list = huge_gfx; };
  // The UI font and the debugger font fail only when memory runs out for
  // their 256 small glyphs, which a test cannot bring about alone. With the
  // debugger on, the video start after them fails instead, with the same
  // failure line; both fonts and the debugger's bitmap have been built by
  // then and must be freed with the rest.
  // The window system makes no window, or the window is gone before the
  // display opens.
  auto no_window = [](MachineSetup&) { plat::window::headless::set_create_fails(true); };
  auto window_gone = [](SystemDriver& d) { d.init_cb = init_then_window_closed; };
  auto failing_after_debugger_font = [](MachineSetup&) {
    run_options.debug = 1;
    standin_answer("video_start_cb", 1);
  };
  const std::string ready_then_prep = devices_ready + prep;
  const std::string ready_then_video = devices_ready + video;
  const std::string bad_map_line =
      devices_ready + "cpu #0 has port handlers in place of memory read handlers!\n" + prep;
  const std::string no_gfx_memory = devices_ready + "Out of memory decoding gfx\n";
  const std::string no_audio = devices_ready + "Unable to start audio emulation\n";
  const Case cases[] = {
      {"driver table check", faulty_table, "tests/system: testsys wrong MEMPORT_READ_START\n", "", false, false},
      {"window_startup", no_window, "Unable to initialize system\n", "", false, false},
      {"init_devices", nullptr,
       "Initialising cartridge device #1\n"
       "Driver Reports Initialisation [for cartridge device] failed\n"
       "Ensure image is valid and exists and (if needed) can be created\n"
       "Also remember that some systems cannot boot without a valid image!\n"
       "Unable to initialize machine emulation\n",
       "init_devices failed\n", true, false, failing_devices},
      {"memory_init", bad_map, bad_map_line.c_str(), "memory_init failed\n", true, false},
      {"element_set_decode", huge_bank, no_gfx_memory.c_str(), "", true, true},
      {"window_size_for_game", nullptr, ready_then_video.c_str(), "", true, true, window_gone},
      {"video_start_cb with the debugger", failing_after_debugger_font, ready_then_video.c_str(), "", true, true},
      {"video_start_cb", nullptr, ready_then_video.c_str(), "", true, true},
      {"sound chip start", failing_sound, no_audio.c_str(), "", true, true},
  };
  const MachineSetup plain = setup;
  const SystemDriver plain_driver = driver;
  const SoundChipEntry psg_row = sound_chip_table[SOUND_SN76496];
  entry_state.log_switch = 1;  // before the log file exists, its texts go to standard error
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    if (c.arrange == huge_bank && under_asan)
      continue;  // the sanitizer's allocator aborts instead of failing
    setup = plain;
    setup.gfx_decode_list = gfx;
    driver.device_list = nullptr;
    start_recording();
    if (c.arrange)
      c.arrange(setup);
    else if (c.arrange_driver)
      c.arrange_driver(driver);
    else
      standin_answer(c.stage, 1);
    EXPECT_EQ(run(), 1);
    // a failed preparation leaves the ROM regions to the program's end
    for (int n = 0; n < MAX_REGIONS; ++n) region_release(n);
    sound_chip_table[SOUND_SN76496] = psg_row;
    driver = plain_driver;
    plat::window::headless::set_create_fails(false);
    run_options.debug = 0;
    EXPECT_EQ(out, c.line);
    if (c.log[0]) {
      EXPECT_TRUE(ends_with(err, std::string("oops no log file yet\n") + c.log)) << err;
    }
    EXPECT_EQ(!plat::console::headless::leds_history().empty(), c.host_stopped);
    EXPECT_EQ(released(), c.released);
    if (c.released) {  // whatever video open had opened is closed again
      EXPECT_EQ(window_state.main_window, plat::window::no_window);
    }
    // Nothing the run built is left behind.
    EXPECT_EQ(Machine->ui_font, nullptr);
    EXPECT_EQ(Machine->debug_font, nullptr);
    EXPECT_EQ(input_code_count(), 0u);
    EXPECT_EQ(Machine->input_ports, nullptr);
    EXPECT_EQ(called(main_loop_step), false);
  }
}

// The ROM report is the one failure text when a required file is missing.
TEST_F(RunSequence, AMissingRomEndsPreparationWithTheReportAlone) {
  const RomModule roms[] = {rom_region(0x2000, 0x81, 0), rom_load("nothere.rom", 0, 0x2000, 0x12345678),
                            rom_end()};
  driver.rom_list = roms;
  entry_state.log_switch = 1;  // before the log file exists, its texts go to standard error
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out, "loading nothere.rom \r" + std::string(20, ' ') +
                     "\rnothere.rom  NOT FOUND\n"
                     "ERROR: required files are missing, the game cannot be run.\n");
  EXPECT_EQ(err, "oops no log file yet\nreadroms failed\n");
  EXPECT_FALSE(plat::console::headless::leds_history().empty());  // the host stopped
  EXPECT_EQ(input_code_count(), 0u);
  EXPECT_FALSE(released());  // nor were the devices started: their line is missing above
}

// Esc on the legal notice, or on the warnings of a driver with a known
// problem, ends the run before the machine runs; an existing settings file
// skips the notice, and the warnings then wait for O and K.
TEST_F(RunSequence, ACancelledStartUpScreenEndsTheRunWithStatusZeroAndNothingSaved) {
  struct Case {
    const char* name;
    int settings_found;
    uint32_t flags;
    const char* keys;
  };
  const Case cases[] = {
      {"Esc on the legal notice", 0, 0, "1 Escape down\n"},
      {"Esc on the warnings after the notice", 0, SYSFLAG_ROUGH_SOUND, "1 O down\n2 K down\n5 Escape down\n"},
      {"Esc on the warnings, K before O", 1, SYSFLAG_NOT_WORKING, "1 K down\n3 Escape down\n"},
  };
  setup.nvram_cb = test_nvram;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.flags = c.flags;
    start_recording(c.keys);
    const std::string settings = settings_folder(c.settings_found);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, devices_ready);
    for (const char* skipped : {main_loop_step, "nvram_cb load nothing"})
      EXPECT_FALSE(called(skipped)) << skipped;
    EXPECT_EQ(std::filesystem::exists(settings), c.settings_found != 0) << "settings saved";
    if (c.settings_found) {
      EXPECT_EQ(std::filesystem::file_size(settings), 0u) << "settings saved";
    }
    EXPECT_TRUE(called("video_stop_cb"));
    EXPECT_TRUE(released());
    EXPECT_EQ(window_state.main_window, plat::window::no_window) << "the display closed";
    EXPECT_FALSE(plat::console::headless::leds_history().empty());  // the host stopped
  }
}

// With the notice skipped the information screens take the keys the notice
// would have had, and the run still reaches its main loop.
TEST_F(RunSequence, AnExistingSettingsFileSkipsOnlyTheLegalNotice) {
  start_recording("1 O down\n2 K down\n8 Escape down\n");
  settings_folder(true);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(called(main_loop_step));
}

// Read from the bank as decoded, whatever else is decoded after it: element
// n of these layouts is plane 0's bit alone (no column or row offsets) at
// plane0 + 64 n, and the region holds one set bit, where plane 0 should
// start, so element 0 shows 1 only when its offset resolved there.
TEST_F(RunSequence, GfxFractionsResolveAgainstTheRegionSize) {
  struct Case {
    const char* name;
    uint32_t total;
    uint32_t plane0;
    uint32_t expected_total;
    uint32_t expected_plane0;
  };
  constexpr uint32_t bits = gfx_region_bytes * 8;  // 0x4000
  auto fraction = [](uint32_t n, uint32_t d, uint32_t add) { return LAYOUT_FRACTION | n << 27 | d << 23 | add; };
  const Case cases[] = {
      {"plain values", 100, 3, 100, 3},
      {"all of the region", fraction(1, 1, 0), fraction(0, 1, 0), bits / 64, 0},
      {"half of the region", fraction(1, 2, 0), fraction(1, 2, 0), bits / 64 / 2, bits / 2},
      {"a third, with an addend", fraction(1, 3, 0), fraction(2, 3, 5), bits / 64 / 3, 2 * bits / 3 + 5},
      {"zero denominator", fraction(1, 0, 0), fraction(1, 0, 7), 0, 0},
      {"zero denominator in an offset", 1, fraction(1, 0, 7), 1, 0},
  };
  // The table checks hold a bank of a plain count against its ROM region with
  // its plane offsets as they stand, where a fraction is a huge offset: without
  // a ROM list they have no region to hold it against.
  driver.rom_list = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementLayout layout = {8, 8, c.total, 1, {c.plane0}, {}, {}, 64};
    const ElementDecodeRow gfx[] = {{gfx_region, 0, &layout, 0, 1}, {-1, 0, nullptr, 0, 0}};
    setup.gfx_decode_list = gfx;
    gfx_marked_bit = c.expected_plane0;
    decoded_bank = {};
    EXPECT_EQ(run(), 0) << out;
    ASSERT_TRUE(decoded_bank.present);
    EXPECT_EQ(static_cast<uint32_t>(decoded_bank.element_count), c.expected_total);
    if (c.expected_total > 0) {
      EXPECT_EQ(decoded_bank.first_pixel, 1) << "plane 0 does not start at bit " << c.expected_plane0;
    }
  }
}

TEST_F(RunSequence, ABankOutsideItsRegionFailsVideoOpenInsteadOfBeingRead) {
  static const ElementLayout layout = {8, 8, 1, 1, {0}, {}, {}, 64};
  const ElementDecodeRow gfx[] = {{0x8a, 0, &layout, 0, 1}, {-1, 0, nullptr, 0, 0}};
  setup.gfx_decode_list = gfx;
  // the table checks find the bank outside the ROM list's regions first
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out, "tests/system: testsys has gfx[0] extending past allocated memory\n");
  // without a ROM list they have nothing to hold it against: video open
  // refuses it (the sanitizer run would catch a read past the region)
  driver.rom_list = nullptr;
  start_recording();
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out, devices_ready + "Unable to start video emulation\n");
}

// frame_refresh on its own, with the test system as the running machine.
class FrameRefresh : public RunSequence {
 protected:
  void SetUp() override {
    RunSequence::SetUp();
    Machine->system = &driver;
    Machine->config = &setup;
    // A frame is presented from the screen bitmap, as in a run, into the
    // main window.
    Machine->screen_bitmap = osd_alloc_bitmap(256, 192, 8);
    run_state.presented_bitmap = Machine->screen_bitmap;
    ASSERT_EQ(window_startup(), 0);
    // The UI reads its keys through the host's devices and the code table.
    ASSERT_EQ(dinput_open_all(), 0);
    input_set_released(0);
    input_main_window_report(true);
    ASSERT_EQ(code_init(), 0);
  }
  void TearDown() override {
    input_codes_free();
    dinput_close_all();
    window_shutdown();
    osd_release_bitmap(Machine->screen_bitmap);
  }
};

TEST_F(FrameRefresh, DrawsPresentsAndEndsAsTheHostAndTheUserDecide) {
  struct Case {
    const char* name;
    int frameskip;  // with the cycle at its second frame: 11 skips it
    int user_end;   // the UI asks to end the run
    int result;
    Calls calls;
    bool painted;   // the frame reached the window
  };
  const Case cases[] = {
      {"drawn and shown", 0, 0, 0, {"video_update_cb", "video_eof_cb"}, true},
      {"dropped by the host", 11, 0, 0, {"video_eof_cb"}, false},
      {"ended by the user", 0, 1, 1, {"video_update_cb"}, false},
  };
  host_options.autoframeskip = 0;
  host_options.throttle = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_options.frameskip = c.frameskip;
    frame_state.frame_in_cycle = 1;
    standin_reset();
    standin_record(true);
    // The user's Esc, held (a change reaches the reported keys a poll later).
    plat::input::headless::set_key(0x01, c.user_end != 0);
    poll_input_devices();
    poll_input_devices();
    window_state.last_frame_bitmap = nullptr;
    EXPECT_EQ(frame_refresh(), c.result);
    EXPECT_EQ(standin_calls(), c.calls);
    EXPECT_EQ(window_state.last_frame_bitmap == Machine->screen_bitmap, c.painted);
  }
}

TEST_F(FrameRefresh, ARedrawRequestMarksTheUiAreaAndReachesOnlyTheNextFrame) {
  Machine->ui_x = 0;
  Machine->ui_y = 0;
  Machine->ui_width = 256;
  Machine->ui_height = 192;
  host_options.dirty = 1;
  frame_state.host_visible_area = {0, 255, 0, 191, 256, 192};
  dirty_map_clear();
  mark_frame_for_redraw();
  render_screen();
  render_screen();
  const Calls expected = {"video_update_cb full", "video_update_cb"};
  EXPECT_EQ(standin_calls(), expected);
  // The UI area's 16 x 12 blocks and the map's spill row and column, nothing beyond.
  for (int by = 0; by < 14; ++by)
    for (int bx = 0; bx < 18; ++bx)
      EXPECT_EQ(dirty_map_state.dirty_map[by * dirty_map_pitch + bx] != 0, bx <= 16 && by <= 12) << bx << "," << by;
}

}  // namespace
