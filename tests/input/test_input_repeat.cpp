// A port refresh that finds everything as the last one left it, when that one
// changed nothing, takes that one's ports; the user interface's key tests
// keep each type's result within a run of queries. The same frames with every
// refresh run in full and every answer asked of the host must give the same
// ports, the same warnings, the same reset pulses and the same user-interface
// answers: with keys held on and changing, and with each thing the ports
// depend on changed while the keys stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "src/host/window.h"
#include "tests/support/input_fixture.h"
#include "src/machine/profiler.h"
#include "src/machine/run_options.h"
#include "src/osd.h"

namespace {

using namespace inputtest;

constexpr const char* T = IP_NAME_FROM_TABLE;
constexpr uint32_t key_b = IC_KEY_A + 1, key_g = IC_KEY_A + 6, key_n = IC_KEY_A + 13;
constexpr uint8_t scan_5 = 0x06, scan_tab = 0x0f;

class Repeat : public TableMachine {
 public:
  void TearDown() override {
    port_refresh_repeats_allow(1);
    input_code_keep_answers(1);
    input_loop_hooks.reset_pulse = nullptr;
    TableMachine::TearDown();
  }

  // Port 0: sticks, a toggle, an impulse, a coin, a start, a key row and a
  // cheat-only button; port 1: a vertical-blank bit, a reset button and an
  // impulse of no length; port 2: a paddle.
  void make_rows() {
    const InputPortDef defs[] = {
        {0, 0, PORT_START, nullptr},
        {0x01, 0, IPT_STICK_UP | IPF_NO_DIAGONALS, T},
        {0x02, 0, IPT_STICK_LEFT | IPF_NO_DIAGONALS, T},
        {0x04, 0, IPT_BUTTON_1 | IPF_FLIPFLOP, T},
        {0x08, 0, IPT_BUTTON_2 | IPF_IMPULSE | (3 << 8), T},
        {0x10, 0, IPT_COIN_1, T},
        {0x20, 0x20, IPT_START_1, T},
        {0x40, 0, IPT_TILT_SWITCH, "A"},
        {IC_KEY_A, IC_NONE, IPT_CONTINUATION, nullptr},
        {0x80, 0, IPT_BUTTON_1 | IPF_NEEDS_CHEATS, T},
        {0, 0, PORT_START, nullptr},
        {0x01, 0, IPT_VBLANK, nullptr},
        {0x02, 0, IPT_SERVICE_1 | IPF_PULSE_RESET, T},
        {0x04, 0, (IPT_SERVICE_1 + 1) | IPF_IMPULSE, T},
        {0, 0, PORT_START, nullptr},
        {0xff, 0x80, IPT_PADDLE, T},
        {0x00, 0xff, ipt_analog_params(100, 16), nullptr},
        {0, 0, IPT_TERMINATOR, nullptr},
    };
    port_rows_free(Machine->input_ports);
    Machine->input_ports = port_rows_expand(defs);
    ASSERT_NE(Machine->input_ports, nullptr);
    row(11).combo = combo({key_n});  // the key row above folds into its row: the reset button is row 11
    row(12).combo = combo({key_g});
  }
  InputPort& row(int i) { return Machine->input_ports[i]; }
  void vblank_duration(int us) { setup.vblank_duration = us; }
  DefaultInputRow& table_row(uint32_t type) {
    DefaultInputRow* t = default_input_table;
    while (t->type != type)
      ++t;
    return *t;
  }

  struct Frame {
    const char* what;
    std::vector<uint8_t> held;
    void (*change)(Repeat&);  // before the frame's poll
    bool profiled = false;
  };

  struct Run {
    std::vector<int> seen;  // per frame: ports 0-2 after the refresh and after the vertical blank
    std::vector<int> repeated;
    std::string log;
    int pulses = 0;
  };

  static int pulses;

