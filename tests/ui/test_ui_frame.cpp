// The per-frame UI's keys as the user presses them: the run ended, the setup
// menu and the adjusters opened and closed, pause and single-frame steps,
// the state prompt, reset, snapshot, the tools' toggles, a pop-up held by a
// pause, the host's dimming while paused, and a computer's keyboard mode. The keys come from the headless
// host by presented frame; each emulated frame is the UI's work and one
// frame presented, as frame_refresh does it, and the UI's own loops present
// through the run hooks, so the frames each kind presents can be told apart.
// The adjusters here are recording stand-ins installed by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/host/entry.h"
#include "src/host/frame.h"
#include "src/host/input.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/input.h"
#include "src/host/window.h"
#include "src/cpu/mainloop.h"
#include "src/drawing/element.h"
#include "src/input/inputcodes.h"
#include "src/machine/machine.h"
#include "src/machine/profiler.h"
#include "src/machine/run_options.h"
#include "src/machine/standin.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/run/wiring.h"
#include "src/ui/adjusters.h"
#include "src/ui/ui.h"
#include "src/ui/uidraw.h"
#include "src/ui/uifont.h"
#include "src/video/snapshot.h"
#include "tests/support/globals_guard.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// One letter a presented frame: 'M' after an emulated frame, 'u' from one of
// the UI's own loops (pause, state prompt), the machine standing still.
std::string presented;
std::string menu_shown;         // after each presented frame: 'o' the setup menu open, '-' closed
std::vector<int> popups_seen;  // ui_state.popup_frames after each presented frame
uint32_t raise_popup_at = 0;    // a pop-up raised once that frame is presented (0: none)

// The display colour of one pen after each presented frame: 'f' full,
// 'd' dimmed, '?' neither; nothing while no pen is watched.
const uint32_t* watched_pen = nullptr;
uint32_t full_colour = 0, dimmed_colour = 0;
std::string pen_shown;

void present(char kind) {
  presented += kind;
  present_frame();
  menu_shown += ui_state.ui_frame_state.setup_menu_state != 0 ? 'o' : '-';
  if (watched_pen)
    pen_shown += *watched_pen == full_colour ? 'f' : *watched_pen == dimmed_colour ? 'd' : '?';
  if (plat::frames_presented() == raise_popup_at)
    ui_popup_show("HI");
  popups_seen.push_back(ui_state.popup_frames);
}

// A UI loop still running when the run should end is left with Esc, and
// what it presents past the end is not kept.
uint32_t frames_wanted = 0;
bool held_past_end = false;

// A path of this process alone: ctest runs the tests side by side.
std::string scratch(const std::string& name) {
  return testing::TempDir() + "ui_frame_" + std::to_string(getpid()) + "_" + name;
}

void ui_loop_present() {
  if (plat::frames_presented() >= frames_wanted) {
    held_past_end = true;
    plat::input::headless::set_key(0x01, true);
    present_frame();
    return;
  }
  present('u');
}

