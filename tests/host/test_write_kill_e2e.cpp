// The real program killed (SIGKILL) at random moments while it runs and
// writes its files: input settings and high scores at the end of a run,
// states saved over and over during one, snapshots, and plen.ini by
// -createconfig. Each kind runs 50 times; after every kill each file is the
// one that was there before or a whole new one, never empty or cut short.
// The moments are drawn around the end of an unkilled run of the same kind,
// where the writes are; a sample of moments cannot prove every moment safe,
// but a write in place fails it within a few runs. A later whole run removes
// the temporaries the killed runs left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;

struct Kind {
  const char* name;
  std::vector<std::string> args;            // after the program's name
  std::string keys;                         // the key script after the start-up keys
  std::vector<std::string> files;           // the files the kind writes, below the run folder
  std::function<bool(const std::string& bytes, const std::string& whole_run)> whole;  // a whole version
  std::string folder_of_snapshots = "";     // a kind whose files get new names: every one in it must be whole
};

// Shift+F7 then A, every 12 frames: the state is saved again and again.
std::string repeated_saves(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) {
    const int at = 5 + 12 * i;
    keys += std::to_string(at) + " Left Shift down\n" + std::to_string(at + 1) + " F7 down\n" +
            std::to_string(at + 3) + " A down\n" + std::to_string(at + 5) + " F7 up\n" + std::to_string(at + 5) +
            " Left Shift up\n" + std::to_string(at + 5) + " A up\n";
  }
  return keys;
}

std::string repeated_snapshots(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i)
    keys += std::to_string(5 + 6 * i) + " F12 down\n" + std::to_string(7 + 6 * i) + " F12 up\n";
  return keys;
}

class WriteKillE2e : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir.path / "bios");
    fs::copy_file(fs::path(PLEN_DEMO_DIR) / "coleco.rom", dir.path / "bios" / "coleco.rom");
    put("demo.rom", png_check::read_file(PLEN_DEMO_DIR "/demo.rom"));
    put("hiscore.rom", png_check::read_file(COLECO_HISCORE_ROM));
    testsupport::write_file(dir.path / "hiscore.dat", "coleco:\n0:7100:4:A5:5A\n");
    fs::create_directories(dir.path / "hi");
    fs::create_directories(dir.path / "sta");
  }
  void put(const char* name, const std::vector<uint8_t>& bytes) {
    testsupport::write_file(dir.path / name, std::string(bytes.begin(), bytes.end()));
  }
  testsupport::Spawned start(const Kind& k) {
    testsupport::write_file(dir.path / "keys.txt", testsupport::after_startup(k.keys));
    return testsupport::spawn_program(
        PLEN_EXE, k.args, dir.path,
        {"PLEN_PLATFORM=headless", "COLUMNS", "PLEN_INPUT_SCRIPT=" + (dir.path / "keys.txt").string()},
        testsupport::StdinKind::dev_null);
  }
  std::string contents(const std::string& file) const {
    const fs::path p = dir.path / file;
    return fs::exists(p) ? testsupport::read_file(p) : std::string("(absent)");
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
      if (e.path().extension() == ".tmp")
        found.push_back(e.path().lexically_relative(dir.path).string());
    return found;
  }

  testsupport::TempDir dir;
};

