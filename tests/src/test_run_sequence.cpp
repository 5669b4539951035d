// The run sequence on a test system: colour depth and orientation from the
// driver and the options, the order of the start-up and shutdown steps, the
// one failure line of each failing stage, the start-up screens, and the frame
// refresh. The services below the sequence are stand-ins that record their
// calls; a test makes one of them fail by giving it an answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/entry.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/element.h"
#include "src/inputports.h"
#include "src/machine.h"
#include "src/osd.h"
#include "src/roms.h"
#include "src/run_sequence.h"
#include "src/standin.h"

namespace {

using Calls = std::vector<std::string>;

constexpr const char* main_loop_step = "hiscore_read_definitions";  // the main loop's first step

// Compares whole entries, so "video_update_cb" does not match a recorded "video_update_cb full".
bool called(const char* name) {
  const Calls& calls = standin_calls();
  return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// The test system's callbacks report to the same recorder as the stand-ins.
int test_video_start() { return standin_call("video_start_cb"); }
void test_video_stop() { standin_call("video_stop_cb"); }
// The full flag goes into the recorded text, which lets a call list tell a complete redraw from an
// ordinary update.
void test_video_update(Bitmap*, int full) { standin_call(full ? "video_update_cb full" : "video_update_cb"); }
void test_video_eof() { standin_call("video_eof_cb"); }
// The write flag is looked at first; a load then records whether it was given a file or a null
// one.
void test_nvram(FakeFileHandle* f, int write) {
  standin_call(write ? "nvram_cb save" : f ? "nvram_cb load" : "nvram_cb load nothing");
}

constexpr int gfx_region = 0x89;
// 0x800 bytes are 16384 bits, room for 256 elements of 64 bits. The fraction tests compute their
// expected values from this size.
constexpr uint32_t gfx_region_bytes = 0x800;

// Stands in for the ROM loader: the graphics region the decode list reads.
void test_init() {
  standin_call("init_cb");
  // The callback runs during machine preparation, before the graphics are decoded, so the region
  // already exists when a decode row looks it up by its type.
  RegionSlot& slot = Machine->regions[0];
  slot.base = static_cast<uint8_t*>(std::calloc(gfx_region_bytes, 1));
  slot.length = gfx_region_bytes;
  slot.type = gfx_region;
}

// A lone terminator means no ports, and the ROM list below holds only its end marker, so an
// ordinary run has no file to miss.
const InputPortDef test_ports[] = {{0, 0, IPT_TERMINATOR, nullptr}};
const RomModule test_roms[] = {rom_end()};

class RunSequence : public testing::Test {
 protected:
  void SetUp() override {
    // The global list will point at a member of this fixture, so the old entry must be back before
    // the fixture is destroyed.
    saved_system = system_list[0];
    setup.frame_rate = 60.0f;
    setup.screen_width = 256;
    setup.screen_height = 192;
    // The edges are inclusive: 0 to 255 and 0 to 191 cover the whole 256 x 192 screen.
    setup.default_visible_rect = {0, 255, 0, 191};
    setup.video_start_cb = test_video_start;
    setup.video_stop_cb = test_video_stop;
    setup.video_update_cb = test_video_update;
    setup.video_eof_cb = test_video_eof;
    driver.source_path = "tests/system";
    driver.name = "testsys";
    driver.description = "Test System";
    driver.config = &setup;
    driver.port_defs = test_ports;
    driver.init_cb = test_init;
    driver.rom_list = test_roms;
    system_list[0] = &driver;
    run_options = RunOptions{};
    run_options.debugger_pixels_across = 640;
    run_options.debugger_pixels_down = 480;
    start_recording();
  }
  // The program has no font yet; these runs do. The test system has no CPU,
  // so the run ends on its first frame through the UI.
  static void start_recording() {
    // The reset drops answers given earlier, so a test must give its own answers after this
    // function, not before. Tests that loop over cases call it again to start with an empty
    // record.
    standin_reset();
    standin_answer("ui_font_create", 0);
    // A nonzero answer from the UI ends the run; without it the main loop would go on to further
    // frames.
    standin_answer("ui_frame_handler", 1);
    standin_record(true);
  }
  void TearDown() override {
    system_list[0] = saved_system;
    standin_reset();
    // Some tests turn the log on, and the switch is global, so it is cleared for the next test.
    log_switch = 0;
    run_options = RunOptions{};
  }
  // Runs the test system once and leaves its standard output in out and its standard error in err.
  // Both captures are closed before anything is checked, so a failing expectation still prints
  // normally.
  int run() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = emulate_system(0);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    // The ROM loader always clears its progress line; these tests read what follows it.
    const std::string cleared = std::string(20, ' ') + "\r";
    // rfind with position 0 is a prefix test: only a clearing sequence at the very start is
    // removed. When a ROM is missing the output starts with "loading", so the text stays whole and
    // the clearing appears in that test's expected string.
    if (out.rfind(cleared, 0) == 0)
      out.erase(0, cleared.size());
    return status;
  }

  const SystemDriver* saved_system = nullptr;
  // Value-initialised, so fields that SetUp leaves alone are null. A run therefore has no NVRAM
  // callback and no graphics decode list unless the test sets one.
  MachineSetup setup{};
  SystemDriver driver{};
  std::string out, err;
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
  // Without an option the driver decides: 8, 16, 15 for direct or 32 for deep direct colour. The
  // option 8 wins over every driver and turns direct colour off; 16 counts only for drivers
  // without direct colour, 15 and 32 only for those with it. So 32 on a plain direct driver raises
  // 15 to 32, while 32 on a palette driver leaves 8.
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
    // A fresh record per case, or a blend table build from an earlier direct colour run would be
    // found again below.
    start_recording();
    EXPECT_EQ(run(), 0) << out;
    EXPECT_EQ(Machine->colour_depth, c.depth);
    EXPECT_EQ(direct_color_enabled, c.direct);
    // The blend tables must be built exactly when direct colour is in force, so "bpp 8 on direct
    // colour" expects none.
    EXPECT_EQ(called("blend_tables_build"), c.direct == 1);
  }
}

