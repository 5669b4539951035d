// The memory and port maps: the ColecoVision's maps resolved address by
// address and port by port, the map checks and their texts, the lookup
// tables' rows and subtables, external blocks behind RAM beyond a region, and
// the limits of the tables.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/memory/test_memory_fixture.h"

namespace {

using namespace memtest;

using Maps = MemoryTest;

// The factor 7 is odd, so 256 addresses in a row get 256 different bytes, but the pattern repeats
// every 0x100 addresses: tag(0x6000) and tag(0x6400) are both 0x03. A mirror at such a distance
// has to be caught by other means.
uint8_t tag(uint32_t a) { return static_cast<uint8_t>(a * 7 + 3); }

// Both ends are inclusive, so a run of one address has start equal to end.
struct KindRun {
  uint32_t start, end;
  std::string kind;
};

// EXPECT_EQ on the vectors below needs this comparison, and the stream operator lets a failure
// print the runs as ranges instead of raw bytes.
bool operator==(const KindRun& a, const KindRun& b) { return a.start == b.start && a.end == b.end && a.kind == b.kind; }
std::ostream& operator<<(std::ostream& os, const KindRun& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X-%04X ", r.start, r.end);
  return os << text << r.kind;
}

// Runs of equal kinds over [0, top].
template <typename Kind>
std::vector<KindRun> runs(uint32_t top, Kind kind_of) {
  std::vector<KindRun> out;
  // The bound is inclusive, so top must stay below 0xFFFFFFFF: a would otherwise wrap to 0 and the
  // loop would not end.
  for (uint32_t a = 0; a <= top; ++a) {
    std::string k = kind_of(a);
    // An equal kind stretches the last run, another kind opens a new one. Kinds RAM, RAM, unmapped
    // at 0 to 2 give {0, 1, RAM} and {2, 2, unmapped}.
    if (!out.empty() && out.back().kind == k)
      out.back().end = a;
    else
      out.push_back({a, a, k});
  }
  return out;
}

TEST_F(Maps, ColecoMemoryResolvesEveryAddressToItsKind) {
  uint8_t* ram = region(0, 0x10000);
  for (uint32_t a = 0; a < 0x10000; ++a) ram[a] = tag(a);
  coleco();
  ASSERT_EQ(init(), 1) << out;
  EXPECT_EQ(out, "");
  // The accessors work on the active context, so CPU 0 must be switched in before the first load
  // or store.
  memory_switch_cpu(0);
  const MemSpace& space = mem_tables.memory_contexts[0].memory;
  // A kind from both tables, checked by the accessors: RAM and ROM read their
  // own region byte, RAM writes land on it, ROM writes leave it.
  auto kind_of = [&](uint32_t a) -> std::string {
    // The raw codes are taken first because the accessors alone cannot tell an unmapped address
    // from RAM: both can read and write the region byte.
    unsigned r = lookup_code(space, space.read, a), w = lookup_code(space, space.write, a);
    if (r == HANDLER_UNMAPPED && w == HANDLER_UNMAPPED)
      return "unmapped";
    // ROM carries the RAM code in the read table, so a ROM address passes here and is told apart
    // by its write code further down.
    if (r != HANDLER_RAM || mem_load_u8_a16(a) != tag(a))
      return "other";
    // The complement differs from the tag in all eight bits, so a dropped write and one that
    // landed cannot look alike.
    mem_store_u8_a16(a, tag(a) ^ 0xFF);
    uint8_t after = ram[a];
    // The byte is put back through the host pointer, past the write table, so the region is left
    // as it was tagged.
    ram[a] = tag(a);
    // BIOS and cartridge share one handler code; the split at 0x8000 is this test's own label for
    // the two ranges.
    if (w == HANDLER_ROM && after == tag(a))
      return a < 0x8000 ? "BIOS ROM" : "cartridge ROM";
    if (w == HANDLER_RAM && after == (tag(a) ^ 0xFF))
      return "RAM";
    return "other";
  };
  // The four runs cover 0x0000 to 0xFFFF without a gap. One wrongly resolved address would split a
  // run and show up with its exact position.
  std::vector<KindRun> expected = {{0x0000, 0x1FFF, "BIOS ROM"},
                               {0x2000, 0x5FFF, "unmapped"},
                               {0x6000, 0x7FFF, "RAM"},
                               {0x8000, 0xFFFF, "cartridge ROM"}};
  EXPECT_EQ(runs(0xFFFF, kind_of), expected);
  // The eight RAM rows each keep their own bytes: none mirrors another.
  for (uint32_t row = 0; row < 8; ++row) mem_store_u8_a16(0x6000 + row * 0x400, 0xC0 + row);
  // Reading starts after all eight writes. If 0x6000 and 0x6400 shared storage, row 0 would hold
  // 0xC1 here instead of 0xC0.
  for (uint32_t row = 0; row < 8; ++row) EXPECT_EQ(ram[0x6000 + row * 0x400], 0xC0 + row) << "row " << row;
  EXPECT_EQ(mem_tables.memory_contexts[0].memory.read.subtables_used, 0) << "every range covers whole blocks";
}

TEST_F(Maps, ColecoPortsResolveEveryPortToItsHandler) {
  region(0, 0x10000);
  coleco();
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  // The expected text is the fake handler's name and the offset it gets, counted from the start of
  // its range: port 0xE5 gives "controller 5". The two VDP pairs show offset 0 at both of their
  // places.
  auto expected_read = [](uint32_t p) -> std::string {
    if (p == 0xA0 || p == 0xBE)
      return "vdp data 0";
    if (p == 0xA1 || p == 0xBF)
      return "vdp status 0";
    if (p >= 0xE0)
      return "controller " + std::to_string(p - 0xE0);
    return "unmapped";
  };
  // Writes differ from reads on the same ports: 0xE0 and up reach the sound chip instead of the
  // controllers, and the mode ports 0x80, 0x9F, 0xC0 and 0xDF exist for writes alone.
  auto expected_write = [](uint32_t p) -> std::string {
    switch (p) {
      case 0x80: case 0x9F: return "keypad mode 0";
      case 0xA0: case 0xBE: return "vdp data 0";
      case 0xA1: case 0xBF: return "vdp control 0";
      case 0xC0: case 0xDF: return "joystick mode 0";
      default: return p >= 0xE0 ? "psg " + std::to_string(p - 0xE0) : "unmapped";
    }
  };
  // An empty name means that no fake handler ran since last_call was cleared, which is how an
  // unmapped port shows itself.
  auto seen = [] { return last_call.name.empty() ? std::string("unmapped") : last_call.name + " " + std::to_string(last_call.offset); };
  for (uint32_t p = 0; p < 0x100; ++p) {
    // Without this reset an unmapped port would still show the call of the port before it.
    last_call = {};
    port_load_u8_a16(p);
    EXPECT_EQ(seen(), expected_read(p)) << "read of port " << p;
    last_call = {};
    port_store_u8_a16(p, 0x5A);
    EXPECT_EQ(seen(), expected_write(p)) << "write to port " << p;
    // The Z80 drops the port address's high byte.
    last_call = {};
    port_load_u8_a16(0x1200 | p);
    EXPECT_EQ(seen(), expected_read(p)) << "read of port " << (0x1200 | p);
  }
  // The loop checks which handler ran; this checks that its answer gets back to the caller.
  EXPECT_EQ(port_load_u8_a16(0xE0), 0x7F);
}

TEST_F(Maps, AWideIoZ80KeepsSixteenPortAddressBits) {
  region(0, 0x10000);
  coleco();
  // Set after coleco(), so the same maps are kept and just the CPU type changes.
  cpu(0, CPU_Z80 | CPU_FLAG_WIDE_IO);
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  last_call = {};
  // With the plain Z80 type this port would drop to 0xE0 and reach the controller handler. Here it
  // keeps its high byte and lies past the rows, which end at 0xFF.
  port_load_u8_a16(0x12E0);
  EXPECT_EQ(last_call.name, "");
  EXPECT_EQ(mem_tables.memory_contexts[0].port.addr_mask, 0xFFFFu);
}

TEST_F(Maps, WrongMarkersAndWidthsFailWithTheirText) {
  struct Case {
    const char* name;
    int map;  // 0 memory read, 1 memory write, 2 port read, 3 port write
    uint32_t flags;
    const char* text;
  };
  // As the texts show, the first hex digit of the flags gives space and direction (5 memory read,
  // 9 memory write, 6 port read, A port write) and the last gives the width (1, 2, 3 for 8, 16, 32
  // bits). Each case spoils one of these properties.
  const Case cases[] = {
      {"port marker on a memory read map", 0, 0x60000001, "cpu #0 has port handlers in place of memory read handlers!\n"},
      {"write marker on a memory read map", 0, 0x90000001,
       "cpu #0 has memory write handlers in place of memory read handlers!\n"},
      {"16-bit memory read map", 0, 0x50000002,
       "cpu #0 uses wrong data width memory handlers! (width = 8, memory = 50000002)\n"},
      {"port marker on a memory write map", 1, 0xA0000001,
       "cpu #0 has port handlers in place of memory write handlers!\n"},
      {"read marker on a memory write map", 1, 0x50000001,
       "cpu #0 has memory read handlers in place of memory write handlers!\n"},
      {"32-bit memory write map", 1, 0x90000003,
       "cpu #0 uses wrong data width memory handlers! (width = 8, memory = 90000003)\n"},
      {"memory marker on a port read map", 2, 0x50000001, "cpu #0 has memory handlers in place of I/O read handlers!\n"},
      {"write marker on a port read map", 2, 0xA0000001,
       "cpu #0 has port write handlers in place of port read handlers!\n"},
      {"16-bit port read map", 2, 0x60000002,
       "cpu #0 uses wrong data width port handlers! (width = 8, memory = 60000002)\n"},
      {"memory marker on a port write map", 3, 0x90000001,
       "cpu #0 has memory handlers in place of I/O write handlers!\n"},
      {"read marker on a port write map", 3, 0x60000001,
       "cpu #0 has port read handlers in place of port write handlers!\n"},
      {"16-bit port write map", 3, 0xA0000002,
       "cpu #0 uses wrong data width port handlers! (width = 8, memory = a0000002)\n"},
  };
  region(0, 0x10000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The maps are local to one pass of the loop, so the set-up must not keep a pointer to those
    // of the pass before; it would also bring back the earlier error.
    setup = MachineSetup{};
    coleco();
    // The row after the marker is a valid one, so the marker alone can make the set-up fail.
    ReadMapRow read_map[] = {{MEMPORT_MARKER, c.flags, 0}, {0x0000, 0x00FF, HANDLER_RAM}, MEMPORT_END()};
    WriteMapRow write_map[] = {wrow(MEMPORT_MARKER, c.flags, 0), wrow(0x0000, 0x00FF, HANDLER_RAM),
                               MEMPORT_END<WriteMapRow>()};
    if (c.map == 0) setup.cpus[0].mem_read_map = read_map;
    if (c.map == 1) setup.cpus[0].mem_write_map = write_map;
    if (c.map == 2) setup.cpus[0].port_read_map = read_map;
    // Port write maps are made of ReadMapRow entries, so the same array serves both port cases.
    if (c.map == 3) setup.cpus[0].port_write_map = read_map;
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(mem_tables.memory_contexts[0].memory.read.entries, nullptr) << "a failed set-up keeps nothing";
  }
  // A CPU whose bus is neither 8, 16 nor 32 bits wide.
  setup = MachineSetup{};
  coleco();
  // Row 1 of the CPU table belongs to the CPU that coleco() sets up, which is why the text speaks
  // of cpu #0.
  cpu_intf[1].data_bus_width = 12;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(out, "cpu #0 has invalid memory width!\n");
}

TEST_F(Maps, ACpuRowWithoutAnAddressBitsEntryEndsTheProgram) {
  region(0, 0x10000);
  coleco();
  // The set-up finds the number of address bits by looking up the CPU's read function; a port
  // accessor has no entry in that table.
  cpu_intf[1].read_byte = port_load_u8_a16;
  // The statement runs in a child process, so its exit does not end the test run. EXPECT_EXIT
  // matches standard error, so standard output is pointed there, after a flush that keeps older
  // buffered text out of the match.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        memory_init();
      },
      testing::ExitedWithCode(1), "CPU #0 memory handlers don't have a table entry in readmem_to_bits!\n");
}

