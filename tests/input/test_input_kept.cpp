// A port refresh asks each key once while the host's epoch says key answers
// repeat, and keeps a row's result while nothing it depends on changes. The
// same frames with every query asked of the host must give the same ports,
// the same user-interface answers, the same press memories and the same
// queries seen by the profiler: with keys changing, a change the refresh's
// own poll finds, Esc while a quit is pending (each query flips it), console
// mode (a query takes the key), the focus lost, the pause, the devices
// opened again and a row given another sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/host/input.h"
#include "src/host/window.h"
#include "tests/support/input_fixture.h"
#include "src/machine/profiler.h"
#include "src/osd.h"

namespace {

using namespace inputtest;

constexpr const char* T = IP_NAME_FROM_TABLE;
constexpr uint32_t key_b = IC_KEY_A + 1, key_g = IC_KEY_A + 6;

class KeptAnswers : public InputMachine {
 public:
  void SetUp() override { InputMachine::start(true); }
  void TearDown() override {
    input_code_keep_answers(1);
    window_state.host_quit_requested = 0;
    InputMachine::TearDown();
  }

  // What else happens before the frame's poll.
  enum class Also { nothing, focus_lost, paused, reopened, reassigned, profiled };

  struct Frame {
    const char* what;
    std::vector<uint8_t> held;
    std::vector<int> buttons;  // joystick 1's
    bool quit;                 // a quit pending from the frame's poll on
    bool on_screen;
    const char* console;       // bytes waiting on the console
    bool poll_in_refresh;      // no poll before: a quarter second passed, the refresh's first query polls
    bool ui_between;           // the user interface asks Esc and A once more after the refresh
    Also also = Also::nothing;
  };

  struct Seen {
    std::string frame;
    std::string what;
    int value;
  };