TEST_F(RunSequence, OrientationFromTheDriverAndTheRotationOptions) {
  struct Case {
    const char* name;
    uint32_t driver_orientation;
    int norotate, ror, rol, flipx, flipy;
    int machine, ui;
  };
  // The values are bit masks. The quarter turns here fit one rule: if just one of bits 1 and 2 is
  // set, swap them, then toggle 5 for ror or 6 for rol. Thus ror on 1 goes to 2, then 7; ror then
  // rol on 0 goes to 5, 6, then 0. Flips toggle 1 and 2 afterwards: 5 with flipx is 4. The ui
  // column starts from 0 and takes only the options, never the driver's own orientation.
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
    // Orientation shares the flags field with bits such as SYSFLAG_NEEDS_16BIT, so this assignment
    // clears those.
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
  // Set so that the NVRAM step appears in the list; with a null callback it would leave no trace.
  setup.nvram_cb = test_nvram;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, "");
  // The whole list is compared, so an added, missing or moved call fails the test. Each
  // port_rows_expand has its port_rows_free. The single frame stops after ui_frame_handler because
  // the UI ends the run, hence no osd_present_frame or video_eof_cb, yet the loop still polls and
  // refreshes the ports once more before it finishes.
  const Calls expected = {
      "check_driver_tables", "select_pixel_accessors",
      // host start
      "window_startup", "dinput_open_all",
      // machine preparation
      "uisting_init", "code_init", "port_rows_expand", "port_rows_expand",
      "init_devices", "port_config_load", "memory_init", "init_cb",
      // video open
      "osd_open_display", "ui_orientation_begin", "ui_orientation_end",
      "osd_visible_rect_moved", "ui_font_create",
      // machine run
      "tilelayer_init", "spritegroup_init", "video_start_cb", "audio_chips_start",
      "ui_legal_notice_screen", "ui_warnings_screen", "ui_session_init",
      "nvram_cb load nothing",
      // main loop: the reset, one frame ended by the UI, the end
      "hiscore_read_definitions", "hiscore_mark_memory", "audio_chips_reset", "hiscore_poll",
      "port_values_refresh", "audio_chips_frame", "osd_frame_dropped", "video_update_cb",
      "ui_frame_handler", "hiscore_poll", "port_values_refresh",
      "port_values_after_vblank", "hiscore_finish",
      "port_config_save",
      "audio_chips_stop", "video_stop_cb", "artwork_release_all",
      "spritegroup_close", "tilelayer_close",
      // video close
      "element_set_free", "osd_end_display",
      // machine release
      "devices_release_all", "memory_release", "port_rows_free", "port_rows_free",
      "input_codes_free", "ui_text_free",
      // host stop
      "dinput_close_all"};
  EXPECT_EQ(standin_calls(), expected);
}