TEST_F(WriteKillE2e, EveryFileIsTheOldOneOrAWholeNewOneAfterAKill) {
  const std::vector<std::string> run = {"coleco", "-biospath", "bios", "-softwarepath", ".", "-nothrottle"};
  auto with = [&run](std::vector<std::string> extra) {
    std::vector<std::string> all = run;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  auto same_as_whole_run = [](const std::string& bytes, const std::string& whole) { return bytes == whole; };
  const Kind kinds[] = {
      {"input settings", with({"-cart", "demo.rom", "-frames_to_run", "5"}), "",
       {"cfg/default.cfg", "cfg/coleco.cfg"}, same_as_whole_run},
      // the score goes up by one a run: a whole file is the four bytes of the table
      {"high scores", with({"-cart", "hiscore.rom", "-frames_to_run", "5"}), "", {"hi/coleco.hi"},
       [](const std::string& bytes, const std::string&) {
         return bytes.size() == 4 && bytes[0] == '\xa5' && bytes[2] == '\0' && bytes[3] == '\x5a';
       }},
      // each save holds another moment: a whole one has the length and head of any other
      {"saved states", with({"-cart", "demo.rom", "-frames_to_run", "110"}), repeated_saves(8), {"sta/coleco-a.sta"},
       [](const std::string& bytes, const std::string& whole) {
         return bytes.size() == whole.size() && bytes.compare(0, 8, whole, 0, 8) == 0;
       }},
      {"plen.ini by -createconfig", {"-createconfig"}, "", {"plen.ini"}, same_as_whole_run},
      {"snapshots", with({"-cart", "demo.rom", "-frames_to_run", "60"}), repeated_snapshots(8), {}, nullptr, "snap"},
  };
  std::mt19937 random(20261228);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // an unkilled run: the whole files and the time a run takes
    testsupport::Spawned whole_run = start(k);
    double seconds = 0;
    testsupport::RunResult r = testsupport::finish_program(whole_run, 60000, &seconds);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, std::string> whole;
    for (const std::string& f : k.files) {
      whole[f] = contents(f);
      ASSERT_NE(whole[f], "(absent)") << f << " not written by a whole run";
    }
    if (!k.folder_of_snapshots.empty()) {
      ASSERT_TRUE(fs::exists(dir.path / k.folder_of_snapshots / "coleco.png")) << "no snapshot from a whole run";
    }
    std::uniform_int_distribution<int> moment(static_cast<int>(seconds * 300000), static_cast<int>(seconds * 1100000));
    int killed = 0, changed = 0;
    for (int i = 0; i < 50; ++i) {
      std::map<std::string, std::string> before;
      for (const std::string& f : k.files) before[f] = contents(f);
      testsupport::Spawned s = start(k);
      ASSERT_GT(s.pid, 0);
      usleep(static_cast<useconds_t>(moment(random)));
      if (!testsupport::has_ended(s)) {
        kill(s.pid, SIGKILL);
        ++killed;
      }
      testsupport::finish_program(s, 60000);
      for (const std::string& f : k.files) {
        const std::string now = contents(f);
        if (now == before[f])
          continue;
        ++changed;
        EXPECT_TRUE(k.whole(now, whole[f])) << f << " after run " << i << ": " << now.size() << " bytes";
      }
      if (!k.folder_of_snapshots.empty() && fs::exists(dir.path / k.folder_of_snapshots)) {
        for (const auto& e : fs::directory_iterator(dir.path / k.folder_of_snapshots)) {
          if (e.path().extension() != ".png")
            continue;
          png_check::Decoded d = png_check::decode(png_check::read_file(e.path().string()));
          EXPECT_EQ(d.error, "") << e.path().filename() << " after run " << i;
          if (i == 49)
            ++changed;
        }
      }
    }
    std::printf("note: %s: %d of 50 runs killed, %d files changed%s\n", k.name, killed, changed,
                k.folder_of_snapshots.empty() ? "" : " (snapshots in the folder at the end)");
    // the next whole run of the kind takes the dead runs' temporaries away
    testsupport::Spawned last = start(k);
    ASSERT_EQ(testsupport::finish_program(last, 60000).status, 0);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
  }
}

// A settings file reached through a symbolic link is written where the link
// leads; the link stays.
TEST_F(WriteKillE2e, ALinkedSettingsFileStaysALink) {
  fs::create_directories(dir.path / "cfg");
  fs::create_directories(dir.path / "kept");
  fs::create_symlink("../kept/coleco.cfg", dir.path / "cfg" / "coleco.cfg");
  const Kind k = {"", {"coleco", "-biospath", "bios", "-softwarepath", ".", "-nothrottle", "-cart", "demo.rom",
                       "-frames_to_run", "5"}, "", {}, nullptr};
  testsupport::Spawned s = start(k);
  testsupport::RunResult r = testsupport::finish_program(s, 60000);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(dir.path / "cfg" / "coleco.cfg"));
  EXPECT_EQ(fs::read_symlink(dir.path / "cfg" / "coleco.cfg"), "../kept/coleco.cfg");
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / "kept" / "coleco.cfg")));
  EXPECT_EQ(testsupport::read_file(dir.path / "kept" / "coleco.cfg").substr(0, 7), "TOBUCFG");
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

}  // namespace