  std::vector<Seen> run(bool keep, const std::vector<Frame>& frames) {
    const InputPortDef defs[] = {
        {0, 0, PORT_START, nullptr},
        {0x01, 0, IPT_TILT_SWITCH, "Esc"},
        {IC_KEY_ESC, IC_NONE, IPT_CONTINUATION, nullptr},
        {0x02, 0, IPT_BUTTON_1, T},  // Ctrl or joystick button 1: a joystick is asked
        {0x04, 0, IPT_STICK_UP | IPF_NO_DIAGONALS, T},
        {0x08, 0, IPT_STICK_LEFT | IPF_NO_DIAGONALS, T},
        {0x10, 0, IPT_STICK_DOWN | IPF_NO_DIAGONALS, T},
        {0x20, 0, IPT_BUTTON_2 | IPF_FLIPFLOP, T},
        {0x40, 0, (IPT_BUTTON_1 + 2) | IPF_IMPULSE | (2 << 8), T},
        {0x80, 0, IPT_START_1, T},
        {0, 0, PORT_START, nullptr},
        {0x01, 0, IPT_SERVICE_1, T},
        {0x02, 0, IPT_SERVICE_1 + 1, T},
        {0x04, 0, IPT_SERVICE_1 + 2, T},
        {0x08, 0, IPT_START_1 + 1, T},
        {0, 0, IPT_TERMINATOR, nullptr},
    };
    port_rows_free(Machine->input_ports);
    Machine->input_ports = port_rows_expand(defs);
    EXPECT_NE(Machine->input_ports, nullptr);
    InputPort* rows = Machine->input_ports;
    rows[3].combo = combo({IC_KEY_UP});            // the sticks from keys alone: their results keep
    rows[4].combo = combo({IC_KEY_LEFT});
    rows[5].combo = combo({IC_KEY_DOWN, IC_NOT, IC_KEY_UP});
    rows[6].combo = combo({key_g});
    rows[7].combo = combo({key_b});
    rows[8].combo = combo({IC_KEY_A, IC_OR, IC_KEY_ESC});
    rows[10].combo = combo({IC_KEY_A, IC_NOT, key_b});
    rows[11].combo = combo({IC_KEY_ESC, IC_OR, key_g});
    rows[12].combo = combo({key_b, IC_KEY_A, IC_OR, key_g, IC_OR, IC_KEY_ESC});  // too long to keep
    rows[13].combo = combo({IC_FROM_ABOVE});

    // Both runs start from the same host state (Esc's flips count on across frames).
    window_state.host_quit_requested = 0;
    plat::window::headless::set_focus(true);
    dinput_close_all();
    EXPECT_EQ(dinput_open_all(), 0);
    input_set_released(0);
    input_code_keep_answers(keep ? 1 : 0);
    EXPECT_EQ(code_init(), 0);
    input_main_window_report(true);
    plat::console::headless::reset();
    set_devices({}, {});
    poll_input_devices();
    poll_input_devices();

    std::vector<Seen> seen;
    for (const Frame& f : frames) {
      auto note = [&](const char* what, int value) { seen.push_back({f.what, what, value}); };
      set_devices(f.held, f.buttons);
      plat::window::headless::set_focus(f.also != Also::focus_lost);
      input_set_released(f.also == Also::paused ? 1 : 0);  // as the pause releases the devices
      if (f.also == Also::reopened) {
        dinput_close_all();
        EXPECT_EQ(dinput_open_all(), 0);
        input_set_released(0);
      }
      if (f.also == Also::reassigned)
        rows[10].combo = combo({IC_KEY_A, IC_OR, key_b});  // the first code as before: the rows still resolve
      input_main_window_report(f.on_screen);
      if (f.console)
        plat::console::headless::push_bytes(f.console);
      if (f.poll_in_refresh)
        plat::clock::headless::advance(plat::clock::ticks_per_second() / 2);
      else
        poll_input_devices();  // the frame's poll, as its presentation has
      window_state.host_quit_requested = f.quit ? 1 : 0;
      if (f.also == Also::profiled) {
        // Each mark reads a clock one tick on: the input's sum counts its queries.
        static uint32_t ticks = 0;
        uint32_t (*source)() = profiler.profiler_tick_source;
        profiler.profiler_tick_source = [] { return ++ticks; };
        uint64_t before = profiler.profiler_ring[profiler.profiler_frame][PROFILER_INPUT];
        profiler_switch_on();
        port_values_refresh();
        profiler_switch_off();
        profiler.profiler_tick_source = source;
        uint64_t& sum = profiler.profiler_ring[profiler.profiler_frame][PROFILER_INPUT];
        note("queries seen by the profiler", static_cast<int>(sum - before));
        sum = before;
      } else {
        port_values_refresh();
      }
      note("port 0", port_value_get(0));
      note("port 1", port_value_get(1));
      port_values_after_vblank();
      note("port 0 after the vertical blank", port_value_get(0));
      if (f.ui_between) {
        note("UI cancel", ui_key_hit(IPT_UI_CANCEL));
        note("A once", input_code_down_once(IC_KEY_A));
      }
    }
    return seen;
  }
};

TEST_F(KeptAnswers, GiveWhatAskingEveryTimeGives) {
  const std::vector<Frame> frames = {
      {"nothing", {}, {}, false, true, nullptr, false, false},
      {"nothing again", {}, {}, false, true, nullptr, false, true},
      {"up", {scan::up}, {}, false, true, nullptr, false, false},
      {"up held: the report catches up", {scan::up}, {}, false, true, nullptr, false, false},
      {"up held on", {scan::up}, {}, false, true, nullptr, false, false},
      {"up and left: 4-way", {scan::up, scan::left}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::up, scan::left}, {}, false, true, nullptr, false, false},
      {"down and up", {scan::down, scan::up}, {}, false, true, nullptr, false, false},
      {"down alone", {scan::down}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::down}, {}, false, true, nullptr, false, false},
      {"G flips", {scan::g}, {}, false, true, nullptr, false, false},
      {"... held", {scan::g}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::g}, {}, false, true, nullptr, false, false},
      {"B: an impulse", {scan::b}, {}, false, true, nullptr, false, false},
      {"... held", {scan::b}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::b}, {}, false, true, nullptr, false, false},
      {"A, asked once by the UI too", {scan::a}, {}, false, true, nullptr, false, true},
      {"... held", {scan::a}, {}, false, true, nullptr, false, true},
      {"... held on", {scan::a}, {}, false, true, nullptr, false, false},
      {"A and B", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"... a row now A or B", {scan::a, scan::b}, {}, false, true, nullptr, false, false, Also::reassigned},
      {"... held on, the profiler on", {scan::a, scan::b}, {}, false, true, nullptr, false, false, Also::profiled},
      {"... the focus lost", {scan::a, scan::b}, {}, false, true, nullptr, false, false, Also::focus_lost},
      {"... still lost", {scan::a, scan::b}, {}, false, true, nullptr, false, false, Also::focus_lost},
      {"... the focus back", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"... paused", {scan::a, scan::b}, {}, false, true, nullptr, false, false, Also::paused},
      {"... still paused", {scan::a, scan::b}, {}, false, true, nullptr, false, false, Also::paused},
      {"... running again", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"... the devices opened again", {scan::a, scan::b}, {}, false, true, nullptr, false, false, Also::reopened},
      {"... held on", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"... and joystick button 1, keys unchanged", {scan::a, scan::b}, {0}, false, true, nullptr, false, false},
      {"... the button let go", {scan::a, scan::b}, {}, false, true, nullptr, false, false},
      {"joystick button 1", {}, {0}, false, true, nullptr, false, false},
      {"... held", {}, {0}, false, true, nullptr, false, false},
      {"... let go", {}, {}, false, true, nullptr, false, false},
      {"Ctrl", {scan::lctrl}, {}, false, true, nullptr, false, false},
      {"... held on", {scan::lctrl}, {}, false, true, nullptr, false, false},
      {"left, found by the refresh's own poll", {scan::left}, {}, false, true, nullptr, true, false},
      {"... held", {scan::left}, {}, false, true, nullptr, false, false},
      {"up, found by the refresh's own poll", {scan::up}, {}, false, true, nullptr, true, false},
      {"... and polled again there", {scan::up}, {}, false, true, nullptr, true, false},
      {"Esc", {scan::esc}, {}, false, true, nullptr, false, true},
      {"... held", {scan::esc}, {}, false, true, nullptr, false, true},
      {"a quit pending", {}, {}, true, true, nullptr, false, true},
      {"... Esc flips on", {}, {}, true, true, nullptr, false, true},
      {"... and on, with G", {scan::g}, {}, true, true, nullptr, false, true},
      {"... and on, G held", {scan::g}, {}, true, true, nullptr, false, false},
      {"no quit", {scan::g}, {}, false, true, nullptr, false, false},
      {"... G held on", {scan::g}, {}, false, true, nullptr, false, false},
      {"console mode, no key", {}, {}, false, false, nullptr, false, false},
      {"console mode, a key waiting", {}, {}, false, false, "x", false, false},
      {"console mode, two keys", {}, {}, false, false, "xy", false, true},
      {"... the second", {}, {}, false, false, nullptr, false, true},
      {"console mode with a quit pending", {}, {}, true, false, "z", false, true},
      {"the window back, nothing held", {}, {}, false, true, nullptr, false, false},
      {"... up", {scan::up}, {}, false, true, nullptr, false, false},
      {"... up held on", {scan::up}, {}, false, true, nullptr, false, false},
  };

  std::vector<Seen> kept = run(true, frames);
  std::vector<Seen> asked = run(false, frames);

  ASSERT_EQ(kept.size(), asked.size());
  std::vector<int> port0, port1;
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].value, asked[i].value) << kept[i].frame << ": " << kept[i].what;
    if (asked[i].what == "port 0")
      port0.push_back(asked[i].value);
    if (asked[i].what == "port 1")
      port1.push_back(asked[i].value);
  }
  // The frames do move the bits: every row of both ports is seen set.
  int set0 = 0, set1 = 0;
  for (int v : port0)
    set0 |= v;
  for (int v : port1)
    set1 |= v;
  EXPECT_EQ(set0, 0xff);
  EXPECT_EQ(set1, 0x0f);
}

