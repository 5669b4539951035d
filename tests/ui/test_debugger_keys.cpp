// The debugger's keys on the headless platform: the key reader's codes, the
// message box, and the stop, step and go of the instruction hook, with the
// frames the key loop presents driving a key script.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/host/window.h"
#include "src/machine/cpu_table.h"
#include "src/ui/debugger.h"
#include "src/ui/ui.h"
#include "tests/support/input_fixture.h"
#include "tests/ui/debugger_key_frames.h"

namespace {

namespace key {
constexpr uint8_t f5 = 0x3f, f8 = 0x42, f12 = 0x58, tilde = 0x29, esc = 0x01, a = 0x1e;
}

// The keys held from each presented frame on, and what a frame sees.
using debuggertest::frames;
using debuggertest::on_frame;
using debuggertest::present_scripted_frame;
using debuggertest::script;

uint32_t stepping_pc = 0;
// The Z80's window layout: registers, disassembly, two memory windows, command line.
const char z80_layout[20] = {27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1};
const CpuIntfEntry stepping_cpu = [] {
  CpuIntfEntry row{};
  row.describe = [](const void*, int index) -> const char* { return index == CPU_INFO_WIN_LAYOUT ? z80_layout : ""; };
  row.pc_peek = [] { return stepping_pc; };
  row.sp_peek = [] { return 0u; };
  row.listing_slot = cpu_listing_stub;  // the windows list the instructions
  row.addr_bits = 16;
  row.alignment = 1;
  return row;
}();

class DebuggerKeys : public inputtest::InputMachine {
 protected:
  void SetUp() override {
    InputMachine::SetUp();
    globals.keep(debugger_state, text_window_state, ui_run_hooks, window_state, cpu_table, run_state, run_options)
        .at_restore(text_window_state_reset)
        .keep_standins();
    text_window_state = TextWindowState{};
    text_window_state.paint_cell = [](uint8_t, uint8_t, uint32_t, uint32_t) {};
    Machine->debug_bitmap = nullptr;
    ui_run_hooks = {.present_frame = present_scripted_frame, .render_screen = nullptr};
    debugger_state = DebuggerState{};
    script.clear();
    frames = 0;
    on_frame = nullptr;
  }
  void TearDown() override {
    text_window_state_reset();
    InputMachine::TearDown();
  }
};

TEST_F(DebuggerKeys, TheKeyReaderSkipsF5AndTheBreakKeyAndAnswersTheNextKey) {
  script = {{1, {key::f5}}, {3, {key::tilde}}, {5, {}}, {6, {key::f12}}};
  EXPECT_EQ(debugger_wait_key(), IC_KEY_F1 + 11);
  EXPECT_GE(frames, 6);
  script = {{frames + 1, {}}, {frames + 2, {key::a}}};
  EXPECT_EQ(debugger_wait_key(), IC_KEY_A);
}

// A box in front of everything until a key: a text longer than its 60
// columns is cut at its edge.
TEST_F(DebuggerKeys, TheMessageBoxShowsItsTextUntilAKey) {
  win_init_engine(80, 36);
  static std::vector<uint8_t> painted_row;  // the box's text row as painted, seen during the wait
  painted_row.clear();
  on_frame = [] {
    if (frames != 1) return;
    EXPECT_EQ(win_exists(DEBUGGER_MESSAGE_WINDOW), 1);
    const TextWindow& box = text_window_state.windows[DEBUGGER_MESSAGE_WINDOW];
    EXPECT_STREQ(box.title, "Error");
    EXPECT_EQ(box.priority, 0);
    for (uint32_t c = 0; c < 80; ++c) painted_row.push_back(text_window_state.cache_glyph[7 * 80 + c]);
  };
  script = {{2, {key::esc}}};
  std::string text(70, 'x');
  EXPECT_EQ(debugger_message_box(debugger_default_colours[debugger_colour::ERROR], "Error", "%s!", text.c_str()),
            IC_KEY_ESC);
  ASSERT_EQ(painted_row.size(), 80u);
  EXPECT_EQ(painted_row[5], 'x') << "the first text column";
  EXPECT_EQ(painted_row[64], 'x') << "the last";
  EXPECT_EQ(painted_row[65], TW_GLYPH_VERTICAL) << "the frame";
  EXPECT_EQ(painted_row[66], TW_GLYPH_BACKGROUND) << "nothing past it";
  EXPECT_EQ(win_exists(DEBUGGER_MESSAGE_WINDOW), 0) << "closed with the key";
}

// The first instruction stops; F8 runs one instruction and stops at the
// next; F12 lets the machine run and hides the debugger's window.
TEST_F(DebuggerKeys, TheHookStopsStepsAndGoes) {
  cpu_table.cpu_slots[0].intf = &stepping_cpu;
  cpu_table.cpu_total = 1;
  cpu_table.active_cpu = 0;
  run_options.debugger_pixels_across = 640;
  run_options.debugger_pixels_down = 480;
  debugger_open();
  EXPECT_TRUE(window_state.debugger_shown);
  EXPECT_EQ(debugger_state.break_request, 1);

  stepping_pc = 0x0000;
  script = {{2, {key::f8}}, {3, {}}};
  debugger_hook();
  EXPECT_EQ(debugger_state.stopped, 1) << "stepping keeps it stopped";
  EXPECT_EQ(debugger_state.first_entry, 0);
  EXPECT_EQ(win_exists(1), 1);
  EXPECT_EQ(text_window_state.windows[1].flags & TW_HIDDEN, 0u) << "the working CPU's windows are shown";

  stepping_pc = 0x0066;
  script = {{frames + 2, {key::f12}}, {frames + 3, {}}};
  debugger_hook();
  EXPECT_EQ(debugger_state.cpus[0].dasm_cursor, 0x0066u) << "the step's new program counter";
  EXPECT_EQ(debugger_state.stopped, 0);
  EXPECT_FALSE(window_state.debugger_shown);
  const int presented = frames;
  debugger_hook();
  EXPECT_EQ(frames, presented) << "running: no key loop";

  debugger_shut();
  EXPECT_EQ(debugger_state.debugger_cpu, -1);
  EXPECT_EQ(win_exists(0), 0);
}

}  // namespace
