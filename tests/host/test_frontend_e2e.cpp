// The front-end commands through the real program: every command with each
// form of the name argument (none, the system, a pattern, a name that is no
// system), compared with golden texts; none of them starts the machine, and
// each ends with status 0. -createdir in a folder of its own, run twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_plen;
using testsupport::TempDir;

std::string golden(const char* name) { return read_file(fs::path(PLEN_TEST_DATA) / "frontend" / name); }

// A golden text without the lines that hold what (a table row of coleco).
std::string without_lines_holding(const std::string& text, const std::string& what) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    if (line.find(what) == std::string::npos)
      out += line;
    at = end;
  }
  return out;
}

const std::string list_head = "\nPLEN currently supports the following systems:\n\n";
const std::string list_all = list_head + "coleco    \n\nTotal Systems supported:    1\n";
const std::string list_none = list_head + "\nTotal ROM sets displayed:    0 - Total Systems supported:    1\n";
std::string roms_of(const std::string& typed) {
  return "This is the list of the ROMs required for driver \"" + typed +
         "\".\nName              Size       Checksum\ncoleco.rom       8192 bytes  3aa93ef3\n";
}
std::string not_supported(const std::string& typed) { return "Game \"" + typed + "\" not supported!\n"; }
const std::string devices_head =
    " SYSTEM      DEVICE NAME (brief)   IMAGE FILE EXTENSIONS SUPPORTED    \n"
    "----------  --------------------  ------------------------------------\n";
const std::string createdir_lines = "md SOFTWARE\nmd SOFTWARE\\coleco\n";

// What a command prints for each form of the name: none given, "coleco",
// "co*" and "xyz".
struct Outputs {
  std::string none, system, pattern, unknown;
};
Outputs same(const std::string& text) { return {text, text, text, text}; }
Outputs matched_or_not(const std::string& matched, const std::string& unmatched) {
  return {matched, matched, matched, unmatched};
}

