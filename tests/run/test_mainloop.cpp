// The main loop on a test machine: a fake core behind the Z80's interface row
// (a context with its PC and CPU number, a cycle counter, a run that records
// every slice) and real CPU set-up, scheduler and the run sequence's frame
// refresh, with saved states in the host's files. Covered: the
// vertical-blank tick layout, timed interrupt periods, catch-up ticks, drawing
// after the vertical blank, the watchdog reset, saved-state requests between
// slices and before the first one, quit against reset, the reset and end
// sequences, CPUs muted while sound is off, a long idle run and the beam
// queries at known moments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "src/host/frame.h"
#include "src/host/options.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/cpu/mainloop.h"
#include "src/memory/memory.h"
#include "src/run/run_sequence.h"
#include "src/machine/standin.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/run/wiring.h"
#include "tests/support/globals_guard.h"

namespace {

namespace fs = std::filesystem;

constexpr int CPS = 1000000;
constexpr double FRAME = 1.0 / 60;

struct FakeContext {
  uint32_t pc;
  int32_t id;  // the CPU the context belongs to
};

struct Slice {
  int active;      // cpu_table.active_cpu while the core ran
  int id;          // the context that was in
  uint32_t pc;     // its PC on entry
  int budget;
  int memory_cpu;  // the memory system's CPU
  uint32_t opbase; // the opcode base set before the run
  bool after_load;
};

struct ItemPass {  // a save or load pass over one CPU's items
  int active;
  int id;
  uint32_t pc;
  int memory_cpu;
  uint32_t opbase;
};

struct FakeCore {
  FakeContext live{};
  int32_t counter = 0;
  uint32_t opbase = 0;
  bool loaded = false;
  std::vector<Slice> slices;
  std::vector<ItemPass> saves, loads;
  std::function<void()> in_slice;  // a "handler" running inside every slice
};
FakeCore core;

void fake_power_on() {
  core.live = {0, slice_cpu_index()};
  state_item_u32("fakecpu", slice_cpu_index(), "pc", &core.live.pc, 1);
  state_hook_before_save(+[] {
    core.saves.push_back(
        {cpu_table.active_cpu, core.live.id, core.live.pc, active_mem.memory_current_cpu, core.opbase});
  });
  state_hook_after_load(+[] {
    core.loaded = true;
    core.loads.push_back(
        {cpu_table.active_cpu, core.live.id, core.live.pc, active_mem.memory_current_cpu, core.opbase});
  });
}

void fake_hard_reset(const void*) {
  standin_call("hard_reset");
  core.live.pc = 0x1000 + 0x100 * core.live.id;
}

void fake_power_off() { standin_call("power_off"); }

int fake_run(int cycles) {
  core.slices.push_back({cpu_table.active_cpu, core.live.id, core.live.pc, cycles, active_mem.memory_current_cpu,
                         core.opbase, core.loaded});
  ++core.live.pc;
  core.counter = cycles;
  if (core.in_slice)
    core.in_slice();
  if (core.counter > 0)
    core.counter = 0;  // the rest of the budget runs at once
  return cycles - core.counter;
}

int fake_context_out(void* buffer) {
  if (buffer)
    std::memcpy(buffer, &core.live, sizeof core.live);
  return sizeof core.live;
}

void fake_context_in(const void* buffer) { std::memcpy(&core.live, buffer, sizeof core.live); }
unsigned fake_pc() { return core.live.pc; }
void fake_opcode_base(uint32_t address) { core.opbase = address; }

const char* fake_describe(const void*, int index) {
  switch (index) {
    case CPU_INFO_NAME: return "Fake";
    case CPU_INFO_FILE: return "tests/fakecpu";
    default: return "";
  }
}

unsigned fake_listing(char* buffer, unsigned) {
  std::strcpy(buffer, "???");
  return 1;
}

CpuIntfEntry fake_row() {
  CpuIntfEntry row{};
  row.cpu_type = CPU_Z80;
  row.power_on = fake_power_on;
  row.hard_reset = fake_hard_reset;
  row.power_off = fake_power_off;
  row.run = fake_run;
  row.copy_context_out = fake_context_out;
  row.copy_context_in = fake_context_in;
  row.pc_peek = fake_pc;
  row.pc_poke = [](unsigned pc) { core.live.pc = pc; };
  row.sp_peek = [] { return 0u; };
  row.sp_poke = [](unsigned) {};
  row.register_peek = [](int) { return 0u; };
  row.register_poke = [](int, unsigned) {};
  row.nmi_pin = [](int) {};
  row.int_pin = [](int, int) {};
  row.ack_hook_install = [](int (*)(int)) {};
  row.describe = fake_describe;
  row.listing_slot = fake_listing;
  row.irq_line_count = 1;
  row.initial_vector = 0xff;
  row.cycles_left_ptr = &core.counter;
  row.clock_scale = 1.0;
  row.no_irq_code = -1;
  row.irq_code = IRQ_USE_STORED_VECTOR;
  row.nmi_code = -2;
  row.data_bus_width = 8;
  row.read_byte = mem_load_u8_a16;
  row.write_byte = mem_store_u8_a16;
  row.set_opcode_base = fake_opcode_base;
  row.addr_bits = 16;
  row.alignment = 1;
  row.max_inst_len = 4;
  return row;
}

// What the machine's callbacks saw.
struct Timed {
  int cpu;
  double at;
};
struct Events {
  std::vector<Timed> vblank_irqs, timed_irqs;
  std::vector<double> draws;  // emulated time of each frame drawn
  std::vector<int> draw_in_vblank;
  int frame_ends = 0;         // video_eof_cb calls
  int starts = 0;
  std::vector<int> stops_at_frame;
  int quit_at_draw = 0;       // the user ends the run at this frame drawn
  bool user_ends = false;     // the frame being refreshed ends the run
  std::function<void(int)> on_draw;   // with the number of the frame drawn
  std::function<void(int)> on_start;  // with the number of the start
};
Events events;

int note_vblank_irq() {
  events.vblank_irqs.push_back({slice_cpu_index(), sched_clock_now()});
  return -1;  // the row's "no interrupt": only the call is of interest
}

int note_timed_irq() {
  events.timed_irqs.push_back({slice_cpu_index(), sched_clock_now()});
  return -1;
}

void test_update(Bitmap*, int) {
  standin_call("video_update_cb");
  events.draws.push_back(sched_clock_now());
  events.draw_in_vblank.push_back(beam_in_vblank());
  int n = static_cast<int>(events.draws.size());
  if (events.on_draw)
    events.on_draw(n);
  if (n == events.quit_at_draw)
    events.user_ends = true;
}

// A frame the user ends goes no further than the UI: its end is not reached.
void test_eof() {
  if (!events.user_ends)
    ++events.frame_ends;
}

// The run sequence's refresh, and the user's answer to the frame as the UI
// would give it.
int refresh_then_user() {
  const int ended = frame_refresh();
  standin_call("frame refreshed");
  return ended || events.user_ends ? 1 : 0;
}

void test_start() {
  standin_call("machine_start_cb");
  ++events.starts;
  if (events.on_start)
    events.on_start(events.starts);
}

void test_stop() {
  standin_call("stop_machine_cb");
  events.stops_at_frame.push_back(cpu_frame_number());
}

CpuSetup fake_cpu(int vblank_irqs) {
  CpuSetup cpu{};
  cpu.type_word = CPU_Z80;
  cpu.clock_hz = CPS;
  cpu.vblank_irq_source = note_vblank_irq;
  cpu.vblank_irqs_per_frame = vblank_irqs;
  cpu.timed_irq_source = note_timed_irq;
  return cpu;
}

class MainLoop : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();
    // A run's machine reset opens the interrupt gates and sets the vectors
    // and the watchdog; its frames are presented to the host, which counts
    // them.
    globals
        .keep(*Machine, cpu_intf[CPU_Z80], run_state, cpu_table, host_options, frame_state, frame_refresh_hook)
        .keep(cpu_intf_state)
        .keep_standins();
    cpu_intf[CPU_Z80] = fake_row();
    core = FakeCore{};
    events = Events{};
    frame_refresh_hook = refresh_then_user;
    setup.cpus[0] = fake_cpu(1);
    setup.frame_rate = 60;
    setup.vblank_duration = 2500;
    setup.slices_per_frame = 1;
    setup.machine_start_cb = test_start;
    setup.stop_machine_cb = test_stop;
    setup.screen_width = 256;
    setup.screen_height = 192;
    setup.default_visible_rect = {0, 255, 0, 191};
    setup.video_update_cb = test_update;
    setup.video_eof_cb = test_eof;
    driver.name = "testsys";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    Machine->visible_rect = setup.default_visible_rect;
    Machine->sample_rate = 44100;
    machine_state_request_clear();
    dir = fs::path(testing::TempDir()) / ("plen_mainloop_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    dir_text = dir.string();
    host_options.state_directory = dir_text.data();
  }
  void TearDown() override {
    fs::remove_all(dir);
    machine_state_request_clear();
    state_registry_clear();
  }