class UiKeys : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();
    globals.keep(*Machine, run_options, run_state, ui_state, ui_run_hooks)
        .keep(ui_font_state, profiler, snapshot_state)
        .keep(host_options, frame_state)
        .keep(window_state, ui_adjuster_state)
        .keep_backend()
        .keep_standins();
    plat::set_backend(plat::Backend::headless);
    window_state.host_quit_requested = 0;  // a closed window reads as Esc pressed
    run_options = RunOptions{};
    setup.frame_rate = 60.0f;
    setup.screen_width = 256;
    setup.screen_height = 192;
    setup.default_visible_rect = {0, 255, 0, 191};
    driver.name = "testsys";
    driver.description = "Test System";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    Machine->visible_rect = setup.default_visible_rect;
    Machine->orientation = Machine->ui_orientation = 0;
    Machine->colour_depth = 8;
    Machine->screen_bitmap = osd_alloc_bitmap(256, 192, 8);
    run_state.presented_bitmap = Machine->screen_bitmap;
    host_options.autoframeskip = 0;
    host_options.frameskip = 0;
    host_options.throttle = 0;
    frame_state.frame_in_cycle = 0;
    ASSERT_EQ(window_startup(), 0);
    ASSERT_EQ(dinput_open_all(), 0);
    input_set_released(0);
    input_main_window_report(true);
    ASSERT_EQ(code_init(), 0);
    ui_area_from_screen(0, 0, 255, 191);
    Machine->ui_font = ui_font_create();
    ASSERT_NE(Machine->ui_font, nullptr);

    ui_run_hooks.present_frame = ui_loop_present;
    ui_state.ui_frame_state = UiFrameState{};
    ui_state.ui_frame_state.keyboard_status_frames = 240;
    ui_state.popup_text[0] = '\0';
    ui_state.popup_frames = 0;
    profiler.profiler_on = 0;
  }
  void TearDown() override {
    element_set_free(Machine->ui_font);
    Machine->ui_font = nullptr;
    input_codes_free();
    dinput_close_all();
    window_shutdown();
    osd_release_bitmap(Machine->screen_bitmap);
    for (const char* name : {"keys.txt", "states", "snaps"})
      fs::remove_all(scratch(name));
  }

  // A run's start: the key script from presented frame 0, the UI prepared,
  // the stand-ins recording.
  void start(const std::string& script) {
    plat::input::headless::reset();
    plat::reset_frames_presented();
    const std::string path = scratch("keys.txt");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(plat::input::load_script(path.c_str()), plat::ok);
    // the last case's keys go up: the host reports a change one read later
    poll_input_devices();
    poll_input_devices();
    ui_state.ui_frame_state = UiFrameState{};
    ui_state.ui_frame_state.keyboard_status_frames = 240;
    ui_session_init();
    standin_reset();
    standin_record(true);
    presented.clear();
    menu_shown.clear();
    popups_seen.clear();
    raise_popup_at = 0;
    pen_shown.clear();
  }
  // Emulated frames until the host has presented that many: 0; 1 when the
  // UI ends the run first; -1 when one of its loops still runs then.
  int run_to(uint32_t frames) {
    frames_wanted = frames;
    held_past_end = false;
    while (plat::frames_presented() < frames) {
      if (ui_frame_handler(run_state.presented_bitmap) != 0)
        return held_past_end ? -1 : 1;
      if (held_past_end)
        return -1;
      present('M');
    }
    return 0;
  }
  // The stand-in calls whose names start with prefix.
  static Calls calls_of(const std::string& prefix) {
    Calls out;
    for (const std::string& c : standin_calls())
      if (c.rfind(prefix, 0) == 0)
        out.push_back(c);
    return out;
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
};

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

// Adjusters that report each drawing as "ui_adjuster <index> <step>".
void recorded_adjuster(Bitmap*, int increment, int argument) {
  standin_call(("ui_adjuster " + std::to_string(argument) + " " + std::to_string(increment)).c_str());
}

void install_recorded_adjusters(int count) {
  ui_adjuster_state.ui_adjuster_list.count = count;
  for (int i = 0; i < count; ++i)
    ui_adjuster_state.ui_adjuster_list.entries[i] = {recorded_adjuster, i};
}