TEST_F(RunSequence, EachFailingStagePrintsOneLineAndEndsWithStatusOne) {
  struct Case {
    const char* stage;  // the stand-in made to fail
    const char* line;   // all of standard output
    const char* log;    // the error log's text for the stage, or ""
    bool host_stopped;  // osd_shutdown ran
    bool released;      // release_machine ran
    bool codes_freed;   // the input code table was built and freed again
  };
  const char* prep = "Unable to initialize machine emulation\n";
  const char* video = "Unable to start video emulation\n";
  // Rows follow the order of start-up, and the flags show how far cleanup must reach. A failure
  // inside machine preparation stops the host but does not run the machine release; once code_init
  // has succeeded, the code table must still be freed. From graphics decoding onward all three
  // flags are true.
  const Case cases[] = {
      {"check_driver_tables", "", "", false, false, false},
      {"window_startup", "Unable to initialize system\n", "", false, false, false},
      {"dinput_open_all", "Unable to initialize system\n", "", false, false, false},
      {"uisting_init", prep, "uisting_init failed\n", true, false, false},
      {"code_init", prep, "code_init failed\n", true, false, false},
      {"port_rows_expand", prep, "could not allocate Machine->input_ports\n", true, false, true},
      {"init_devices", prep, "init_devices failed\n", true, false, true},
      {"memory_init", prep, "memory_init failed\n", true, false, true},
      {"element_set_decode", "Out of memory decoding gfx\n", "", true, true, true},
      {"osd_open_display", video, "", true, true, true},
      {"ui_font_create", video, "", true, true, true},
      {"video_start_cb", video, "", true, true, true},
      {"audio_chips_start", "Unable to start audio emulation\n", "", true, true, true},
  };
  static const ElementLayout layout = {8, 8, 1, 1, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};
  static const ElementDecodeRow gfx[] = {{gfx_region, 0, &layout, 0, 1}, {-1, 0, nullptr, 0, 0}};
  // Without a decode list element_set_decode is not called, and its failure case could not happen.
  setup.gfx_decode_list = gfx;
  log_switch = 1;  // before the log file exists, its texts go to standard error
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    start_recording();
    // Must follow start_recording(), which resets the answers and would set ui_font_create back to
    // success.
    standin_answer(c.stage, 1);
    EXPECT_EQ(run(), 1);
    // Compares the entire output, so a second message from a later stage would fail as well.
    EXPECT_EQ(out, c.line);
    if (c.log[0]) {
      EXPECT_EQ(err, std::string("oops no log file yet\n") + c.log);
    }
    EXPECT_EQ(called("dinput_close_all"), c.host_stopped);
    EXPECT_EQ(called("devices_release_all"), c.released);
    EXPECT_EQ(called("input_codes_free"), c.codes_freed);
    if (c.released) {  // whatever video open had opened is closed again
      // This holds even when osd_open_display is the stage that failed.
      EXPECT_TRUE(called("osd_end_display"));
    }
    EXPECT_EQ(called(main_loop_step), false);
  }
}

