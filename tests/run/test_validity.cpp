// The driver table checks: the real system list passes, and each check fires
// on a made-up record that carries exactly its one fault, with its line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/drawing/element.h"
#include "src/input/inputports.h"
#include "src/input/setting_texts.h"
#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "src/romsets/roms.h"
#include "src/run/validity.h"
#include "src/run/wiring.h"
#include "src/systems/coleco.h"
#include "src/systems/system.h"
#include "tests/support/globals_guard.h"

namespace {

// Type and width bits of a map's opening marker, without the direction. MEMPORT_READ_START and
// MEMPORT_WRITE_START supply that, so the case that opens the write map as a read map builds its
// marker by hand.
constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;

// The bounds go in as given, with no check here, so a case can ask for a row from 0x8000 to
// 0x7fff.
WriteMapRow wrow(uint32_t start, uint32_t end) { return {start, end, HANDLER_RAM, nullptr, nullptr}; }

// The mask holds the bits the switch owns and def the default among them. The settings of the
// switch are the rows that follow it, up to the next row of another kind.
InputPortDef dip_name(uint16_t mask, uint16_t def, const char* name) { return {mask, def, IPT_DIP_NAME, name}; }
// The setting's value sits in the same field as a switch's default, so the two compare directly:
// Cabinet with default 0x00 selects the Upright row, and 0x02 the Cocktail row.
InputPortDef dip_setting(uint16_t value, const char* name) { return {0, value, IPT_DIP_SETTING, name}; }
InputPortDef port_end() { return {0, 0, IPT_TERMINATOR, nullptr}; }

// 256 elements of 8x8 pixels, one plane, 8 bytes each: 0x800 bytes.
const ElementLayout tiles = {8, 8, 256, 1, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};
// 257 elements of 8 bytes need 0x808 bytes, 8 more than region 0x82 has.
const ElementLayout one_more_tile = {8, 8, 257, 1, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};
// The total is marked as a fraction instead of an element count. Its case puts it in region 0x83,
// which the ROM list lacks, and still expects no line, while a counted layout there is a fault.
const ElementLayout fraction_tiles = {
    8, 8, LAYOUT_FRACTION | 1, 1, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};
// 128 elements of two planes, the first plane 0x2000 bits on: the last
// element's first plane ends at the region's end, or 8 bytes past it.
const ElementLayout two_planes = {8, 8, 128, 2, {0x2000, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56},
                                  64};
// Element 127 starts at bit 127 * 64 = 0x1FC0. Adding 0x2040 gives bit 0x4000, which is byte
// 0x800, so that plane ends at 0x808. With 0x2000 it starts at byte 0x7F8 and ends at 0x800.
const ElementLayout far_planes = {8, 8, 128, 2, {0x2040, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56},
                                  64};
// The first plane 63 bits further on: it is counted by the whole element
// stride it lies in, so the bank still ends at the region's end.
const ElementLayout inner_planes = {8, 8, 128, 2, {0x203f, 0}, {0, 1, 2, 3, 4, 5, 6, 7},
                                    {0, 8, 16, 24, 32, 40, 48, 56}, 64};

// A record with every table a check reads, each free of faults, in tables a
// case can change.
struct Tables {
  // Cases address these rows by index: 0 and 1 are the CPU region and its file, 2 and 3 the
  // element region and its file, 4 the end. An insert at begin() + 4 therefore lands after
  // tiles.rom and before the end row.
  std::vector<RomModule> roms = {
      rom_region(0x10000, REGION_CPU0, 0), rom_load("good.rom", 0x0000, 0x2000, 0x12345678),
      rom_region(0x800, 0x82, 0),           rom_load("tiles.rom", 0x0000, 0x800, 0x9abcdef0),
      rom_end(),
  };
  // Row 0 is taken for the opening marker whatever it holds. When a case erases it, the ROM row
  // moves up and its end address, 00001fff, is printed as the memory width word.
  std::vector<ReadMapRow> reads = {MEMPORT_READ_START(MEM8), {0x0000, 0x1FFF, HANDLER_ROM},
                                   {0x6000, 0x63FF, HANDLER_RAM}, MEMPORT_END()};
  // Row 0 is the marker and row 1 the RAM row; the cases replace them by these indexes.
  std::vector<WriteMapRow> writes = {MEMPORT_WRITE_START(MEM8), wrow(0x6000, 0x63FF), MEMPORT_END<WriteMapRow>()};
  // The bank fills region 0x82 exactly: 256 * 8 = 0x800 bytes. A start of 8 bytes pushes it one
  // element past the end, while a start of 7 still passes because the end is counted in whole
  // 64-bit strides. Region -1 closes the list.
  std::vector<ElementDecodeRow> gfx = {{0x82, 0, &tiles, 0, 1}, {-1, 0, nullptr, 0, 0}};
  // Cases change rows by index, so a new row belongs after row 14 or the indexes below must move
  // with it. The coinage names run from most coins per credit to fewest, with Free Play last,
  // while their values run 0x00, 0x18, 0x08, 0x10: the order check goes by name, not by value.
  std::vector<InputPortDef> ports = {
      {0, 0, PORT_START, nullptr},
      dip_name(0x01, 0x01, DEF_STR[STR_DEMO_SOUNDS]),  // rows 1-3
      dip_setting(0x00, DEF_STR[STR_OFF]),
      dip_setting(0x01, DEF_STR[STR_ON]),
      dip_name(0x02, 0x00, DEF_STR[STR_CABINET]),  // rows 4-6
      dip_setting(0x00, DEF_STR[STR_UPRIGHT]),
      dip_setting(0x02, DEF_STR[STR_COCKTAIL]),
      dip_name(0x04, 0x04, DEF_STR[STR_FLIP_SCREEN]),  // rows 7-9
      dip_setting(0x04, DEF_STR[STR_OFF]),
      dip_setting(0x00, DEF_STR[STR_ON]),
      dip_name(0x18, 0x18, DEF_STR[STR_COINAGE]),  // rows 10-14
      dip_setting(0x00, DEF_STR[STR_2C_1C]),
      dip_setting(0x18, DEF_STR[STR_1C_1C]),
      dip_setting(0x08, DEF_STR[STR_1C_2C]),
      dip_setting(0x10, DEF_STR[STR_FREE_PLAY]),
      {0x20, 0x20, IPT_BUTTON_1, IP_NAME_FROM_TABLE},
      port_end(),
  };