Calls repeated_call(const std::string& call, int times) { return Calls(static_cast<size_t>(times), call); }

Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A key pressed at frame p is seen by the UI's pass after frame p + 1 is
// presented: the host reads the keys after each frame it presents and
// reports a change on the first read without one, so the scripts leave two
// frames between changes.
TEST_F(UiKeys, EscEndsTheRunOnlyWithNoMenuOpenAndTheMenuAndAdjustersExcludeEachOther) {
  struct Case {
    const char* name;
    const char* keys;
    int adjusters;  // recording adjusters installed
    int debug;
    int ended;
    std::string shown;
    std::string menu;  // after each presented frame: 'o' the setup menu open, '-' closed
    Calls calls;       // the adjusters' own
  };
  const Case cases[] = {
      {"Esc with no menu open ends the run", "2 Escape down\n", 0, 0, 1, "MMM", "---", {}},
      {"Tab opens the menu and Tab again closes it", "2 Tab down\n4 Tab up\n6 Tab down\n8 Tab up\n", 0, 0, 0,
       "MMMuuuuuMM", "---oooo---", {}},
      // the machine stands still while the menu is open, and Esc only
      // reaches the menu
      {"the menu runs inside the pause", "2 Tab down\n4 Tab up\n5 Escape down\n7 Escape up\n", 0, 0, 0,
       "MMMuuuuMMM", "---ooo----", {}},
      {"tilde opens the adjusters, drawn each frame", "2 ` down\n4 ` up\n", 2, 0, 0, "MMMMMMMMMM", "----------",
       repeated_call("ui_adjuster 0 0", 7)},
      {"tilde again closes them, drawn that frame too", "2 ` down\n4 ` up\n6 ` down\n", 2, 0, 0, "MMMMMMMMMM",
       "----------", repeated_call("ui_adjuster 0 0", 5)},
      {"Tab closes the adjusters", "2 ` down\n4 ` up\n6 Tab down\n", 2, 0, -1, "MMMMMMMuuu", "-------ooo",
       repeated_call("ui_adjuster 0 0", 4)},
      {"tilde closes the menu and opens the adjusters", "2 Tab down\n4 Tab up\n5 ` down\n", 2, 0, 0,
       "MMMuuuuMMM", "---ooo----", repeated_call("ui_adjuster 0 0", 3)},
      {"down selects the next, right steps it up", "2 ` down\n4 Down down\n6 Down up\n8 Right down\n", 2, 0,
       0, "MMMMMMMMMM", "----------",
       Calls{"ui_adjuster 0 0", "ui_adjuster 0 0", "ui_adjuster 1 0", "ui_adjuster 1 0", "ui_adjuster 1 0",
             "ui_adjuster 1 0", "ui_adjuster 1 1"}},
      {"up from the first wraps to the last", "2 ` down\n4 Up down\n", 3, 0, 0, "MMMMMMMMMM", "----------",
       repeated_call("ui_adjuster 0 0", 2) + repeated_call("ui_adjuster 2 0", 5)},
      {"with the debug option tilde opens nothing", "2 ` down\n4 ` up\n", 2, 1, 0, "MMMMMMMMMM", "----------",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_options.debug = c.debug;
    start(c.keys);
    install_recorded_adjusters(c.adjusters);
    EXPECT_EQ(run_to(10), c.ended);
    EXPECT_EQ(presented, c.shown);
    EXPECT_EQ(menu_shown, c.menu);
    EXPECT_EQ(calls_of("ui_adjuster"), c.calls);
  }
}

// One 'M' is one emulated frame: the machine advances only on those.
TEST_F(UiKeys, PauseHoldsTheMachineShiftPauseStepsOneFrameAndPauseAloneResumes) {
  struct Case {
    const char* name;
    const char* keys;
    std::string shown;
  };
  const std::string pause = "2 P down\n4 P up\n";
  const Case cases[] = {
      {"paused", "2 P down\n4 P up\n", "MMM" + repeated("u", 17)},
      {"pause alone resumes", "2 P down\n4 P up\n9 P down\n11 P up\n", "MMMuuuuuuu" + repeated("M", 10)},
      {"each Shift+Pause runs one frame",
       "2 P down\n4 P up\n8 Left Shift down\n9 P down\n11 P up\n13 P down\n15 P up\n16 Left Shift up\n",
       "MMMuuuuuuuMuuuM" + repeated("u", 5)},
      {"the right Shift too", "2 P down\n4 P up\n8 Right Shift down\n9 P down\n11 P up\n12 Right Shift up\n",
       "MMMuuuuuuuM" + repeated("u", 9)},
      {"then Pause alone resumes",
       "2 P down\n4 P up\n8 Left Shift down\n9 P down\n11 P up\n13 Left Shift up\n15 P down\n17 P up\n",
       "MMMuuuuuuuMuuuuu" + repeated("M", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.keys);
    EXPECT_EQ(run_to(20), c.shown.back() == 'u' ? -1 : 0);
    EXPECT_EQ(presented, c.shown);
  }
}

// The prompt takes the next newly pressed key; one that names no position
// leaves it up, and Esc cancels it.
TEST_F(UiKeys, TheStatePromptTakesLettersAndDigitsOnly) {
  struct Case {
    const char* key;
    bool shift;  // Shift+F7: save
    const char* popup;
  };
  const Case cases[] = {
      {"A", false, "Load from position a"},
      {"Z", false, "Load from position z"},
      {"0", false, "Load from position 0"},
      {"9", false, "Load from position 9"},
      {"Keypad 0", false, "Load from position 0"},
      {"Keypad 9", false, "Load from position 9"},
      {"A", true, "Save to position a"},
      {"F1", false, "Load cancelled"},
      {"Space", false, "Load cancelled"},
      {"Keypad .", false, "Load cancelled"},
      {"Keypad Enter", true, "Save cancelled"},
      {"Escape", false, "Load cancelled"},
  };
  const fs::path dir = scratch("states");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string dir_text = dir.string();
  host_options.state_directory = const_cast<char*>(dir_text.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.shift ? " after Shift+F7" : " after F7"));
    const bool taken = std::string(c.popup).find("cancelled") == std::string::npos;
    std::string keys = std::string(c.shift ? "1 Left Shift down\n" : "") + "2 F7 down\n4 F7 up\n4 Left Shift up\n";
    keys += "6 " + std::string(c.key) + " down\n8 " + c.key + " up\n";
    const bool esc = std::string(c.key) == "Escape";
    if (!taken && !esc)
      keys += "10 Escape down\n12 Escape up\n";
    start(keys);
    machine_state_request_clear();
    EXPECT_EQ(run_to(16), 0);
    // the prompt stands from the press to the position's, or Esc
    EXPECT_EQ(presented, taken || esc ? "MMMuuuu" + repeated("M", 9) : "MMM" + repeated("u", 8) + repeated("M", 5));
    EXPECT_EQ(calls_of(c.popup[0] == 'S' ? "Save" : "Load"), Calls{c.popup});
    EXPECT_EQ(ui_state.popup_frames, 120 - static_cast<int>(presented.size() - presented.rfind('u') - 1));
    // the request reaches the main loop: a save writes the position's state file
    const std::string file = "testsys-" + std::string(1, c.popup[std::strlen(c.popup) - 1]) + ".sta";
    fs::remove(dir / file);
    machine_state_request_service();
    EXPECT_EQ(fs::exists(dir / file), taken && c.shift);
  }
}