  Run run(bool fast, const std::vector<Frame>& frames) {
    restore_table();
    run_options.cheat = 0;
    coin_state.coin_lockout[0] = 0;
    setup.vblank_duration = 2500;
    port_refresh_repeats_allow(fast ? 1 : 0);
    input_code_keep_answers(fast ? 1 : 0);
    EXPECT_EQ(code_init(), 0);
    make_rows();
    hold({});
    port_analog_init_request();
    pulses = 0;
    input_loop_hooks.reset_pulse = [](int) { ++pulses; };
    entry_state.log_switch = 1;  // no log file: the text reaches standard error
    testing::internal::CaptureStderr();
    Run r;
    for (const Frame& f : frames) {
      if (f.change)
        f.change(*this);
      set_devices(f.held, {});
      poll_input_devices();
      if (f.profiled) {
        static uint32_t ticks = 0;
        uint32_t (*source)() = profiler.profiler_tick_source;
        profiler.profiler_tick_source = [] { return ++ticks; };
        profiler_switch_on();
        port_values_refresh();
        profiler_switch_off();
        profiler.profiler_tick_source = source;
      } else {
        port_values_refresh();
      }
      r.repeated.push_back(port_refresh_repeated());
      for (int port = 0; port < 3; ++port)
        r.seen.push_back(port_value_get(port));
      port_values_after_vblank();
      for (int port = 0; port < 3; ++port)
        r.seen.push_back(port_value_get(port));
    }
    r.log = testing::internal::GetCapturedStderr();
    entry_state.log_switch = 0;
    r.pulses = pulses;
    return r;
  }

};

int Repeat::pulses = 0;

TEST_F(Repeat, GivesWhatTheFullRefreshGives) {
  using R = Repeat;
  const std::vector<Frame> frames = {
      {"nothing", {}, nullptr},
      {"nothing again", {}, nullptr},
      {"... and again", {}, nullptr},
      {"up", {scan::up}, nullptr},
      {"up held on", {scan::up}, nullptr},
      {"... on", {scan::up}, nullptr},
      {"the up row's mask wider", {scan::up}, [](R& t) { t.row(1).mask = 0x03; }},
      {"... held on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
      {"the start row's default flipped", {scan::up}, [](R& t) { t.row(6).default_value ^= 0x20; }},
      {"... held on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
      {"the table's start now 1 or up",
       {scan::up},
       [](R& t) {
         t.table_row(IPT_START_1).combo = combo({IC_KEY_0 + 1, IC_OR, IC_KEY_UP});
       }},
      {"... held on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
      {"up and left, 4-way", {scan::up, scan::left}, nullptr},
      {"... held on", {scan::up, scan::left}, nullptr},
      {"... and on", {scan::up, scan::left}, nullptr},
      {"the left row 8-way", {scan::up, scan::left}, [](R& t) { t.row(2).type &= ~IPF_NO_DIAGONALS; }},
      {"... held on", {scan::up, scan::left}, nullptr},
      {"... and on", {scan::up, scan::left}, nullptr},
      {"A and B", {scan::a, scan::b}, nullptr},
      {"... held on", {scan::a, scan::b}, nullptr},
      {"... and on", {scan::a, scan::b}, nullptr},
      {"the key row now A but not B",
       {scan::a, scan::b},
       [](R& t) {
         t.row(7).combo = combo({IC_KEY_A, IC_NOT, key_b});
       }},
      {"... held on", {scan::a, scan::b}, nullptr},
      {"... and on", {scan::a, scan::b}, nullptr},
      {"B let go", {scan::a}, nullptr},
      {"... held on", {scan::a}, nullptr},
      {"... and on", {scan::a}, nullptr},
      {"A's press taken by a once-only test", {scan::a}, [](R&) { input_code_down_once(IC_KEY_A); }},
      {"... held on", {scan::a}, nullptr},
      {"... and on", {scan::a}, nullptr},
      {"G: the impulse of no length", {scan::g}, nullptr},
      {"... held on: a warning each frame", {scan::g}, nullptr},
      {"... and on", {scan::g}, nullptr},
      {"the table's button 1 now Ctrl or G",
       {scan::g},
       [](R& t) {
         t.table_row(IPT_BUTTON_1).combo = combo({IC_KEY_LCONTROL, IC_OR, key_g});
       }},
      {"... held on", {scan::g}, nullptr},
      {"... and on", {scan::g}, nullptr},
      {"cheats on", {scan::g}, [](R&) { run_options.cheat = 1; }},
      {"... held on", {scan::g}, nullptr},
      {"... and on", {scan::g}, nullptr},
      {"cheats off", {scan::g}, [](R&) { run_options.cheat = 0; }},
      {"... held on", {scan::g}, nullptr},
      {"... and on", {scan::g}, nullptr},
      {"nothing", {}, nullptr},
      {"Alt: an impulse of 3", {scan::lalt}, nullptr},
      {"... held", {scan::lalt}, nullptr},
      {"... held on", {scan::lalt}, nullptr},
      {"... and on", {scan::lalt}, nullptr},
      {"... and on", {scan::lalt}, nullptr},
      {"... and on", {scan::lalt}, nullptr},
      {"coin", {scan_5}, nullptr},
      {"... held on", {scan_5}, nullptr},
      {"... and on", {scan_5}, nullptr},
      {"coin locked out", {scan_5}, [](R&) { coin_state.coin_lockout[0] = 1; }},
      {"... held on", {scan_5}, nullptr},
      {"... and on", {scan_5}, nullptr},
      {"coin free again", {scan_5}, [](R&) { coin_state.coin_lockout[0] = 0; }},
      {"... held on", {scan_5}, nullptr},
      {"... and on", {scan_5}, nullptr},
      {"N: a reset pulse", {scan::n}, nullptr},
      {"... held on", {scan::n}, nullptr},
      {"... and on", {scan::n}, nullptr},
      {"... and on", {scan::n}, nullptr},
      {"paddle right", {scan::right}, nullptr},
      {"... held on", {scan::right}, nullptr},
      {"... and on", {scan::right}, nullptr},
      {"the paddle re-centred", {scan::right}, [](R&) { port_analog_init_request(); }},
      {"... held on", {scan::right}, nullptr},
      {"... and on", {scan::right}, nullptr},
      {"the paddle let go", {}, nullptr},
      {"... nothing", {}, nullptr},
      {"a vertical blank of no length", {}, [](R& t) { t.vblank_duration(0); }},
      {"... again: a warning each frame", {}, nullptr},
      {"the vertical blank back", {}, [](R& t) { t.vblank_duration(2500); }},
      {"... nothing", {}, nullptr},
      {"the profiler on", {}, nullptr, true},
      {"... off", {}, nullptr},
      {"up", {scan::up}, nullptr},
      {"... held on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
      {"the rows made again, up held", {scan::up}, [](R& t) { t.make_rows(); }},
      {"... held on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
      {"everything let go", {}, nullptr},
      {"... nothing", {}, nullptr},
  };

  Run fast = run(true, frames);
  Run full = run(false, frames);

  ASSERT_EQ(fast.seen.size(), full.seen.size());
  for (size_t i = 0; i < fast.seen.size(); ++i) {
    size_t f = i / 6;
    int k = static_cast<int>(i % 6);
    EXPECT_EQ(fast.seen[i], full.seen[i]) << frames[f].what << ", port " << k % 3
                                          << (k < 3 ? " after the refresh" : " after the vertical blank");
  }
  EXPECT_EQ(fast.log, full.log);
  EXPECT_EQ(fast.pulses, full.pulses);
  EXPECT_EQ(full.pulses, 1);
  EXPECT_NE(full.log.find("IPF_IMPULSE with length = 0"), std::string::npos);
  EXPECT_NE(full.log.find("vblank_duration = 0"), std::string::npos);

  // The frames do take the repeat where nothing changed, and the reference never does.
  int repeated = 0;
  for (size_t f = 0; f < frames.size(); ++f) {
    EXPECT_EQ(full.repeated[f], 0) << frames[f].what;
    repeated += fast.repeated[f];
  }
  EXPECT_GE(repeated, 15);
  // The port values move: every bit of port 0 is seen set and clear.
  int set = 0, clear = 0;
  for (size_t f = 0; f < frames.size(); ++f) {
    set |= full.seen[f * 6];
    clear |= ~full.seen[f * 6] & 0xff;
  }
  EXPECT_EQ(set, 0xff);
  EXPECT_EQ(clear, 0xff);
}

// The refresh's reset forgets the refresh left and the rows resolved, and
// allows repeats again: the frame after it is refreshed in full, those after
// that repeat, and the ports stay those of the reference.
TEST_F(Repeat, TheResetForgetsTheRefreshLeftAndAllowsRepeatsAgain) {
  using R = Repeat;
  const std::vector<Frame> frames = {
      {"up", {scan::up}, nullptr},
      {"... held on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
      {"repeats refused", {scan::up}, [](R&) { port_refresh_repeats_allow(0); }},
      {"... held on", {scan::up}, nullptr},
      {"the reset", {scan::up}, [](R&) { port_refresh_reset(); }},
      {"... held on", {scan::up}, nullptr},
      {"... and on", {scan::up}, nullptr},
  };
  Run fast = run(true, frames);
  Run full = run(false, frames);
  EXPECT_EQ(fast.seen, full.seen);
  EXPECT_EQ(fast.repeated, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1, 1}));
}

// The user interface's key tests in runs of queries, as a frame asks them,
// against every answer asked of the host: presses, holds, a sequence of five
// codes, the table's sequence changed, a press memory taken and a pending
// quit (each Esc query flips).
TEST_F(Repeat, UserInterfaceTestsGiveWhatAskingEveryTimeGives) {
  struct Step {
    const char* what;
    std::vector<uint8_t> held;
    bool quit;
    void (*change)(Repeat&);
  };
  const std::vector<Step> steps = {
      {"nothing", {}, false, nullptr},
      {"Esc", {scan::esc}, false, nullptr},
      {"... held on", {scan::esc}, false, nullptr},
      {"Tab", {scan_tab}, false, nullptr},
      {"Tab and Alt", {scan_tab, scan::lalt}, false, nullptr},
      {"... held on", {scan_tab, scan::lalt}, false, nullptr},
      {"Tab alone", {scan_tab}, false, nullptr},
      {"the menu now Tab but not B", {scan_tab}, false,
       [](Repeat& t) { t.table_row(IPT_UI_CONFIG_MENU).combo = combo({IC_KEY_TAB, IC_NOT, key_b}); }},
      {"... B too", {scan_tab, scan::b}, false, nullptr},
      {"up", {scan::up}, false, nullptr},
      {"... held on", {scan::up}, false, nullptr},
      {"up's press taken", {scan::up}, false, [](Repeat&) { input_code_down_once(IC_KEY_UP); }},
      {"... held on", {scan::up}, false, nullptr},
      {"F11: the frame rate's five codes", {scan::f11}, false, nullptr},
      {"... held on", {scan::f11}, false, nullptr},
      {"F11 and Shift", {scan::f11, scan::lshift}, false, nullptr},
      {"F11 again alone", {scan::f11}, false, nullptr},
      {"a quit pending", {}, true, nullptr},
      {"... Esc flips on", {}, true, nullptr},
      {"no quit", {}, false, nullptr},
      {"Esc again", {scan::esc}, false, nullptr},
  };
  const int types[] = {IPT_UI_CANCEL, IPT_UI_CONFIG_MENU, IPT_UI_SHOW_FPS, IPT_UI_UP, IPT_UI_CANCEL, IPT_UI_UP};

  auto answers = [&](bool keep) {
    restore_table();
    input_code_keep_answers(keep ? 1 : 0);
    EXPECT_EQ(code_init(), 0);
    hold({});
    std::vector<int> seen;
    for (const Step& s : steps) {
      if (s.change)
        s.change(*this);
      set_devices(s.held, {});
      poll_input_devices();
      window_state.host_quit_requested = s.quit ? 1 : 0;
      for (int pass = 0; pass < 2; ++pass) {  // two runs between the same polls
        input_code_queries_begin();
        for (int type : types) {
          seen.push_back(ui_key_hit(type));
          seen.push_back(ui_key_hit_repeat(type, 1));
        }
        seen.push_back(input_code_down(IC_KEY_ESC));
        input_code_queries_end();
      }
      window_state.host_quit_requested = 0;
    }
    return seen;
  };
  std::vector<int> kept = answers(true);
  std::vector<int> asked = answers(false);
  ASSERT_EQ(kept.size(), asked.size());
  const size_t per_step = kept.size() / steps.size();
  int hits = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i], asked[i]) << steps[i / per_step].what << ", answer " << i % per_step;
    hits += asked[i];
  }
  EXPECT_GE(hits, 10) << "the steps do press the types' keys";
}

}  // namespace
