// A byte edited in a memory window reaches the machine's next frames: the
// ColecoVision's maps and video on a test machine of ours (the free BIOS
// and the demo cartridge loaded by its init), run headless through the real
// run sequence with the debugger on. The run goes on from the first stop,
// the break key stops it in the demo's main loop, the ball's X (0x6000) is
// typed as C0 in memory window 1, and the run goes on: the frames after it
// draw the ball 144 pixels further right than before.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/host/options.h"
#include "src/host/platform/input.h"
#include "src/machine/regions.h"
#include "src/systems/coleco.h"
#include "src/ui/debugger.h"
#include "src/ui/ui.h"
#include "tests/support/test_machine.h"

namespace {

// Scan codes of the keys typed.
constexpr uint8_t ESC = 0x01, F12 = 0x58, TILDE = 0x29, KEY_A = 0x1e, KEY_C = 0x2e, KEY_0 = 0x0b;
constexpr int BALL_LINE = 128;  // the ball's Y is 119: its lines are 120-135

void load(const char* path, uint32_t at) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uint8_t* memory = region_base(REGION_CPU0);
  if (memory && at + bytes.size() <= 0x10000)
    std::copy(bytes.begin(), bytes.end(), memory + at);
}
void load_bios_and_demo() {
  load(PLEN_DEMO_DIR "/coleco.rom", 0x0000);
  load(PLEN_DEMO_DIR "/demo.rom", 0x8000);
}

// What the run does, step by step, from the debugger's frames (keys typed
// at a stop) and the machine's frames (the break key, the lines read).
enum Step { first_stop, running, breaking, editing, after_edit, done };
struct Plan {
  Step step = first_stop;
  std::vector<uint8_t> keys;  // still to type at this stop
  bool key_down = false;
  int key_frames = 0;         // frames the key has been held, or let go
  int frames = 0;             // machine frames in this step
  int stopped_frames = 0;     // frames the debugger presented
  std::vector<uint32_t> before, after;  // the ball's line
};
Plan plan;
void (*host_present)() = nullptr;

std::vector<uint32_t> ball_line() {
  std::vector<uint32_t> line;
  for (int x = 0; x < 256; ++x) line.push_back(pen_get(Machine->screen_bitmap, x, BALL_LINE));
  return line;
}

// Each frame the debugger presents while stopped: the next key pressed or
// let go.
void debugger_frame() {
  using plat::input::headless::set_key;
  ++plan.stopped_frames;
  if (plan.step == breaking && debugger_state.stopped) {
    set_key(TILDE, false);
    DebuggerCpuState& c = debugger_state.cpus[0];
    c.focus = FOCUS_MEM1;  // from the command line's next key on
    c.mem[0].base = 0x6000;
    c.mem[0].cursor_offset = c.mem[0].nibble = 0;
    plan.keys = {KEY_A, KEY_C, KEY_0, F12};
    plan.step = editing;
  } else if (debugger_state.stopped && plan.keys.empty() && !plan.key_down &&
             (plan.step != first_stop || plan.stopped_frames >= 20)) {
    // the first stop runs on once the start-up screens' keys are let go; a
    // stop the plan does not expect runs on too, so the run cannot hang
    plan.keys = {F12};
  }
  // a key is held two frames and let go for two: the key reader sees each
  // change on the poll after it
  if (plan.key_down) {
    if (++plan.key_frames == 2) {
      set_key(plan.keys.front(), false);
      plan.keys.erase(plan.keys.begin());
      plan.key_down = false;
      plan.key_frames = 0;
    }
  } else if (!plan.keys.empty() && ++plan.key_frames > 2) {
    set_key(plan.keys.front(), true);
    plan.key_down = true;
    plan.key_frames = 0;
    // the run key is the last: the key reader takes it and the machine runs
    if (plan.keys.size() == 1) {
      plan.step = plan.step == first_stop ? running : after_edit;
      plan.frames = 0;
    }
  }
  host_present();
}

// Each machine frame: the break key held after a few frames, the ball's
// line read before the stop and a few frames after the edit, then Esc ends
// the run.
void machine_frame() {
  if (++plan.frames == 1 && plan.key_down) {  // the run key, let go
    plat::input::headless::set_key(plan.keys.front(), false);
    plan.keys.clear();
    plan.key_down = false;
    plan.key_frames = 0;
  }
  if (plan.step == running && plan.frames == 20) {
    plan.before = ball_line();
    plat::input::headless::set_key(TILDE, true);
    plan.step = breaking;
  } else if (plan.step == after_edit && plan.frames == 5) {
    plan.after = ball_line();
    plat::input::headless::set_key(ESC, true);
    plan.step = done;
  }
}

class DebuggerFrame : public testsupport::TestMachine {
 protected:
  DebuggerFrame() : TestMachine("tests/ui", "dbgframe", "Debugger Frame Test Machine") {}
  void SetUp() override {
    TestMachine::SetUp();
    globals.keep(debugger_state, ui_run_hooks, host_options);
    setup = *coleco.config;
    setup.video_eof_cb = machine_frame;
    driver.port_defs = coleco_input_ports;
    driver.init_cb = load_bios_and_demo;
    run_options.debug = 1;
    host_options.frames_to_run = 3000;  // a run that loses its way still ends
    plan = Plan{};
    host_present = ui_run_hooks.present_frame;
    ui_run_hooks.present_frame = debugger_frame;
  }
};

TEST_F(DebuggerFrame, AByteTypedIntoAMemoryWindowMovesTheBall) {
  keys("1 O down\n2 K down\n4 Space down\n6 Return down\n8 O up\n8 K up\n8 Space up\n8 Return up\n");
  ASSERT_EQ(run(), 0) << out << err;
  ASSERT_EQ(plan.step, done) << "the run ended before the edit showed";
  // the columns that changed: the ball's old place and its new one
  std::vector<int> changed;
  for (int x = 0; x < 256; ++x)
    if (plan.before[size_t(x)] != plan.after[size_t(x)]) changed.push_back(x);
  ASSERT_FALSE(changed.empty()) << "the frame after the edit draws the same line";
  EXPECT_GE(changed.front(), 48) << "the ball was at X 48";
  EXPECT_LT(changed.front(), 64);
  EXPECT_GE(changed.back(), 192) << "and is drawn at X 0xC0";
  EXPECT_LT(changed.back(), 208);
  for (int x : changed) EXPECT_TRUE((x >= 48 && x < 64) || (x >= 192 && x < 208)) << "column " << x;
}

}  // namespace