// The two handlers differ in the name they record, so a case can tell which row won as well as the
// offset it passed.
int handler_a(uint32_t o) { return fake_read("a", o, 0xAA); }
int handler_b(uint32_t o) { return fake_read("b", o, 0xBB); }

TEST_F(Maps, RowsNearerTheTopWinAndBoundariesMakeSubtables) {
  region(0, 0x10000);
  // The full-range RAM row comes last and fills what the rows above it leave. Placed first it
  // would hide them all.
  const ReadMapRow read_map[] = {
      MEMPORT_READ_START(MEM8),
      {0x6000, 0x63FF, map_fn(handler_a)},  // whole blocks over the RAM below
      {0x1003, 0x1005, map_fn(handler_b)},  // inside one block
      {0x100A, 0x100B, map_fn(handler_a)},  // the same block again
      {0x2008, 0x2017, map_fn(handler_b)},  // across two blocks
      {0x0000, 0xFFFF, HANDLER_RAM},
      MEMPORT_END(),
  };
  // A map of just its start and end markers is valid and leaves the whole port space unmapped.
  const ReadMapRow empty[] = {MEMPORT_READ_START(IO8), MEMPORT_END()};
  cpu(0).mem_read_map = read_map;
  setup.cpus[0].port_read_map = empty;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  const MemSpace& space = mem_tables.memory_contexts[0].memory;
  struct Case {
    uint32_t address;
    const char* handler;  // "" RAM
    uint32_t offset;
  };
  // The cases stand on both sides of each boundary. The range from 0x2008 crosses into the block
  // at 0x2010, yet its offset keeps counting: 0x2017 gives 15.
  const Case cases[] = {
      {0x5FFF, "", 0},      {0x6000, "a", 0},     {0x63FF, "a", 0x3FF}, {0x6400, "", 0},  {0x1002, "", 0},
      {0x1003, "b", 0},     {0x1005, "b", 2},     {0x1006, "", 0},      {0x100A, "a", 0}, {0x100B, "a", 1},
      {0x100C, "", 0},      {0x2007, "", 0},      {0x2008, "b", 0},     {0x2017, "b", 15}, {0x2018, "", 0},
  };
  for (const Case& c : cases) {
    last_call = {};
    mem_load_u8_a16(c.address);
    EXPECT_EQ(last_call.name, c.handler) << std::hex << c.address;
    EXPECT_EQ(last_call.offset, c.offset) << std::hex << c.address;
  }
  EXPECT_EQ(space.read.subtables_used, 3) << "0x100x once, 0x200x and 0x201x";
  // This CPU has no write map, so the boundaries in the read map must not cost the write table
  // anything.
  EXPECT_EQ(space.write.subtables_used, 0);
  // handler_a at two starts takes two slots; the port space stays unmapped.
  EXPECT_EQ(mem_tables.mem_read8_handlers[32].function, reinterpret_cast<HandlerFn>(handler_b));
  // Slots are handed out from 32 as the rows apply from last to first: 0x2008 takes 32, 0x100A
  // takes 33, 0x1003 takes 34 and 0x6000 takes 35.
  EXPECT_EQ(mem_tables.mem_read8_handlers[33].start, 0x100Au);
  EXPECT_EQ(mem_tables.mem_read8_handlers[35].start, 0x6000u);
  EXPECT_EQ(mem_tables.mem_read8_handlers[36].function, nullptr);
  // The step 0x101 moves both bytes of the port together, so 256 probes reach each value of the
  // low byte and of the high byte once.
  for (uint32_t p = 0; p < 0x10000; p += 0x101)
    EXPECT_EQ(lookup_code(mem_tables.memory_contexts[0].port, mem_tables.memory_contexts[0].port.read, p),
              HANDLER_UNMAPPED);
}

