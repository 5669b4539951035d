// High scores in the real program: the free BIOS with the high-score test
// cartridge of tests/roms/coleco, whose score table hiscore.dat names. The
// table's score goes up by one in each run, so a run shows whether the one
// before it saved its scores and this one loaded them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;

class HiscoreE2e : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> rom = png_check::read_file(COLECO_HISCORE_ROM);
    ASSERT_GT(rom.size(), 2u) << COLECO_HISCORE_ROM;
    std::ofstream(dir.path / "hiscore.rom", std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    fs::create_directories(dir.path / "hi");
    testsupport::write_file(dir.path / "keys.txt", testsupport::after_startup(""));
  }

  // One run of about a second of the machine's time; the table's score is
  // raised some 28 frames after the cartridge set it up.
  testsupport::RunResult run() {
    fs::remove_all(dir.path / "cfg");  // the legal notice every time, as the start-up keys expect
    return testsupport::run_program(
        "/usr/bin/timeout",
        {"60", PLEN_EXE, "coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-frames_to_run", "5",
         "-nothrottle", "-cart", "hiscore.rom"},
        dir.path, {"PLEN_PLATFORM=headless", "PLEN_INPUT_SCRIPT=" + (dir.path / "keys.txt").string()});
  }

  fs::path scores() const { return dir.path / "hi" / "coleco.hi"; }

  testsupport::TempDir dir;
};

TEST_F(HiscoreE2e, ScoresSavedAtTheEndOfOneRunAreLoadedByTheNext) {
  testsupport::write_file(dir.path / "hiscore.dat", "other:\n0:7000:1:0:0\n\ncoleco:\n0:7100:4:A5:5A\n");
  const std::string after_run[] = {std::string("\xa5\x01\x00\x5a", 4), std::string("\xa5\x02\x00\x5a", 4),
                                   std::string("\xa5\x03\x00\x5a", 4)};
  for (const std::string& expected : after_run) {
    testsupport::RunResult r = run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(fs::exists(scores())) << r.out << r.err;
    EXPECT_EQ(testsupport::read_file(scores()), expected);
  }
}

TEST_F(HiscoreE2e, ATableThatNeverShowsItsBytesIsNeitherLoadedNorSaved) {
  struct Case {
    const char* name;
    const char* database;
  };
  const Case cases[] = {
      {"the last byte never matches", "coleco:\n0:7100:4:a5:77\n"},
      {"the block names another system", "colecoa:\n0:7100:4:a5:5a\n"},
  };
  const std::string saved("\xa5\x40\x00\x5a", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::write_file(dir.path / "hiscore.dat", c.database);
    testsupport::write_file(scores(), saved);
    testsupport::RunResult r = run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(testsupport::read_file(scores()), saved);
  }
}

}  // namespace
