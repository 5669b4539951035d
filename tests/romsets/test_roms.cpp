// The ROM loader on ROM trees built in a temporary biospath: chunk placement
// (interleave, groups, skips, reversal, bit masks, continue and reload),
// fills and copies, post-processing, the report's lines and its prompt, the
// lookup up the parent chain and by CRC, list errors that must write nothing,
// the bounded report and read buffer, the list iterators and -listroms.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/fileio.h"
#include "src/host/input.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/console.h"
#include "src/host/platform/input.h"
#include "src/host/platform/signals.h"
#include "src/host/platform/window.h"
#include "src/host/window.h"
#include "src/input/inputcodes.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/machine/regions.h"
#include "src/romsets/roms.h"
#include "src/machine/standin.h"
#include "support/process.h"
#include "tests/support/crc.h"
#include "tests/support/globals_guard.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::write_file;

// Loaded regions are looked up by these type numbers, so they must differ from one another
// wherever two are used in one list. Small numbers work as types too; one case below loads region
// 3.
constexpr uint32_t gfx1 = 0x89;
constexpr uint32_t user1 = 0x9a;
constexpr uint32_t cpu1 = 0x81;

// Takes ints so that values above 0x7f can be written without a narrowing error. Each value is
// appended singly, so a zero byte is kept as data and doesn't end the string.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values)
    s.push_back(static_cast<char>(v));
  return s;
}

using testsupport::counting;
using testsupport::crc_of;
using testsupport::hex8;

// A load of the file "a" with a raw length word.
RomModule raw_load(uint32_t offset, uint32_t word) { return {reinterpret_cast<uintptr_t>("a"), offset, word, 0}; }

// Every byte gives two digits and a space, so an expected string in the tests needs its trailing
// space too. The four chars of t are exactly those three and the terminator.
std::string hex_bytes(const uint8_t* p, size_t n) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, "%02x ", p[i]);
    s += t;
  }
  return s;
}

// The text after the progress line: the report, prompt and list errors.
std::string after_progress(const std::string& out) {
  // The last carriage return is the one that counts, since each file loaded may print its own
  // progress line. Output without one, as when a list error comes before the first file, is
  // returned whole.
  size_t cr = out.rfind('\r');
  return cr == std::string::npos ? out : out.substr(cr + 1);
}

// The chunk cases leave set empty, and their loop fills in "tchild" before use.
struct RomFile {
  std::string set;  // folder under the biospath
  std::string name;
  std::string data;
};

// A three-level family "tchild" -> "tparent" -> placeholder "troot", each a
// folder of the temporary biospath, and an otherwise empty machine.
class Roms : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, run_options).keep_backend().keep_standins();
    // Empty slots are needed both by the loader, which places new regions in them, and by
    // TearDown, which frees every slot's base.
    std::memset(Machine->regions, 0, sizeof Machine->regions);
    placeholder.name = "troot";
    placeholder.flags = SYSFLAG_PLACEHOLDER;
    parent.name = "tparent";
    parent.parent = &placeholder;
    child.name = "tchild";
    child.parent = &parent;
    // The child and the machine share this one setup object, so a test that changes setup.cpus
    // changes what the loader sees without further wiring.
    child.config = &setup;
    Machine->system = &child;
    Machine->config = &setup;
    Machine->sample_rate = 44100;
    run_options = RunOptions{};
    // Lookups remembered from an earlier test would otherwise answer for this test's new folder.
    file_layer_reset();
    // The prompt's keys come from the console while no window is on screen.
    plat::set_backend(plat::Backend::headless);
    plat::console::headless::reset();
    ASSERT_EQ(dinput_open_all(), 0);
    ASSERT_EQ(code_init(), 0);
  }
  // Undoes SetUp in reverse for input: the codes go before the devices they were built on. Slots
  // that were never filled have a null base, which free ignores.
  void TearDown() override {
    input_codes_free();
    dinput_close_all();
    plat::console::headless::reset();
    for (RegionSlot& slot : Machine->regions)
      std::free(slot.base);
    file_layer_reset();
  }

  // Writes the files (before the first lookup: the file layer remembers misses).
  void write_tree(const std::vector<RomFile>& files) {
    // Several files may share a set, because create_directories accepts a folder that is already
    // there.
    for (const RomFile& f : files) {
      fs::create_directories(dir.path / f.set);
      write_file(dir.path / f.set / f.name, f.data);
    }
    // An empty file list is useful too: it points the loader at a folder without sets, so every
    // file it asks for is missing.
    set_rom_sample_paths(dir.path.c_str(), nullptr);
  }

  // Loads a list; stdout is kept in out. Each console byte answers one key
  // query: the prompt's first, then "is Ctrl down", then "is C down". The
  // codes start afresh, so no key is remembered as held from an earlier load.
  int load(const RomModule* list, std::string_view console_keys = "x") {
    input_codes_free();
    // EXPECT and not ASSERT, because gtest's fatal assertions only compile in functions that
    // return void, and this one returns the loader's result.
    EXPECT_EQ(code_init(), 0);
    plat::console::headless::reset();
    plat::console::headless::push_bytes(console_keys);
    // The capture encloses the loader call alone, so out holds nothing printed by the input setup
    // above.
    testing::internal::CaptureStdout();
    int result = load_rom_regions(list);
    out = testing::internal::GetCapturedStdout();
    return result;
  }

  // A region that is absent yields a text no expected dump can equal, so the comparison fails
  // readably and no null pointer is read.
  std::string region_bytes(uint32_t type) {
    const uint8_t* base = region_base(static_cast<int>(type));
    return base ? hex_bytes(base, region_size(static_cast<int>(type))) : "(no region)";
  }

  // Declared first and so destroyed last, after the setup and drivers that the machine points at.
  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver placeholder{}, parent{}, child{};
  TempDir dir;
  std::string out;
};

