// The set checks and the ROM identification on made-up system lists: the
// status lines, counts and results of every check code, the progress counter,
// the owners of files, zip members and a folder's entries with their line
// layout, and the -isknown verdicts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/fileio.h"
#include "src/host/frontend.h"
#include "src/host/setcheck.h"
#include "src/machine/machine.h"
#include "src/romsets/audit.h"
#include "src/romsets/roms.h"
#include "src/romsets/zip.h"
#include "support/process.h"
#include "tests/support/crc.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// Byte i is start + 13 * i, cut to eight bits: from 1 it runs 1, 14, 27 and so on. As 13 is odd,
// the pattern repeats only after 256 bytes, and two different starts below 256 differ at every
// position, which gives each made-up file contents of its own.
std::string counting(size_t n, int start) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s.push_back(static_cast<char>(start + i * 13));
  return s;
}

using testsupport::crc_of;

struct Output {
  int result;
  std::string out, err;
};

// Both streams are captured around the call and nothing else. Checks belong after it returns,
// since a failure printed inside the capture would end up in the text under test.
template <typename F>
Output captured(F&& f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Output o;
  o.result = f();
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

SystemDriver made_up(const char* name, const SystemDriver* parent, const std::vector<RomModule>* list,
                     const char* description = nullptr, uint32_t flags = 0) {
  // The braces zero every field, so whatever a test does not set is null or 0. The driver keeps
  // pointers to the name, the parent and the list's elements and copies none of them: they must
  // outlive it, and the vector must not be reassigned or grown afterwards.
  SystemDriver d{};
  d.name = name;
  d.parent = parent;
  d.rom_list = list ? list->data() : nullptr;
  d.description = description;
  d.flags = flags;
  return d;
}

void make_zip(const fs::path& zip, const fs::path& from, const std::string& members) {
  // zip runs inside the source folder so that members are stored under relative names. The member
  // list is left unquoted to let the shell split it into several names, while the two paths are
  // quoted. The zip program has to be installed.
  const std::string command = "cd '" + from.string() + "' && zip -q -9 '" + zip.string() + "' " + members;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Six systems, each set in its own state in the biospath: good, best
// available, bad, a clone that is bad (its file missing from both sets), one
// without a set, one without ROM files.
class SetCheck : public testing::Test {
 protected:
  void SetUp() override {
    file_layer_reset();
    archive_mru_clear();
    // The folders decide the state of each set: tgood and tbest hold their file, tbad is there but
    // empty, and tclone and tnone have no folder at all.
    fs::create_directories(dir.path / "tgood");
    write_file(dir.path / "tgood" / "g.rom", good);
    fs::create_directories(dir.path / "tbest");
    write_file(dir.path / "tbest" / "n.rom", good);
    fs::create_directories(dir.path / "tbad");
    set_rom_sample_paths(dir.path.c_str(), nullptr);

    good_list = {rom_region(0x100, REGION_CPU0, 0), rom_load("g.rom", 0, 32, crc_of(good)), rom_end()};
    // A CRC of 0 marks a file with no good dump known, so whatever n.rom holds, the set can be
    // best available but not good.
    best_list = {rom_region(0x100, REGION_CPU0, 0), rom_load("n.rom", 0, 32, 0), rom_end()};
    bad_list = {rom_region(0x100, REGION_CPU0, 0), rom_load("m.rom", 0, 32, 0x12345678), rom_end()};
    // g.rom has the same CRC as in tgood, the parent, and is found there. Only c.rom is missing
    // from both sets, so it is the one file the check prints for tclone.
    clone_list = {rom_region(0x100, REGION_CPU0, 0), rom_load("g.rom", 0, 32, crc_of(good)),
                  rom_load("c.rom", 0x20, 16, 0x0badc0de), rom_end()};
    // The order matters: the lists must be filled before made_up takes their data pointers, and
    // the placeholder and tgood must be set before they serve as parents.
    placeholder = made_up("troot", nullptr, nullptr, nullptr, SYSFLAG_PLACEHOLDER);
    tgood = made_up("tgood", &placeholder, &good_list);
    tbest = made_up("tbest", &placeholder, &best_list);
    tbad = made_up("tbad", &placeholder, &bad_list);
    tclone = made_up("tclone", &tgood, &clone_list);
    // It shares the list of tgood but has neither a folder nor a parent that holds the file, so it
    // counts as not found and not as bad.
    tnone = made_up("tnone", &placeholder, &good_list);
    tempty = made_up("tempty", &placeholder, nullptr);
  }
  void TearDown() override {
    file_layer_reset();
    archive_mru_clear();
  }

  const std::string good = counting(32, 1);
  TempDir dir;
  std::vector<RomModule> good_list, best_list, bad_list, clone_list;
  SystemDriver placeholder{}, tgood{}, tbest{}, tbad{}, tclone{}, tnone{}, tempty{};
};

TEST_F(SetCheck, EachCodePrintsItsLinesCountsTheSetsAndGivesItsResult) {
  // The null ends the list. The lines below follow this order.
  const SystemDriver* list[] = {&tgood, &tbest, &tbad, &tclone, &tnone, &tempty, nullptr};
  const std::string best_line = "tbest   : n.rom             32 bytes NO GOOD DUMP KNOWN\n";
  const std::string bad_line = "tbad    : m.rom             32 bytes 12345678 NOT FOUND\n";
  const std::string clone_line = "tclone  : c.rom             16 bytes 0badc0de NOT FOUND\n";
  // The percentage is whole-number division over the systems that match: with six of them the
  // first gives 100 / 6 = 16 and the fourth 400 / 6 = 66. The counter goes to stderr, apart from
  // the status lines, and each return character lets the next value overwrite it.
  const std::string all_progress = "16%\r33%\r50%\r66%\r83%\r100%\r";
  struct Case {
    const char* name;
    int code;
    const char* pattern;
    std::string out;
    std::string err;
    int result;
  };
  // For the pattern * five of the six sets are found, all but tnone, and three are OK: tgood,
  // tbest and tempty, which needs no files. The result is 2 when a found set is bad, 0 when all
  // found sets are OK and 1 when none was found or supported. In the not found and not supported
  // lines the pattern is set to the right in eight columns, so tnone gets three spaces before it.
  const Case cases[] = {
      {"-verifyroms: the lines of the files and the bad and best-available sets", SETCHECK_ROMS, "*",
       best_line + "romset tbest is best available\n" + bad_line + "romset tbad is bad\n" + clone_line +
           "romset tclone [tgood] is bad\n5 romsets found, 3 were OK.\n",
       all_progress, 2},
      {"-vset: good sets too", SETCHECK_ROMS | SETCHECK_EVERY_SET, "*",
       "romset tgood is good\n" + best_line + "romset tbest is best available\n" + bad_line + "romset tbad is bad\n" +
           clone_line + "romset tclone [tgood] is bad\nromset tempty is good\n5 romsets found, 3 were OK.\n",
       all_progress, 2},
      {"-verifysets: no file lines", SETCHECK_ROMS | SETCHECK_EVERY_SET | SETCHECK_NO_DETAILS, "*",
       "romset tgood is good\nromset tbest is best available\nromset tbad is bad\nromset tclone [tgood] is bad\n"
       "romset tempty is good\n5 romsets found, 3 were OK.\n",
       all_progress, 2},
      {"-verifysamples: no audit, no set has a status", SETCHECK_SAMPLES | SETCHECK_EVERY_SET, "*",
       "sampleset \"       *\" not supported!\n", all_progress, 1},
      {"a good set alone prints only the count", SETCHECK_ROMS, "tgood", "1 romsets found, 1 were OK.\n", "100%\r", 0},
      {"best available counts as OK", SETCHECK_ROMS, "tbest",
       best_line + "romset tbest is best available\n1 romsets found, 1 were OK.\n", "100%\r", 0},
      {"a pattern over several sets", SETCHECK_ROMS, "tb*",
       best_line + "romset tbest is best available\n" + bad_line + "romset tbad is bad\n2 romsets found, 1 were OK.\n",
       "50%\r100%\r", 2},
      {"the only match has no set", SETCHECK_ROMS, "tnone", "romset \"   tnone\" not found!\n", "100%\r", 1},
      {"the only match has no set, every set's status asked", SETCHECK_ROMS | SETCHECK_EVERY_SET, "tn*",
       "romset \"     tn*\" not found!\n", "100%\r", 1},
      {"a set not found beside a found one is not mentioned", SETCHECK_ROMS | SETCHECK_EVERY_SET, "t?o*",
       "romset tgood is good\n1 romsets found, 1 were OK.\n", "50%\r100%\r", 0},
      {"no system matches", SETCHECK_ROMS, "zzz", "romset \"     zzz\" not supported!\n", "", 1},
      {"a long name is printed whole", SETCHECK_ROMS, "averylongname",
       "romset \"averylongname\" not supported!\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Archives remembered from the case before are dropped, so each case looks its files up
    // afresh.
    archive_mru_clear();
    Output o = captured([&] { return verify_sets(list, c.pattern, c.code); });
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.result, c.result);
  }
}

// The sample check on systems that name samples: a file found in the
// system's own set or in the shared set it names, one missing, a set
// missing whole, a set whose name is longer than its row, and systems
// without samples passed over.
TEST_F(SetCheck, TheSampleCheckRatesTheSetsOfSystemsThatNameSamples) {
  const fs::path samples = dir.path / "samples";
  // The samples get a root of their own below the ROM path, so a sample set and a ROM set of one
  // name cannot be confused.
  set_rom_sample_paths(dir.path.c_str(), samples.c_str());
  fs::create_directories(samples / "tsamp");
  fs::create_directories(samples / "tshared");
  fs::create_directories(samples / "tall");
  write_file(samples / "tsamp" / "a.wav", "RIFF");
  write_file(samples / "tshared" / "b.wav", "RIFF");
  write_file(samples / "tall" / "x.wav", "RIFF");
  write_file(samples / "tall" / "a-sample-name-far-longer-than-a-row.wav", "RIFF");
  // The leading star names the shared set to search besides the system's own: a.wav comes from
  // tsamp and b.wav from tshared. The empty name is passed over without a line, c.wav is in
  // neither folder, and the null ends the list.
  const char* const samp_names[] = {"*tshared", "a.wav", "b.wav", "", "c.wav", nullptr};
  const char* const all_names[] = {"x.wav", "a-sample-name-far-longer-than-a-row.wav", nullptr};
  // No folder tgone is made, so the set as a whole is missing. Asked for alone it is reported as
  // not found; beside other sets it is neither mentioned nor counted.
  const char* const gone_names[] = {"y.wav", nullptr};
  SystemDriver tsamp = made_up("tsamp", &placeholder, nullptr);
  tsamp.sample_names = samp_names;
  SystemDriver tall = made_up("tall", &placeholder, nullptr);
  tall.sample_names = all_names;
  SystemDriver tgone = made_up("tgone", &placeholder, nullptr);
  tgone.sample_names = gone_names;
  // tgood names no samples and must leave no trace in the sample counts.
  const SystemDriver* list[] = {&tgood, &tsamp, &tall, &tgone, nullptr};
  struct Case {
    const char* name;
    int code;
    const char* pattern;
    std::string out;
    int result;
  };
  // Two sets are found, tsamp and tall, and only tall has all its files, which gives 2 found, 1 OK
  // and the result 2. The last case turns to the ROM check, where tall is good because it lists no
  // ROM files, whatever its samples are.
  const Case cases[] = {
      {"-verifysamples", SETCHECK_SAMPLES | SETCHECK_EVERY_SET, "*",
       "tsamp   : c.wav NOT FOUND\nsampleset tsamp is bad\nsampleset tall is good\n2 samplesets found, 1 were OK.\n",
       2},
      {"bad sets only", SETCHECK_SAMPLES, "t*",
       "tsamp   : c.wav NOT FOUND\nsampleset tsamp is bad\n2 samplesets found, 1 were OK.\n", 2},
      {"no detail lines", SETCHECK_SAMPLES | SETCHECK_EVERY_SET | SETCHECK_NO_DETAILS, "tsamp",
       "sampleset tsamp is bad\n1 samplesets found, 0 were OK.\n", 2},
      {"a set missing whole", SETCHECK_SAMPLES | SETCHECK_EVERY_SET, "tgone", "sampleset \"   tgone\" not found!\n",
       1},
      {"a system without samples", SETCHECK_SAMPLES | SETCHECK_EVERY_SET, "tgood",
       "sampleset \"   tgood\" not supported!\n", 1},
      {"the ROM check leaves samples alone", SETCHECK_ROMS | SETCHECK_EVERY_SET, "tall",
       "romset tall is good\n1 romsets found, 1 were OK.\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output o = captured([&] { return verify_sets(list, c.pattern, c.code); });
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.result, c.result);
  }
  SampleInventoryRow* rows = nullptr;
  // One row is built for each of the two names, in the order of the list, so rows[1] is the long
  // one.
  ASSERT_EQ(sample_inventory_build(&tall, &rows), 2);
  // The row's name is a fixed array, so the expected text is cut to its size less one for the
  // ending zero.
  EXPECT_STREQ(rows[1].name, std::string("a-sample-name-far-longer-than-a-row.wav").substr(0, sizeof rows[1].name - 1).c_str());
  EXPECT_EQ(rows[1].found, 1) << "looked up by its whole name";
}

// Identification: three systems share and complement CRCs; every path is
// under a folder of its own.
class Ident : public testing::Test {
 protected:
  void SetUp() override {
    archive_mru_clear();
    // The CRC of shared stands in this list and in the next under different file names, so a
    // single file has two owners.
    one_list = {rom_region(0x1000, REGION_CPU0, 0), rom_load("a.rom", 0, 0x400, crc_of(a)),
                rom_load("shared.rom", 0x400, 0x400, crc_of(shared)), rom_end()};
    two_list = {rom_region(0x1000, REGION_CPU0, 0), rom_load("s2.rom", 0, 0x400, crc_of(shared)), rom_end()};
    // The list records the complement of the true CRC of c. A file with the bytes of c therefore
    // matches no entry directly, only after its CRC is inverted, and that is the match reported as
    // (BAD).
    bad_list = {rom_region(0x1000, REGION_CPU0, 0), rom_load("c.rom", 0, 0x400, ~crc_of(c)), rom_end()};
    tone = made_up("tone", nullptr, &one_list, "Test One");
    // Being a clone of tone does not fold the two together: each system that lists the CRC gets
    // its own line, under its description and not its short name.
    ttwo = made_up("ttwo", &tone, &two_list, "Test Two (Clone)");
    tbad = made_up("tbad", nullptr, &bad_list, "Test Bad");
  }
  void TearDown() override { archive_mru_clear(); }
  std::string at(const std::string& rel) const { return (dir.path / rel).string(); }
  // The result and both output streams come back together, so a test can check the text and the
  // exit code of the same run.
  Output ident(const std::string& path, int code) {
    return captured([&] { return identify_roms(list, path.c_str(), code); });
  }

  const std::string a = counting(0x400, 1), shared = counting(0x400, 2), c = counting(0x400, 3);
  // Neither CRC is in any list, so the size decides the wording: 4096 is a power of two and could
  // be a ROM, 3000 is not and is called no ROM.
  const std::string unknown_4k = counting(4096, 4), unknown_3000 = counting(3000, 5);
  TempDir dir;
  std::vector<RomModule> one_list, two_list, bad_list;
  SystemDriver tone{}, ttwo{}, tbad{};
  // The array points at members of the fixture, which SetUp fills in before a test reads them.
  const SystemDriver* list[4] = {&tone, &ttwo, &tbad, nullptr};
};

TEST_F(Ident, FilesZipsAndFoldersNameTheirOwnersOrSayWhatTheyAre) {
  // The file's name fills 12 columns and a space follows, so the equals sign stands in column 14.
  // A second owner is indented by 13 spaces to line up under the first, while a longer name such
  // as unknown4k.bin pushes its own line one column to the right.
  const std::string a_line = "= a.rom         Test One\n";
  const std::string shared_lines = "= shared.rom    Test One\n             = s2.rom        Test Two (Clone)\n";
  // loose files
  write_file(at("a.bin"), a);
  write_file(at("shared.bin"), shared);
  write_file(at("c.bin"), c);
  write_file(at("unknown4k.bin"), unknown_4k);
  write_file(at("odd.bin"), unknown_3000);
  write_file(at("empty.bin"), "");
  // a zip with a member in a folder, a folder entry and an unknown member
  fs::create_directories(at("staging/roms"));
  write_file(at("staging/roms/a.rom"), a);
  write_file(at("staging/unknown.bin"), unknown_4k);
  // The folder is named as a member by itself so that the archive holds an entry without data,
  // which the identification has to skip.
  make_zip(at("set.zip"), at("staging"), "roms/ roms/a.rom unknown.bin");
  // a stored member with one data byte flipped, its directory as it was
  {
    // Level 0 stores the member uncompressed, so the bytes of a stand in the archive as they are
    // and can be searched for.
    const std::string command = "cd '" + at("staging") + "' && zip -q -0 '" + at("stored.zip") + "' roms/a.rom";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string bytes = read_file(at("stored.zip"));
    const size_t data = bytes.find(a.substr(0, 64));
    ASSERT_NE(data, std::string::npos);
    // The exclusive or with a value other than zero is sure to change the byte. Only the member's
    // data is touched, so the directory still records the CRC of the undamaged file, and a.rom
    // must be identified from that record.
    bytes[data + 10] = static_cast<char>(bytes[data + 10] ^ 0x5a);
    write_file(at("damaged.zip"), bytes);
    // Only the damaged copy may stay: the folder run at the end lists every archive here, and this
    // one would add a line.
    fs::remove(at("stored.zip"));
  }
  write_file(at("notazip.zip"), "this is no archive, only text long enough to be searched for a record\n");
  fs::remove_all(at("staging"));

  const std::string corrupt = "The zipfile seems to be corrupt, please check it\n";
  struct Case {
    const char* name;
    std::string path;
    std::string out;
    // Most cases expect 0, a missing path and a broken archive among them. Only the empty file
    // gives FRONTEND_FAILED.
    int result = 0;
  };
  const Case cases[] = {
      {"a file with one owner", at("a.bin"), "a.bin        " + a_line},
      {"a file with two owners: the second indented", at("shared.bin"), "shared.bin   " + shared_lines},
      {"a file whose complement is owned", at("c.bin"), "c.bin        = (BAD) c.rom         Test Bad\n"},
      {"unknown, 4096 bytes", at("unknown4k.bin"), "unknown4k.bin NO MATCH\n"},
      {"unknown, 3000 bytes", at("odd.bin"), "odd.bin      NOT A ROM\n"},
      {"an empty file is named as such and fails", at("empty.bin"), at("empty.bin") + ": the file is empty\n",
       FRONTEND_FAILED},
      {"zip members by their base names; the folder entry skipped", at("set.zip"),
       "a.rom        " + a_line + "unknown.bin  NO MATCH\n"},
      {"a zip member by the CRC its directory records, its data not read", at("damaged.zip"),
       "a.rom        " + a_line},
      {"no zip at all: the reader's report only", at("notazip.zip"),
       "Error in zipfile " + at("notazip.zip") + "\n" + corrupt},
      {"a missing path", at("missing.bin"), at("missing.bin") + ": No such file or directory\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    archive_mru_clear();
    Output o = ident(k.path, IDENT_REPORT);
    EXPECT_EQ(o.out, k.out);
    // Messages about missing, empty or broken files are part of the report and go to stdout, so
    // stderr stays empty in every case.
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.result, k.result);
  }

  // the folder: its files and archives in name order, nothing from a hidden
  // file, a subfolder or a pipe
  write_file(at(".hidden.bin"), a);
  fs::create_directories(at("sub"));
  // Both this copy and the hidden file hold known bytes, so if either were visited, an extra line
  // naming Test One would appear.
  write_file(at("sub/a.bin"), a);
  // Nothing writes to the pipe, so an identification that opened it like a file would wait
  // forever.
  ASSERT_EQ(mkfifo(at("pipe.bin").c_str(), 0600), 0);
  archive_mru_clear();
  // The lines come in the order a.bin, c.bin, damaged.zip, notazip.zip, odd.bin, set.zip,
  // shared.bin, unknown4k.bin. Archives stand among the files by their own names but print only
  // their members' names, which is why a.rom appears twice. The broken archive does not stop the
  // run, and empty.bin adds no line here.
  Output o = ident(dir.path.string(), IDENT_REPORT);
  EXPECT_EQ(o.out, "a.bin        " + a_line + "c.bin        = (BAD) c.rom         Test Bad\n" + "a.rom        " +
                       a_line + "Error in zipfile " + at("notazip.zip") + "\n" + corrupt +
                       "odd.bin      NOT A ROM\n" + "a.rom        " + a_line + "unknown.bin  NO MATCH\n" +
                       "shared.bin   " + shared_lines + "unknown4k.bin NO MATCH\n");
}

TEST_F(Ident, IsKnownGivesOneVerdictForThePath) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // under the case's folder
    std::string path;  // relative to it; "" the folder itself
    const char* verdict;
  };
  // Only known and unknown files count towards the verdict. Both kinds together give PARTKNOWN in
  // either order, a file that is no ROM changes nothing beside a known one, and with nothing
  // counted at all the verdict is ERROR. The word is padded to ten columns, so the path always
  // starts in column 11.
  const Case cases[] = {
      {"a known file", {{"a.bin", a}}, "a.bin", "KNOWN     "},
      {"a file whose complement is owned is known", {{"c.bin", c}}, "c.bin", "KNOWN     "},
      {"an unknown file of a power-of-two size", {{"u.bin", unknown_4k}}, "u.bin", "UNKNOWN   "},
      {"not a ROM: nothing identified", {{"odd.bin", unknown_3000}}, "odd.bin", "ERROR     "},
      {"known and unknown", {{"a.bin", a}, {"u.bin", unknown_4k}}, "", "PARTKNOWN "},
      {"unknown, then known", {{"0.bin", unknown_4k}, {"a.bin", a}}, "", "PARTKNOWN "},
      {"known and not a ROM", {{"a.bin", a}, {"odd.bin", unknown_3000}}, "", "KNOWN     "},
      {"all known", {{"a.bin", a}, {"s.bin", shared}}, "", "KNOWN     "},
      {"an empty folder", {}, "", "ERROR     "},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Every case gets a numbered folder, so the files of earlier cases cannot change the verdict
    // for a whole folder.
    const fs::path folder = dir.path / ("case" + std::to_string(n++));
    fs::create_directories(folder);
    for (const auto& [name, data] : k.files)
      write_file(folder / name, data);
    // Joining an empty path would add a slash at the end, and the verdict line repeats the path
    // exactly as it was given, so the folder is passed by itself.
    const std::string path = k.path.empty() ? folder.string() : (folder / k.path).string();
    Output o = ident(path, IDENT_VERDICT);
    EXPECT_EQ(o.out, k.verdict + path + "\n");
    // The verdict is carried by the text alone: even ERROR returns 0.
    EXPECT_EQ(o.result, 0);
  }
  const std::string missing = at("missing.bin");
  Output o = ident(missing, IDENT_VERDICT);
  // A missing path prints two lines, first the system's reason and then the verdict, so a reader
  // of this output cannot count on one line per path.
  EXPECT_EQ(o.out, missing + ": No such file or directory\nERROR     " + missing + "\n");
}

}  // namespace
