// Run-time installation, bank redirection and the RAMROM writes: installers
// of the wrong width end the program with their text, installed ranges apply
// at once, slots are shared by {function, start}, and the table limits end
// the program at run time.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/memory/test_memory_fixture.h"

namespace {

using namespace memtest;

using Install = MemoryTest;

// The narrow handlers record the call in last_call and answer different bytes, 0x3C and 0x4D, so a
// read's result shows which of them ran.
int io_r(uint32_t o) { return fake_read("io", o, 0x3C); }
int io2_r(uint32_t o) { return fake_read("io2", o, 0x4D); }
void io_w(uint32_t o, int d) { fake_write("io", o, d); }
// The wide handlers have the argument lists of wider buses and do nothing. The test needs only
// their addresses, for the 16- and 32-bit installers.
uint32_t wide_r(uint32_t, uint32_t) { return 0; }
void wide_w(uint32_t, uint32_t, uint32_t) {}

// Runs fn with standard output on standard error, where the death test reads.
void to_stderr(const std::function<void()>& fn) {
  // The flush comes before dup2 so that text already buffered still goes to the old standard
  // output and does not mix with the text the death test matches. The redirection lasts, but fn
  // runs in the death test's own process, so the test program keeps its descriptors.
  std::fflush(stdout);
  dup2(2, 1);
  fn();
}

TEST_F(Install, InstallersOfTheWrongWidthEndTheProgramWithTheirText) {
  // CPU 0 is a Z80 (8-bit bus), CPU 1 a fake CPU with a 16-bit bus.
  cpu_intf[0].read_byte = mem_load_u8_a16_le16;
  // Row 0 is the Dummy CPU's, which CPU 1 takes below. Width and accessor change before init(), so
  // memory_init already sees a 16-bit bus for CPU 1, while CPU 0 keeps the Z80 row's 8 bits.
  cpu_intf[0].data_bus_width = 16;
  region(0, 0x10000);
  region(1, 0x10000);
  cpu(0);
  cpu(1, CPU_DUMMY);
  ASSERT_EQ(init(), 1) << out;
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* text;
  };
  const uintptr_t r8 = map_fn(io_r), w8 = map_fn(io_w), rw = map_fn(wide_r), ww = map_fn(wide_w);
  // Each installer is aimed at a CPU whose bus it does not fit: the 8-bit ones at CPU 1, the
  // 16-bit ones at CPU 0, the 32-bit ones at either, since neither is that wide. CPU 5 was never
  // set up, so its width is reported as 0.
  const Case cases[] = {
      {"mem read", [&] { install_mem_read_handler(1, 0, 0xFF, r8); },
       "fatal: install_mem_read_handler called on 16-bit cpu"},
      {"mem read16", [&] { install_mem_read16_handler(0, 0, 0xFF, rw); },
       "fatal: install_mem_read16_handler called on 8-bit cpu"},
      {"mem read32", [&] { install_mem_read32_handler(1, 0, 0xFF, rw); },
       "fatal: install_mem_read32_handler called on 16-bit cpu"},
      {"mem write", [&] { install_mem_write_handler(1, 0, 0xFF, w8); },
       "fatal: install_mem_write_handler called on 16-bit cpu"},
      {"mem write16", [&] { install_mem_write16_handler(0, 0, 0xFF, ww); },
       "fatal: install_mem_write16_handler called on 8-bit cpu"},
      {"mem write32", [&] { install_mem_write32_handler(0, 0, 0xFF, ww); },
       "fatal: install_mem_write32_handler called on 8-bit cpu"},
      {"port read", [&] { install_port_read_handler(1, 0, 0xFF, r8); },
       "fatal: install_port_read_handler called on 16-bit cpu"},
      {"port read16", [&] { install_port_read16_handler(0, 0, 0xFF, rw); },
       "fatal: install_port_read16_handler called on 8-bit cpu"},
      {"port read32", [&] { install_port_read32_handler(1, 0, 0xFF, rw); },
       "fatal: install_port_read32_handler called on 16-bit cpu"},
      {"port write", [&] { install_port_write_handler(1, 0, 0xFF, w8); },
       "fatal: install_port_write_handler called on 16-bit cpu"},
      {"port write16", [&] { install_port_write16_handler(0, 0, 0xFF, ww); },
       "fatal: install_port_write16_handler called on 8-bit cpu"},
      {"port write32", [&] { install_port_write32_handler(0, 0, 0xFF, ww); },
       "fatal: install_port_write32_handler called on 8-bit cpu"},
      {"an unconfigured CPU", [&] { install_mem_read_handler(5, 0, 0xFF, r8); },
       "fatal: install_mem_read_handler called on 0-bit cpu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call ends a child process with code 1 and this process goes on, so every case starts
    // from the same tables.
    EXPECT_EXIT(to_stderr(c.call), testing::ExitedWithCode(1), c.text);
  }
  // The right widths install.
  install_mem_read16_handler(1, 0x100, 0x1FF, rw);
  // These two run in the test process itself, where a refusal would end the whole test program.
  install_port_write_handler(0, 0x10, 0x10, w8);
}

TEST_F(Install, RunTimeLimitsEndTheProgramWithTheirText) {
  // The region ends at 0x1FFF, which puts the RAM range 0x8000-0x80FF of the first check outside
  // it.
  region(0, 0x2000);
  cpu(0);
  ASSERT_EQ(init(), 1) << out;
  EXPECT_EXIT(to_stderr([] { install_mem_read_handler(0, 0x8000, 0x80FF, HANDLER_RAM); }),
              testing::ExitedWithCode(1), "cpu #0 has RAM at 8000-80ff outside its memory!");
  EXPECT_EXIT(to_stderr([] {
                // The function stays the same but each start differs, so no install can reuse a
                // slot. The program has to end by the 161st at the latest.
                for (uint32_t i = 0; i < 161; ++i) install_mem_read_handler(0, i, i, map_fn(io_r));
              }),
              testing::ExitedWithCode(1), "error: ran out of dynamic handler slots");
}

TEST_F(Install, InstalledRangesApplyAtOnceAndShareSlotsByStart) {
  uint8_t* ram = region(0, 0x10000);
  coleco();
  ASSERT_EQ(init(), 1) << out;
  // mem_load_u8_a16 reads through the active CPU's tables, so CPU 0 has to be switched in before
  // any load.
  memory_switch_cpu(0);
  // The installer answers where the range's start lies in the CPU's memory. The handler gets the
  // address less that start: 0x6010 - 0x6000 = 0x10.
  EXPECT_EQ(install_mem_read_handler(0, 0x6000, 0x60FF, map_fn(io_r)), ram + 0x6000);
  last_call = {};
  EXPECT_EQ(mem_load_u8_a16(0x6010), 0x3C);
  EXPECT_EQ(last_call.offset, 0x10u);

  // Single addresses in distinct blocks: every one adds a subtable, so the
  // table's storage moves; the active CPU reads through the new storage.
  for (uint32_t i = 0; i < 20; ++i) {
    // The addresses run from 0x2001 in steps of 0x10 up to 0x2131, all in the gap that the
    // ColecoVision map leaves unmapped.
    uint32_t a = 0x2001 + i * 0x10;
    install_mem_read_handler(0, a, a, map_fn(io2_r));
    last_call = {};
    EXPECT_EQ(mem_load_u8_a16(a), 0x4D) << std::hex << a;
    EXPECT_EQ(last_call.name, "io2");
    // When the entries move, the active pointer has to move with them, or the next load would read
    // freed storage.
    EXPECT_EQ(active_mem.mem_read_lookup, mem_tables.memory_contexts[0].memory.read.entries);
  }
  // Only the 20 single addresses needed a subtable; the range at 0x6000 covers whole blocks and
  // took none. The storage is larger than its use, 24 for 20.
  EXPECT_EQ(mem_tables.memory_contexts[0].memory.read.subtables_used, 20);
  EXPECT_EQ(mem_tables.memory_contexts[0].memory.read.subtables_allocated, 24);

  // {function, start} picks the slot: again at 0x6000 reuses it, 0x6100 takes another.
  install_mem_read_handler(0, 0x6000, 0x60FF, map_fn(io_r));
  // Slots fill in order: io_r at 0x6000 has 32, the twenty io2_r starts have 33 to 52, so 53 is
  // the first free one. It stays empty because the repeated install found slot 32 again.
  EXPECT_EQ(mem_tables.mem_read8_handlers[53].function, nullptr) << "1 + 20 slots in use";
  // The start belongs to the slot because offsets are counted from it, so the same function at
  // another start cannot share one.
  install_mem_read_handler(0, 0x6100, 0x61FF, map_fn(io_r));
  EXPECT_EQ(mem_tables.mem_read8_handlers[53].function, reinterpret_cast<HandlerFn>(io_r));
  EXPECT_EQ(mem_tables.mem_read8_handlers[53].start, 0x6100u);
  // A code: the range reads RAM again.
  install_mem_read_handler(0, 0x6000, 0x61FF, HANDLER_RAM);
  ram[0x6010] = 0x61;
  EXPECT_EQ(mem_load_u8_a16(0x6010), 0x61);
}

TEST_F(Install, BankSelectorsRedirectWhatAnEightBitBankReadsAndWrites) {
  uint8_t* ram = region(0, 0x10000);
  // Mixing in the high byte makes neighbouring pages differ: address 0x2010 holds 0x30 and 0x2110
  // holds 0x31, so a lost offset of 0x100 shows.
  for (uint32_t a = 0; a < 0x10000; ++a) ram[a] = static_cast<uint8_t>(a ^ (a >> 8));
  const ReadMapRow read_map[] = {MEMPORT_READ_START(MEM8), {0x2000, 0x2FFF, HANDLER_BANK1},
                                 {0x0000, 0x0FFF, HANDLER_BANK2}, MEMPORT_END()};
  const WriteMapRow write_map[] = {MEMPORT_WRITE_START(MEM8), wrow(0x2000, 0x2FFF, HANDLER_BANK1),
                                   wrow(0x0000, 0x0FFF, HANDLER_BANK2), MEMPORT_END<WriteMapRow>()};
  cpu(0).mem_read_map = read_map;
  setup.cpus[0].mem_write_map = write_map;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  EXPECT_EQ(mem_load_u8_a16(0x2010), ram[0x2010]) << "a bank reads at its base";

  // For RAM the offset is added to the full address: 0x2010 + 0x100 = 0x2110.
  bank_source_select(1, 0x100, HANDLER_RAM);
  EXPECT_EQ(mem_load_u8_a16(0x2010), ram[0x2110]) << "RAM at the address + offset";
  std::vector<uint8_t> other(0x4000);
  for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i * 13);
  // Bank 2 starts at address 0, so a read at 0x2005 with offset 0x10 lands at other[0x2015]. The
  // buffer has 0x4000 bytes to keep such indexes inside it.
  active_mem.bank_base[HANDLER_BANK2] = other.data();
  bank_source_select(1, 0x10, HANDLER_BANK2);
  EXPECT_EQ(mem_load_u8_a16(0x2005), other[0x2015]) << "bank 2's memory at the address - its start + offset";
  // Here the count is from bank 1's start: 0x2005 - 0x2000 + 0x20 = 0x25.
  bank_source_select(1, 0x20, map_fn(io_r));
  last_call = {};
  EXPECT_EQ(mem_load_u8_a16(0x2005), 0x3C);
  EXPECT_EQ(last_call.offset, 0x25u) << "a function gets the offset in bank 1's own range";

