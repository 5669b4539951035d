// The ROM set audit on made-up drivers whose sets are built in a temporary
// biospath, as folders and as zip archives made by the real zip tool: each
// file's status and report line, the set's verdict, the lookup up the parent
// chain, damaged zip members, sets larger than the row buffer, and whether a
// set's own files are all absent.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/fileio.h"
#include "src/machine/machine.h"
#include "src/romsets/audit.h"
#include "src/romsets/roms.h"
#include "src/romsets/zip.h"
#include "src/run/wiring.h"
#include "support/process.h"
#include "tests/support/crc.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

constexpr uint32_t gfx1 = 0x89;  // a region type of no CPU

using testsupport::counting;
using testsupport::crc_of;
using testsupport::hex8;

// What the audit printed through its printer.
std::string printed;
// Has the shape of a printf so that the audit can take it as its printer. A line is cut at 511
// characters, while the answer is the full length as printf would give it.
int print_to_string(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  printed += line;
  return n;
}

// How a set is laid out in the biospath.
enum class Place { absent, folder, zip_stored, zip_deflated, zip_damaged };

// The name is put between single quotes in a shell command, so it must not contain one.
struct SetFile {
  std::string name;
  std::string data;
};

// Writes the set under root as a folder "<set>" or an archive "<set>.zip";
// a damaged archive is a stored one with one byte of its first member's data
// flipped, its directory left as it was.
void write_set(const fs::path& root, const std::string& set, Place place, const std::vector<SetFile>& files) {
  // Nothing at all is created, so the set is neither a folder nor an archive.
  if (place == Place::absent)
    return;
  // An archive's files are gathered in a folder of another name; a folder called like the set
  // would itself count as the set.
  const fs::path folder = place == Place::folder ? root / set : root / (set + ".staging");
  // Created even when there are no files, which is how the tests make a set that exists but is
  // empty.
  fs::create_directories(folder);
  std::string names;
  for (const SetFile& f : files) {
    write_file(folder / f.name, f.data);
    names += " '" + f.name + "'";
  }
  if (place == Place::folder)
    return;
  const fs::path zip = root / (set + ".zip");
  // Zipping from inside the folder stores the bare file names, without a path. -0 stores the data
  // as it is and -9 deflates it.
  const std::string command = "cd '" + folder.string() + "' && zip -q " +
                              (place == Place::zip_deflated ? "-9" : "-0") + " '" + zip.string() + "'" + names;
  // A failed assertion leaves only this function; the test goes on without the set and fails in
  // its own checks.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  fs::remove_all(folder);
  if (place == Place::zip_damaged) {
    std::string b = read_file(zip);
    // Zip numbers have the low byte first. The cast to uint8_t keeps a byte of 0x80 or more from
    // being sign-extended and spoiling the other half.
    auto u16 = [&b](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8); };
    // A local header has 30 fixed bytes, then the name and the extra field, whose lengths stand at
    // 26 and 28. For "a.rom" the data begins at 35 plus the extra field.
    const size_t data = 30 + u16(26) + u16(28);  // the first local header sits at 0
    // Exclusive-or with a value other than 0 always changes the byte. The length stays right, so
    // only the CRC can give the change away; at() throws if the offset is past the end.
    b.at(data + 3) ^= 0x5a;
    write_file(zip, b);
  }
}