// The ROM report is the one failure text when a required file is missing.
TEST_F(RunSequence, AMissingRomEndsPreparationWithTheReportAlone) {
  // One region with one file that does not exist, which makes the loader fail inside machine
  // preparation.
  const RomModule roms[] = {rom_region(0x2000, 0x81, 0), rom_load("nothere.rom", 0, 0x2000, 0x12345678),
                            rom_end()};
  driver.rom_list = roms;
  log_switch = 1;  // before the log file exists, its texts go to standard error
  EXPECT_EQ(run(), 1);
  // The progress text comes first, then 20 blanks between carriage returns wipe its line, then the
  // report. No "Unable to initialize" line may follow.
  EXPECT_EQ(out, "loading nothere.rom \r" + std::string(20, ' ') +
                     "\rnothere.rom  NOT FOUND\n"
                     "ERROR: required files are missing, the game cannot be run.\n");
  EXPECT_EQ(err, "oops no log file yet\nreadroms failed\n");
  EXPECT_TRUE(called("dinput_close_all"));
  EXPECT_TRUE(called("input_codes_free"));
  // ROM loading comes after the code table is built but before the devices, so the table is freed
  // while init_devices and the machine release never run.
  EXPECT_FALSE(called("init_devices"));
  EXPECT_FALSE(called("devices_release_all"));
}

// Cancelling is a user's choice, not a failure: the status is 0 and nothing is printed, although
// the main loop is never reached.
TEST_F(RunSequence, ACancelledStartUpScreenEndsTheRunWithStatusZeroAndNothingSaved) {
  // Needed for the check on "nvram_cb load nothing" to mean anything, since a null callback would
  // also record nothing.
  setup.nvram_cb = test_nvram;
  for (const char* screen : {"ui_legal_notice_screen", "ui_warnings_screen"}) {
    SCOPED_TRACE(screen);
    start_recording();
    standin_answer(screen, 1);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, "");
    for (const char* skipped : {"ui_session_init", main_loop_step, "nvram_cb load nothing",
                                "port_config_save"})
      EXPECT_FALSE(called(skipped)) << skipped;
    // By the time these screens appear video and audio are running, so a cancelled run has to go
    // through the same shutdown as a completed one.
    for (const char* done : {"audio_chips_stop", "video_stop_cb", "osd_end_display", "devices_release_all",
                             "dinput_close_all"})
      EXPECT_TRUE(called(done)) << done;
  }
}

TEST_F(RunSequence, AnExistingSettingsFileSkipsOnlyTheLegalNotice) {
  // Here 1 means that settings were found, unlike the stages above, where a nonzero answer is a
  // failure.
  standin_answer("port_config_load", 1);
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(called("ui_legal_notice_screen"));
  EXPECT_TRUE(called("ui_warnings_screen"));
  EXPECT_TRUE(called(main_loop_step));
}