  // Writes have a selector of their own. Bank 2's write at 0x0001 goes to 0x0001 + 0x100 = 0x0101.
  bank_target_select(2, 0x100, HANDLER_RAM);
  mem_store_u8_a16(0x0001, 0xE1);
  EXPECT_EQ(ram[0x0101], 0xE1);
  // The log names the address after the offset, 0x0001 + 0x8 = 0x9, and not the one the store was
  // given.
  bank_target_select(2, 0x8, HANDLER_ROM);
  std::string log = error_log_of([] { mem_store_u8_a16(0x0001, 0xE2); });
  EXPECT_EQ(log, "cpu #0 (PC=00000000): byte write to ROM 00000009 = E2\n");
  bank_target_select(1, 0, HANDLER_BANK2);
  mem_store_u8_a16(0x2003, 0xE3);
  EXPECT_EQ(other[0x2003], 0xE3) << "bank 2's memory from its range start";
}

TEST_F(Install, RamromWritesReachTheRamAndTheOpcodeCopy) {
  uint8_t* ram = region(0, 0x10000);
  const WriteMapRow write_map[] = {MEMPORT_WRITE_START(MEM8), wrow(0x0000, 0xFFFF, HANDLER_RAMROM),
                                   MEMPORT_END<WriteMapRow>()};
  cpu(0).mem_write_map = write_map;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  mem_store_u8_a16(0x1234, 0x5E);
  EXPECT_EQ(ram[0x1234], 0x5E) << "with one copy the same byte twice";

  std::vector<uint8_t> opcodes(0x10000);
  // The copy spans all 64 KB, so every address has a place in it. CPU 0 is switched in again after
  // the new base is set, and the store that follows has to reach both memories.
  memory_opcode_base_set(0, opcodes.data());
  memory_switch_cpu(0);
  mem_store_u8_a16(0x1235, 0x6F);
  EXPECT_EQ(ram[0x1235], 0x6F);
  EXPECT_EQ(opcodes[0x1235], 0x6F);
}

}  // namespace