// Load entries whose CRC is 0 get the CRC of the tchild file of that name, so
// that a case lists only what it is about.
std::vector<RomModule> with_crcs(std::vector<RomModule> list, const std::vector<RomFile>& files) {
  // A zero CRC in the list means that no good dump is known, which would add a warning and a
  // prompt to each case. Entries that name no file, such as regions and fills, pass through
  // unchanged, as do loads that already have a CRC.
  for (RomModule& e : list)
    if (const char* name = rom_file_name(e))
      for (const RomFile& f : files)
        if (f.name == name && e.crc_or_value == 0)
          e.crc_or_value = crc_of(f.data);
  return list;
}

TEST_F(Roms, ChunksAndPostProcessingPlaceEveryByte) {
  struct Case {
    const char* name;
    std::vector<RomFile> files;  // all in tchild
    std::vector<RomModule> list;
    uint32_t type;               // the region compared
    std::string expected;
  };
  // The high nibble tells the file and the low nibble the position, so a misplaced byte in a dump
  // shows where it came from. Interleaving a and b with a skip of one, for example, puts a's byte
  // i at 2 * i and b's at 2 * i + 1.
  const std::string a = bytes({0xa0, 0xa1, 0xa2, 0xa3});
  const std::string b = bytes({0xb0, 0xb1, 0xb2, 0xb3});
  // Operands for the bit masks. With width 4 and shift 4, 0x05 over 0xa1 gives (0xa1 & 0x0f) |
  // 0x50 = 0x51; with shift 0 it gives (0xa1 & 0xf0) | 0x05 = 0xa5.
  const std::string low = bytes({0xa1, 0xb2, 0xc3, 0xd4});
  const std::string high = bytes({0x05, 0x06, 0x07, 0x08});
  // An odd length on purpose: swapping pairs or groups of four leaves the fifth byte over, and it
  // must stay where it is.
  const std::string five = bytes({1, 2, 3, 4, 5});
  // Gaps that no chunk writes show as 00, since these small regions start zeroed. Groups of two
  // with skip two, reversed, write a1 a0 at 0, pass over 2 and 3, then write a3 a2 at 4. The
  // inherited interleave puts a0 and a1 at 0 and 2, and the continue at 5 puts a2 and a3 at 5 and
  // 7.
  const Case cases[] = {
      {"plain load at an offset", {{"", "a", a}},
       {rom_region(6, gfx1, 0), rom_load("a", 2, 4, 0), rom_end()}, gfx1, "00 00 a0 a1 a2 a3 "},
      {"two files interleaved byte by byte", {{"", "a", a}, {"", "b", b}},
       {rom_region(8, gfx1, 0), rom_load("a", 0, 4, 0, rom_skip(1)), rom_load("b", 1, 4, 0, rom_skip(1)), rom_end()},
       gfx1, "a0 b0 a1 b1 a2 b2 a3 b3 "},
      {"groups of two, skip two, reversed", {{"", "a", a}},
       {rom_region(6, gfx1, 0), rom_load("a", 0, 4, 0, rom_group(2) | rom_skip(2) | ROMLEN_REVERSE), rom_end()},
       gfx1, "a1 a0 00 00 a3 a2 "},
      {"a reversed group without skip", {{"", "a", a}},
       {rom_region(4, gfx1, 0), rom_load("a", 0, 4, 0, rom_group(4) | ROMLEN_REVERSE), rom_end()},
       gfx1, "a3 a2 a1 a0 "},
      {"width 4 shift 4 changes only the upper nibbles", {{"", "low", low}, {"", "high", high}},
       {rom_region(4, gfx1, 0), rom_load("low", 0, 4, 0), rom_load("high", 0, 4, 0, rom_bits(4, 4)), rom_end()},
       gfx1, "51 62 73 84 "},
      {"width 4 shift 0 changes only the lower nibbles", {{"", "low", low}, {"", "high", high}},
       {rom_region(4, gfx1, 0), rom_load("low", 0, 4, 0), rom_load("high", 0, 4, 0, rom_bits(4, 0)), rom_end()},
       gfx1, "a5 b6 c7 d8 "},
      {"continue goes on reading the file", {{"", "a", a}},
       {rom_region(6, gfx1, 0), rom_load("a", 0, 2, 0), rom_continue(4, 2), rom_end()},
       gfx1, "a0 a1 00 00 a2 a3 "},
      {"reload reads it again from its start", {{"", "a", a}},
       {rom_region(8, gfx1, 0), rom_load("a", 0, 4, 0), rom_reload(4, 4), rom_end()},
       gfx1, "a0 a1 a2 a3 a0 a1 a2 a3 "},
      {"continue inherits the interleave of its load", {{"", "a", a}},
       {rom_region(8, gfx1, 0), rom_load("a", 0, 2, 0, rom_skip(1)), rom_continue(5, 2, ROMLEN_INHERIT), rom_end()},
       gfx1, "a0 00 a1 00 00 a2 00 a3 "},
      {"fill, then a copy from an earlier region", {{"", "a", a}},
       {rom_region(4, user1, 0), rom_load("a", 0, 4, 0), rom_region(6, gfx1, 0), rom_fill(0, 6, 0x5e),
        rom_copy(user1, 1, 2, 2), rom_end()},
       gfx1, "5e 5e a1 a2 5e 5e "},
      {"fill on allocation", {},
       {rom_region(3, gfx1, RF_FILL_ON_ALLOC | 0x4200), rom_end()}, gfx1, "42 42 42 "},
      {"inverted", {{"", "a", a}},
       {rom_region(4, gfx1, RF_INVERTED), rom_load("a", 0, 4, 0), rom_end()}, gfx1, "5f 5e 5d 5c "},
      {"16-bit high byte first swaps pairs, an odd tail stays", {{"", "five", five}},
       {rom_region(5, gfx1, 1 | RF_HIGH_BYTE_FIRST), rom_load("five", 0, 5, 0), rom_end()},
       gfx1, "02 01 04 03 05 "},
      {"16-bit low byte first stays", {{"", "five", five}},
       {rom_region(5, gfx1, 1), rom_load("five", 0, 5, 0), rom_end()}, gfx1, "01 02 03 04 05 "},
      {"inverted, then swapped", {{"", "five", five}},
       {rom_region(5, gfx1, 1 | RF_HIGH_BYTE_FIRST | RF_INVERTED), rom_load("five", 0, 5, 0), rom_end()},
       gfx1, "fd fe fb fc fa "},
      {"32-bit high byte first reverses groups of four", {{"", "five", five}},
       {rom_region(5, gfx1, 2 | RF_HIGH_BYTE_FIRST), rom_load("five", 0, 5, 0), rom_end()},
       gfx1, "04 03 02 01 05 "},
      {"a slot region by number", {{"", "a", a}},
       {rom_region(4, 3, 0), rom_load("a", 0, 4, 0), rom_end()}, 3, "a0 a1 a2 a3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful load leaves its region in the slot. Most cases use the same type, so without
    // this the dump could show the previous case's bytes. The slot is also cleared, so that the
    // stale pointer isn't freed a second time.
    for (RegionSlot& slot : Machine->regions) {
      std::free(slot.base);
      slot = RegionSlot{};
    }
    // The cases are const, so the folder name goes into a copy.
    std::vector<RomFile> files = c.files;
    for (RomFile& f : files)
      f.set = "tchild";
    TempDir tree;
    fs::create_directories(tree.path / "tchild");
    for (const RomFile& f : files)
      write_file(tree.path / "tchild" / f.name, f.data);
    // File names such as "a" and "five" recur from case to case in a new folder each time, so the
    // file layer must forget what it found before.
    file_layer_reset();
    set_rom_sample_paths(tree.path.c_str(), nullptr);
    std::vector<RomModule> list = with_crcs(c.list, files);
    EXPECT_EQ(load(list.data()), 0);
    // An empty report shows that length and CRC matched as well, so a wrong dump below can only
    // come from placement or post-processing.
    EXPECT_EQ(after_progress(out), "");
    EXPECT_EQ(region_bytes(c.type), c.expected);
  }
}

TEST_F(Roms, ACpuRegionTakesItsByteOrderFromTheCpu) {
  const std::string five = bytes({1, 2, 3, 4, 5});
  write_tree({{"tchild", "five", five}});
  std::vector<RomModule> list =
      with_crcs({rom_region(5, cpu1, 1 | RF_HIGH_BYTE_FIRST), rom_load("five", 0, 5, 0), rom_end()},
                {{"tchild", "five", five}});
  // The list asks for 16-bit high byte first, and without a CPU that swaps 01 02 to 02 01, as the
  // second load shows.
  setup.cpus[0].type_word = CPU_Z80;  // an 8-bit bus: nothing to swap
  EXPECT_EQ(load(list.data()), 0);
  EXPECT_EQ(region_bytes(cpu1), "01 02 03 04 05 ");
  // Both loads use the same type; releasing the first region keeps it from being found in place of
  // the second.
  region_release(cpu1);
  setup.cpus[0].type_word = CPU_FLAG_MUTE_HALTS;  // no CPU there: the region's own flags hold
  EXPECT_EQ(load(list.data()), 0);
  EXPECT_EQ(region_bytes(cpu1), "02 01 04 03 05 ");
}

TEST_F(Roms, RegionsArePostProcessedByTypeWithCopiesTakenBeforeIt) {
  // The inverted source is copied while still as loaded; both are then
  // post-processed, the source alone inverted.
  const std::string a = bytes({0x0f, 0xf0});
  // Inverting 0f f0 gives f0 0f, so the two regions must differ. Had the copy been taken after the
  // inversion, gfx1 would read f0 0f as well.
  write_tree({{"tchild", "a", a}});
  std::vector<RomModule> list = with_crcs(
      {rom_region(2, user1, RF_INVERTED), rom_load("a", 0, 2, 0), rom_region(2, gfx1, 0), rom_copy(user1, 0, 0, 2),
       rom_end()},
      {{"tchild", "a", a}});
  EXPECT_EQ(load(list.data()), 0);
  EXPECT_EQ(region_bytes(user1), "f0 0f ");
  EXPECT_EQ(region_bytes(gfx1), "0f f0 ");
}

TEST_F(Roms, NewRegionsStartZeroedUpTo4MbAndRandomAbove) {
  write_tree({});
  // The first size is exactly 4 MB, the largest that is still zeroed; the second is one byte more.
  const RomModule list[] = {rom_region(0x400000, gfx1, 0), rom_region(0x400001, user1, 0), rom_end()};
  EXPECT_EQ(load(list), 0);
  const uint8_t* small = region_base(gfx1);
  const uint8_t* big = region_base(user1);
  ASSERT_TRUE(small && big);
  EXPECT_EQ(std::count(small, small + 0x400000, 0), 0x400000);
  // Random bytes are zero about once in 256, some 16,000 times here. The limit of one in 16 is
  // about 262,000, far enough away that chance won't fail the test, while a zeroed region would.
  EXPECT_LT(std::count(big, big + 0x400001, 0), 0x400001 / 16);
}

TEST_F(Roms, WithSoundOffASkipWithoutSoundRegionGetsNoSlot) {
  write_tree({});
  const RomModule list[] = {rom_region(16, gfx1, RF_SKIP_WITHOUT_SOUND), rom_region(8, user1, 0), rom_end()};
  // A sample rate of 0 is how the loader is told that sound is off.
  Machine->sample_rate = 0;
  EXPECT_EQ(load(list), 0);
  EXPECT_EQ(region_base(gfx1), nullptr);
  EXPECT_EQ(Machine->regions[0].type, user1);  // the first slot went to the next region
  // Frees the first slot, so that the second load of the same list starts from an empty table and
  // doesn't hold user1 twice.
  region_release(user1);
  Machine->sample_rate = 44100;
  EXPECT_EQ(load(list), 0);
  EXPECT_EQ(region_size(gfx1), 16u);
}

TEST_F(Roms, AFileIsFoundInTheParentsSetsAndByItsCrc) {
  // Each file supplies four successive values, so the expected dump counts from 01 to 10 hex and a
  // file that wasn't found leaves a break at its own offset.
  const std::string a = bytes({1, 2, 3, 4});
  const std::string b = bytes({5, 6, 7, 8});
  const std::string c = bytes({9, 10, 11, 12});
  const std::string d = bytes({13, 14, 15, 16});
  // This folder lies under the biospath but bears the name of no set in the family, so the loose
  // copy of the file isn't a candidate itself.
  fs::create_directories(dir.path / "zipin");
  write_file(dir.path / "zipin" / "renamed.bin", d);
  // Changing into the folder first stores the member as plain "renamed.bin". The list asks for
  // "d", so only the CRC can lead to it. The test needs a zip command on the machine, and the
  // archive must exist before the first lookup.
  std::string zip = "cd '" + (dir.path / "zipin").string() + "' && zip -q '" + (dir.path / "tparent.zip").string() +
                    "' renamed.bin";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  write_tree({{"tchild", "a", a}, {"tparent", "b", b}, {"troot", "c", c}});
  const RomModule list[] = {rom_region(16, gfx1, 0),
                            rom_load("a", 0, 4, crc_of(a)),
                            rom_load("b", 4, 4, crc_of(b)),
                            rom_load("c", 8, 4, crc_of(c)),
                            rom_load("d", 12, 4, crc_of(d)),
                            rom_end()};
  EXPECT_EQ(load(list), 0);
  EXPECT_EQ(after_progress(out), "");
  EXPECT_EQ(region_bytes(gfx1), "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 ");
}

TEST_F(Roms, TheReportNamesEachMissingOrBadFile) {
  const std::string four = bytes({1, 2, 3, 4});
  const uint32_t good = crc_of(four);
  // The verdict line depends on the worst finding: a required file that is missing gives the error
  // and result 1, anything milder gives the warning, the prompt and result 0.
  const std::string error = "ERROR: required files are missing, the game cannot be run.\n";
  const std::string warning = "WARNING: the game might not run correctly.\nPress any key to continue\n";
  struct Case {
    const char* name;
    RomModule load;
    int result;
    std::string report;
  };
  // Names are padded to 12 columns and a space. A missing file fails the load only if it has a
  // known CRC and isn't optional. The CRC is taken over the whole file, whatever length the list
  // gives: in "wrong length" the list says 2, the file has 4, and no CRC line follows. A CRC that
  // is the exact complement of the listed one has its own message.
  const Case cases[] = {
      {"found and good", rom_load("here.rom", 0, 4, good), 0, ""},
      {"missing", rom_load("gone.rom", 0, 4, good), 1, "gone.rom     NOT FOUND\n" + error},
      {"missing optional", rom_load("gone.rom", 0, 4, good, ROMLEN_MAY_SKIP), 0,
       "OPTIONAL gone.rom     NOT FOUND\n" + warning},
      {"missing without a good dump", rom_load("gone.rom", 0, 4, 0), 0,
       "gone.rom     NOT FOUND (NO GOOD DUMP KNOWN)\n" + warning},
      {"found without a good dump", rom_load("here.rom", 0, 4, 0), 0, "here.rom     NO GOOD DUMP KNOWN\n" + warning},
      {"wrong length", rom_load("here.rom", 0, 2, good), 0,
       "here.rom     WRONG LENGTH (expected: 00000002 found: 00000004)\n" + warning},
      {"wrong crc", rom_load("here.rom", 0, 4, 0x12345678), 0,
       "here.rom     WRONG CRC (expected: 12345678 found: " + hex8(good) + ")\n" + warning},
      {"complemented crc", rom_load("here.rom", 0, 4, ~good), 0, "here.rom     ROM NEEDS REDUMP\n" + warning},
      {"wrong length and crc", rom_load("here.rom", 0, 3, 1), 0,
       "here.rom     WRONG LENGTH (expected: 00000003 found: 00000004)\n"
       "here.rom     WRONG CRC (expected: 00000001 found: " + hex8(good) + ")\n" + warning},
  };
  write_tree({{"tchild", "here.rom", four}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check on region_base below is only meaningful if no region of an earlier case is left.
    for (RegionSlot& slot : Machine->regions) {
      std::free(slot.base);
      slot = RegionSlot{};
    }
    // The region has four bytes, so each listed length of 2, 3 or 4 fits and no case ends as a
    // list error.
    const RomModule list[] = {rom_region(4, gfx1, 0), c.load, rom_end()};
    // Cases that prompt are answered by load's default key "x", which lets the load go on.
    EXPECT_EQ(load(list), c.result);
    EXPECT_EQ(after_progress(out), c.report);
    // A failed load frees every region; otherwise the region stays.
    EXPECT_EQ(region_base(gfx1) != nullptr, c.result == 0);
  }
}

TEST_F(Roms, AMissingOptionalFileLeavesRandomBytesAndTheProgressLineCounts) {
  write_tree({});
  const RomModule list[] = {rom_region(256, gfx1, 0), rom_load("gone.rom", 0, 256, 1, ROMLEN_MAY_SKIP), rom_end()};
  EXPECT_EQ(load(list), 0);
  const uint8_t* base = region_base(gfx1);
  ASSERT_TRUE(base);
  // About one zero is expected in 256 random bytes; a region left zeroed would have 256.
  EXPECT_LT(std::count(base, base + 256, 0), 32);
  // The name is padded to 12 columns here too, so a shorter name covers a longer one when the
  // carriage return lets the next line overwrite this one.
  EXPECT_EQ(out.substr(0, out.find('\r') + 1), "loading gone.rom    \r");
}

TEST_F(Roms, ThePromptWaitsForAKeyAndCtrlCAbandons) {
  enum class Held { nothing, ctrl_and_c_on_the_keyboard, quit_signal };
  struct Case {
    const char* name;
    int quiet;
    const char* console_keys;
    Held held;
    int result;
    bool prompted;
  };
  // The file in the list is missing but has no known CRC, which by itself gives a warning and
  // result 0. A result of 1 can therefore only come from abandoning at the prompt. The quiet case
  // has a quit signal pending and still returns 0, because the prompt that would notice it is not
  // reached.
  const Case cases[] = {
      {"any key goes on", 0, "x", Held::nothing, 0, true},
      {"three bytes at once (an arrow key) go on", 0, "xyz", Held::nothing, 0, true},
      {"ctrl and c held abandon", 0, "", Held::ctrl_and_c_on_the_keyboard, 1, true},
      {"a quit signal abandons", 0, "", Held::quit_signal, 1, true},
      {"a quiet host is not asked", 1, "", Held::quit_signal, 0, false},
  };
  write_tree({});
  const RomModule list[] = {rom_region(4, gfx1, 0), rom_load("gone.rom", 0, 4, 0), rom_end()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have kept its region or, if abandoned, lost it; each case starts
    // without one.
    region_release(gfx1);
    run_options.quiet_host = c.quiet;
    plat::window::Window window = plat::window::no_window;
    // Held keys are read from the keyboard and not the console only with a window on screen, so
    // this case makes one, opens the input devices again and reports the window as active before
    // it presses the keys.
    if (c.held == Held::ctrl_and_c_on_the_keyboard) {
      ASSERT_EQ(plat::window::create("keys", 0, 0, 64, 64, plat::window::Form::windowed, false, &window), plat::ok);
      ASSERT_EQ(dinput_open_all(), 0);
      input_main_window_report(true);
      plat::input::headless::set_key(0x1d, true);
      plat::input::headless::set_key(0x2e, true);
    }
    if (c.held == Held::quit_signal)
      plat::signals::headless::request_quit();
    EXPECT_EQ(load(list, c.console_keys), c.result);
    std::string report = after_progress(out);
    EXPECT_EQ(report.find("Press any key to continue\n") != std::string::npos, c.prompted) << report;
    // Only the keyboard case made a window; its report and devices are taken back before the
    // headless window state is reset.
    if (window != plat::window::no_window) {
      input_main_window_report(false);
      dinput_close_all();
    }
    // Held keys, a pending quit or the window would otherwise reach the next case and abandon its
    // prompt.
    plat::input::headless::reset();
    plat::signals::headless::reset();
    plat::window::headless::reset();
    // This flag is part of the host's own window state, apart from the headless backends reset
    // above, so it is cleared by hand.
    window_state.host_quit_requested = 0;
  }
}

TEST_F(Roms, AFailedLoadIsNotPromptedFor) {
  write_tree({});
  // Both files have a nonzero CRC, so only the optional flag separates them. The optional one is
  // still listed, but the required one decides the verdict.
  const RomModule list[] = {rom_region(4, gfx1, 0), rom_load("gone.rom", 0, 4, 1),
                            rom_load("opt.rom", 0, 4, 1, ROMLEN_MAY_SKIP), rom_end()};
  standin_record(true);
  EXPECT_EQ(load(list), 1);
  EXPECT_EQ(after_progress(out),
            "gone.rom     NOT FOUND\nOPTIONAL opt.rom      NOT FOUND\n"
            "ERROR: required files are missing, the game cannot be run.\n");
  EXPECT_TRUE(standin_calls().empty());
}

TEST_F(Roms, ALongReportIsCutButKeepsItsVerdict) {
  write_tree({});
  std::vector<std::string> names;
  // All names are made before any pointer is taken. rom_load keeps only the c_str pointer, and a
  // vector that grows moves its strings, which for short strings moves the characters too.
  for (int i = 0; i < 300; ++i)
    names.push_back("missing" + std::to_string(i) + ".bin");
  std::vector<RomModule> list = {rom_region(4, gfx1, 0)};
  for (const std::string& name : names)
    list.push_back(rom_load(name.c_str(), 0, 4, 1, ROMLEN_MAY_SKIP));
  list.push_back(rom_end());
  EXPECT_EQ(load(list.data()), 0);
  std::string report = after_progress(out);
  const std::string tail = "WARNING: the game might not run correctly.\nPress any key to continue\n";
  // The uncut lines would come to about 10,000 characters. The 26 is the length of "Press any key
  // to continue" with its newline, which is allowed on top of the report's own size.
  EXPECT_LT(report.size(), static_cast<size_t>(rom_report_size) + 26);
  // Fatal, because the subtraction below would wrap around for a report shorter than the tail.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // The first line has 32 characters with its newline; the two more show that a second line
  // follows directly, so the cut is not at the front.
  EXPECT_EQ(report.substr(0, 34), "OPTIONAL missing0.bin NOT FOUND\nOP");
}

TEST_F(Roms, ListErrorsArePrintedAndWriteNothingOutsideTheRegion) {
  struct Case {
    const char* name;
    std::vector<RomModule> entries;  // behind a 16-byte gfx1 region
    std::string text;
    size_t written = 0;              // bytes the entries before the failing one placed
  };
  const std::string pre = "Error in RomModule definition: ";
  // Offsets and lengths here sit just beyond the limits. A fill of 9 at 8 ends at 17 in 16 bytes.
  // A load of 4 at 10 with skip one writes 10, 12, 14 and 16, the last outside. The huge ones test
  // the arithmetic: 0xfffffff0 + 0x20 is 0x10 in 32 bits and would seem to fit, as would
  // 0xffffffff + 4, which becomes 3.
  const Case cases[] = {
      {"continue first", {rom_continue(0, 4)}, pre + "ROM_CONTINUE not preceded by ROM_LOAD\n"},
      {"reload first", {rom_reload(0, 4)}, pre + "ROM_RELOAD not preceded by ROM_LOAD\n"},
      {"fill past the end", {rom_fill(8, 9, 1)}, pre + "FILL out of memory region space\n"},
      {"fill at a huge offset", {{ROM_FILL, 0xfffffff0u, rom_length_word(0x20), 1}},
       pre + "FILL out of memory region space\n"},
      {"fill of nothing", {{ROM_FILL, 0, ROMLEN_ZERO, 1}}, pre + "FILL has an invalid length\n"},
      {"copy past the end", {rom_copy(user1, 0, 12, 8)}, pre + "COPY out of target memory region space\n"},
      {"copy of nothing", {{ROM_COPY, 0, 0, 0}}, pre + "COPY has an invalid length\n"},
      {"copy from a region never loaded", {rom_copy(0x9b, 0, 0, 4)}, pre + "COPY from an invalid region\n"},
      {"copy past the source's end", {rom_copy(user1, 6, 0, 4)}, pre + "COPY out of source memory region space\n"},
      {"chunk not a multiple of its group", {rom_load("a", 0, 3, 0, rom_group(2))},
       pre + "a length not an even multiple of group size\n"},
      {"chunk past the end", {rom_load("a", 13, 4, 0)}, pre + "a out of memory region space\n"},
      {"interleaved chunk one skip past the end", {rom_load("a", 10, 4, 0, rom_skip(1))},
       pre + "a out of memory region space\n"},
      {"chunk at a huge offset", {rom_load("a", 0xffffffffu, 4, 0)}, pre + "a out of memory region space\n"},
      // 16 << 28 would wrap to 0 in 32 bits
      {"chunk longer than 32 bits", {raw_load(0, 0x710)}, pre + "a out of memory region space\n"},
      {"chunk of nothing", {raw_load(0, ROMLEN_ZERO)}, pre + "a has an invalid length\n"},
      {"continue of a bad length names its file", {rom_load("a", 0, 4, 0), rom_continue(4, 3, rom_group(2))},
       pre + "a length not an even multiple of group size\n", 4},
  };
  const std::string a = counting(16);
  write_tree({{"tchild", "a", a}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (RegionSlot& slot : Machine->regions) {
      std::free(slot.base);
      slot = RegionSlot{};
    }
    // The order matters: user1 comes first as a complete 8-byte source for the copies, and gfx1
    // last, since the entries appended next act on the region they follow.
    std::vector<RomModule> list = {rom_region(8, user1, 0), rom_region(16, gfx1, RF_FILL_ON_ALLOC | 0xee00)};
    list.insert(list.end(), c.entries.begin(), c.entries.end());
    list.push_back(rom_end());
    EXPECT_EQ(load(list.data()), 1);
    // Only the list error is printed. The loads have CRC 0, which would otherwise be reported as
    // having no good dump.
    EXPECT_EQ(after_progress(out), c.text);
    // The region holds only its fill where the failing entry would have written.
    const uint8_t* base = region_base(gfx1);
    // A list error leaves the regions in their slots, unlike a missing required file, which frees
    // them all. This lets the test look for stray writes.
    ASSERT_TRUE(base);
    // Counts from the first byte the valid entries didn't reach. In the last case the load places
    // 4 bytes, so the other 12 must still be 0xee.
    EXPECT_EQ(std::count(base + c.written, base + 16, 0xee), static_cast<long>(16 - c.written));
  }
}

TEST_F(Roms, AListMustStartWithARegionAndSlotsCanRunOut) {
  write_tree({});
  const RomModule headless[] = {rom_fill(0, 4, 1), rom_end()};
  // The fill is the first entry and has no region to write into, so the load must stop before
  // touching memory.
  EXPECT_EQ(load(headless), 1);
  EXPECT_EQ(out, "Error: missing ROM_REGION header\n");

  std::vector<RomModule> list;
  // One region more than there are slots, each of its own type. The last is 0x90 + 32 = 176, the
  // number in the expected message, which therefore changes if MAX_REGIONS does.
  for (int i = 0; i < MAX_REGIONS + 1; ++i)
    list.push_back(rom_region(4, 0x90 + i, 0));
  list.push_back(rom_end());
  EXPECT_EQ(load(list.data()), 1);
  EXPECT_EQ(out, "Error: unable to allocate memory for region 176\n");
}

TEST_F(Roms, AZeroEntryEndsTheList) {
  write_tree({});
  // The all-zero entry stands before a second region. The loader and the iterators must both stop
  // there, so user1 is neither allocated nor found.
  const RomModule list[] = {rom_region(4, gfx1, 0), rom_fill(0, 4, 7), {0, 0, 0, 0}, rom_region(4, user1, 0),
                            rom_end()};
  EXPECT_EQ(load(list), 0);
  EXPECT_EQ(region_bytes(gfx1), "07 07 07 07 ");
  EXPECT_EQ(region_base(user1), nullptr);
  EXPECT_EQ(romlist_region_after(list), nullptr);
  EXPECT_EQ(romlist_file_head(list), nullptr);
}

// rom_chunk_load on handles built here: pieces of the read buffer and a short
// read that leaves its piece uncopied.
class ChunkLoad : public testing::Test {
 protected:
  // Builds a handle whose contents lie in memory. calloc leaves the fields not set here at zero,
  // and at least one byte is allocated because malloc(0) may return null. Each case ends by
  // passing its handle to osd_handle_close.
  FakeFileHandle* handle_of(const std::string& data) {
    auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
    h->kind = 1;
    h->data = static_cast<uint8_t*>(std::malloc(data.size() ? data.size() : 1));
    std::memcpy(h->data, data.data(), data.size());
    h->length = static_cast<int32_t>(data.size());
    return h;
  }
  // Static, so the object takes no stack space; it is shared by the cases, each of which clears it
  // first.
  static RomLoadState state;
};
RomLoadState ChunkLoad::state;

TEST_F(ChunkLoad, AnInterleavedLoadCrossesTheReadBufferAndStopsAtAShortRead) {
  constexpr uint32_t length = 0x20000;  // two full pieces of 65536
  // Twice the file's length, because a skip of one puts file byte i at 2 * i and leaves the odd
  // bytes alone.
  std::vector<uint8_t> region(2 * length, 0xee);
  const std::string data = counting(length, 3);
  struct Case {
    const char* name;
    size_t file_bytes;
    int result;
    size_t copied;  // bytes of the file that reached the region
  };
  // A piece is copied only once it has been read in full. One byte short overall means that the
  // second read yields 65,535 bytes: the result is 0, but the first 65,536 are already in the
  // region.
  const Case cases[] = {
      {"whole file", length, static_cast<int>(length), length},
      {"short in the second piece", length - 1, 0, 65536},
      {"short in the first piece", 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(region.begin(), region.end(), 0xee);
    std::memset(&state, 0, sizeof state);
    state.file = handle_of(data.substr(0, c.file_bytes));
    state.file_name = "big";
    state.region_base = region.data();
    state.region_length = static_cast<uint32_t>(region.size());
    // A continue reads on from the file already open in state, so no lookup by name is involved.
    RomModule chunk = {ROM_CONTINUE, 0, rom_length_word(length) | rom_skip(1), 0};
    EXPECT_EQ(rom_chunk_load(state, chunk), c.result);
    size_t wrong = 0;
    // Differences are counted and compared once, so a fault gives one failure and not up to
    // 131,072. The odd bytes are checked too, since the interleave must not touch them.
    for (size_t i = 0; i < length; ++i) {
      uint8_t want = i < c.copied ? static_cast<uint8_t>(data[i]) : 0xee;
      wrong += region[2 * i] != want || region[2 * i + 1] != 0xee;
    }
    EXPECT_EQ(wrong, 0u);
    osd_handle_close(state.file);
  }
}

TEST(RomList, IteratorsWalkRegionsFilesAndChunks) {
  // The checks below use indexes: regions are at 0, 6 and 8, files at 2, 5 and 9. The user1 region
  // holds only a copy, so it has no file at all.
  const RomModule list[] = {
      rom_region(0x100, gfx1, 0),  rom_fill(0, 4, 1),     rom_load("a", 0, 0x10, 1), rom_continue(0x20, 0x10),
      rom_reload(0x40, 0x20),      rom_load("b", 0x60, 4, 2),
      rom_region(0x10, user1, 0),  rom_copy(gfx1, 0, 0, 4),
      rom_region(0x10, cpu1, 0),   rom_load("c", 0, 8, 3), rom_end()};
  SystemDriver driver{};
  driver.rom_list = list;
  EXPECT_EQ(romlist_region_head(&driver), &list[0]);
  EXPECT_EQ(romlist_region_after(&list[0]), &list[6]);
  EXPECT_EQ(romlist_region_after(&list[6]), &list[8]);
  EXPECT_EQ(romlist_region_after(&list[8]), nullptr);
  // The file search passes over the fill at index 1.
  EXPECT_EQ(romlist_file_head(&list[0]), &list[2]);
  EXPECT_EQ(romlist_file_after(&list[2]), &list[5]);
  EXPECT_EQ(romlist_file_after(&list[5]), nullptr);
  // The search ends at the next region header; otherwise it would return "c", which belongs to
  // cpu1.
  EXPECT_EQ(romlist_file_head(&list[6]), nullptr);
  EXPECT_EQ(romlist_chunk_head(&list[2]), &list[2]);
  EXPECT_EQ(romlist_chunk_head(&list[1]), nullptr);
  EXPECT_EQ(romlist_chunk_after(&list[2]), &list[3]);
  EXPECT_EQ(romlist_chunk_after(&list[3]), nullptr);  // a reload is no chunk of the file

  testing::internal::CaptureStdout();
  // The size of "a" is its load and its continue, 0x10 + 0x10 = 32 bytes. The reload's 0x20 reads
  // the same file again and isn't added.
  rom_requirements_print(list, "Tsys");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "This is the list of the ROMs required for driver \"Tsys\".\n"
            "Name              Size       Checksum\n"
            "a                  32 bytes  00000001\n"
            "b                   4 bytes  00000002\n"
            "c                   8 bytes  00000003\n");
  const RomModule undumped[] = {rom_region(4, gfx1, 0), rom_load("u.rom", 0, 4, 0), rom_end()};
  testing::internal::CaptureStdout();
  rom_requirements_print(undumped, "x");
  // Of these three calls only the first prints: the expected text has a single table, so the name
  // "nes" and a null list both produce nothing.
  rom_requirements_print(undumped, "nes");
  rom_requirements_print(nullptr, "x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "This is the list of the ROMs required for driver \"x\".\n"
            "Name              Size       Checksum\n"
            "u.rom               4 bytes  NO GOOD DUMP KNOWN\n");
}

TEST(RomList, ListromsPrintsTheSystemsRomsUnderTheNameAsTyped) {
  const std::string head = "This is the list of the ROMs required for driver \"";
  // Starts with the closing quote and full stop of the sentence in head, so that the name as typed
  // can be put between the two.
  const std::string table = "\".\nName              Size       Checksum\ncoleco.rom       8192 bytes  3aa93ef3\n";
  struct Case {
    const char* arg;
    std::string out;
    int status;
  };
  // The lookup ignores case, but the heading repeats the argument as given. An unsupported name
  // also ends with status 0, so a caller must read the text to tell them apart.
  const Case cases[] = {
      {"coleco", head + "coleco" + table, 0},
      {"COLECO", head + "COLECO" + table, 0},
      {"colecoa", "Game \"colecoa\" not supported!\n", 0},  // defined, but not in the list
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // The temporary folder holds no ROM files, so the table must come from the system's list and
    // not from files on disk.
    auto r = testsupport::run_plen({"-listroms", c.arg}, dir.path);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace
