// The profiler's table: its lines from known rings, the table drawn and the
// ring moved on, and the shares of a test machine whose CPU and video costs
// are known, run by the real main loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/machine/cpu_table.h"
#include "src/machine/profiler.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/ui/uitools.h"
#include "tests/support/test_uidraw_support.h"
#include "tests/support/profiler_clock.h"
#include "src/host/frame.h"

namespace {

using namespace uidraw_test;

using testsupport::fake_now;
using testsupport::fake_ticks;

class ProfilerTable : public UiDrawTest {
 protected:
  void SetUp() override {
    UiDrawTest::SetUp();
    globals.keep(profiler);
    testsupport::profiler_clock_start();
  }
  static void clear_ring() { testsupport::profiler_ring_clear(); }
  static std::vector<std::string> table() {
    char lines[PROFILER_TABLE_LINES][PROFILER_LINE_SIZE];
    const int n = profiler_table_lines(lines);
    return std::vector<std::string>(lines, lines + n);
  }
};

TEST_F(ProfilerTable, TableSharesOfTheGrandAndTheEmulationTotals) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint64_t>> sums;  // in ring frame 0
    std::vector<int32_t> switches;                // per ring frame
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CPU 80 and idle 20",
       {{PROFILER_CPU1, 80}, {PROFILER_IDLE, 20}},
       {},
       {"CPU 1   80%100%", "Idle    20%", "CPU switches   0"}},
      {"below a half percent is 0, 99.5 percent is 100",
       {{PROFILER_MEMREAD, 995}, {PROFILER_SOUND, 4}, {PROFILER_PROFILER, 1}},
       {},
       {"Mem rd 100%100%", "Sound    0%  0%", "Profilr  0%", "CPU switches   0"}},
      {"a half percent goes up",
       {{PROFILER_MIXER, 199}, {PROFILER_CPU1 + 1, 1}},
       {},
       {"CPU 2    1%  1%", "Mixer  100%100%", "CPU switches   0"}},
      {"every category by its name, in order; switches averaged over six frames, truncated",
       {{PROFILER_INPUT, 1}, {PROFILER_BLIT, 1}, {PROFILER_EXTRA, 1}, {PROFILER_CALLBACK, 1}, {PROFILER_HISCORE, 1},
        {PROFILER_TILEMAP_DRAW, 1}, {PROFILER_TILEMAP_UPDATE, 1}, {PROFILER_COPYBITMAP, 1}, {PROFILER_USER1 + 3, 1},
        {PROFILER_MEMWRITE, 1}},
       {7, 7, 7, 7, 7, 6},
       {"Mem wr  10% 10%", "copybmp 10% 10%", "tmupdat 10% 10%", "tmdraw  10% 10%", "Blit    10% 10%",
        "Callbck 10% 10%", "Hiscore 10% 10%", "Input   10% 10%", "Extra   10% 10%", "User4   10% 10%",
        "CPU switches   6"}},
      {"nothing at all: no table", {}, {}, {}},
      {"idle and the table alone: no emulation, no table", {{PROFILER_IDLE, 50}, {PROFILER_PROFILER, 5}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_ring();
    for (auto [category, sum] : c.sums) profiler.profiler_ring[0][category] = sum;
    for (size_t f = 0; f < c.switches.size(); ++f) profiler.profiler_switches[f] = c.switches[f];
    EXPECT_EQ(table(), c.lines);
  }

  // The six frames are summed, whichever is being filled.
  clear_ring();
  profiler.profiler_frame = 4;
  for (int f = 0; f < PROFILER_RING_FRAMES; ++f) {
    profiler.profiler_ring[f][PROFILER_VIDEO] = 10;
    profiler.profiler_ring[f][PROFILER_CPU1] = 30;
    profiler.profiler_ring[f][PROFILER_IDLE] = 60;
    profiler.profiler_switches[f] = 2;
  }
  EXPECT_EQ(table(), (std::vector<std::string>{"CPU 1   30% 75%", "Video   10% 25%", "Idle    60%", "CPU switches   2"}));
}

