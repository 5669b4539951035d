// The configuration road: the last defaults it settles, the bare words of the
// command line, and what it reports and refuses as users meet it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/host/config.h"
#include "src/host/options.h"
#include "src/host/rc.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/run/wiring.h"
#include "support/option_rows.h"
#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::run_plen;
using testsupport::TempDir;
using testsupport::write_file;

// Only the priority goes back to 0; the values stay as they are until the next configure() settles
// the defaults over them.
void reset_priorities(OptionRow* table) {
  testsupport::walk_rows(table, [](OptionRow* row) { row->priority = 0; });
}

// Runs the road in a folder of its own, the option rows back at priority 0
// before and after, so that every default applies again.
class ConfigRoad : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();  // the system list
    reset_priorities(root_options);
    old_cwd = std::filesystem::current_path();
    // The configuration files are opened by relative name, such as plen.ini, so an empty folder as
    // the current one keeps any file lying in the starting folder out of the results.
    std::filesystem::current_path(dir.path);
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the process has left the folder
    // by the time `dir` goes.
    std::filesystem::current_path(old_cwd);
    reset_priorities(root_options);
  }
  // Calls the road in this process as main would: the word list gains a program name, the return
  // value is the game chosen, stderr is left in `err` and stdout is dropped. The list is taken by
  // value because it is changed here.
  int configure(std::vector<const char*> words) {
    // Options start at argv[1], so {"coleco"} has to become {"plen", "coleco"} with a count of 2;
    // without the extra word the system name would be taken for the program's.
    words.insert(words.begin(), "plen");
    argv.clear();
    for (const char* w : words) argv.push_back(const_cast<char*>(w));  // the road only reads them
    // Both captures have to be ended before the next call, since gtest holds one capture for each
    // stream at a time; that is why stdout is fetched below although nobody reads it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int game = configure_and_select_game(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return game;
  }

  TempDir dir;
  std::filesystem::path old_cwd;
  // Kept in the fixture so that the pointer array is still there after configure() returns; the
  // characters belong to the caller.
  std::vector<char*> argv;
  std::string err;
};