TEST_F(Maps, AnAddressWidthMarkerNarrowsTheMask) {
  uint8_t* ram = region(0, 0x10000);
  const ReadMapRow read_map[] = {MEMPORT_READ_START(MEM8), {MEMPORT_MARKER, MEMPORT_ADDRESS_WIDTH | 13, 0},
                                 {0x0000, 0x1FFF, HANDLER_RAM}, MEMPORT_END()};
  const ReadMapRow too_wide[] = {MEMPORT_READ_START(IO8), {MEMPORT_MARKER, MEMPORT_ADDRESS_WIDTH | 32, 0},
                                 MEMPORT_END()};
  cpu(0).mem_read_map = read_map;
  setup.cpus[0].port_read_map = too_wide;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  ram[0x0123] = 0x77;
  EXPECT_EQ(active_mem.mem_addr_mask, 0x1FFFu);
  // 0xE123 & 0x1FFF is 0x0123, the byte set above.
  EXPECT_EQ(mem_load_u8_a16(0xE123), 0x77);
  EXPECT_EQ(active_mem.port_addr_mask, 0xFFFFu) << "a mask never reaches past the space's own bits";
}

// A 16-bit CPU with a region of 8 KB: RAM rows beyond it are served by
// external blocks, never by memory past the region.
TEST_F(Maps, RamBeyondASmallRegionLivesInItsExternalBlock) {
  uint8_t* ram = region(0, 0x2000);
  uint8_t* base = nullptr;
  int size = 0;
  // The region ends at 0x1FFF: the ROM row lies inside it, the first RAM row crosses its end and
  // the second lies wholly past it.
  const ReadMapRow read_map[] = {MEMPORT_READ_START(MEM8), {0x0000, 0x17FF, HANDLER_ROM},
                                 {0x1800, 0x27FF, HANDLER_RAM}, {0xC000, 0xC7FF, HANDLER_RAM}, MEMPORT_END()};
  const WriteMapRow write_map[] = {MEMPORT_WRITE_START(MEM8), wrow(0x1800, 0x27FF, HANDLER_RAM),
                                   wrow(0xC000, 0xC7FF, HANDLER_RAM, &base, &size), MEMPORT_END<WriteMapRow>()};
  cpu(0).mem_read_map = read_map;
  setup.cpus[0].mem_write_map = write_map;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  ASSERT_NE(mem_tables.external_blocks[0].data, nullptr);
  EXPECT_EQ(mem_tables.external_blocks[0].start, 0x1800u) << "the row across the region's end";
  EXPECT_EQ(mem_tables.external_blocks[0].end, 0x27FFu);
  EXPECT_EQ(mem_tables.external_blocks[1].start, 0xC000u);
  EXPECT_EQ(mem_tables.external_blocks[1].end, 0xC7FFu);
  // The read and write maps name the same two RAM ranges, and both directions share one block for
  // each; separate blocks would lose what is stored.
  EXPECT_EQ(mem_tables.external_blocks[2].data, nullptr);
  // The pointers given in the write row are filled in during set-up with the memory that really
  // serves the range, and its size in bytes.
  EXPECT_EQ(base, mem_tables.external_blocks[1].data);
  EXPECT_EQ(size, 0x800);

  mem_store_u8_a16(0xC7FF, 0x5C);
  // 0x1FFF and 0x2000 lie on both sides of the region's end but next to each other in the block,
  // at 0x1FFF - 0x1800 = 0x7FF and at 0x800.
  mem_store_u8_a16(0x1FFF, 0x1F);
  mem_store_u8_a16(0x2000, 0x20);
  EXPECT_EQ(mem_tables.external_blocks[1].data[0x7FF], 0x5C);
  EXPECT_EQ(mem_tables.external_blocks[0].data[0x7FF], 0x1F);
  EXPECT_EQ(mem_tables.external_blocks[0].data[0x800], 0x20);
  EXPECT_EQ(ram[0x1FFF], 0) << "the block serves the whole row";
  EXPECT_EQ(mem_load_u8_a16(0xC7FF), 0x5C);
  EXPECT_EQ(mem_load_u8_a16(0x2000), 0x20);
  EXPECT_EQ(address_to_pointer(0, 0xC001), mem_tables.external_blocks[1].data + 1);
  EXPECT_EQ(address_to_pointer(0, 0x0010), ram + 0x10);
  // Unmapped addresses past the region read 0 and keep nothing.
  mem_store_u8_a16(0x9000, 0x99);
  EXPECT_EQ(mem_load_u8_a16(0x9000), 0);
}