  // Zeroed, so the CPU entries after the first are empty and the check has to pass over them.
  MachineSetup setup{};
  SystemDriver main_set{};
  // Another main set and its clone, for the pair and clone-chain checks;
  // without machine and ports, so that only the first record's faults show.
  SystemDriver second{};
  SystemDriver clone{};
  // Both extra records get a ROM list of their own, because two records pointing at one list count
  // as using the same ROM set.
  std::vector<RomModule> second_roms = {rom_region(0x10000, REGION_CPU0, 0),
                                        rom_load("second.rom", 0, 0x2000, 0x11111111), rom_end()};
  std::vector<RomModule> clone_roms = {rom_region(0x10000, REGION_CPU0, 0),
                                       rom_load("clone.rom", 0, 0x2000, 0x22222222), rom_end()};

  // The records point into this object, at setup, second and the vectors' storage, so a Tables
  // must not be copied or moved: the copy would still point at the old one. The maps and the
  // decode list stay unset until refresh() runs.
  Tables() {
    // The type picks the cpu_intf row that gives the data width of 8 seen in the messages, and the
    // alignment that the last test changes.
    setup.cpus[0].type_word = CPU_Z80;
    setup.cpus[0].clock_hz = 3579545;
    setup.frame_rate = 60.0f;
    main_set = record("good", "Good System");
    second = record("second", "Second System");
    // record() has just pointed it at the main set's list; left like that, the fault-free record
    // would print a same-ROM-set line.
    second.rom_list = second_roms.data();
    clone = record("clonesys", "Second System (Clone)");
    // The chain is one step deep: second's parent is root, so clone itself passes. Making clone
    // the parent of the main set gives the clone of a clone.
    clone.parent = &second;
    clone.rom_list = clone_roms.data();
    // record() gave both the shared setup and ports. Kept, they would make a fault in those tables
    // print once for each record instead of once.
    for (SystemDriver* d : {&second, &clone}) {
      d->config = nullptr;
      d->port_defs = nullptr;
    }
  }
  // A main set has root as its parent; a case shows that a null parent passes too. The vectors
  // must be built before this is called, which holds in the constructor's body.
  SystemDriver record(const char* name, const char* description) {
    SystemDriver d{};
    d.source_path = "tests/made_up";
    d.parent = &root;
    d.name = name;
    d.description = description;
    d.year = "1983";
    d.config = &setup;
    d.rom_list = roms.data();
    d.port_defs = ports.data();
    return d;
  }
  // The tables may have been replaced: point at them afresh.
  void refresh() {
    // Inserting, erasing or assigning can move a vector's storage, so the addresses are taken
    // again. A null stays null, which keeps a case's choice to have no ROM list. second.rom_list
    // is not renewed, so a case that shares roms with it must not also change roms.
    main_set.rom_list = main_set.rom_list ? roms.data() : nullptr;
    main_set.port_defs = main_set.port_defs ? ports.data() : nullptr;
    // These three are set without a test, so whatever an edit stores in them is overwritten; to
    // change a map or the decode list, edit the vector. The other CPU entries and the port maps
    // keep what the edit gave them.
    setup.cpus[0].mem_read_map = reads.data();
    setup.cpus[0].mem_write_map = writes.data();
    setup.gfx_decode_list = gfx.data();
  }
};

struct Result {
  int status;
  std::string out;
};
// The walk stops at a null pointer, so the caller must end the list with nullptr. The status is
// stored before the text is fetched, because the text is complete only once the check has
// returned. Captures cannot be nested, so no caller may have one open.
Result check(const std::vector<const SystemDriver*>& list) {
  testing::internal::CaptureStdout();
  int status = check_driver_tables(list.data());
  return {status, testing::internal::GetCapturedStdout()};
}

// Both the width and the alignment that the checks compare with come from the global cpu_intf
// table, so the fixture fills it before a test and hands it to the guard.
class DriverTableChecks : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();
    // Kept after the wiring has filled it, so the guard holds the filled table and not an empty
    // one. The last test then writes to its Z80 row.
    globals.keep(cpu_intf);
  }
  testsupport::GlobalsGuard globals;
};

