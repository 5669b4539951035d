// The sound command latches' handlers alone, with the scheduler firing the
// stores: 8- and 16-bit reads and writes (with lane masks), the clears and
// their shared value, and the warning text of each latch.
#include <gtest/gtest.h>

#include <string>

#include "src/machine/machine.h"
#include "src/machine/timer.h"
#include "src/sound/cmdlatch.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"

namespace {

class CmdLatches : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(cmd_latch_state, sched, run_state, *Machine);
    cmd_latch_state_reset();
    Machine->config = &no_cpus;
    sched_reset_all();
  }
  // The next scheduling point: with no CPU configured the due timers fire.
  static void scheduling_point() {
    int cpu = 0, cycles = 0;
    sched_due_slice(&cpu, &cycles);
  }
  testsupport::GlobalsGuard globals;
  MachineSetup no_cpus{};
};

TEST_F(CmdLatches, WritesLandAtTheSchedulingPoint) {
  cmd_latch_write(0, 0x1A5);
  EXPECT_EQ(cmd_latch_read(0), 0x00) << "not before the scheduling point";
  scheduling_point();
  EXPECT_EQ(cmd_latch_read(0), 0xA5) << "the 8-bit handlers keep the low byte";
  EXPECT_EQ(cmd_latch_state.latches[0].value, 0xA5u);
}

TEST_F(CmdLatches, WithNoTimerLeftAWriteIsStoredAtOnce) {
  while (sched_oneshot_new(SCHED_NEVER, 0, nullptr)) {
  }
  cmd_latch4_write(0, 0x77);
  EXPECT_EQ(cmd_latch4_read(0), 0x77);
  cmd_latch4_write16(0, 0x1234, 0);
  EXPECT_EQ(cmd_latch4_read16(0, 0), 0x1234u);
}

TEST_F(CmdLatches, SixteenBitWritesMergeThroughTheirMask) {
  struct Step {
    uint32_t data, mask;  // mask: the bits not written
    uint32_t value;
  };
  const Step steps[] = {
      {0x1234, 0x0000, 0x1234},
      {0xABCD, 0xFF00, 0x12CD},  // low byte only
      {0x5678, 0x00FF, 0x56CD},  // high byte only
      {0xFFFF, 0xFFFF, 0x56CD},  // nothing written
  };
  for (const Step& s : steps) {
    cmd_latch2_write16(0, s.data, s.mask);
    scheduling_point();
    EXPECT_EQ(cmd_latch2_read16(0, 0), s.value) << std::hex << s.data << " / " << s.mask;
  }
  EXPECT_EQ(cmd_latch2_read(0), 0xCD);
  EXPECT_EQ(cmd_latch_read16(0, 0), 0u) << "latch 1 untouched";
}

TEST_F(CmdLatches, ClearsStoreTheSharedClearedValue) {
  cmd_latch3_write(0, 0x42);
  scheduling_point();
  cmd_latch3_clear(0, 0);
  EXPECT_EQ(cmd_latch3_read(0), 0x00);
  cmd_latch_clear_value_set(0xFF);
  cmd_latch3_clear(0, 0);
  cmd_latch4_clear(0, 0);
  EXPECT_EQ(cmd_latch3_read(0), 0xFF);
  EXPECT_EQ(cmd_latch4_read(0), 0xFF);
  EXPECT_EQ(cmd_latch_read(0), 0x00) << "only the latch cleared";
}

TEST_F(CmdLatches, EachLatchWarnsInItsOwnWords) {
  struct Case {
    void (*write)(uint32_t, int);
    int (*read)(uint32_t);
    const char* warning;
  };
  const Case cases[] = {
      {cmd_latch_write, cmd_latch_read, "Warning: sound latch written before being read. Previous: 05, new: 06\n"},
      {cmd_latch2_write, cmd_latch2_read, "Warning: sound latch 2 written before being read. Previous: 05, new: 06\n"},
      {cmd_latch3_write, cmd_latch3_read, "Warning: sound latch 3 written before being read. Previous: 05, new: 06\n"},
      {cmd_latch4_write, cmd_latch4_read, "Warning: sound latch 4 written before being read. Previous: 05, new: 06\n"},
  };
  for (const Case& c : cases) {
    c.read(0);
    const std::string log = error_log_of([&] {
      c.write(0, 5);  // read before: no warning
      c.write(0, 6);  // 5 never read
      c.write(0, 6);  // the same value: no warning
      scheduling_point();
    });
    EXPECT_EQ(log, c.warning);
    EXPECT_EQ(c.read(0), 6);
  }
}

}  // namespace