TEST_F(Maps, RamRowsTheCpusMemoryCannotHoldAreRefused) {
  region(0, 0x2000);
  // A RAMROM row needs the region for its opcode copy; a row across two
  // pieces of memory has no one host address.
  const WriteMapRow ramrom_beyond[] = {MEMPORT_WRITE_START(MEM8), wrow(0x4000, 0x40FF, HANDLER_RAMROM),
                                       MEMPORT_END<WriteMapRow>()};
  cpu(0).mem_write_map = ramrom_beyond;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(out, "cpu #0 has RAM at 4000-40ff outside its memory!\n");

  // The first row would fit the region by itself. The second needs a block from 0x1800, which
  // leaves the first with its lower half in the region and its upper half in the block.
  const ReadMapRow split[] = {MEMPORT_READ_START(MEM8), {0x1000, 0x1FFF, HANDLER_RAM},
                              {0x1800, 0x27FF, HANDLER_RAM}, MEMPORT_END()};
  // The refused write map has to go, or its text would come up again in place of the next one.
  setup.cpus[0].mem_write_map = nullptr;
  setup.cpus[0].mem_read_map = split;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(out, "cpu #0 has RAM at 1000-1fff outside its memory!\n");

  // The range ends one byte past the region, whose last byte is 0x1FFF. Port RAM gets no external
  // block, so a single byte is enough to refuse it.
  const ReadMapRow port_ram[] = {MEMPORT_READ_START(IO8), {0x0000, 0x2000, HANDLER_RAM}, MEMPORT_END()};
  setup.cpus[0].mem_read_map = nullptr;
  setup.cpus[0].port_read_map = port_ram;
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(out, "cpu #0 has RAM at 0-2000 outside its memory!\n");
}