TEST_F(ProfilerTable, DrawingPutsOneLineACharacterDownThenMovesTheRingOn) {
  TestBitmap& drawn = area(80, 40);
  TestBitmap expected = drawn;
  // Nothing in the ring: nothing drawn, the ring stays, the drawing's mark is
  // ended all the same.
  profiler.profiler_frame = 5;
  profiler_draw(drawn.ptr());
  EXPECT_EQ(drawn.diff(expected), "");
  EXPECT_EQ(profiler.profiler_frame, 5);
  EXPECT_EQ(profiler.profiler_depth, 0);

  profiler.profiler_ring[5][PROFILER_CPU1] = 60;
  profiler.profiler_ring[2][PROFILER_IDLE] = 20;
  profiler.profiler_ring[0][PROFILER_MIXER] = 20;
  profiler.profiler_switches[5] = 9;
  profiler.profiler_switches[0] = 4;
  const std::vector<std::string> lines = {"CPU 1   60% 75%", "Mixer   20% 25%", "Idle    20%", "CPU switches   2"};
  ASSERT_EQ(table(), lines);

  // Off: nothing.
  profiler_switch_off();
  profiler_draw(drawn.ptr());
  EXPECT_EQ(drawn.diff(expected), "");
  EXPECT_EQ(profiler.profiler_frame, 5);

  profiler_switch_on();
  profiler.profiler_tick_source = [] { return fake_now += 7; };  // every reading 7 ticks on
  profiler_draw(drawn.ptr());
  // Frame 0 is the new frame: cleared, but for the drawing's own time since
  // its last mark.
  EXPECT_EQ(profiler.profiler_frame, 0);
  EXPECT_EQ(profiler.profiler_switches[0], 0);
  for (int k = 0; k < PROFILER_CATEGORIES; ++k)
    EXPECT_EQ(profiler.profiler_ring[0][k], k == PROFILER_PROFILER ? 7u : 0u) << profiler_category_names[k];
  EXPECT_GT(profiler.profiler_ring[5][PROFILER_DRAWGFX], 0u) << "the glyphs' own marks, in the frame drawn";
  EXPECT_EQ(profiler.profiler_depth, 0);
  profiler_switch_off();
  for (size_t i = 0; i < lines.size(); ++i)
    ui_put_string(expected.ptr(), lines[i].c_str(), 0, static_cast<int>(i) * CH);
  EXPECT_EQ(drawn.diff(expected), "");
}

// A machine whose costs are known: its CPU spends 3 ticks a cycle (1000
// cycles a frame), its video 1000 ticks a frame and the host's wait 500. The
// real main loop runs it; the frame refresh draws the table each frame.
constexpr uint32_t CPU_TICKS_PER_CYCLE = 3, VIDEO_TICKS = 1000, IDLE_TICKS = 500;
int frames_left = 0;
int slices_run = 0;
std::vector<std::vector<std::string>> tables;
Bitmap* table_bitmap = nullptr;

int costed_refresh() {
  profiler_category_switch(PROFILER_VIDEO);
  fake_now += VIDEO_TICKS;
  profiler_category_switch(PROFILER_END);
  char lines[PROFILER_TABLE_LINES][PROFILER_LINE_SIZE];
  const int n = profiler_table_lines(lines);
  tables.emplace_back(lines, lines + n);
  profiler_draw(table_bitmap);
  profiler_category_switch(PROFILER_IDLE);
  fake_now += IDLE_TICKS;
  profiler_category_switch(PROFILER_END);
  return --frames_left == 0;
}

TEST_F(ProfilerTable, SharesFollowAMachineOfKnownCosts) {
  globals.keep(cpu_intf[CPU_Z80], run_state, cpu_table, frame_state, frame_refresh_hook, cpu_intf_state);
  // The Dummy CPU's row in the first CPU's place, with a run of known cost.
  cpu_intf[CPU_Z80] = dummy_cpu_row;
  cpu_intf[CPU_Z80].cpu_type = static_cast<int>(CPU_Z80);
  cpu_intf[CPU_Z80].copy_context_out = [](void*) { return 4; };
  cpu_intf[CPU_Z80].set_opcode_base = [](uint32_t) {};  // no memory map
  cpu_intf[CPU_Z80].run = [](int cycles) {
    ++slices_run;
    fake_now += CPU_TICKS_PER_CYCLE * static_cast<uint32_t>(cycles);
    return cycles;
  };
  setup.cpus[0] = CpuSetup{};
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].clock_hz = 60000;
  setup.frame_rate = 60;
  setup.slices_per_frame = 1;
  SystemDriver driver{};
  driver.name = "costed";
  driver.config = &setup;
  Machine->system = &driver;
  table_bitmap = area(120, 60).ptr();
  frame_refresh_hook = costed_refresh;
  frames_left = 12;
  tables.clear();
  state_registry_clear();
  cpu_setup_all();
  ASSERT_EQ(cpu_table.cpu_total, 1);
  cpu_main_loop();
  state_registry_clear();

  ASSERT_EQ(tables.size(), 12u);
  // Six whole frames in the ring: 3000 CPU, 1000 video, 500 idle each.
  EXPECT_EQ(tables.back(), (std::vector<std::string>{"CPU 1   67% 75%", "Video   22% 25%", "Idle    11%",
                                                     "CPU switches   1"}));
}

}  // namespace
