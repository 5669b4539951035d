// The program's command line as users meet it: the usage listing, the
// settings listing and configuration file, and bad input on either.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::run_plen;
using testsupport::TempDir;
using testsupport::write_file;

// Runs the real program as a child process in a temporary directory and checks its exit status,
// its two output streams and the files it leaves. A test writes plen.ini first where it needs one,
// then runs the program in that directory, so the file is picked up as a user's would be. Usage
// listings are compared whole with texts kept in the test data folder, while settings listings and
// written configuration files are searched for single values. Runs in one directory share nothing
// but its files, which is how one test hands settings from a first run to a second.
std::string golden(const char* name) { return read_file(std::filesystem::path(PLEN_TEST_DATA) / name); }

TEST(ProgramUsage, MatchesTheGoldenListingAtEachWidth) {
  struct Case {
    const char* columns;  // COLUMNS setting, or the unset marker
    const char* file;
  };
  // The first two rows name the same golden file, so the width taken without a setting and an
  // explicit 80 must give identical output, down to the padding.
  const Case cases[] = {
      {"COLUMNS", "usage-80-columns.txt"},     // unset: 80 columns
      {"COLUMNS=80", "usage-80-columns.txt"},
      {"COLUMNS=40", "usage-40-columns.txt"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    auto r = run_plen({"-showusage"}, dir.path, {c.columns});
    EXPECT_EQ(r.status, 0) << c.columns;
    EXPECT_EQ(r.err, "") << c.columns;
    EXPECT_EQ(r.out, golden(c.file)) << c.columns << " vs " << c.file;
  }
}

TEST(ProgramUsage, UsageIsGivenEvenWhenThePlenIniIsBroken) {
  TempDir dir;
  // The two lines fail in different ways: the first has a known name with a refused value, the
  // second an unknown name. Both complaints go to the error stream, so standard output can still
  // equal the golden listing.
  write_file(dir.path / "plen.ini", "frameskip 99\nnosuchoption 1\n");
  auto r = run_plen({"-su"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, golden("usage-80-columns.txt"));
  EXPECT_EQ(r.err,
            "error invalid value for frameskip: 99\n   ignoring line\n"
            "error: unknown option nosuchoption, on line 2 of file: plen.ini\n   ignoring line\n");
}

// One value line of a settings listing: "name<padding>   value".
std::string setting(const std::string& listing, const std::string& name) {
  // The line feed in front and the blank behind make the name match whole and at the start of a
  // line. A commented line such as "# floppydisk" therefore counts as missing, and so would a
  // setting on the very first line, where the listings have their title.
  std::string key = "\n" + name + " ";
  auto at = listing.find(key);
  if (at == std::string::npos)
    return "<missing>";
  // Skips the rest of the padding: for "frameskip", blanks and "3" the result is "3". An empty
  // value followed by a line feed gives start equal to end and so an empty text.
  auto start = listing.find_first_not_of(' ', at + key.size());
  auto end = listing.find('\n', start);
  return listing.substr(start, end - start);
}

TEST(ProgramConfig, CommandLineWinsOverPlenIniWhichWinsOverDefaults) {
  TempDir dir;
  // window is set here and contradicted on the command line, frameskip and biospath are set here
  // alone, and throttle is left out, so the four values read below cover the three sources.
  write_file(dir.path / "plen.ini", "window 1\nframeskip 3\nbiospath roms;more\n# a comment\n");
  auto r = run_plen({"-nowindow", "-showconfig"}, dir.path);
  EXPECT_EQ(r.status, 0);
  // Searching backwards from position 0 can match at the start alone, so this is a "begins with"
  // check.
  EXPECT_EQ(r.out.rfind("###  Tobu running parameters ###\n", 0), 0u);
  EXPECT_EQ(setting(r.out, "window"), "0");     // command line
  EXPECT_EQ(setting(r.out, "frameskip"), "3");  // plen.ini
  EXPECT_EQ(setting(r.out, "biospath"), "roms;more");
  EXPECT_EQ(setting(r.out, "throttle"), "1");   // default
}

TEST(ProgramConfig, NoReadConfigSkipsPlenIni) {
  TempDir dir;
  write_file(dir.path / "plen.ini", "frameskip 3\n");
  // The prefix "no" joins the long name and the short one alike. A 3 in the listing would show
  // that the file had been read after all.
  for (const char* word : {"-noreadconfig", "-norc"}) {
    auto r = run_plen({word, "-showconfig"}, dir.path);
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(setting(r.out, "frameskip"), "0") << word;
  }
}

TEST(ProgramConfig, CreateConfigWritesTheSettingsAndAWrittenConfigurationRunsAgain) {
  TempDir dir;
  // The value is given in hexadecimal and expected back in decimal, 10; the image is given under
  // -cart but listed under the full name, cartridge.
  auto made = run_plen({"-createconfig", "-cart", "game.rom", "-frameskip", "0x0a"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  std::string ini = read_file(dir.path / "plen.ini");
  EXPECT_EQ(ini.rfind("### plen.ini ###\n", 0), 0u);
  EXPECT_EQ(setting(ini, "frameskip"), "10");
  EXPECT_EQ(setting(ini, "cartridge"), "game.rom");
  // Only the option that was given holds the image: a configuration written
  // once must read back without registering it under every device name.
  EXPECT_NE(ini.find("# floppydisk"), std::string::npos);

  // This run gets no settings of its own, so 10 and game.rom can come from the written plen.ini
  // alone. Its error stream is searched for "error" rather than compared, which leaves room for
  // other messages.
  auto again = run_plen({"-showconfig"}, dir.path);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(setting(again.out, "frameskip"), "10");
  EXPECT_EQ(setting(again.out, "cartridge"), "game.rom");
  EXPECT_EQ(again.err.find("error"), std::string::npos) << again.err;
}

TEST(ProgramConfig, ConfigurationCommandsTakeTheirFixedOrder) {
  TempDir dir;
  // The usage switch comes first here, yet the settings listing is what appears, and the usage
  // text does not follow it.
  auto r = run_plen({"-showusage", "-showconfig"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("###  Tobu running parameters ###\n", 0), 0u);
  EXPECT_EQ(r.out.find("Usage: tobu"), std::string::npos);
}

TEST(ProgramConfig, BadCommandLinesEndWithStatusOneAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  // Texts are compared exactly, including the colon after "error", which the refusals for
  // resolution and bpp have and those for frameskip and samplerate lack. The long samplerate is
  // beyond 64 bits, so it checks overflow rather than a range.
  const Case cases[] = {
      {{"-nosuch"}, "error: unknown option -nosuch\nerror while parsing cmdline\n"},
      {{"-createconfig", "-frameskip", "13"},
       "error invalid value for frameskip: 13\nerror while parsing cmdline\n"},
      {{"-createconfig", "-biospath"}, "error: -biospath requires an argument\nerror while parsing cmdline\n"},
      {{"-createconfig", "-resolution", "99999x99999"},
       "error: invalid value for resolution: 99999x99999\nerror while parsing cmdline\n"},
      {{"-createconfig", "-samplerate", "99999999999999999999"},
       "error invalid value for samplerate: 99999999999999999999\nerror while parsing cmdline\n"},
      {{"-createconfig", "-bpp", "24"}, "error: invalid value for bpp: 24\nerror while parsing cmdline\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Most cases ask for -createconfig, which would replace this line if the program got as far as
    // writing; finding it unchanged shows that parsing failed first.
    write_file(dir.path / "plen.ini", "frameskip 2\n");
    auto r = run_plen(c.args, dir.path);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(read_file(dir.path / "plen.ini"), "frameskip 2\n") << c.args[0];
  }
}

// The long line is skipped whole: no cut value takes effect.
TEST(ProgramConfig, OverlongPlenIniLineIsReportedAndTheRestStillRead) {
  TempDir dir;
  // The first line has 9 + 700 = 709 characters. Were it cut at 511, biospath would become 502 x's
  // instead of keeping its default.
  write_file(dir.path / "plen.ini", "biospath " + std::string(700, 'x') + "\nframeskip 4\n");
  auto r = run_plen({"-showconfig"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(setting(r.out, "frameskip"), "4");
  EXPECT_EQ(setting(r.out, "biospath"), "bios");
  EXPECT_EQ(r.err, "warning: line longer than 511 characters, ignoring line 1 of file: plen.ini\n");
}

TEST(Program, NoArgumentsGivesTheUsageHintAndStatusZero) {
  TempDir dir;
  auto r = run_plen({}, dir.path);
  EXPECT_EQ(r.status, 0);
  // Looks for the switch's name alone, so the wording of the hint may change freely.
  EXPECT_NE(r.out.find("-showusage"), std::string::npos);
}

}  // namespace
