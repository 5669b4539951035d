// The configuration road: the last defaults it settles, the bare words of the
// command line, and what it reports and refuses as users meet it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/config.h"
#include "host/options.h"
#include "host/rc.h"
#include "src/osd.h"
#include "support/option_rows.h"
#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::run_plen;
using testsupport::TempDir;
using testsupport::write_file;

void reset_priorities(OptionRow* table) {
  testsupport::walk_rows(table, [](OptionRow* row) { row->priority = 0; });
}

// Runs the road in a folder of its own, the option rows back at priority 0
// before and after, so that every default applies again.
class ConfigRoad : public testing::Test {
 protected:
  void SetUp() override {
    reset_priorities(root_options);
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd);
    reset_priorities(root_options);
  }
  int configure(std::vector<const char*> words) {
    words.insert(words.begin(), "plen");
    argv.clear();
    for (const char* w : words) argv.push_back(const_cast<char*>(w));  // the road only reads them
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int game = configure_and_select_game(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return game;
  }

  TempDir dir;
  std::filesystem::path old_cwd;
  std::vector<char*> argv;
  std::string err;
};

TEST_F(ConfigRoad, SettlesTheDebuggerSizeAndTheSampleRateLast) {
  struct Case {
    const char* name;
    std::vector<const char*> words;
    int across, down, samplerate;
  };
  const Case cases[] = {
      {"defaults", {"coleco"}, 640, 480, 44100},
      {"debugger size given", {"coleco", "-dr", "800x600"}, 800, 600, 44100},
      {"each zero side replaced alone", {"coleco", "-dr", "0x600"}, 640, 600, 44100},
      {"sound off silences the run", {"coleco", "-nosound", "-sr", "22050"}, 640, 480, 0},
      {"sample rate kept with sound on", {"coleco", "-sr", "22050"}, 640, 480, 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
  EXPECT_EQ(configure({"coleco", "extra", "-w", "more"}), 0);
  EXPECT_STREQ(game_name, "coleco");
  EXPECT_EQ(err, "");
  EXPECT_EQ(opt_window, 1);
}

TEST(ConfigRoadProgram, ABareWordAfterThirtyTwoImagesEndsTheCommandLine) {
  TempDir dir;
  std::vector<std::string> args;
  for (int i = 0; i < max_cmdline_images; ++i) {
    args.push_back("-cart");
    args.push_back("img" + std::to_string(i));
  }
  args.push_back("coleco");  // the system name is taken whatever the count
  auto named = run_plen(args, dir.path);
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
  EXPECT_EQ(r.err, "error: couldn't write file: plen.ini\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "plen.ini"));
}

}  // namespace