// The drivers form the chain tchild, tparent, troot, of which only troot is flagged as a
// placeholder. They are members, so the parent pointers hold for the whole test, while each test
// sets the ROM lists itself.
class Audit : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();  // the system list
    file_layer_reset();
    archive_mru_clear();
    placeholder.name = "troot";
    placeholder.flags = SYSFLAG_PLACEHOLDER;
    parent.name = "tparent";
    parent.parent = &placeholder;
    child.name = "tchild";
    child.parent = &parent;
  }
  void TearDown() override {
    // What was remembered about this test's folder is dropped while the folder still exists, so
    // the next test starts without it.
    file_layer_reset();
    archive_mru_clear();
  }
  // A fresh biospath for each case: the file layer remembers what it probed.
  void use_tree() {
    // Has to run before write_set, which writes below tree->path. Assigning the new directory lets
    // go of the one from the case before.
    tree = std::make_unique<TempDir>();
    file_layer_reset();
    archive_mru_clear();
    // The audit looks for sets only under this path; no sample path is given.
    set_rom_sample_paths(tree->path.c_str(), nullptr);
  }
  std::string zip_path(const std::string& set) const { return (tree->path / (set + ".zip")).string(); }

  SystemDriver placeholder{}, parent{}, child{};
  std::unique_ptr<TempDir> tree;
};

