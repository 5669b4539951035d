// The sound command latches between two Z80s of a test machine, run through
// the real run sequence and main loop, headless. The main CPU writes
// commands to latch 1; the sound CPU reads the latch in a loop and reports
// every change. A write lands at the next scheduling point: a read in the
// same handler call still sees the old value, the writer's next instruction
// (its slice cut at the write) the new one; of two values written in one
// call the sound CPU sees only the second, and the first, never read, is
// logged once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/host/entry.h"
#include "src/host/options.h"
#include "src/machine/regions.h"
#include "src/memory/memory.h"
#include "src/sound/cmdlatch.h"
#include "tests/support/test_machine.h"

namespace {

struct Seen {
  const char* who;
  int value;
};
std::vector<Seen> seen;

void main_report(uint32_t, int data) { seen.push_back({"main", data}); }
void sound_report(uint32_t, int data) { seen.push_back({"sound", data}); }
// A board that strobes the latch twice in one port write, and reads it
// between the strobes.
void strobe_twice(uint32_t offset, int data) {
  cmd_latch_write(offset, data);
  seen.push_back({"between", cmd_latch_read(offset)});
  cmd_latch_write(offset, data + 0x11);
}
void same_twice(uint32_t offset, int data) {
  cmd_latch_write(offset, data);
  cmd_latch_write(offset, data);
}

constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;

const ReadMapRow latch_readport[] = {
    MEMPORT_READ_START(IO8),
    {0x00, 0x00, map_fn(cmd_latch_read)},
    MEMPORT_END(),
};
const ReadMapRow main_writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8),
    {0x00, 0x00, map_fn(cmd_latch_write)},
    {0x02, 0x02, map_fn(main_report)},
    {0x03, 0x03, map_fn(strobe_twice)},
    {0x04, 0x04, map_fn(same_twice)},
    MEMPORT_END(),
};
const ReadMapRow sound_writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8),
    {0x01, 0x01, map_fn(sound_report)},
    MEMPORT_END(),
};

// The main CPU: a wait (the sound CPU reads meanwhile) before each step;
// 0x11 to the latch and read back by the next instruction; 0x22 and 0x33
// in one port write; 0x33 twice in one port write.
const uint8_t main_program[] = {
    /* 0x00 */ 0xCD, 0x20, 0x00,  // CALL wait
    /* 0x03 */ 0x3E, 0x11,        // LD A,11h
    /* 0x05 */ 0xD3, 0x00,        // OUT (0),A
    /* 0x07 */ 0xDB, 0x00,        // IN A,(0)
    /* 0x09 */ 0xD3, 0x02,        // OUT (2),A    the read-back
    /* 0x0B */ 0xCD, 0x20, 0x00,  // CALL wait
    /* 0x0E */ 0x3E, 0x22,        // LD A,22h
    /* 0x10 */ 0xD3, 0x03,        // OUT (3),A    0x22, then 0x33
    /* 0x12 */ 0xCD, 0x20, 0x00,  // CALL wait
    /* 0x15 */ 0x3E, 0x33,        // LD A,33h
    /* 0x17 */ 0xD3, 0x04,        // OUT (4),A    0x33 twice
    /* 0x19 */ 0x18, 0xFE,        // JR $
    /* 0x1B */ 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x20 */ 0x21, 0x00, 0x40,  // wait: LD HL,4000h (about 6 frames)
    /* 0x23 */ 0x2B,              // DEC HL
    /* 0x24 */ 0x7C,              // LD A,H
    /* 0x25 */ 0xB5,              // OR L
    /* 0x26 */ 0x20, 0xFB,        // JR NZ,0x23
    /* 0x28 */ 0xC9,              // RET
};
// The sound CPU: every change of the latch to port 1.
const uint8_t sound_program[] = {
    0x06, 0xFF,  // LD B,FFh
    0xDB, 0x00,  // poll: IN A,(0)
    0xB8,        // CP B
    0x28, 0xFB,  // JR Z,poll
    0x47,        // LD B,A
    0xD3, 0x01,  // OUT (1),A
    0x18, 0xF6,  // JR poll
};

const RomModule two_cpus_memory[] = {rom_region(0x10000, REGION_CPU0, 0), rom_region(0x10000, REGION_CPU0 + 1, 0),
                                     rom_end()};

void machine_init() {
  std::memcpy(region_base(REGION_CPU0), main_program, sizeof main_program);
  std::memcpy(region_base(REGION_CPU0 + 1), sound_program, sizeof sound_program);
  cmd_latch_state_reset();
}

class LatchMachine : public testsupport::TestMachine {
 protected:
  LatchMachine() : TestMachine("tests/sound", "latches", "Sound Latch Test Machine") {}
  void SetUp() override {
    TestMachine::SetUp();
    globals.keep(cmd_latch_state);
    seen.clear();
    z80(4000000, testsupport::all_ram_read, testsupport::all_ram_write, latch_readport, main_writeport);
    CpuSetup& sound = setup.cpus[1];
    sound = setup.cpus[0];
    sound.clock_hz = 2000000;
    sound.port_write_map = sound_writeport;
    setup.slices_per_frame = 4;
    setup.total_colors = 2;
    setup.colortable_length = 2;
    driver.rom_list = two_cpus_memory;
    driver.init_cb = machine_init;
    host_options.frames_to_run = 40;
    skip_start_screens();
    entry_state.log_switch = 1;  // the log goes to standard error: there is no file
  }
};

int count_of(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST_F(LatchMachine, CommandsLandAtTheNextSchedulingPointAndUnreadOverwritesAreLogged) {
  ASSERT_EQ(run(), 0) << out;
  std::vector<std::string> order;
  for (const Seen& s : seen) order.push_back(std::string(s.who) + " " + std::to_string(s.value));
  const std::vector<std::string> expected = {
      "sound 0",     // the latch as it starts
      "main 17",     // the writer's next instruction: its slice ended at the write
      "sound 17",
      "between 17",  // a read in the same call: the store has not happened yet
      "sound 51",    // 0x22 was replaced before the scheduling point: never seen
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(count_of(err, "Warning: sound latch written before being read. Previous: 22, new: 33\n"), 1) << err;
  EXPECT_EQ(count_of(err, "Warning: sound latch"), 1) << "values read, and the same value twice, log nothing\n"
                                                       << err;
}

}  // namespace