// The host numbers its report changes in 32 bits, so after 2^32 of them an
// old number comes round again: a row's result kept under it before the
// wrap is not the result after.
TEST_F(KeptAnswers, AreNotTakenFromBeforeTheHostsCountWrapped) {
  const InputPortDef defs[] = {
      {0, 0, PORT_START, nullptr},
      {0x01, 0, IPT_BUTTON_1, T},
      {0x02, 0, IPT_BUTTON_2, T},
      {0, 0, IPT_TERMINATOR, nullptr},
  };
  port_rows_free(Machine->input_ports);
  Machine->input_ports = port_rows_expand(defs);
  ASSERT_NE(Machine->input_ports, nullptr);
  InputPort* rows = Machine->input_ports;
  rows[1].combo = combo({key_b});  // asked first in every refresh: it reads the host's number
  auto port_with_a_row = [&](const InputCombo& c) {
    rows[2].combo = c;
    port_values_refresh();
    return port_value_get(0);
  };

  input_answers_epoch_set_for_tests(10);
  hold({scan::a});  // the press, then the report: 12
  EXPECT_EQ(port_with_a_row(combo({IC_KEY_A})), 0x02) << "A held, kept under 12";
  input_answers_epoch_set_for_tests(0xfffffff0);
  hold({});
  EXPECT_EQ(port_with_a_row(combo({})), 0x00) << "the row empty, its kept result not asked";
  input_answers_epoch_set_for_tests(12);  // the count has come round
  EXPECT_EQ(port_with_a_row(combo({IC_KEY_A})), 0x00) << "A is up";
}

}  // namespace