// The call without an argument walks the program's own system list, so a new system that breaks a
// rule fails here, and the text comparison shows which line it printed.
TEST_F(DriverTableChecks, TheSystemListAndBothColecoRecordsPass) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(check_driver_tables(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // the record left out of the list is a clone of the listed one
  Result r = check({&coleco, &colecoa, nullptr});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// Each case starts from a fault-free record, makes one edit and compares the whole output. A line
// from an unrelated check therefore fails the case too, which is why some edits repair what their
// fault would upset elsewhere.
TEST_F(DriverTableChecks, EachFaultPrintsItsLineAndMakesTheResultOne) {
  using Edit = std::function<void(Tables&)>;
  struct Case {
    const char* fault;
    // Runs before refresh(), so it may resize the vectors freely.
    Edit edit;
    const char* out;  // "" for a case that must pass
  };
  const Case cases[] = {
      {"nothing wrong", [](Tables&) {}, ""},
      // clone chains, names, descriptions and ROM sets
      {"clone of itself", [](Tables& t) { t.main_set.parent = &t.main_set; },
       "tests/made_up: good is set as a clone of itself\n"
       "tests/made_up: good is a clone of a clone\n"},  // its parent's parent is no placeholder either
      {"clone of a clone", [](Tables& t) { t.main_set.parent = &t.clone; },
       "tests/made_up: good is a clone of a clone\n"},
      {"a clone of a main set", [](Tables& t) { t.main_set.parent = &t.second; }, ""},
      {"no parent at all", [](Tables& t) { t.main_set.parent = nullptr; }, ""},
      {"duplicate name", [](Tables& t) { t.second.name = "good"; t.second.source_path = "tests/other"; },
       "tests/made_up: good is a duplicate name (tests/made_up, tests/other)\n"},
      {"duplicate description", [](Tables& t) { t.second.description = "Good System"; },
       "Good System: tests/made_up is a duplicate description (good, second)\n"},
      {"same ROM set", [](Tables& t) { t.second.rom_list = t.roms.data(); },
       "tests/made_up: good and second use the same ROM set\n"},
      {"same ROM set as a placeholder",
       [](Tables& t) {
         // The very same list, which is a fault in the case above; the placeholder flag on either
         // record of the pair lifts it.
         t.second.rom_list = t.roms.data();
         t.second.flags = SYSFLAG_PLACEHOLDER;
       },
       ""},
      {"same ROM set as a placeholder listed first",
       [](Tables& t) {
         t.second.rom_list = t.roms.data();
         // Here the flag is on the earlier record, so the exemption has to look at both sides of
         // the pair.
         t.main_set.flags = SYSFLAG_PLACEHOLDER;
       },
       ""},
      // the ROM list
      {"invalid region type", [](Tables& t) {
         // A new region is added instead of retyping region 0x82, since gfx[0] decodes from that
         // one and would print a second line.
         t.roms.insert(t.roms.begin() + 4, {rom_region(0x100, 0x40, 0), rom_load("x.bin", 0, 0x100, 1)});
       }, "tests/made_up: good has invalid ROM_REGION type 40\n"},
      {"the last region type", [](Tables& t) {
         // Together with the next case this fixes the upper bound: a1 is accepted and a2 is not.
         t.roms.insert(t.roms.begin() + 4, {rom_region(0x100, 0xa1, 0), rom_load("x.bin", 0, 0x100, 1)});
       }, ""},
      {"one past the last region type", [](Tables& t) {
         t.roms.insert(t.roms.begin() + 4, {rom_region(0x100, 0xa2, 0), rom_load("x.bin", 0, 0x100, 1)});
       }, "tests/made_up: good has invalid ROM_REGION type a2\n"},
      {"invalid region type beyond every type", [](Tables& t) {
         // The type is printed in full, as 1234, and not cut down to its low byte.
         t.roms.insert(t.roms.begin() + 4, {rom_region(0x100, 0x1234, 0), rom_load("x.bin", 0, 0x100, 1)});
       }, "tests/made_up: good has invalid ROM_REGION type 1234\n"},
      {"three upper-case letters", [](Tables& t) { t.roms[1] = rom_load("GOOd.rom", 0, 0x2000, 1); },
       "tests/made_up: good has upper case ROM name GOOd.rom\n"
       "tests/made_up: good has upper case ROM name GOOd.rom\n"
       "tests/made_up: good has upper case ROM name GOOd.rom\n"},
      {"nine characters before the dot", [](Tables& t) { t.roms[1] = rom_load("goodgoodg.rom", 0, 0x2000, 1); },
       "tests/made_up: good has >8.3 ROM name goodgoodg.rom\n"},
      {"four-letter extension", [](Tables& t) { t.roms[1] = rom_load("good.romx", 0, 0x2000, 1); },
       "tests/made_up: good has >8.3 ROM name good.romx\n"},
      {"nine characters and no dot", [](Tables& t) { t.roms[1] = rom_load("goodgoodg", 0, 0x2000, 1); },
       "tests/made_up: good has >8.3 ROM name goodgoodg\n"},
      {"eight and three", [](Tables& t) { t.roms[1] = rom_load("goodgood.rom", 0, 0x2000, 1); }, ""},
      {"a file past its region", [](Tables& t) { t.roms[3] = rom_load("tiles.rom", 0x0400, 0x800, 1); },
       "tests/made_up: good has ROM tiles.rom extending past the defined memory region\n"},
      {"a file up to its region's end", [](Tables& t) { t.roms[1] = rom_load("good.rom", 0xE000, 0x2000, 1); }, ""},
      {"a continuation past the region, under its file's name",
       [](Tables& t) { t.roms.insert(t.roms.begin() + 4, rom_continue(0x0800, 0x10)); },
       "tests/made_up: good has ROM tiles.rom extending past the defined memory region\n"},
      {"a fill past the region", [](Tables& t) { t.roms.insert(t.roms.begin() + 2, rom_fill(0xFFFF, 2, 0)); },
       "tests/made_up: good has ROM good.rom extending past the defined memory region\n"},
      {"no length: the offset alone, at the end", [](Tables& t) {
         // With ROMLEN_ZERO the row ends at its own offset. 0x800 equals the size of region 0x82
         // and passes, so the limit itself is allowed; 0x801 in the next case is not.
         t.roms.insert(t.roms.begin() + 4, RomModule{ROM_CONTINUE, 0x800, ROMLEN_ZERO, 0});
       }, ""},
      {"no length: the offset alone, past the end", [](Tables& t) {
         t.roms.insert(t.roms.begin() + 4, RomModule{ROM_CONTINUE, 0x801, ROMLEN_ZERO, 0});
       }, "tests/made_up: good has ROM tiles.rom extending past the defined memory region\n"},
      {"a second CPU region type",
       [](Tables& t) {
         // Retyping row 2 gives two regions of type 81, but it also takes away region 0x82, which
         // gfx[0] needs.
         t.roms[2] = rom_region(0x10000, REGION_CPU0, 0);
         // Puts a region 0x82 of the same size back, so that the duplicate is the sole fault.
         t.roms.insert(t.roms.begin() + 4, {rom_region(0x800, 0x82, 0), rom_load("more.rom", 0, 0x800, 1)});
       },
       "tests/made_up: good has duplicated ROM_REGION type 81\n"},
      {"two untyped regions",
       [](Tables& t) {
         // Type 0 is left out of the duplicate check, so a list may hold several such regions.
         t.roms.insert(t.roms.begin() + 4, {rom_region(0x100, 0, 0), rom_load("a.bin", 0, 0x100, 1),
                                            rom_region(0x100, 0, 0), rom_load("b.bin", 0, 0x100, 2)});
       },
       ""},
      // the memory maps
      {"read map opened as a write map",
       [](Tables& t) { t.reads[0] = MEMPORT_WRITE_START<ReadMapRow>(MEM8); },
       "tests/made_up: good wrong MEMPORT_READ_START\n"},
      {"read map without a marker", [](Tables& t) { t.reads.erase(t.reads.begin()); },
       "tests/made_up: good wrong MEMPORT_READ_START\n"
       "tests/made_up: good cpu #0 uses wrong data width memory handlers! (width = 8, memory = 00001fff)\n"},
      {"8-bit CPU with a 16-bit read map",
       [](Tables& t) { t.reads[0] = MEMPORT_READ_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_16); },
       "tests/made_up: good cpu #0 uses wrong data width memory handlers! (width = 8, memory = 50000002)\n"},
      {"write map opened as a read map",
       [](Tables& t) { t.writes[0] = WriteMapRow{MEMPORT_MARKER, MEMPORT_DIRECTION_READ | MEM8, 0, nullptr, nullptr}; },
       "tests/made_up: good wrong MEMPORT_WRITE_START\n"},
      {"8-bit CPU with a 32-bit write map",
       [](Tables& t) { t.writes[0] = MEMPORT_WRITE_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_32); },
       "tests/made_up: good cpu #0 uses wrong data width memory handlers! (width = 8, memory = 90000003)\n"},
      {"read row ending before it starts",
       [](Tables& t) { t.reads[2] = {0x8000, 0x7fff, HANDLER_RAM}; },
       "tests/made_up: good wrong memory read handler start = 00008000 > end = 00007fff\n"},
      {"write row ending before it starts", [](Tables& t) { t.writes[1] = wrow(0x8000, 0x7fff); },
       "tests/made_up: good wrong memory write handler start = 00008000 > end = 00007fff\n"},
      {"a marker inside a map is passed over",
       [](Tables& t) {
         // The row lies between the ROM and RAM rows. Its second field holds flags and an address
         // width of 16, not an end address, so the range test must not read it as one.
         t.reads.insert(t.reads.begin() + 2,
                        ReadMapRow{MEMPORT_MARKER, MEMPORT_ADDRESS_WIDTH | MEMPORT_TYPE_MEM | 16, 0});
       },
       ""},
      {"a later CPU after an empty entry",
       [](Tables& t) {
         // Copied before refresh() has set any map, so entry 2 has no write map and the read map
         // below is its one source of faults. Entry 1 stays empty: the walk must skip it, not stop
         // there.
         t.setup.cpus[2] = t.setup.cpus[0];
         // Static because the setup keeps a pointer to it that is read after the lambda has
         // returned.
         static const ReadMapRow wide[] = {MEMPORT_READ_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_16), MEMPORT_END()};
         t.setup.cpus[2].mem_read_map = wide;
       },
       "tests/made_up: good cpu #2 uses wrong data width memory handlers! (width = 8, memory = 50000002)\n"},
      {"ports are not checked",
       [](Tables& t) {
         // Wrong in two ways for an 8-bit CPU, in its 16-bit width and in its start 0x80 above its
         // end 0x7f, and still no line is expected.
         static const ReadMapRow backwards[] = {MEMPORT_READ_START(MEMPORT_TYPE_IO | MEMPORT_WIDTH_16),
                                                {0x80, 0x7f, HANDLER_NOP}, MEMPORT_END()};
         t.setup.cpus[0].port_read_map = backwards;
       },
       ""},
      // the element decode list against its region
      {"a bank one element too long",
       [](Tables& t) { t.gfx.insert(t.gfx.begin() + 1, ElementDecodeRow{0x82, 0, &one_more_tile, 0, 1}); },
       "tests/made_up: good has gfx[1] extending past allocated memory\n"},
      {"a bank from a start offset", [](Tables& t) { t.gfx[0].start = 8; },
       "tests/made_up: good has gfx[0] extending past allocated memory\n"},
      {"a start offset inside the first element", [](Tables& t) { t.gfx[0].start = 7; }, ""},
      {"a bank in a region the list lacks", [](Tables& t) { t.gfx[0].region = 0x83; },
       "tests/made_up: good has gfx[0] extending past allocated memory\n"},
      {"planes up to the region's end", [](Tables& t) { t.gfx[0].layout = &two_planes; }, ""},
      {"planes past the region's end", [](Tables& t) { t.gfx[0].layout = &far_planes; },
       "tests/made_up: good has gfx[0] extending past allocated memory\n"},
      {"a plane inside the last element", [](Tables& t) { t.gfx[0].layout = &inner_planes; }, ""},
      {"a fraction of the region", [](Tables& t) { t.gfx[0] = {0x83, 0, &fraction_tiles, 0, 1}; }, ""},
      // switch names
      {"a copy of a standard text",
       [](Tables& t) { t.ports[1].name = "Demo Sounds"; },
       "tests/made_up: good must use DEF_STR( Demo Sounds )\n"},
      {"a copy in other letter case", [](Tables& t) { t.ports[14].name = "free play"; },
       "tests/made_up: good must use DEF_STR( free play )\n"},
      {"On before Off",
       [](Tables& t) {
         // The names change places but the values stay, so the default 0x01 now belongs to Off.
         // The expected text is still the order line alone.
         t.ports[2].name = DEF_STR[STR_ON];
         t.ports[3].name = DEF_STR[STR_OFF];
       },
       "tests/made_up: good has inverted Off/On dipswitch order\n"},
      {"Yes before No",
       [](Tables& t) {
         // Yes and No are a pair of their own with their own wording, and the check applies to
         // them under a switch that normally has Off and On.
         t.ports[2].name = DEF_STR[STR_YES];
         t.ports[3].name = DEF_STR[STR_NO];
       },
       "tests/made_up: good has inverted No/Yes dipswitch order\n"},
      {"a table cabinet", [](Tables& t) { t.ports[6].name = "Table"; },
       "tests/made_up: good must use DEF_STR( Cocktail ), not Table\n"},
      {"Cabinet defaulting to Cocktail", [](Tables& t) { t.ports[4].default_value = 0x02; },
       "tests/made_up: good Cabinet must default to Upright\n"},
      {"Cocktail before Upright",
       [](Tables& t) {
         // The default 0x00 now belongs to the Cocktail row, yet just the order line is expected.
         // The default line comes in the case above, where Upright is first and the default is
         // 0x02.
         t.ports[5].name = DEF_STR[STR_COCKTAIL];
         t.ports[6].name = DEF_STR[STR_UPRIGHT];
       },
       "tests/made_up: good has inverted Upright/Cocktail dipswitch order\n"},
      {"fewer coins before more", [](Tables& t) { std::swap(t.ports[11].name, t.ports[12].name); },
       "tests/made_up: good has unsorted coinage 1 Coin/1 Credit > 2 Coins/1 Credit\n"},
      {"one coinage twice", [](Tables& t) { t.ports[12].name = DEF_STR[STR_2C_1C]; },
       "tests/made_up: good has unsorted coinage 2 Coins/1 Credit > 2 Coins/1 Credit\n"},
      {"Flip Screen starting with On",
       [](Tables& t) {
         // Two checks meet here: Flip Screen must have Off as its first setting, and On may not
         // come before Off under any switch. The Flip Screen line is printed first.
         t.ports[8].name = DEF_STR[STR_ON];
         t.ports[9].name = DEF_STR[STR_OFF];
       },
       "tests/made_up: good has wrong Flip Screen option On\n"
       "tests/made_up: good has inverted Off/On dipswitch order\n"},
      {"Demo Sounds defaulting to Off", [](Tables& t) { t.ports[1].default_value = 0x00; },
       "tests/made_up: good Demo Sounds must default to On\n"},
      {"Demo Sounds as the last row", [](Tables& t) {
         // Leaves the port start, the Demo Sounds row and the end row. A check that looks at the
         // row after the switch finds the terminator with its null name, and must cope with it.
         t.ports.erase(t.ports.begin() + 2, t.ports.end() - 1);
       }, ""},
      {"switch names are checked without a ROM list",
       [](Tables& t) {
         // refresh() keeps this null. Without a ROM list there is no region 0x82 either, but no
         // line about gfx[0] is expected, so the bank check is skipped as well.
         t.main_set.rom_list = nullptr;
         t.ports[1].name = "Demo Sounds";
       },
       "tests/made_up: good must use DEF_STR( Demo Sounds )\n"},
      {"a list that begins with its end", [](Tables& t) { t.ports.erase(t.ports.begin(), t.ports.end() - 1); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Built anew in each round, so one case's edit cannot reach the next.
    Tables t;
    c.edit(t);
    t.refresh();
    // second and clone are in the list each time, so the fault-free case also covers a valid clone
    // and a pair of distinct main sets.
    Result r = check({&t.main_set, &t.second, &t.clone, nullptr});
    EXPECT_EQ(r.out, c.out);
    // The status is 1 however many lines were printed, and 0 for none.
    EXPECT_EQ(r.status, c.out[0] ? 1 : 0);
  }
}

// With an alignment of 2 a row must start on an even address and end on an odd one: 0x6000 to
// 0x63FF passes, while a start of 0x6001 or an end of 0x63FE does not.
TEST_F(DriverTableChecks, AlignmentComesFromTheCpuRowAndEveryFaultOfEveryDriverIsPrinted) {
  cpu_intf[CPU_Z80].alignment = 2;
  struct Case {
    const char* rows;
    ReadMapRow row;
    const char* out;
  };
  const Case cases[] = {
      {"aligned", {0x6000, 0x63FF, HANDLER_RAM}, ""},
      {"odd start", {0x6001, 0x63FF, HANDLER_RAM},
       "tests/made_up: good wrong memory read handler start = 00006001, end = 000063ff ALIGN = 2\n"},
      {"even end", {0x6000, 0x63FE, HANDLER_RAM},
       "tests/made_up: good wrong memory read handler start = 00006000, end = 000063fe ALIGN = 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Tables t;
    // Replaces the RAM row. The ROM row and the write row already fit an alignment of 2, so they
    // add no lines of their own.
    t.reads[2] = c.row;
    t.reads[1] = {0x0000, 0x1FFF, HANDLER_ROM};
    t.refresh();
    EXPECT_EQ(check({&t.main_set, nullptr}).out, c.out);
  }
  // two drivers with a fault each, and one driver with two: nothing stops the walk
  Tables t;
  t.reads[2] = {0x6001, 0x63FF, HANDLER_RAM};
  // Set after the map fault but expected before it: the order of the lines follows the checks, ROM
  // list first and then the maps, and not the order of the edits.
  t.roms[1] = rom_load("Good.rom", 0, 0x2000, 1);
  t.refresh();
  // refresh() does not touch second's parent, so this may come after it. The self-reference prints
  // two lines, because the parent's parent is then second again and not root.
  t.second.parent = &t.second;
  Result r = check({&t.main_set, &t.second, nullptr});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "tests/made_up: good has upper case ROM name Good.rom\n"
            "tests/made_up: good wrong memory read handler start = 00006001, end = 000063ff ALIGN = 2\n"
            "tests/made_up: second is set as a clone of itself\n"
            "tests/made_up: second is a clone of a clone\n");
}

}  // namespace