TEST_F(Audit, EachFileIsClassifiedAndReportedAndTheSetGetsItsVerdict) {
  const std::string good = counting(16);
  const uint32_t good_crc = crc_of(good);
  // As long as good but with other bytes, so that only the CRC can tell them apart.
  const std::string other = counting(16, 3);
  const std::string bad_crc_line = "tchild  : a.rom             16 bytes " + hex8(good_crc) + " INCORRECT CHECKSUM: ";
  const std::string not_found_line = "tchild  : a.rom             16 bytes " + hex8(good_crc) + " NOT FOUND\n";
  const std::string damaged = "The zipfile seems to be corrupt, please check it\n";
  struct Case {
    const char* name;
    Place place;
    std::vector<SetFile> files;  // in tchild's set
    // Often not the CRC of the file that is written: the cases vary one against the other.
    uint32_t list_crc;           // of "a.rom", 16 bytes
    int status;
    // Empty for a good file, since the report names only files with something to say about them.
    std::string line;
    int verdict;
    bool damaged_report;  // the zip reader's two lines on standard output
  };
  // The length is judged before the CRC: 8 bytes whose CRC matches the list are still of incorrect
  // length. A renamed file is found only in an archive, whose directory holds the CRCs. A list CRC
  // of 0 means that no good dump is known, and such a file never makes the set bad, found or
  // missing.
  const Case cases[] = {
      {"good, in a folder", Place::folder, {{"a.rom", good}}, good_crc, ROMSTAT_GOOD, "", AUDIT_GOOD, false},
      {"good, stored in a zip", Place::zip_stored, {{"a.rom", good}}, good_crc, ROMSTAT_GOOD, "", AUDIT_GOOD, false},
      {"good, deflated in a zip", Place::zip_deflated, {{"a.rom", good}}, good_crc, ROMSTAT_GOOD, "", AUDIT_GOOD,
       false},
      {"good, in a zip under another name: found by its CRC", Place::zip_deflated, {{"renamed.bin", good}}, good_crc,
       ROMSTAT_GOOD, "", AUDIT_GOOD, false},
      {"a folder under another name: not found by CRC", Place::folder, {{"renamed.bin", good}}, good_crc,
       ROMSTAT_NOT_FOUND, not_found_line, AUDIT_BAD, false},
      {"missing from its set's folder", Place::folder, {{"b.rom", good}}, good_crc, ROMSTAT_NOT_FOUND, not_found_line,
       AUDIT_BAD, false},
      {"missing from its set's zip", Place::zip_stored, {{"b.rom", other}}, good_crc, ROMSTAT_NOT_FOUND,
       not_found_line, AUDIT_BAD, false},
      {"too short", Place::folder, {{"a.rom", good.substr(0, 8)}}, crc_of(good.substr(0, 8)), ROMSTAT_BAD_LENGTH,
       "tchild  : a.rom             16 bytes " + hex8(crc_of(good.substr(0, 8))) + " INCORRECT LENGTH:        8\n",
       AUDIT_BAD, false},
      {"too short and another CRC: only the length", Place::folder, {{"a.rom", other.substr(0, 12)}}, good_crc,
       ROMSTAT_BAD_LENGTH,
       "tchild  : a.rom             16 bytes " + hex8(good_crc) + " INCORRECT LENGTH:       12\n", AUDIT_BAD, false},
      {"too long, in a zip", Place::zip_deflated, {{"a.rom", good + good}}, good_crc, ROMSTAT_BAD_LENGTH,
       "tchild  : a.rom             16 bytes " + hex8(good_crc) + " INCORRECT LENGTH:       32\n", AUDIT_BAD, false},
      {"right length, wrong CRC", Place::folder, {{"a.rom", other}}, good_crc, ROMSTAT_BAD_CHECKSUM,
       bad_crc_line + hex8(crc_of(other)) + "\n", AUDIT_BAD, false},
      {"right length, wrong CRC, in a zip", Place::zip_stored, {{"a.rom", other}}, good_crc, ROMSTAT_BAD_CHECKSUM,
       bad_crc_line + hex8(crc_of(other)) + "\n", AUDIT_BAD, false},
      {"the complemented CRC needs a redump: best available", Place::folder, {{"a.rom", good}}, ~good_crc,
       ROMSTAT_NEEDS_REDUMP, "tchild  : a.rom             16 bytes ROM NEEDS REDUMP\n", AUDIT_BEST_AVAILABLE, false},
      {"CRC 0, found: no good dump known", Place::folder, {{"a.rom", good}}, 0, ROMSTAT_NO_DUMP_FOUND,
       "tchild  : a.rom             16 bytes NO GOOD DUMP KNOWN\n", AUDIT_BEST_AVAILABLE, false},
      {"CRC 0, missing", Place::folder, {}, 0, ROMSTAT_NO_DUMP_MISSING,
       "tchild  : a.rom             16 bytes NOT FOUND - NO GOOD DUMP KNOWN\n", AUDIT_BEST_AVAILABLE, false},
      {"damaged zip member: reported, and never good", Place::zip_damaged, {{"a.rom", good}}, good_crc,
       ROMSTAT_NOT_FOUND, not_found_line, AUDIT_BAD, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_tree();
    write_set(tree->path, "tchild", c.place, c.files);
    // child keeps a pointer to this local list, which is valid until the end of the pass; the next
    // pass sets a new one before the audit runs.
    const RomModule list[] = {rom_region(0x100, REGION_CPU0, 0), rom_load("a.rom", 0, 16, c.list_crc), rom_end()};
    child.rom_list = list;

    // The zip reader writes to standard output and not to the audit's printer, so its text has to
    // be caught separately.
    testing::internal::CaptureStdout();
    RomInventoryRow* rows = nullptr;
    const int count = rom_inventory_build(&child, &rows);
    const std::string build_out = testing::internal::GetCapturedStdout();
    // Asserted, because the lines below read rows[0].
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(rows[0].name, "a.rom");
    EXPECT_EQ(rows[0].expected_length, 16);
    EXPECT_EQ(rows[0].expected_crc, c.list_crc);
    EXPECT_EQ(rows[0].status, c.status);
    // Compared in full for every case, so an intact set must print nothing here.
    EXPECT_EQ(build_out, c.damaged_report ? "Error in zipfile " + zip_path("tchild") + "\n" + damaged : "");

    printed.clear();
    // This second capture only keeps the output away from the test log; its text is not compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(rom_inventory_print(&child, print_to_string), c.verdict);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, c.line);
  }
}

// Lines for several files come in list order under the audited system's
// name, and the worst file decides the verdict.
TEST_F(Audit, SetsOfSeveralFilesLookUpTheParentChainAndNeedTheirSetOrTheirParents) {
  const std::string a = counting(32), b = counting(32, 1), c = counting(16, 2);
  // b.rom is loaded in two parts of 16 bytes, and its CRC is that of all 32. c.rom has CRC 0, so
  // even a complete set gets no better verdict than best available.
  const RomModule two_regions[] = {rom_region(0x100, REGION_CPU0, 0), rom_load("a.rom", 0, 32, crc_of(a)),
                                   rom_region(0x100, gfx1, 0), rom_load("b.rom", 0, 16, crc_of(b)),
                                   rom_continue(0x20, 16), rom_load("c.rom", 0x40, 16, 0), rom_end()};
  struct Case {
    const char* name;
    Place child_set, parent_set, root_set;
    std::vector<SetFile> child_files, parent_files, root_files;
    // 3 for the files of the list, or 0 when no set is found; the list itself is the same in every
    // case.
    int count;
    std::string lines;
    int verdict;
  };
  const std::string b_missing = "tchild  : b.rom             32 bytes " + hex8(crc_of(b)) + " NOT FOUND\n";
  const std::string c_missing = "tchild  : c.rom             16 bytes NOT FOUND - NO GOOD DUMP KNOWN\n";
  const std::string c_found = "tchild  : c.rom             16 bytes NO GOOD DUMP KNOWN\n";
  // In the third case a.rom comes from the parent, b.rom is missing and makes the set bad, and the
  // missing c.rom alone would not have. In the fourth, b.rom is found in troot and gets no line.
  // In the last, troot holds a.rom, yet nothing is audited because neither tchild nor tparent is
  // there.
  const Case cases[] = {
      {"all in the clone's own folder", Place::folder, Place::absent, Place::absent,
       {{"a.rom", a}, {"b.rom", b}, {"c.rom", c}}, {}, {}, 3, c_found, AUDIT_BEST_AVAILABLE},
      {"the parent's zip supplies what the clone's folder lacks", Place::folder, Place::zip_deflated, Place::absent,
       {{"a.rom", a}}, {{"b.rom", b}, {"c.rom", c}}, {}, 3, c_found, AUDIT_BEST_AVAILABLE},
      {"only the parent's set: the clone is audited against it", Place::absent, Place::folder, Place::absent, {},
       {{"a.rom", a}}, {}, 3, b_missing + c_missing, AUDIT_BAD},
      {"the placeholder's set is searched for files but does not make the set present", Place::folder, Place::absent,
       Place::folder, {{"a.rom", a}}, {}, {{"b.rom", b}}, 3, c_missing, AUDIT_BEST_AVAILABLE},
      {"neither the clone's set nor its parent's", Place::absent, Place::absent, Place::folder, {}, {},
       {{"a.rom", a}}, 0, "", AUDIT_SET_NOT_FOUND},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    use_tree();
    write_set(tree->path, "tchild", k.child_set, k.child_files);
    write_set(tree->path, "tparent", k.parent_set, k.parent_files);
    write_set(tree->path, "troot", k.root_set, k.root_files);
    child.rom_list = two_regions;
    RomInventoryRow* rows = nullptr;
    ASSERT_EQ(rom_inventory_build(&child, &rows), k.count);
    // Without a set there are no rows to read, and the pointer may still be null.
    if (k.count == 3) {
      EXPECT_EQ(rows[1].expected_length, 32) << "a load and its continuation count as one file";
      EXPECT_STREQ(rows[2].name, "c.rom");
    }
    printed.clear();
    EXPECT_EQ(rom_inventory_print(&child, print_to_string), k.verdict);
    EXPECT_EQ(printed, k.lines);
  }
}

// No list is good whether the set is there or not; a list without files is
// good once the set is there.
TEST_F(Audit, ListsWithoutFilesAreGoodAndLargeSetsAndLongNamesFitTheRows) {
  // A region and a fill need no file, so there is nothing to look up.
  const RomModule fill_only[] = {rom_region(0x100, REGION_CPU0, 0), rom_fill(0, 0x100, 0xff), rom_end()};
  struct Case {
    const char* name;
    const RomModule* list;
    Place set;
    // -1 means that there is nothing to audit and goes with a good verdict; 0 means that the set
    // was not found.
    int count;
    int verdict;
  };
  const Case cases[] = {
      {"no list, no set", nullptr, Place::absent, -1, AUDIT_GOOD},
      {"no list, a set", nullptr, Place::folder, -1, AUDIT_GOOD},
      {"a fill only, no set", fill_only, Place::absent, 0, AUDIT_SET_NOT_FOUND},
      {"a fill only, a set", fill_only, Place::folder, -1, AUDIT_GOOD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_tree();
    // With no files this makes an empty folder, and that is enough for the set to count as
    // present.
    write_set(tree->path, "tchild", c.set, {});
    child.rom_list = c.list;
    RomInventoryRow* rows = nullptr;
    EXPECT_EQ(rom_inventory_build(&child, &rows), c.count);
    printed.clear();
    EXPECT_EQ(rom_inventory_print(&child, print_to_string), c.verdict);
    EXPECT_EQ(printed, "");
  }

  // more files than the rows reserved at first use, one with a name longer than a row's
  use_tree();
  // The names are finished before rom_load gets their c_str(): a growing vector moves its strings,
  // and a short string's characters move with it.
  std::vector<std::string> names;
  // The indexes run to rom_inventory_rows + 19, which is 20 files more than the rows first
  // reserved.
  for (int i = 0; i < rom_inventory_rows + 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%d.rom", i);
    names.emplace_back(name);
  }
  names.back() = "a_rather_long_file_name.rom";
  // File i lies at i * 16 and has CRC 0x1000 + i, so no two share a CRC and none has the 0 that
  // would mean no good dump.
  std::vector<RomModule> list = {rom_region(0x10000, REGION_CPU0, 0)};
  for (size_t i = 0; i < names.size(); ++i)
    list.push_back(rom_load(names[i].c_str(), static_cast<uint32_t>(i * 16), 16, 0x1000 + static_cast<uint32_t>(i)));
  list.push_back(rom_end());
  // The empty folder makes the set present. Without it the build would answer 0 instead of a row
  // for each file.
  fs::create_directories(tree->path / "tchild");
  child.rom_list = list.data();
  RomInventoryRow* rows = nullptr;
  ASSERT_EQ(rom_inventory_build(&child, &rows), static_cast<int>(names.size()));
  // The row keeps the first 19 of the name's 27 characters.
  EXPECT_STREQ(rows[names.size() - 1].name, "a_rather_long_file_");
  EXPECT_EQ(rows[names.size() - 1].status, ROMSTAT_NOT_FOUND);
  printed.clear();
  EXPECT_EQ(rom_inventory_print(&child, print_to_string), AUDIT_BAD);
  // The report prints the whole name even though the row has it cut. The CRC is that of the last
  // file, 0x1000 + rom_inventory_rows + 19.
  const std::string last = "tchild  : a_rather_long_file_name.rom      16 bytes " + hex8(0x1000 + rom_inventory_rows + 19) +
                           " NOT FOUND\n";
  // The sizes are unsigned, so with a shorter text the subtraction below would wrap to a huge
  // position.
  ASSERT_GE(printed.size(), last.size());
  EXPECT_EQ(printed.substr(printed.size() - last.size()), last);
}

// A clone's own files are those whose CRC its parent's list does not hold.
TEST_F(Audit, OwnFilesAllAbsentCountsOnlyWhatTheParentDoesNotHold) {
  const std::string own = counting(16, 5), shared = counting(16, 9);
  // shared.rom has the same CRC in both lists, which leaves own.rom as the only file of the
  // clone's own.
  const RomModule parent_list[] = {rom_region(0x100, REGION_CPU0, 0), rom_load("shared.rom", 0, 16, crc_of(shared)),
                                   rom_end()};
  const RomModule child_list[] = {rom_region(0x100, REGION_CPU0, 0), rom_load("own.rom", 0, 16, crc_of(own)),
                                  rom_load("shared.rom", 0x10, 16, crc_of(shared)), rom_end()};
  parent.rom_list = parent_list;
  struct Case {
    const char* name;
    const SystemDriver* system;
    Place child_set, parent_set;
    std::vector<SetFile> child_files, parent_files;
    // The expected answer: 1 when none of the system's own files is there, 0 otherwise.
    int absent;
  };
  // Has the clone's name and list but no parent, so it looks for the same set as child and only
  // the missing parent can change the answer.
  SystemDriver orphan{};
  orphan.name = "tchild";
  orphan.rom_list = child_list;
  // Presence is what counts, not the content: own.rom holding the shared bytes has the wrong CRC
  // and still gives 0. An empty folder gives 1 for the clone, none of whose files is in it, but 0
  // for the system without a parent, for which the set itself is enough.
  const Case cases[] = {
      {"clone: only the shared file, from the parent", &child, Place::absent, Place::folder, {},
       {{"shared.rom", shared}}, 1},
      {"clone: its own file present", &child, Place::folder, Place::folder, {{"own.rom", own}},
       {{"shared.rom", shared}}, 0},
      {"clone: its own file present but damaged counts as present", &child, Place::folder, Place::absent,
       {{"own.rom", shared}}, {}, 0},
      {"clone: neither set", &child, Place::absent, Place::absent, {}, {}, 1},
      {"clone: an empty set folder", &child, Place::folder, Place::absent, {}, {}, 1},
      {"no parent at all: an empty set folder is a set", &orphan, Place::folder, Place::absent, {}, {}, 0},
      {"no parent at all: no set", &orphan, Place::absent, Place::absent, {}, {}, 1},
  };
  // Set after the table is built, which is in time because the cases hold only a pointer to child.
  child.rom_list = child_list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_tree();
    write_set(tree->path, "tchild", c.child_set, c.child_files);
    write_set(tree->path, "tparent", c.parent_set, c.parent_files);
    EXPECT_EQ(own_roms_all_absent(c.system), c.absent);
  }
  EXPECT_EQ(rom_list_holds_crc(parent_list, crc_of(shared)), 1);
  EXPECT_EQ(rom_list_holds_crc(parent_list, crc_of(own)), 0);
  // A missing list holds nothing, not even CRC 0.
  EXPECT_EQ(rom_list_holds_crc(nullptr, 0), 0);
}

// The listed system by index: the same audit as by record; an index past the
// list audits nothing.
TEST_F(Audit, ByIndexIntoTheSystemList) {
  // The biospath is empty, so no listed system can have its set there, whichever one comes first.
  use_tree();
  int count = 0;
  while (system_list[count]) ++count;
  // The list ends with a null pointer, so count is the first index past its last system. At least
  // one entry is needed because index 0 is used below.
  ASSERT_GT(count, 0);
  printed.clear();
  EXPECT_EQ(rom_inventory_print(0, print_to_string), rom_inventory_print(system_list[0], print_to_string));
  EXPECT_EQ(rom_inventory_print(0, print_to_string), AUDIT_SET_NOT_FOUND);
  // Past the end and below 0 the verdict is good, as for a system without a list.
  EXPECT_EQ(rom_inventory_print(count, print_to_string), AUDIT_GOOD);
  EXPECT_EQ(rom_inventory_print(-1, print_to_string), AUDIT_GOOD);
  // Covers all the audits above: neither a set that is not found nor an index outside the list
  // prints a line.
  EXPECT_EQ(printed, "");
  SampleInventoryRow* samples = nullptr;
  // For the first listed system both sample calls answer 0 and add nothing to audit.
  EXPECT_EQ(sample_inventory_build(0, &samples), 0);
  EXPECT_EQ(sample_inventory_print(0, print_to_string), 0);
}

}  // namespace
