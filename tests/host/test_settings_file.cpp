// Settings files are written under a temporary name and take the old file's
// place only when written whole: a write that fails, or a run that dies
// while writing, leaves the old file as it was. The failing writes run in a
// child process, whose file-size limit makes the disk refuse them as a full
// disk would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/host/fileio.h"
#include "src/host/options.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(host_options);
    file_layer_reset();
    fs::create_directories(tmp.path / "cfg");
    folder = (tmp.path / "cfg").string();
    host_options.cfg_directory = folder.data();
    testsupport::write_file(file(), old_contents);
  }
  void TearDown() override { file_layer_reset(); }

  fs::path file() const { return tmp.path / "cfg" / "coleco.cfg"; }
  // Names in the folder besides the settings file itself.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path / "cfg"))
      if (e.path().filename() != "coleco.cfg")
        names.push_back(e.path().filename().string());
    return names;
  }

  // In a child: open for writing, write bytes, then close (or die first);
  // the child's exit status.
  int write_in_child(size_t bytes, rlim_t size_limit, bool die_before_close) {
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
      rlimit limit{size_limit, size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      FakeFileHandle* h = osd_fopen("coleco", nullptr, FK_SETTINGS, 1);
      if (!h)
        _exit(2);
      std::vector<char> data(bytes, 'n');
      osd_handle_write(h, data.data(), static_cast<int>(data.size()));
      if (die_before_close) {
        std::fflush(h->file);
        _exit(3);
      }
      osd_handle_close(h);
      _exit(0);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string old_contents = "old settings";
  testsupport::TempDir tmp;
  testsupport::GlobalsGuard globals;
  std::string folder;
};

TEST_F(SettingsFile, AWholeWriteReplacesTheFileOnlyAtItsClose) {
  FakeFileHandle* h = osd_fopen("coleco", nullptr, FK_SETTINGS, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(osd_handle_write(h, "new", 3), 3);
  std::fflush(h->file);
  EXPECT_EQ(testsupport::read_file(file()), old_contents) << "untouched while being written";
  EXPECT_EQ(others().size(), 1u) << "the temporary file";
  osd_handle_close(h);
  EXPECT_EQ(testsupport::read_file(file()), "new");
  EXPECT_TRUE(others().empty()) << others().front();
  // the status cache sees the new file at once
  FakeFileHandle* r = osd_fopen("coleco", nullptr, FK_SETTINGS, 0);
  ASSERT_NE(r, nullptr);
  osd_handle_close(r);
}

TEST_F(SettingsFile, AFailedOrUnfinishedWriteLeavesTheOldFile) {
  struct Case {
    const char* name;
    size_t bytes;
    rlim_t limit;
    bool dies;
    int status;
    bool temporary_left;  // a run that dies leaves its temporary file, never the old one changed
  };
  const Case cases[] = {
      {"the disk refuses part of it", 100000, 4096, false, 0, false},
      {"the run dies before the close", 100, RLIM_INFINITY, true, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : others())
      fs::remove(tmp.path / "cfg" / name);
    EXPECT_EQ(write_in_child(c.bytes, c.limit, c.dies), c.status);
    EXPECT_EQ(testsupport::read_file(file()), old_contents);
    EXPECT_EQ(others().size(), c.temporary_left ? 1u : 0u);
  }
  // and a whole write in the same way does replace it
  EXPECT_EQ(write_in_child(100, 4096, false), 0);
  EXPECT_EQ(testsupport::read_file(file()), std::string(100, 'n'));
}

TEST_F(SettingsFile, AFolderThatCannotBeMadeWritesNothing) {
  fs::remove_all(tmp.path / "cfg");
  { std::ofstream(tmp.path / "cfg") << "a file where the folder would be"; }
  EXPECT_EQ(osd_fopen("coleco", nullptr, FK_SETTINGS, 1), nullptr);
  EXPECT_TRUE(fs::is_regular_file(tmp.path / "cfg"));
}

}  // namespace