TEST_F(ConfigRoad, SettlesTheDebuggerSizeAndTheSampleRateLast) {
  struct Case {
    const char* name;
    std::vector<const char*> words;
    int across, down, samplerate;
  };
  // A side left at 0 takes its own default: 0x600 becomes 640 across while the 600 stays. With
  // sound off the rate ends at 0 even though 22050 was asked for, so the silencing has to come
  // after the options are read.
  const Case cases[] = {
      {"defaults", {"coleco"}, 640, 480, 44100},
      {"debugger size given", {"coleco", "-dr", "800x600"}, 800, 600, 44100},
      {"each zero side replaced alone", {"coleco", "-dr", "0x600"}, 640, 600, 44100},
      {"sound off silences the run", {"coleco", "-nosound", "-sr", "22050"}, 640, 480, 0},
      {"sample rate kept with sound on", {"coleco", "-sr", "22050"}, 640, 480, 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not for each case. Without this reset the 800x600 of one
    // case would keep its priority and the next case's defaults could not replace it.
    reset_priorities(root_options);
    EXPECT_EQ(configure(c.words), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(run_options.debugger_pixels_across, c.across);
    EXPECT_EQ(run_options.debugger_pixels_down, c.down);
    EXPECT_EQ(run_options.samplerate, c.samplerate);
    EXPECT_EQ(run_options.always_one, 1);
  }
}

TEST_F(ConfigRoad, FirstBareWordNamesTheSystemLaterOnesAreDroppedWithoutAWord) {
  // "-w" takes no value, so "more" counts as a second surplus bare word. The switch between the
  // two surplus words must still work, which the window check at the end shows.
  EXPECT_EQ(configure({"coleco", "extra", "-w", "more"}), 0);
  EXPECT_STREQ(config_state.game_name, "coleco");
  EXPECT_EQ(err, "");
  EXPECT_EQ(host_options.window, 1);
}

TEST_F(ConfigRoad, CrcPathsNameTheSystemAndItsParentAndAreCutToFit) {
  // The word list of the last case holds a pointer into this string, so it has to outlive the
  // loop.
  std::string long_dir(300, 'd');
  struct Case {
    const char* name;
    std::vector<const char*> words;
    std::string own, parent;
  };
  // "COLECO" still gives coleco.crc: the file is named after the system found, not the word typed.
  // In the last case the 300 letters of the folder alone fill the 255 characters kept, so
  // "/coleco.crc" and "/root.crc" are both cut away and the two paths come out equal.
  const Case cases[] = {
      {"default folder", {"coleco"}, "crc/coleco.crc", "crc/root.crc"},
      {"folder given", {"COLECO", "-crc", "db"}, "db/coleco.crc", "db/root.crc"},
      {"overlong folder", {"coleco", "-crc", long_dir.c_str()}, long_dir.substr(0, 255), long_dir.substr(0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_priorities(root_options);
    EXPECT_EQ(configure(c.words), 0);
    EXPECT_EQ(run_options.crc_file_path, c.own);
    EXPECT_EQ(run_options.parent_crc_file_path, c.parent);
  }
}

TEST(ConfigRoadProgram, ABareWordAfterThirtyTwoImagesEndsTheCommandLine) {
  TempDir dir;
  std::vector<std::string> args;
  // Fills the image list exactly to its limit, with img0 as the first name, so that one more bare
  // word is one too many.
  for (int i = 0; i < max_cmdline_images; ++i) {
    args.push_back("-cart");
    args.push_back("img" + std::to_string(i));
  }
  args.push_back("coleco");  // the system name is taken whatever the count
  auto named = run_plen(args, dir.path);
  // The status is not compared here; what counts is that the full image list and the system name
  // together raise no complaint. The second run differs by the one word "extra", so its error can
  // only come from that word.
  EXPECT_EQ(named.err.find("error"), std::string::npos) << named.err;
  args.push_back("extra");
  auto r = run_plen(args, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: too many image names specified!\nerror while parsing cmdline\n");
}

TEST(ConfigRoadProgram, VerboseNamesTheConfigurationFileItTries) {
  struct Case {
    const char* name;
    bool with_file;
    std::vector<std::string> args;
    const char* err;
  };
  // The message tells of the attempt, not of success: it is the same with and without the file,
  // and a missing file still ends with status 0. It takes -v to see it, and -norc removes the
  // attempt itself.
  const Case cases[] = {
      {"file present", true, {"-v", "-showconfig"}, "trying to parse plen.ini\n"},
      {"file absent", false, {"-v", "-showconfig"}, "trying to parse plen.ini\n"},
      {"not verbose", true, {"-showconfig"}, ""},
      {"no file read at all", true, {"-v", "-norc", "-showconfig"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.with_file)
      write_file(dir.path / "plen.ini", "frameskip 2\n");
    auto r = run_plen(c.args, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ConfigRoadProgram, CreateConfigThatCannotWriteThePlenIniFails) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "plen.ini");  // a folder in the file's place
  auto r = run_plen({"-createconfig", "-noreadconfig"}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: couldn't write file: plen.ini (a folder, not a file)\n");
  // The folder must survive the failed write; the program may not clear it away to make room for
  // its file.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "plen.ini"));
}

TEST(ConfigRoadFuzzy, DistanceCountsSkippedRunsAndTypedCharactersLeftOver) {
  struct Case {
    const char* typed;
    const char* description;
    int distance;
  };
  // "cv" matches the C, skips "oleco" as one run and matches the v: 1. "xyz" finds nothing, so the
  // whole description is one skipped run and three typed characters are left over: 4. What remains
  // of the description once the typed word is used up costs nothing, hence 0 for "colec". In ASCII
  // "[" and "{" are as far apart as a capital and its small letter, and still must not match.
  const Case cases[] = {
      {"coleco", "Colecovision", 0},
      {"COLECOV", "Colecovision", 0},
      {"cv", "Colecovision", 1},
      {"xyz", "Colecovision", 4},
      {"colec", "Colecovision", 0},
      {"vision", "Colecovision", 1},
      {"cool", "Colecovision", 3},   // two skipped runs, then the "l" left over
      {"c", "", 1},
      {"", "Colecovision", 0},
      {"[", "{", 2},                 // only letters match across case
  };
  for (const Case& c : cases)
    EXPECT_EQ(name_fuzziness(c.typed, c.description), c.distance) << c.typed << " / " << c.description;
}

// Distances against "ab": "ab" 0, "xab" 1, "xaxb" 2, "xyz" 3.
TEST(ConfigRoadFuzzy, KeepsTheTenClosestAndPrintsTheClosestLastLaterTiesFirst) {
  struct Case {
    const char* name;
    std::vector<const char*> descriptions;  // system sN has description N
    std::string err;
  };
  // In the second case s0 to s9 fill the ten places. s10 at distance 1 then pushes out s9, the
  // latest of those at distance 3, while s11, also at 3, is no closer than the farthest kept and
  // stays out. That leaves s8, s4 and s0 at the top and s1, the earliest exact match, on the last
  // line.
  const Case cases[] = {
      {"fewer than ten systems", {"xab", "ab", "xab"}, "s2        xab\ns0        xab\ns1        ab\n"},
      {"a closer one drops the latest of the farthest, a tie with them stays out",
       {"xyz", "ab", "xab", "xaxb", "xyz", "xab", "ab", "xaxb", "xyz", "xyz", "xab", "xyz"},
       "s8        xyz\ns4        xyz\ns0        xyz\ns7        xaxb\ns3        xaxb\n"
       "s10       xab\ns5        xab\ns2        xab\ns6        ab\ns1        ab\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drivers below hold pointers into these strings, so the vector is filled completely
    // before the first c_str() is taken; growing it later could move the characters.
    std::vector<std::string> names;
    for (size_t i = 0; i < c.descriptions.size(); ++i) names.push_back(std::string(1, 's').append(std::to_string(i)));
    std::vector<SystemDriver> systems(c.descriptions.size());
    std::vector<const SystemDriver*> list;
    for (size_t i = 0; i < systems.size(); ++i) {
      systems[i].name = names[i].c_str();
      systems[i].description = c.descriptions[i];
      list.push_back(&systems[i]);
    }
    // The list carries no length: a null pointer marks its end.
    list.push_back(nullptr);
    // The typed word is not a parameter; list_fuzzy_matches() takes it from this global, which is
    // cleared again after the loop.
    config_state.game_name = "ab";
    testing::internal::CaptureStderr();
    list_fuzzy_matches(list.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
  config_state.game_name = nullptr;
}

TEST(ConfigRoadProgram, TheFirstBareWordChoosesTheSystem) {
  const std::string fuzzy_header = "the name fuzzy matches the following supported games:\n";
  // No BIOS in the test tree: the chosen system gets as far as its ROM load.
  const std::string no_bios = "loading coleco.rom  \r                    \rcoleco.rom   NOT FOUND\n"
                              "ERROR: required files are missing, the game cannot be run.\n";
  // no system named: the front end's banner and usage
  const std::string usage = testsupport::read_file(std::string(PLEN_TEST_DATA) + "/frontend/help.txt");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  // "random" picks from the system list, where coleco is the one to be had, and announces it on
  // stderr. The word counts only in small letters: "Random" is looked up as a name and fails like
  // "colec", although "COLECO" is found in any case. A near match is only suggested, not started.
  const Case cases[] = {
      {{}, 0, usage, ""},
      {{"coleco"}, 1, no_bios, ""},
      {{"COLECO"}, 1, no_bios, ""},
      {{"coleco", "extra"}, 1, no_bios, ""},
      {{"random"}, 1, no_bios, "Running coleco (Colecovision) [press return]\n"},
      {{"colec"}, 1, "", "game \"colec\" not supported\n" + fuzzy_header + "coleco    Colecovision\n"},
      {{"Random"}, 1, "", "game \"Random\" not supported\n" + fuzzy_header + "coleco    Colecovision\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string name = c.args.empty() ? "(no arguments)" : c.args[0];
    auto r = run_plen(c.args, dir.path);
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_EQ(r.out, c.out) << name;
    EXPECT_EQ(r.err, c.err) << name;
  }
}

// Which configuration file wins shows in the option log: on, "error.log" is
// created at start-up.
TEST(ConfigRoadProgram, TheIniChainReadsPlenIniThenRootIniThenColecoIniAndTheCommandLineWins) {
  struct File {
    const char* name;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<std::string> extra_args;
    bool log;
  };
  // Each file read later overrides the earlier ones, so most cases give two files opposite values
  // and the last one read must win. "-nolog" beats two files that both say 1, and "-log" beats a
  // 0.
  const Case cases[] = {
      {"plen.ini alone", {{"plen.ini", "log 1\n"}}, {}, true},
      {"root.ini over plen.ini", {{"plen.ini", "log 1\n"}, {"root.ini", "log 0\n"}}, {}, false},
      {"coleco.ini over root.ini", {{"root.ini", "log 0\n"}, {"coleco.ini", "log 1\n"}}, {}, true},
      {"coleco.ini last", {{"root.ini", "log 1\n"}, {"coleco.ini", "log 0\n"}}, {}, false},
      {"command line over all", {{"plen.ini", "log 1\n"}, {"coleco.ini", "log 1\n"}}, {"-nolog"}, false},
      {"command line on", {{"coleco.ini", "log 0\n"}}, {"-log"}, true},
      {"noreadconfig skips the chain", {{"root.ini", "log 1\n"}, {"coleco.ini", "log 1\n"}}, {"-noreadconfig"}, false},
      {"norc skips plen.ini", {{"plen.ini", "log 1\n"}}, {"-norc"}, false},
      {"no vector.ini for a raster system", {{"vector.ini", "log 1\n"}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const File& f : c.files) write_file(dir.path / f.name, f.text);
    std::vector<std::string> args = {"coleco"};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    auto r = run_plen(args, dir.path);
    // Every run ends at the missing ROM, but only after the options are settled and the log is
    // opened, so the failure does not disturb what is tested.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR: required files are missing"), std::string::npos) << r.out;
    EXPECT_EQ(std::filesystem::exists(dir.path / "error.log"), c.log);
  }
}

TEST(ConfigRoadProgram, VerboseShowsTheChainFromTheOldestAncestorDown) {
  TempDir dir;
  auto r = run_plen({"coleco", "-v"}, dir.path);
  // The chain comes first; the host's own verbose lines (input devices) follow.
  const std::string chain = "trying to parse plen.ini\ntrying to parse root.ini\ntrying to parse coleco.ini\n";
  EXPECT_EQ(r.err.substr(0, chain.size()), chain);
  // Searching from the end of the chain shows that no fourth file is tried, whatever other lines
  // follow.
  EXPECT_EQ(r.err.find("trying to parse", chain.size()), std::string::npos) << r.err;
  auto none = run_plen({"coleco", "-v", "-norc"}, dir.path);
  EXPECT_EQ(none.err.find("trying to parse"), std::string::npos) << none.err;
}

TEST(ConfigRoadProgram, BadLinesInTheSystemsIniAreReportedAndSkipped) {
  TempDir dir;
  write_file(dir.path / "coleco.ini", "nosuchoption 1\nlog 1\n");
  auto r = run_plen({"coleco"}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: unknown option nosuchoption, on line 1 of file: coleco.ini\n   ignoring line\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path / "error.log"));
}

TEST(ConfigRoadProgram, AWrittenConfigurationIsReadBackByARun) {
  TempDir dir;
  auto made = run_plen({"-createconfig", "-log"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  // Writing the configuration with the log on must not itself open a log; otherwise the last check
  // of this test would prove nothing.
  EXPECT_FALSE(std::filesystem::exists(dir.path / "error.log"));
  auto shown = run_plen({"-showconfig"}, dir.path);
  EXPECT_NE(shown.out.find("\nlog "), std::string::npos);
  // No -log this time: the option can only come from the plen.ini that the first run wrote.
  auto r = run_plen({"coleco"}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "error.log"));
}

}  // namespace