TEST_F(Maps, TheTablesLimitsFailTheSetUpWithATextAndNoCodeZero) {
  region(0, 0x10000);
  struct Case {
    const char* name;
    int rows;         // map rows made by the case
    bool functions;   // distinct {function, start} pairs, else single addresses in distinct blocks
    int result;
    const char* text;
  };
  // The 64th subtable is still handed out, but with a text, so that set-up succeeds and prints one
  // line. The 65th prints a second line and fails. Dynamic slots run out without such an early
  // text.
  const Case cases[] = {
      {"64 subtables", 64, false, 1, "error: ran out of memory subtables\n"},
      {"65 subtables", 65, false, 0, "error: ran out of memory subtables\nerror: ran out of memory subtables\n"},
      {"160 dynamic slots", 160, true, 1, ""},
      {"161 dynamic slots", 161, true, 0, "error: ran out of dynamic handler slots\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReadMapRow> map = {MEMPORT_READ_START(MEM8)};
    // Whole blocks of 16 use up slots and no subtables, since each start differs. Single addresses
    // in the middle of a block use up one subtable each and no slots, because NOP is a fixed code.
    // So each case reaches one limit alone.
    for (uint32_t i = 0; i < static_cast<uint32_t>(c.rows); ++i) {
      if (c.functions)
        map.push_back({i * 16, i * 16 + 15, map_fn(handler_a)});
      else
        map.push_back({i * 16 + 1, i * 16 + 1, HANDLER_NOP});
    }
    map.push_back(MEMPORT_END());
    setup = MachineSetup{};
    cpu(0).mem_read_map = map.data();
    EXPECT_EQ(init(), c.result);
    EXPECT_EQ(out, c.text);
  }
}

// A 24-bit CPU: RAM beyond its region takes automatic banks, never one a map
// names, and runs out after 24.
TEST_F(Maps, SparseRamOfAWideAddressCpuTakesTheFirstUnnamedBank) {
  cpu_intf[0].read_byte = mem_load_u8_a24;
  cpu_intf[0].addr_bits = 24;
  region(0, 0x10000);
  const ReadMapRow named[] = {MEMPORT_READ_START(MEM8), {0x0000, 0x0FFF, HANDLER_BANK1},
                              {0x100000, 0x1003FF, HANDLER_RAM}, {0x200000, 0x2003FF, HANDLER_RAM}, MEMPORT_END()};
  // CPU_DUMMY selects row 0 of the CPU table, the one given 24 address bits above.
  cpu(0, CPU_DUMMY).mem_read_map = named;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  const MemSpace& space = mem_tables.memory_contexts[0].memory;
  EXPECT_EQ(lookup_code(space, space.read, 0x100010), HANDLER_BANK3) << "rows apply last first";
  EXPECT_EQ(lookup_code(space, space.read, 0x200010), HANDLER_BANK2);
  EXPECT_EQ(active_mem.bank_base[HANDLER_BANK3], address_to_pointer(0, 0x100000));
  mem_store_u8_a24(0x100005, 0x42);  // no write row: unmapped, open bus above 20 bits
  EXPECT_EQ(mem_load_u8_a24(0x100005), 0);
  // The bank base points at the start of its range, so index 5 is address 0x100005. The byte is
  // written through it because the map gives no way to store there.
  active_mem.bank_base[HANDLER_BANK3][5] = 0x42;
  EXPECT_EQ(mem_load_u8_a24(0x100005), 0x42);

  std::vector<ReadMapRow> many = {MEMPORT_READ_START(MEM8)};
  // 25 separate ranges, each needing its own bank, one more than the 24 there are when the map
  // names none itself.
  for (uint32_t i = 0; i < 25; ++i) many.push_back({0x100000 + i * 0x1000, 0x1000FF + i * 0x1000, HANDLER_RAM});
  many.push_back(MEMPORT_END());
  setup.cpus[0].mem_read_map = many.data();
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(out, "cpu #0: ran out of banks for sparse memory regions!\n");
}

TEST_F(Maps, ReleaseFreesTheTablesAndTheBlocks) {
  region(0, 0x1000);
  // RAM at 0x8000 lies past the region of 0x1000 bytes and forces an external block, so the
  // release has both tables and a block to free.
  const ReadMapRow read_map[] = {MEMPORT_READ_START(MEM8), {0x8000, 0x80FF, HANDLER_RAM}, MEMPORT_END()};
  cpu(0).mem_read_map = read_map;
  ASSERT_EQ(init(), 1) << out;
  ASSERT_EQ(init(), 1) << "a second start frees the first one's storage";
  memory_switch_cpu(0);
  memory_release();
  EXPECT_EQ(mem_tables.memory_contexts[0].memory.read.entries, nullptr);
  EXPECT_EQ(mem_tables.external_blocks[0].data, nullptr);
  // The switch above made the active context point into the tables; after the release that pointer
  // must be gone, or an accessor would read freed memory.
  EXPECT_EQ(active_mem.mem_read_lookup, nullptr);
}

}  // namespace