TEST_F(RunSequence, GfxFractionsResolveAgainstTheRegionSize) {
  struct Case {
    const char* name;
    uint32_t total;
    uint32_t plane0;
    uint32_t expected_total;
    uint32_t expected_plane0;
  };
  constexpr uint32_t bits = gfx_region_bytes * 8;  // 0x4000
  // Packs the numerator from bit 27, the denominator into bits 23 to 26 and the addend below them.
  // The denominator must stay under 16 and the addend under 1 << 23, or they would spill into the
  // next field.
  auto fraction = [](uint32_t n, uint32_t d, uint32_t add) { return LAYOUT_FRACTION | n << 27 | d << 23 | add; };
  // Values without the LAYOUT_FRACTION flag pass through unchanged. A total is the fraction of the
  // region's 16384 bits divided by 64 bits an element: a third gives 85, rounded down. An offset
  // stays in bits and adds its addend: 2 * 16384 / 3 + 5 = 10927. A zero denominator yields 0 and
  // drops the addend, so 7 does not survive.
  const Case cases[] = {
      {"plain values", 100, 3, 100, 3},
      {"all of the region", fraction(1, 1, 0), fraction(0, 1, 0), bits / 64, 0},
      {"half of the region", fraction(1, 2, 0), fraction(1, 2, 0), bits / 64 / 2, bits / 2},
      {"a third, with an addend", fraction(1, 3, 0), fraction(2, 3, 5), bits / 64 / 3, 2 * bits / 3 + 5},
      {"zero denominator", fraction(1, 0, 0), fraction(1, 0, 7), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The final 64 is the number of bits from one element to the next, the divisor behind the
    // expected totals.
    ElementLayout layout = {8, 8, c.total, 1, {c.plane0}, {}, {}, 64};
    const ElementDecodeRow gfx[] = {{gfx_region, 0, &layout, 0, 1}, {-1, 0, nullptr, 0, 0}};
    setup.gfx_decode_list = gfx;
    EXPECT_EQ(run(), 0) << out;
    // The resolved numbers are read from the layout that the decoding step was given, not from the
    // local one, which still holds the packed fractions.
    EXPECT_EQ(element_decode_last_layout.total, c.expected_total);
    EXPECT_EQ(element_decode_last_layout.plane_bit_offsets[0], c.expected_plane0);
  }
}

TEST_F(RunSequence, ABankOutsideItsRegionFailsVideoOpenInsteadOfBeingRead) {
  static const ElementLayout layout = {8, 8, 1, 1, {0}, {}, {}, 64};
  // test_init creates only a region of type gfx_region, so this row names one that does not exist.
  // The run must stop before the decoder is called.
  const ElementDecodeRow gfx[] = {{0x8a, 0, &layout, 0, 1}, {-1, 0, nullptr, 0, 0}};
  setup.gfx_decode_list = gfx;
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out, "Unable to start video emulation\n");
  EXPECT_FALSE(called("element_set_decode"));
}

// frame_refresh on its own, with the test system as the running machine.
class FrameRefresh : public RunSequence {
 protected:
  // No run is started in these tests, so Machine is pointed at the test system by hand, after the
  // base SetUp has filled in driver and setup.
  void SetUp() override {
    RunSequence::SetUp();
    Machine->system = &driver;
    Machine->config = &setup;
  }
};

TEST_F(FrameRefresh, DrawsPresentsAndEndsAsTheHostAndTheUserDecide) {
  struct Case {
    const char* name;
    int dropped;   // the host skips this frame
    int user_end;  // the UI asks to end the run
    int result;
    Calls calls;
  };
  // A dropped frame loses only its drawing: sound, the UI, the present call and the end-of-frame
  // callback still happen. When the user ends the run, frame_refresh returns 1 right after the UI,
  // before presenting.
  const Case cases[] = {
      {"drawn and shown", 0, 0, 0,
       {"audio_chips_frame", "osd_frame_dropped", "video_update_cb",
        "ui_frame_handler", "osd_present_frame", "video_eof_cb"}},
      {"dropped by the host", 1, 0, 0,
       {"audio_chips_frame", "osd_frame_dropped", "ui_frame_handler", "osd_present_frame", "video_eof_cb"}},
      {"ended by the user", 0, 1, 1,
       {"audio_chips_frame", "osd_frame_dropped", "video_update_cb",
        "ui_frame_handler"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // start_recording() is not used here because it makes the UI end the run; each case needs its
    // own answer.
    standin_reset();
    standin_answer("osd_frame_dropped", c.dropped);
    standin_answer("ui_frame_handler", c.user_end);
    standin_record(true);
    EXPECT_EQ(frame_refresh(), c.result);
    EXPECT_EQ(standin_calls(), c.calls);
  }
}

TEST_F(FrameRefresh, ARedrawRequestMarksTheUiAreaAndReachesOnlyTheNextFrame) {
  // The UI area is set to the full test screen, giving the redraw request a real rectangle to mark
  // dirty.
  Machine->ui_x = 0;
  Machine->ui_y = 0;
  Machine->ui_width = 256;
  Machine->ui_height = 192;
  mark_frame_for_redraw();
  render_screen();
  // The first render used up the request, so this one must get an ordinary update and mark nothing
  // dirty.
  render_screen();
  const Calls expected = {"osd_dirty_rect", "video_update_cb full",
                          "video_update_cb"};
  EXPECT_EQ(standin_calls(), expected);
}

}  // namespace
