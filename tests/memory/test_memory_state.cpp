// Memory state registration: the ranges merged from the maps, the items
// registered for the ColecoVision and for small machines of other shapes
// (compared through the registry's layout signature), the saved bytes, and
// the abnormal end on a map code no map may hold.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/host/fileio.h"
#include "src/osd.h"
#include "tests/memory/test_memory_fixture.h"

namespace {

using namespace memtest;

using MemoryState = MemoryTest;

// The fields are the arguments of the state_item functions, in the same order apart from the
// pointer.
struct Item {
  const char* module;
  int instance;
  const char* name;
  int width;  // 8, 16, 32
  // Counted in elements of the width, not in bytes: 0x1000 bytes on a 16-bit bus are 0x800.
  int count;
};

// The layout signature of exactly these items.
uint32_t layout_of(const std::vector<Item>& items) {
  // Every item points at this one buffer, which holds 0x10000 elements of the widest kind, enough
  // for the largest item in the tables below.
  static uint32_t scratch[0x10000];
  // Whatever the caller had registered is lost here, so a test has to take its own signature
  // before it calls this.
  state_registry_clear();
  for (const Item& i : items) {
    auto* p = reinterpret_cast<uint8_t*>(scratch);
    if (i.width == 8) state_item_u8(i.module, i.instance, i.name, p, i.count);
    if (i.width == 16) state_item_u16(i.module, i.instance, i.name, reinterpret_cast<uint16_t*>(p), i.count);
    if (i.width == 32) state_item_u32(i.module, i.instance, i.name, reinterpret_cast<uint32_t*>(p), i.count);
  }
  // The signature is taken before the registry is emptied again, which leaves nothing of the
  // expected items behind.
  uint32_t crc = state_layout_crc();
  state_registry_clear();
  return crc;
}

TEST_F(MemoryState, ColecoRegistersOneItemForItsRamAndTheUnmappedGap) {
  uint8_t* ram = region(0, 0x10000);
  // The factor 5 is odd, so any 256 bytes in a row hold every value once, and a shift that is not
  // a multiple of 256 cannot go unnoticed.
  for (uint32_t a = 0; a < 0x10000; ++a) ram[a] = static_cast<uint8_t>(a * 5 + 1);
  coleco();
  ASSERT_EQ(init(), 1) << out;
  uint32_t registered = state_layout_crc();
  // The gap 0x2000-0x5FFF and the eight RAM rows 0x6000-0x7FFF adjoin and become one item of
  // 0x8000 - 0x2000 = 0x6000 bytes. The ROM rows on both sides stay out.
  EXPECT_EQ(registered, layout_of({{"memory", 0, "00002000-00007fff", 8, 0x6000}}));
  // Registered again for the save below (layout_of cleared the registry).
  memory_release();
  ASSERT_EQ(init(), 1) << out;

  // The process number keeps test programs running at the same time from writing the same file.
  std::string path = testing::TempDir() + "plen_memory_state_" + std::to_string(::getpid()) + ".sta";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
  h->file = f;
  state_save_save_begin(h);
  state_registry_tag_set(0);
  state_save_copy_items();
  state_save_end();
  // The close has to come before the file is read, or bytes still buffered would be missing from
  // it.
  osd_handle_close(h);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  // The size is checked first because the comparison below steps over the header without looking
  // whether it is there.
  ASSERT_EQ(bytes.size(), size_t{STATE_HEADER_SIZE + 0x6000});
  EXPECT_TRUE(std::equal(bytes.begin() + STATE_HEADER_SIZE, bytes.end(), ram + 0x2000)) << "the item is the region's bytes";
}

TEST_F(MemoryState, MachinesOfOtherShapesRegisterTheirRamRunsAndBanks) {
  static uint8_t* base_out = nullptr;
  static const ReadMapRow rom_only[] = {MEMPORT_READ_START(MEM8), {0x0000, 0x0FFF, HANDLER_ROM}, MEMPORT_END()};
  static const ReadMapRow wide_ram[] = {MEMPORT_READ_START(MEM8), {0x0000, 0x0FFF, HANDLER_RAM}, MEMPORT_END()};
  // Only the first row passes a base pointer, so only 0x2000-0x20FF is expected among the saved
  // items; 0x3000-0x30FF has a handler and nothing else.
  static const WriteMapRow wide_writes[] = {MEMPORT_WRITE_START(MEM8),
                                            wrow(0x2000, 0x20FF, map_fn(keypad_mode_w), &base_out),
                                            wrow(0x3000, 0x30FF, map_fn(joystick_mode_w)), MEMPORT_END<WriteMapRow>()};
  // The two ranges are 0x1000 and 0x4000 bytes long, and the longer one sets the bank's size
  // whatever the order of the rows.
  static const ReadMapRow bank3[] = {MEMPORT_READ_START(MEM8), {0x1000, 0x1FFF, HANDLER_BANK3},
                                     {0x4000, 0x7FFF, HANDLER_BANK3}, MEMPORT_END()};
  // The bank's memory begins at 0xF000, its first range, so only 0x10000 - 0xF000 = 0x1000 bytes
  // remain in the region and the longest range of 0x4000 is cut to that.
  static const ReadMapRow bank3_high[] = {MEMPORT_READ_START(MEM8), {0xF000, 0xFFFF, HANDLER_BANK3},
                                          {0x4000, 0x7FFF, HANDLER_BANK3}, MEMPORT_END()};
  static const ReadMapRow word_ram[] = {MEMPORT_READ_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_16),
                                        {0x0000, 0x0FFF, HANDLER_RAM}, MEMPORT_END()};
  // With a region of 0x2000 bytes the first row crosses its end and the second lies wholly
  // outside. The item 0x1800-0x27FF therefore stays apart from 0x0000-0x17FF although their
  // addresses adjoin.
  static const ReadMapRow beyond[] = {MEMPORT_READ_START(MEM8), {0x1800, 0x27FF, HANDLER_RAM},
                                      {0xC000, 0xC7FF, HANDLER_RAM}, MEMPORT_END()};
  struct Case {
    const char* name;
    int (*read_byte)(uint32_t);  // the CPU row's accessor (row 0)
    int bus;
    uint32_t region;
    const ReadMapRow* reads;
    const WriteMapRow* writes;
    std::vector<Item> items;
  };
  // The expected items have to match in module, instance, name, width and count, since all of
  // these go into the registration that layout_of repeats.
  const Case cases[] = {
      {"a ROM row no write row covers stays saved", mem_load_u8_a16, 8, 0x10000, rom_only, nullptr,
       {{"memory", 0, "00000000-0000ffff", 8, 0x10000}}},
      {"24 bits: RAM rows and base_out writes only", mem_load_u8_a24, 8, 0x10000, wide_ram, wide_writes,
       {{"memory", 0, "00000000-00000fff", 8, 0x1000}, {"memory", 0, "00002000-000020ff", 8, 0x100}}},
      {"a bank named twice: its longest range", mem_load_u8_a16, 8, 0x10000, bank3, nullptr,
       {{"bank", 3, "ram", 8, 0x4000}, {"memory", 0, "00000000-0000ffff", 8, 0x10000}}},
      {"a bank never saves past its memory", mem_load_u8_a16, 8, 0x10000, bank3_high, nullptr,
       {{"bank", 3, "ram", 8, 0x1000}, {"memory", 0, "00000000-0000ffff", 8, 0x10000}}},
      {"a 16-bit bus: words", mem_load_u8_a16_le16, 16, 0x1000, word_ram, nullptr,
       {{"memory", 0, "00000000-00000fff", 16, 0x800}}},
      {"pieces of host memory apart", mem_load_u8_a16, 8, 0x2000, beyond, nullptr,
       {{"memory", 0, "00000000-000017ff", 8, 0x1800},
        {"memory", 0, "00001800-000027ff", 8, 0x1000},
        {"memory", 0, "0000c000-0000c7ff", 8, 0x800}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables are released before the regions they refer to are freed, the same order as in
    // TearDown.
    memory_release();
    for (RegionSlot& slot : Machine->regions) {
      std::free(slot.base);
      slot = RegionSlot{};
    }
    region(0, c.region);
    // A fresh set-up drops the maps of the case before, so no write map carries over into a case
    // that has none.
    setup = MachineSetup{};
    cpu_intf[0].read_byte = c.read_byte;
    cpu_intf[0].data_bus_width = c.bus;
    CpuSetup& entry = cpu(0, CPU_DUMMY);
    entry.mem_read_map = c.reads;
    entry.mem_write_map = c.writes;
    state_registry_clear();
    ASSERT_EQ(init(), 1) << out;
    // Read before layout_of runs, which empties the registry.
    uint32_t registered = state_layout_crc();
    EXPECT_EQ(registered, layout_of(c.items));
  }
  // memory_init filled this in through the base pointer of the first write row.
  EXPECT_NE(base_out, nullptr);
}

TEST_F(MemoryState, MergingReplacesOnlyTheBytesAKindNames) {
  struct Merge {
    // Each byte of kind stands by itself, and a zero byte names nothing: merging 0x02 into 0x101
    // gives 0x102, and 0x200 into 0x01 gives 0x201.
    uint32_t a, b, kind;
  };
  struct Case {
    const char* name;
    std::vector<Merge> merges;
    std::vector<StateRange> nodes;
  };
  // Parts of a new range that meet no node become nodes with its own kind. Neighbours that end up
  // equal are not joined, as 0x20-0x2F, 0x30-0x3F and 0x40-0x4F show. In the last case end + 1
  // would wrap to 0, so the merge must neither lose the node nor add one after it.
  const Case cases[] = {
      {"into an empty list", {{0x10, 0x20, 0x101}}, {{0x10, 0x20, 0x101}}},
      {"inside a node: split in three",
       {{0x00, 0xFF, 0x101}, {0x10, 0x1F, 0x02}},
       {{0x00, 0x0F, 0x101}, {0x10, 0x1F, 0x102}, {0x20, 0xFF, 0x101}}},
      {"across nodes and gaps",
       {{0x10, 0x1F, 0x01}, {0x30, 0x3F, 0x100}, {0x00, 0x4F, 0x200}},
       {{0x00, 0x0F, 0x200}, {0x10, 0x1F, 0x201}, {0x20, 0x2F, 0x200}, {0x30, 0x3F, 0x200}, {0x40, 0x4F, 0x200}}},
      {"overlapping a node's start",
       {{0x10, 0x1F, 0x101}, {0x08, 0x13, 0x202}},
       {{0x08, 0x0F, 0x202}, {0x10, 0x13, 0x202}, {0x14, 0x1F, 0x101}}},
      {"up to the last address",
       {{0xFFFFFF00, 0xFFFFFFFF, 0x101}, {0xFFFFFF00, 0xFFFFFFFF, 0x02}},
       {{0xFFFFFF00, 0xFFFFFFFF, 0x102}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<StateRange> list;
    for (const Merge& m : c.merges) state_range_merge(list, m.a, m.b, m.kind);
    // Equal sizes are required before the loop, which indexes both lists together.
    ASSERT_EQ(list.size(), c.nodes.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].start, c.nodes[i].start) << "node " << i;
      EXPECT_EQ(list[i].end, c.nodes[i].end) << "node " << i;
      EXPECT_EQ(list[i].kind, c.nodes[i].kind) << "node " << i;
    }
  }
}

TEST_F(MemoryState, AMapCodeNoMapMayHoldEndsTheProgram) {
  region(0, 0x10000);
  static const ReadMapRow unmapped_row[] = {MEMPORT_READ_START(MEM8), {0x0000, 0x0FFF, HANDLER_UNMAPPED},
                                            MEMPORT_END()};
  static const WriteMapRow code_zero[] = {MEMPORT_WRITE_START(MEM8), wrow(0x0000, 0x0FFF, 0),
                                          MEMPORT_END<WriteMapRow>()};
  cpu(0).mem_read_map = unmapped_row;
  // memory_init runs in a child process, so its half-built tables do not reach the second check.
  EXPECT_DEATH(memory_init(), "");
  // With the read map gone, only the write map's code 0 can end the second run.
  setup.cpus[0].mem_read_map = nullptr;
  setup.cpus[0].mem_write_map = code_zero;
  EXPECT_DEATH(memory_init(), "");
}

}  // namespace