TEST(FrontendProgram, EveryCommandPrintsItsTextForEachFormOfTheNameAndEndsWithStatusZero) {
  const std::string help = golden("help.txt");
  const std::string gamelist = golden("gamelist.txt");
  const std::string manual = golden("listtext.txt");
  const std::string device_row = "coleco       cartridge   (cart)   .rom  \n";
  const std::string listgames_row = "1982 Coleco                               Colecovision\n";
  struct Case {
    std::vector<std::string> options;
    Outputs out;
    Outputs err;  // standard error
  };
  const Outputs quiet = same("");
  const Outputs checked = matched_or_not("100%\r", "");  // the progress of one matching set
  const Outputs romsets_not_found = {"romset \"       *\" not found!\n", "romset \"  coleco\" not found!\n",
                                     "romset \"     co*\" not found!\n", "romset \"     xyz\" not supported!\n"};
  const Outputs samplesets_not_supported = {
      "sampleset \"       *\" not supported!\n", "sampleset \"  coleco\" not supported!\n",
      "sampleset \"     co*\" not supported!\n", "sampleset \"     xyz\" not supported!\n"};
  const Outputs no_such_path = {"*: No such file or directory\n", "coleco: No such file or directory\n",
                                "co*: No such file or directory\n", "xyz: No such file or directory\n"};
  const Outputs no_such_path_verdict = {
      no_such_path.none + "ERROR     *\n", no_such_path.system + "ERROR     coleco\n",
      no_such_path.pattern + "ERROR     co*\n", no_such_path.unknown + "ERROR     xyz\n"};
  const Case cases[] = {
      // help: only the banner and usage, whatever else was asked for
      {{"-help"}, same(help), quiet},
      {{"-h"}, same(help), quiet},
      {{"-?"}, same(help), quiet},
      {{"-help", "-list"}, same(help), quiet},
      {{"-help", "-verifyroms"}, same(help), quiet},
      // listings with the name as a pattern
      {{"-list"}, matched_or_not(list_all, list_none), quiet},
      {{"-ls"}, matched_or_not(list_all, list_none), quiet},
      {{"-list", "-noclones"}, matched_or_not(list_all, list_none), quiet},
      {{"-listfull"}, matched_or_not("Name:     Description:\ncoleco    \"Colecovision\"\n", "Name:     Description:\n"),
       quiet},
      {{"-ll"}, matched_or_not("Name:     Description:\ncoleco    \"Colecovision\"\n", "Name:     Description:\n"),
       quiet},
      {{"-listsamdir"}, same("Name:     Samples dir:\n"), quiet},
      {{"-listdetails"},
       matched_or_not(golden("listdetails.txt"), without_lines_holding(golden("listdetails.txt"), "Colecovision")),
       quiet},
      {{"-gamelist"}, matched_or_not(gamelist, without_lines_holding(gamelist, "| coleco   |")), quiet},
      // matched against the description "Colecovision": co* fits it, coleco not
      {{"-listgames"},
       {listgames_row, "", listgames_row, ""}, quiet},
      {{"-listclones"}, same("Name:    Clone of:\n"), quiet},
      {{"-lc"}, same("Name:    Clone of:\n"), quiet},
      {{"-listsourcefile"}, matched_or_not("coleco   systems/coleco\n", ""), quiet},
      // every system, whatever the name
      {{"-listinfo"}, same(golden("listinfo.txt")), quiet},
      {{"-li"}, same(golden("listinfo.txt")), quiet},
      // one system by its exact name, in any case
      {{"-listroms"}, {not_supported("*"), roms_of("coleco"), not_supported("co*"), not_supported("xyz")}, quiet},
      {{"-listsamples"}, {not_supported("*"), "", not_supported("co*"), not_supported("xyz")}, quiet},
      {{"-vsam"}, {not_supported("*"), "", not_supported("co*"), not_supported("xyz")}, quiet},
      // the documentation writer
      {{"-listtext"}, matched_or_not(manual, without_lines_holding(manual, "| coleco   |")), quiet},
      {{"-listdevices"}, matched_or_not(devices_head + device_row, devices_head), quiet},
      {{"-createdir"}, same(createdir_lines), quiet},
      // the reports: the whole list, whatever the name. No set folder here,
      // so coleco's own ROMs are all missing; its screen is wider than tall
      // and its 192 lines are no 50 Hz screen; one ROM, no clones.
      {{"-lmr"}, same(golden("lmr.txt")), same("100%\r")},
      {{"-wrongorientation"}, quiet, quiet},
      {{"-wrongfps"}, quiet, quiet},
      {{"-listcrc"}, same(golden("listcrc.txt")), quiet},
      {{"-listdupcrc"}, quiet, quiet},
      {{"-listwrongmerge"}, quiet, quiet},
      {{"-lwm"}, quiet, quiet},
      {{"-listromsize"}, same(golden("listromsize.txt")), quiet},
      {{"-lrs"}, same(golden("listromsize.txt")), quiet},
      {{"-listcpu"}, same(golden("listcpu.txt")), quiet},
      // the set checks: no set folder here, so a matching set is not found;
      // a name of no system is not supported and counts no progress
      {{"-verifyroms"}, romsets_not_found, checked},
      {{"-vset"}, romsets_not_found, checked},
      {{"-verifysets"}, romsets_not_found, checked},
      {{"-verifysamples"}, samplesets_not_supported, checked},
      // the identification takes the name as a path, which does not exist
      {{"-romident"}, no_such_path, quiet},
      {{"-isknown"}, no_such_path_verdict, quiet},
      // a listing wins over a set check, a set check over an identification
      {{"-verifyroms", "-list"}, matched_or_not(list_all, list_none), quiet},
      {{"-romident", "-vset"}, romsets_not_found, checked},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const struct {
      const char* form;
      const std::string& out;
      const std::string& err;
    } forms[] = {
        {nullptr, c.out.none, c.err.none},
        {"coleco", c.out.system, c.err.system},
        {"co*", c.out.pattern, c.err.pattern},
        {"xyz", c.out.unknown, c.err.unknown},
    };
    for (const auto& f : forms) {
      std::vector<std::string> args;
      if (f.form)
        args.push_back(f.form);
      args.insert(args.end(), c.options.begin(), c.options.end());
      std::string shown;
      for (const auto& a : args) shown += " " + a;
      SCOPED_TRACE("plen" + shown);
      auto r = run_plen(args, dir.path);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, f.out);
      EXPECT_EQ(r.err, f.err);
      // the machine never started: no ROM loading, no frames
      EXPECT_EQ(r.out.find("loading coleco.rom"), std::string::npos);
      EXPECT_EQ(r.out.find("Average FPS"), std::string::npos);
      EXPECT_FALSE(fs::exists(dir.path / "error.log"));
    }
  }
}

TEST(FrontendProgram, LmrPassesOverASetWithAnyOfItsOwnRomsPresent) {
  TempDir dir;
  fs::create_directories(dir.path / "bios" / "coleco");
  testsupport::write_file(dir.path / "bios" / "coleco" / "coleco.rom", "not the real BIOS, but there");
  auto r = run_plen({"-lmr"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");  // not even the header
  EXPECT_EQ(r.err, "100%\r");
}

TEST(FrontendProgram, NoArgumentsPrintTheBannerAndUsage) {
  TempDir dir;
  auto r = run_plen({}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, golden("help.txt"));
  EXPECT_EQ(r.err, "");
}

TEST(FrontendProgram, CreatedirMakesTheFoldersAndASecondRunChangesNothing) {
  TempDir dir;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto r = run_plen({"-createdir"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, createdir_lines);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_directory(dir.path / "SOFTWARE" / "coleco"));
    std::vector<fs::path> made;
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) made.push_back(e.path());
    EXPECT_EQ(made.size(), 2u);  // SOFTWARE and SOFTWARE/coleco, nothing else
  }
}

TEST(FrontendProgram, CreatedirNamesAFolderItCannotMakeAndGoesOn) {
  TempDir dir;
  testsupport::write_file(dir.path / "SOFTWARE", "a file where the folder should be");
  auto r = run_plen({"-createdir"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, createdir_lines);
  EXPECT_EQ(r.err, "SOFTWARE: exists and is not a folder\nSOFTWARE/coleco: Not a directory\n");
}

}  // namespace