// The pause loop draws the pop-up but does not count it down.
TEST_F(UiKeys, APopUpRaisedDuringAPauseStaysForThePauseAndCountsDownAfterIt) {
  start("2 P down\n4 P up\n9 P down\n11 P up\n");
  raise_popup_at = 5;
  EXPECT_EQ(run_to(15), 0);
  EXPECT_EQ(presented, "MMMuuuuuuu" + repeated("M", 5));
  EXPECT_EQ(popups_seen, (std::vector<int>{0, 0, 0, 0, 120, 120, 120, 120, 120, 120, 119, 118, 117, 116, 115}));
  EXPECT_EQ(calls_of("HI"), Calls{"HI"});
}

// The host dims every colour but the UI's while the machine is paused, from
// the pause's first frame to its last, and a step keeps it dimmed.
TEST_F(UiKeys, ThePausedDisplayIsDimmedAndComesBackAfterIt) {
  globals.keep(pen_state, host_options).at_restore(pens_close_display);
  host_options.gamma = 1.0f;
  Bitmap* frame = osd_alloc_bitmap(256, 192, 16);
  ASSERT_NE(frame, nullptr);
  run_state.presented_bitmap = frame;
  Machine->colour_depth = 16;
  pens_open_display(16, 0);
  const uint8_t palette[] = {255, 255, 255, 0, 0, 0, 255, 0, 0};
  uint32_t pens[3] = {};
  ASSERT_EQ(osd_setup_colors(3, palette, pens, 0, nullptr, nullptr), 0);
  watched_pen = &pen_state.blit_lookup32[pens[0]];
  full_colour = 0x00ffffff;
  dimmed_colour = 0x00a5a5a5;  // 255 x 0.65
  start("2 P down\n4 P up\n8 Left Shift down\n9 P down\n11 P up\n13 Left Shift up\n15 P down\n17 P up\n");
  EXPECT_EQ(run_to(20), 0);
  watched_pen = nullptr;
  run_state.presented_bitmap = Machine->screen_bitmap;
  osd_release_bitmap(frame);
  EXPECT_EQ(presented, "MMMuuuuuuuMuuuuu" + repeated("M", 4));
  EXPECT_EQ(pen_shown, "fff" + repeated("d", 13) + repeated("f", 4));
}

