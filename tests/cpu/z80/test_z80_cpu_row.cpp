// The Z80 core's row of the CPU interface as built: the queries by CPU type
// answer its fields and texts, and a machine of one Z80 runs on it.
#include <gtest/gtest.h>

#include <cstdint>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/z80/z80.h"
#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/state.h"
#include "src/memory/memory.h"
#include "tests/support/globals_guard.h"

namespace {

class CpuIntf : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, cpu_intf, run_state, cpu_table, cpu_intf_state);
    // what the program's wiring installs: the CPU rows
    cpu_intf[CPU_DUMMY] = dummy_cpu_row;
    cpu_intf[CPU_Z80] = z80_cpu_row;
    driver.name = "testsys";
    driver.config = &setup;
    Machine->system = &driver;
    state_registry_clear();
  }
  void TearDown() override {
    cpu_shutdown_all();
    state_registry_clear();
  }

  testsupport::GlobalsGuard globals;
  CpuIntfEntry real_row = z80_cpu_row;  // the Z80's own row
  MachineSetup setup{};
  SystemDriver driver{};
};

// Row 1 is the Z80 core: a machine of one Z80 with RAM runs its NOPs.
TEST_F(CpuIntf, AZ80MachineRunsOnTheRowAsBuilt) {
  cpu_intf[CPU_Z80] = real_row;
  static const ReadMapRow readmem[] = {
      MEMPORT_READ_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8), {0x0000, 0xFFFF, HANDLER_RAM}, MEMPORT_END()};
  static const WriteMapRow writemem[] = {MEMPORT_WRITE_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8),
                                         {0x0000, 0xFFFF, HANDLER_RAM, nullptr, nullptr},
                                         MEMPORT_END<WriteMapRow>()};
  setup = MachineSetup{};
  setup.frame_rate = 60.0f;
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].clock_hz = 3579545;
  setup.cpus[0].mem_read_map = readmem;
  setup.cpus[0].mem_write_map = writemem;
  Machine->config = &setup;
  for (RegionSlot& slot : Machine->regions) slot = RegionSlot{};
  cpu_setup_all();
  ASSERT_EQ(region_alloc(0x81, 0x10000, 0), 0);
  ASSERT_EQ(memory_init(), 1);
  cpu_reset_one(0);
  EXPECT_EQ(cpu_count(), 1);
  EXPECT_EQ(cpu_needs_context_copy(0), 0);

  cpu_activate(0);
  EXPECT_EQ(real_row.run(1000), 1000) << "250 NOPs";
  EXPECT_EQ(*real_row.cycles_left_ptr, 0);
  EXPECT_EQ(slice_cpu_pc(), 250u);
  EXPECT_STREQ(slice_cpu_name(), "Z80");
  EXPECT_EQ(slice_cpu_register(3), 0x0040u) << "AF after reset";
  cpu_table.active_cpu = -1;
  memory_release();
  region_release(0x81);
}

TEST_F(CpuIntf, QueriesByCpuTypeIgnoreTheFlagBitsAndAnswerNothingAboveTheRows) {
  cpu_intf[CPU_Z80] = real_row;
  struct Case {
    const char* name;
    uint32_t type;
    const char* cpu_name;
    int addr_bits;
    uint32_t mask;
    int inst_len;
    int bus;
  };
  const Case cases[] = {
      {"Z80", 1, "Z80", 16, 0xffff, 4, 8},
      {"Z80 with flag bits", 0x0101, "Z80", 16, 0xffff, 4, 8},
      {"Dummy", 0, "", 16, 0xffff, 1, 8},
      {"no row", 2, "", 0, 0, 0, 0},
      {"no row with flags", 0x8002, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(intf_row_name(c.type), c.cpu_name);
    EXPECT_EQ(intf_row_addr_bits(c.type), c.addr_bits);
    EXPECT_EQ(intf_row_addr_mask(c.type), c.mask);
    EXPECT_EQ(intf_row_max_inst_len(c.type), c.inst_len);
    EXPECT_EQ(intf_row_data_bus_width(c.type), c.bus);
    EXPECT_EQ(intf_row_alignment(c.type), c.bus ? 1 : 0);
  }
  EXPECT_STREQ(intf_row_source_file(1), "src/cpu/z80/z80");
  EXPECT_STREQ(intf_row_family(0x101), "Zilog Z80");
  EXPECT_STREQ(intf_row_version(2), "");
  // the default window layout: five rectangles, the command line across the bottom
  const char* layout = intf_row_window_layout(2);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout[16], 0);
  EXPECT_EQ(layout[17], 23);
  EXPECT_EQ(layout[18], 80);
  EXPECT_EQ(layout[19], 1);
}

}  // namespace
