// The debugger's instruction hook on its paths that do not stop: the break
// key's poll count, fast running, an ignored CPU, and a step over a call,
// which becomes a run to the instruction after it. (Its stops are read
// back from the real window in tests/host/test_debugger_e2e.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "src/host/window.h"
#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/machine/standin.h"
#include "src/ui/debugger.h"
#include "tests/support/globals_guard.h"

namespace {

uint32_t cpu_pc = 0, cpu_sp = 0;

const CpuIntfEntry stepped_cpu = [] {
  CpuIntfEntry row{};
  row.pc_peek = [] { return cpu_pc; };
  row.sp_peek = [] { return cpu_sp; };
  row.addr_bits = 16;
  row.alignment = 1;
  return row;
}();

class DebuggerHook : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, run_state, debugger_state, cpu_table, window_state).keep_standins();
    Machine->config = &setup;
    cpu_table.cpu_slots[0].intf = &stepped_cpu;
    cpu_table.cpu_total = 1;
    cpu_table.active_cpu = 0;
    debugger_state = DebuggerState{};
    debugger_state.debugger_cpu_count = 1;
    run_state.debugger_poll_countdown = 0;
    standin_record(true);
  }
  static bool called(const std::string& name) {
    const auto& calls = standin_calls();
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
};

TEST_F(DebuggerHook, TheBreakKeyIsPolledAtTheCallAfterTheSchedulersMark) {
  debugger_state.fast_mode = 1;  // so that nothing stops
  struct Case {
    int32_t count_before, count_after;
    int32_t request_before, request_after;  // no key is held: a poll clears the request
  };
  const Case cases[] = {{0, 1, 1, 1}, {32765, 32766, 1, 1}, {32766, 0, 1, 0}};
  for (const Case& c : cases) {
    run_state.debugger_poll_countdown = c.count_before;
    debugger_state.break_request = c.request_before;
    debugger_state.fast_mode = 1;
    debugger_state.first_entry = 0;
    if (c.request_before)
      debugger_state.cpus[0].ignored = 1;  // a request reaches the stop check, which this CPU skips
    debugger_hook();
    EXPECT_EQ(run_state.debugger_poll_countdown, c.count_after) << c.count_before;
    EXPECT_EQ(debugger_state.break_request, c.request_after) << c.count_before;
    EXPECT_EQ(debugger_state.stopped, 0);
  }
}

TEST_F(DebuggerHook, FastRunningAndAnIgnoredCpuPassEvenTheFirstStop) {
  struct Case {
    const char* name;
    int fast, ignored, break_request;
  };
  const Case cases[] = {
      {"fast, no break request", 1, 0, 0},
      {"ignored", 0, 1, 0},
      {"ignored, with the break key", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debugger_state.first_entry = 1;
    debugger_state.fast_mode = c.fast;
    debugger_state.cpus[0].ignored = c.ignored;
    debugger_state.break_request = c.break_request;
    debugger_hook();
    EXPECT_EQ(debugger_state.stopped, 0);
    EXPECT_EQ(debugger_state.first_entry, 1) << "the first stop still waits";
    EXPECT_EQ(debugger_state.fast_mode, c.fast);
  }
}

// The instruction stepped over was a call: the stack went down and the
// program counter is elsewhere, so the machine runs to the return address.
TEST_F(DebuggerHook, AStepOverACallRunsToTheInstructionAfterIt) {
  DebuggerCpuState& c = debugger_state.cpus[0];
  c.bp_address = c.wp_address = c.temp_bp = DEBUGGER_NONE;
  c.rp_register = -1;
  c.step_over_pc = 0x0103;
  c.step_over_sp = 0x8000;
  cpu_pc = 0x2000;
  cpu_sp = 0x7ffe;
  window_state.debugger_shown = true;
  debugger_hook();
  EXPECT_EQ(c.temp_bp, 0x0103u);
  EXPECT_EQ(c.step_over_sp, 0u);
  EXPECT_EQ(debugger_state.stopped, 0);
  EXPECT_FALSE(window_state.debugger_shown) << "the debugger's window gives way while the call runs";
  EXPECT_TRUE(called("exec_breakpoint_test")) << "the temporary breakpoint is tested from now on";
}

}  // namespace