TEST_F(UiKeys, ResetSnapshotAndTheToolsKeys) {
  const fs::path dir = scratch("snaps");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string dir_text = dir.string();
  host_options.snapshot_directory = const_cast<char*>(dir_text.c_str());
  struct Case {
    const char* name;
    const char* keys;
    int restarts;      // high scores saved for a restart
    int snapshots;     // files written
    int profiler;      // on at the end
    int colours;       // colour count shown at the end
  };
  const Case cases[] = {
      {"F3 asks for a restart once per press", "2 F3 down\n", 1, 0, 0, 0},
      {"F12 takes one snapshot per press", "2 F12 down\n4 F12 up\n6 F12 down\n", 0, 2, 0, 0},
      {"Shift+F11 switches the profiler on", "1 Left Shift down\n2 F11 down\n", 0, 0, 1, 0},
      {"and again off", "1 Left Shift down\n2 F11 down\n4 F11 up\n6 F11 down\n", 0, 0, 0, 0},
      {"Ctrl+F11 shows the colour count", "1 Left Ctrl down\n2 F11 down\n", 0, 0, 0, 1},
      {"F11 alone is the host's", "2 F11 down\n", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    start(c.keys);
    ui_state.ui_frame_state.profiler_shown = ui_state.ui_frame_state.colour_count_shown = 0;
    profiler.profiler_on = 0;
    EXPECT_EQ(run_to(10), 0);
    EXPECT_EQ(presented, repeated("M", 10));
    EXPECT_EQ(static_cast<int>(calls_of("hiscore_finish").size()), c.restarts);
    const auto files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(files, c.snapshots);
    EXPECT_EQ(profiler.profiler_on, c.profiler);
    EXPECT_EQ(ui_state.ui_frame_state.profiler_shown, c.profiler);
    EXPECT_EQ(ui_state.ui_frame_state.colour_count_shown, c.colours);
  }
}

// A computer's keyboard is the machine's until Scroll Lock: no UI key works,
// not even Esc, while the status box shows for its 240 frames.
TEST_F(UiKeys, AComputerTakesNoUiKeyButScrollLockUntilPartialEmulation) {
  driver.flags = SYSFLAG_COMPUTER;
  Bitmap* expected = osd_alloc_bitmap(256, 192, 8);
  ASSERT_NE(expected, nullptr);
  ui_wrapped_text_box(expected,
                      "Keyboard Emulation Status\n-------------------------\nMode: FULL Emulation\nUI:   DISABLED\n"
                      "-------------------------\n**Use SCRLOCK to toggle**\n");
  start("2 Escape down\n2 F3 down\n2 P down\n6 Escape up\n6 F3 up\n6 P up\n"
        "250 ScrollLock down\n252 ScrollLock up\n260 F3 down\n270 Escape down\n");
  EXPECT_EQ(run_to(1), 0);
  const int bytes = 256 * 192;
  EXPECT_TRUE(std::equal(static_cast<uint8_t*>(expected->line[0]), static_cast<uint8_t*>(expected->line[0]) + bytes,
                         static_cast<uint8_t*>(Machine->screen_bitmap->line[0])))
      << "the full-emulation box";
  osd_release_bitmap(expected);
  EXPECT_EQ(run_to(239), 0);
  EXPECT_EQ(ui_state.ui_frame_state.keyboard_status_frames, 1);
  run_state.full_refresh_pending = 0;
  EXPECT_EQ(run_to(240), 0);
  EXPECT_EQ(ui_state.ui_frame_state.keyboard_status_frames, 0);
  EXPECT_EQ(run_state.full_refresh_pending, 1) << "the box's last frame asks for a redraw";
  EXPECT_EQ(run_to(252), 0);
  EXPECT_EQ(ui_state.ui_frame_state.keyboard_emulation_partial, 1);
  EXPECT_EQ(ui_state.ui_frame_state.keyboard_status_frames, 240 - 1);
  EXPECT_EQ(presented, repeated("M", 252)) << "P paused nothing";
  EXPECT_TRUE(calls_of("hiscore_finish").empty()) << "F3 asked for no restart";
  EXPECT_EQ(run_to(300), 1) << "Esc ends the run";
  EXPECT_EQ(presented.size(), 271u);
  EXPECT_EQ(calls_of("hiscore_finish").size(), 1u);
}

}  // namespace