  // One run as the run sequence makes it: CPU set-up, then the loop.
  void run() {
    state_registry_clear();
    cpu_setup_all();
    ASSERT_EQ(cpu_table.cpu_total, cpu_configured_count(&setup));
    cpu_main_loop();
  }

  std::vector<const Slice*> slices_of(int cpu) const {
    std::vector<const Slice*> list;
    for (const Slice& s : core.slices)
      if (s.active == cpu)
        list.push_back(&s);
    return list;
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
  fs::path dir;
  std::string dir_text;
};

TEST_F(MainLoop, VerticalBlankTicksAreTheSmallestCommonMultipleOfTheInterruptCounts) {
  struct Case {
    const char* name;
    int irqs0, irqs1;
    int ticks;
    int divider0, divider1;
  };
  const Case cases[] = {
      {"1 and 4", 1, 4, 4, 4, 1},
      {"2 and 3", 2, 3, 6, 3, 2},
      {"3 and 2", 3, 2, 6, 2, 3},
      {"2 and 4", 2, 4, 4, 2, 1},
      {"4 and none", 4, 0, 4, 1, -1},
      {"none at all", 0, 0, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core = FakeCore{};
    events = Events{};
    standin_reset();
    setup.cpus[0] = fake_cpu(c.irqs0);
    setup.cpus[1] = fake_cpu(c.irqs1);
    setup.vblank_duration = 0;
    int dividers[2] = {};
    events.on_start = [&](int) {
      dividers[0] = cpu_table.cpu_slots[0].vblank_divider;
      dividers[1] = cpu_table.cpu_slots[1].vblank_divider;
    };
    events.quit_at_draw = 2;
    run();
    EXPECT_EQ(frame_timing().vblank_ticks_per_frame, c.ticks);
    EXPECT_DOUBLE_EQ(frame_timing().vblank_period, 1.0 / (c.ticks * 60));
    EXPECT_EQ(dividers[0], c.divider0);
    EXPECT_EQ(dividers[1], c.divider1);

    // Two frames: each CPU interrupted on every divider-th tick, the first
    // tick one tick period after the reset (no vertical blank to lead it).
    const int irqs[2] = {c.irqs0, c.irqs1};
    for (int cpu = 0; cpu < 2; ++cpu) {
      std::vector<double> at;
      for (const Timed& t : events.vblank_irqs)
        if (t.cpu == cpu)
          at.push_back(t.at);
      ASSERT_EQ(at.size(), static_cast<size_t>(2 * std::max(irqs[cpu], 0))) << "cpu " << cpu;
      for (size_t i = 0; i < at.size(); ++i)
        EXPECT_NEAR(at[i], (i + 1) * dividers[cpu] * frame_timing().vblank_period, 1e-9)
            << "cpu " << cpu << " interrupt " << i;
    }
    ASSERT_EQ(events.draws.size(), 2u);
    EXPECT_NEAR(events.draws[1], 2 * FRAME, 1e-9);
  }
}

TEST_F(MainLoop, TimedInterruptPeriodsFromTheRate) {
  struct Case {
    const char* name;
    int rate;
    double period;  // 0: no timed interrupt
    size_t calls_before_first_draw;
  };
  const Case cases[] = {
      {"50000 is 50000 ns", 50000, 50e-6, 283},
      {"4000 per second", 4000, 250e-6, 56},
      {"49999 per second", 49999, 1.0 / 49999, 708},
      {"0: none", 0, 0, 0},
      {"-5: none", -5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events = Events{};
    standin_reset();
    setup.cpus[0].timed_irqs_per_second = c.rate;
    const SchedTimer* timer = nullptr;
    double period = -1;
    events.on_start = [&](int) {
      timer = cpu_table.cpu_slots[0].timed_irq_timer;
      period = cpu_table.cpu_slots[0].timed_irq_period;
    };
    events.quit_at_draw = 1;
    run();
    EXPECT_EQ(timer != nullptr, c.period != 0);
    EXPECT_DOUBLE_EQ(period, c.period);
    // The first frame is drawn 1/60 s - 2500 us after the reset.
    ASSERT_EQ(events.timed_irqs.size(), c.calls_before_first_draw);
    for (size_t i = 0; i < std::min<size_t>(events.timed_irqs.size(), 3); ++i) {
      EXPECT_EQ(events.timed_irqs[i].cpu, 0);
      EXPECT_NEAR(events.timed_irqs[i].at, (i + 1) * c.period, 1e-9) << "call " << i;
    }
  }
}

TEST_F(MainLoop, TheFrameIsDrawnVblankDurationBeforeTheBoundaryOrAtItsEnd) {
  struct Case {
    const char* name;
    int irqs;
    int vblank_duration;
    uint32_t flags;
    double first_irq;
    double first_draw;
    int drawn_in_vblank;
    size_t irqs_by_first_draw;
  };
  const Case cases[] = {
      {"one tick, short vertical blank", 1, 2500, 0, FRAME - 0.0025, FRAME - 0.0025, 0, 1},
      {"two catch-up ticks", 4, 10000, 0, 0.0025, FRAME - 0.01, 0, 2},
      {"one catch-up tick", 2, 10000, 0, FRAME - 0.01, FRAME - 0.01, 0, 1},
      {"drawn after the vertical blank", 1, 2500, VIDEO_DRAW_AFTER_VBLANK, FRAME - 0.0025, FRAME, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events = Events{};
    standin_reset();
    setup.cpus[0] = fake_cpu(c.irqs);
    setup.vblank_duration = c.vblank_duration;
    setup.video_flags = c.flags;
    events.quit_at_draw = 2;
    run();
    ASSERT_FALSE(events.vblank_irqs.empty());
    EXPECT_NEAR(events.vblank_irqs[0].at, c.first_irq, 1e-9);
    ASSERT_EQ(events.draws.size(), 2u);
    EXPECT_NEAR(events.draws[0], c.first_draw, 1e-9);
    EXPECT_NEAR(events.draws[1], c.first_draw + FRAME, 1e-9);
    EXPECT_EQ(events.draw_in_vblank[0], c.drawn_in_vblank);
    // Catch-up ticks give no interrupts: the first frame has only the real ones.
    size_t in_first_frame = 0;
    for (const Timed& t : events.vblank_irqs)
      in_first_frame += t.at < FRAME - c.vblank_duration * 1e-6 + 1e-9;
    EXPECT_EQ(in_first_frame, c.irqs_by_first_draw);
  }
}

TEST_F(MainLoop, ACpuThatMutesWithTheSoundStaysSuspendedWhileSoundIsOff) {
  struct Case {
    const char* name;
    int sample_rate;
    uint32_t flags;
    bool runs;
  };
  const Case cases[] = {
      {"sound on", 44100, CPU_FLAG_MUTE_HALTS, true},
      {"sound off", 0, CPU_FLAG_MUTE_HALTS, false},
      {"sound off, a CPU without the flag", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core = FakeCore{};
    events = Events{};
    standin_reset();
    Machine->sample_rate = c.sample_rate;
    setup.cpus[1] = fake_cpu(2);
    setup.cpus[1].type_word |= c.flags;
    events.quit_at_draw = 2;
    run();
    EXPECT_EQ(slices_of(1).empty(), !c.runs);
    EXPECT_FALSE(slices_of(0).empty()) << "the other CPU runs either way";
    size_t irqs = 0;
    for (const Timed& t : events.vblank_irqs)
      irqs += t.cpu == 1;
    EXPECT_EQ(irqs, c.runs ? 4u : 0u) << "two frames of two interrupts, or none";
    EXPECT_EQ(cpu_table.cpu_slots[1].vblank_irqs_left, c.runs ? 1 : -1) << "counted from the last vertical blank";
  }
}

TEST_F(MainLoop, AnUnfedWatchdogResetsTheMachineAfterTwiceTheFrameRateInFrames) {
  core.in_slice = [] {
    if (events.starts == 1 && cpu_intf_state.watchdog_counter == -1)
      watchdog_reset_w(0, 0);  // armed once by a "handler", never fed again
  };
  int counter_after_reset = 0;
  events.on_start = [&](int start) {
    if (start == 2) {
      counter_after_reset = cpu_intf_state.watchdog_counter;
      events.quit_at_draw = static_cast<int>(events.draws.size()) + 1;
    }
  };
  standin_record(true);
  run();
  EXPECT_EQ(events.starts, 2);
  ASSERT_EQ(events.stops_at_frame.size(), 2u);
  EXPECT_EQ(events.stops_at_frame[0], 120);
  EXPECT_EQ(events.draws.size(), 121u);
  EXPECT_EQ(counter_after_reset, -1);

  // The scores are saved before the machine stops for the reset.
  std::vector<std::string> seen;
  for (const std::string& call : standin_calls())
    if (call == "hiscore_finish" || call == "stop_machine_cb" || call == "machine_start_cb")
      seen.push_back(call);
  EXPECT_EQ(seen, (std::vector<std::string>{"machine_start_cb", "hiscore_finish", "stop_machine_cb",
                                            "machine_start_cb", "hiscore_finish", "stop_machine_cb"}));
}

TEST_F(MainLoop, TheResetAndEndSequencesAndAQuitWinningOverAResetOnTheSameTurn) {
  run_state.debugger_active = 1;
  // the debugger's own open and shut need its screen; here they only report
  globals.keep(debugger_hooks);
  debugger_hooks.open = [] { standin_call("debugger_open"); };
  debugger_hooks.shut = [] { standin_call("debugger_shut"); };
  events.on_draw = [](int n) {
    if (n == 1)
      machine_restart_request();
  };
  events.quit_at_draw = 1;
  standin_record(true);
  run();
  EXPECT_EQ(events.starts, 1);
  EXPECT_EQ(cpu_table.cpu_total, 0);
  EXPECT_EQ(cpu_table.active_cpu, -1);

  const std::set<std::string> shown = {
      "debugger_open", "hiscore_read_definitions", "hiscore_mark_memory",
      "machine_start_cb", "hard_reset", "hiscore_poll", "video_update_cb",
      "frame refreshed", "hiscore_finish", "stop_machine_cb", "debugger_shut", "power_off"};
  std::vector<std::string> seen;
  for (const std::string& call : standin_calls())
    if (shown.count(call))
      seen.push_back(call);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "debugger_open", "hiscore_read_definitions", "hiscore_mark_memory",
                      "machine_start_cb", "hard_reset", "hiscore_poll",
                      // the frame: the reset asked for, the user ends the run
                      "video_update_cb", "hiscore_finish", "frame refreshed", "hiscore_poll",
                      // the end, without the reset
                      "hiscore_finish", "stop_machine_cb", "debugger_shut", "power_off"}));
}

// The loop's one road to the run sequence is its frame refresh hook; a loop
// with no run sequence above it ends at the first frame instead of running on.
TEST_F(MainLoop, WithoutAFrameRefreshTheRunEndsAtTheFirstVerticalBlank) {
  globals.keep(frame_refresh_hook);
  frame_refresh_hook = nullptr;
  standin_record(true);
  run();
  EXPECT_TRUE(events.draws.empty());
  EXPECT_EQ(events.frame_ends, 0);
  EXPECT_EQ(events.stops_at_frame.size(), 1u);
  ASSERT_FALSE(core.slices.empty());
  // the turn that met the vertical blank still ran its slice, to the frame's end
  EXPECT_NEAR(sched_clock_now(), FRAME, 1e-6);
  for (const std::string& call : standin_calls())
    EXPECT_NE(call, "frame refreshed");
}

TEST_F(MainLoop, ASaveAndALoadBetweenSlicesSwitchEachCpuInAndBringItsStateBack) {
  setup.cpus[1] = fake_cpu(1);
  events.on_draw = [](int n) {
    if (n == 2)
      machine_state_request(STATE_REQUEST_SAVE, '1');
    if (n == 4)
      machine_state_request(STATE_REQUEST_LOAD, '1');
  };
  events.quit_at_draw = 6;
  run();
  EXPECT_TRUE(fs::exists(dir / "testsys-1.sta"));
  EXPECT_EQ(cpu_table.active_cpu, -1);

  // Each CPU's items were copied with that CPU active, its memory and context
  // in and its opcode base set from its PC.
  ASSERT_EQ(core.saves.size(), 2u);
  ASSERT_EQ(core.loads.size(), 2u);
  for (int cpu = 0; cpu < 2; ++cpu) {
    SCOPED_TRACE("cpu " + std::to_string(cpu));
    const ItemPass& save = core.saves[cpu];
    EXPECT_EQ(save.active, cpu);
    EXPECT_EQ(save.id, cpu);
    EXPECT_EQ(save.memory_cpu, cpu);
    EXPECT_EQ(save.opbase, save.pc);
    const ItemPass& load = core.loads[cpu];
    EXPECT_EQ(load.active, cpu);
    EXPECT_EQ(load.id, cpu);
    EXPECT_EQ(load.memory_cpu, cpu);
    EXPECT_EQ(load.pc, save.pc);

    // The PC moved on after the save and is back at the saved value in the
    // first slice after the load, so the loaded context was copied out.
    std::vector<const Slice*> slices = slices_of(cpu);
    auto first_loaded = std::find_if(slices.begin(), slices.end(), [](const Slice* s) { return s->after_load; });
    ASSERT_NE(first_loaded, slices.end());
    ASSERT_NE(first_loaded, slices.begin());
    EXPECT_GT((*(first_loaded - 1))->pc, save.pc);
    EXPECT_EQ((*first_loaded)->pc, save.pc);
  }
  // Every slice ran with its own CPU's context and memory in.
  for (const Slice& s : core.slices) {
    EXPECT_EQ(s.id, s.active);
    EXPECT_EQ(s.memory_cpu, s.active);
    EXPECT_EQ(s.opbase, s.pc);
  }
}

TEST_F(MainLoop, ALoadAskedForBeforeTheLoopRunsBeforeTheFirstSlice) {
  setup.cpus[1] = fake_cpu(1);
  events.on_draw = [](int n) {
    if (n == 1)
      machine_state_request(STATE_REQUEST_SAVE, '1');
  };
  events.quit_at_draw = 2;
  run();
  ASSERT_EQ(core.saves.size(), 2u);
  const uint32_t saved[2] = {core.saves[0].pc, core.saves[1].pc};
  EXPECT_NE(saved[0], 0x1000u);  // moved on from the reset PCs
  EXPECT_NE(saved[1], 0x1100u);

  core = FakeCore{};
  events = Events{};
  standin_reset();
  events.quit_at_draw = 1;
  machine_state_request(STATE_REQUEST_LOAD, '1');
  run();
  ASSERT_EQ(core.loads.size(), 2u);
  for (int cpu = 0; cpu < 2; ++cpu) {
    std::vector<const Slice*> slices = slices_of(cpu);
    ASSERT_FALSE(slices.empty());
    EXPECT_TRUE(slices[0]->after_load) << "cpu " << cpu;
    EXPECT_EQ(slices[0]->pc, saved[cpu]) << "cpu " << cpu;
  }
}

// Just before 10 s: 600 frames presented, the 600th vertical blank not over.
struct AtTenSeconds {
  int frame_ends, frame, in_vblank;
};
AtTenSeconds at_ten_seconds;

void note_ten_seconds(int) {
  at_ten_seconds = {events.frame_ends, cpu_frame_number(), beam_in_vblank()};
  events.user_ends = true;  // the next frame ends the run
}

TEST_F(MainLoop, AnIdleMachineRunsSixHundredFramesInTenEmulatedSeconds) {
  setup.cpus[0].clock_hz = 3579545;
  at_ten_seconds = {-1, -1, -1};
  events.on_start = [](int) { sched_oneshot_new(10.0 - 1e-4, 0, note_ten_seconds); };
  run();
  EXPECT_EQ(at_ten_seconds.frame_ends, 600);
  EXPECT_EQ(at_ten_seconds.frame, 599);
  EXPECT_EQ(at_ten_seconds.in_vblank, 1);
  EXPECT_EQ(events.draws.size(), 601u);
  EXPECT_EQ(events.frame_ends, 600);
  EXPECT_NEAR(events.draws.back(), 10.0 + FRAME - 0.0025, 1e-9);

  // The CPU kept pace with time: the turn that ended the run still ran its
  // slice, up to the next timers at the end of that vertical blank.
  double cycles = 0;
  for (const Slice& s : core.slices) cycles += s.budget;
  EXPECT_NEAR(cycles, 3579545 * (10.0 + FRAME), 2);
  EXPECT_EQ(cpu_table.cpu_total, 0);
}

struct BeamProbe {
  int to_vblank_irq, to_frame_start, per_frame, fraction_1000, fraction_minus_1000;
  int line, beam_x, line_cycles, into_frame, in_vblank, frame, irqs_left;
  double line_seconds, until_line_10, until_line_100;
};
std::vector<BeamProbe> probes;

void probe(int) {
  probes.push_back({cpu_cycles_to_vblank_irq(), cpu_cycles_to_frame_start(), cpu_cycles_per_frame(),
                    frame_fraction_scaled(1000), frame_fraction_scaled(-1000), current_beam_line(),
                    cpu_beam_x(), cpu_line_cycle_budget(), cpu_cycles_into_frame(), beam_in_vblank(),
                    cpu_frame_number(), slice_cpu_vblank_irqs_left(), line_duration_seconds(),
                    time_until_scanline(10), time_until_scanline(100)});
}

TEST_F(MainLoop, TheBeamQueriesAtKnownMoments) {
  // 1 MHz, 60 frames, 192 visible lines, a 2500 us vertical blank: a line is
  // (1/60 s - 2500 us) / 192 = 73.78 us; the first vertical blank begins at
  // 14.1667 ms. The probes fire at 1/256 s and 15/1024 s.
  probes.clear();
  events.on_start = [](int) {
    sched_oneshot_new(1.0 / 256, 0, probe);
    sched_oneshot_new(15.0 / 1024, 0, probe);
  };
  events.quit_at_draw = 2;
  run();
  ASSERT_EQ(probes.size(), 2u);
  struct Row {
    const char* name;
    int BeamProbe::*field;
    int at_3906_us, at_14648_us;
  };
  const Row rows[] = {
      {"cycles to the vblank interrupt", &BeamProbe::to_vblank_irq, 12760, 16184},
      {"cycles to the frame start", &BeamProbe::to_frame_start, 12760, 2018},
      {"cycles per frame", &BeamProbe::per_frame, 16666, 16666},
      {"frame fraction of 1000", &BeamProbe::fraction_1000, 234, 878},
      {"frame fraction of -1000", &BeamProbe::fraction_minus_1000, -234, -878},
      {"beam line", &BeamProbe::line, 52, 198},
      {"beam x of 256", &BeamProbe::beam_x, 240, 135},
      {"cycles per line", &BeamProbe::line_cycles, 73, 73},
      {"cycles into the frame", &BeamProbe::into_frame, 3906, 14648},
      {"in the vertical blank", &BeamProbe::in_vblank, 0, 1},
      {"frame number", &BeamProbe::frame, 0, 0},
      {"vblank interrupts left", &BeamProbe::irqs_left, 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(probes[0].*r.field, r.at_3906_us) << r.name << " at 3906 us";
    EXPECT_EQ(probes[1].*r.field, r.at_14648_us) << r.name << " at 14648 us";
  }
  const double line = (FRAME - 0.0025) / 192;
  EXPECT_DOUBLE_EQ(probes[0].line_seconds, line);
  EXPECT_NEAR(probes[0].until_line_100, 100 * line - 1.0 / 256, 1e-12);
  EXPECT_NEAR(probes[0].until_line_10, 10 * line - 1.0 / 256 + FRAME, 1e-12);  // passed: next frame
}

}  // namespace
