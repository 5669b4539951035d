// The one write path and the one open path on a real folder tree: a write
// replaces its target only at a whole close, through symbolic links that
// stay; a write that cannot be made keeps the old file and says so once;
// temporaries of dead runs are removed, those of live runs and other files
// kept; reads open regular files alone and never block.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "src/host/fileio.h"
#include "src/host/safefile.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// Each test works in a temporary folder of its own. The write path remembers between calls what it
// has already warned about, so the reset runs on both sides of a test to keep one test's refusals
// from silencing a warning the next one expects.
class SafeFile : public testing::Test {
 public:
  void SetUp() override { safe_file_reset(); }
  void TearDown() override { safe_file_reset(); }
  std::string at(const std::string& rel) const { return (tmp.path / rel).string(); }
  // Every name in the tree but the ones a case made on purpose.
  std::set<std::string> names() const {
    // Names are relative to the folder, and the walk goes into subfolders but not through links,
    // so a link counts as one name. A file real/settings.cfg gives two entries, real and
    // real/settings.cfg. The set makes comparisons independent of the order in which the system
    // lists entries.
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path))
      all.insert(e.path().lexically_relative(tmp.path).string());
    return all;
  }
  // Writes bytes through the write path: the close's result, or -2 when the
  // open failed. err receives what the program said.
  int write_through(const std::string& path, const std::string& bytes, std::string* err) {
    // The capture has to start before the open, because a refused target is reported there and not
    // at the close.
    testing::internal::CaptureStderr();
    FakeFileHandle* h = file_write_open(path.c_str(), 0);
    // The closes in these tests give 0 or -1, so -2 lets a test tell a write refused at the open
    // from one that failed at the close.
    int result = -2;
    if (h) {
      std::fwrite(bytes.data(), 1, bytes.size(), h->file);
      result = file_write_close(h);
      // The close finishes the stream but leaves the handle's own memory to the caller, so it is
      // freed here after its last use.
      std::free(h);
    }
    *err = testing::internal::GetCapturedStderr();
    return result;
  }

  testsupport::TempDir tmp;
};

TEST_F(SafeFile, AWholeWriteReplacesTheFileTheLinksLeadTo) {
  struct Case {
    const char* name;
    std::function<void(SafeFile&)> make;
    // The two names differ when the write goes through links: for first.cfg the bytes must arrive
    // in end.cfg, two links further on.
    const char* written;  // the name given to the write
    const char* holds;    // the regular file that must hold the new bytes
    std::set<std::string> links;  // names that must still be links
  };
  const Case cases[] = {
      {"a new file", [](SafeFile&) {}, "new.cfg", "new.cfg", {}},
      {"an old file", [](SafeFile& t) { write_file(t.at("old.cfg"), "old bytes"); }, "old.cfg", "old.cfg", {}},
      {"a link to a file in another folder",
       [](SafeFile& t) {
         fs::create_directory(t.at("real"));
         write_file(t.at("real/settings.cfg"), "old bytes");
         fs::create_symlink("real/settings.cfg", t.at("link.cfg"));
       },
       "link.cfg", "real/settings.cfg", {"link.cfg"}},
      {"a chain of two links, the second absolute",
       [](SafeFile& t) {
         write_file(t.at("end.cfg"), "old bytes");
         fs::create_symlink(t.at("end.cfg"), t.at("middle.cfg"));
         fs::create_symlink("middle.cfg", t.at("first.cfg"));
       },
       "first.cfg", "end.cfg", {"first.cfg", "middle.cfg"}},
      {"a link to a file not there yet", [](SafeFile& t) { fs::create_symlink("later.cfg", t.at("soon.cfg")); },
       "soon.cfg", "later.cfg", {"soon.cfg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole tree goes, so links of the case before cannot show up in this one's names. The
    // folder is made again under the same path, which keeps at() valid.
    fs::remove_all(tmp.path);
    fs::create_directories(tmp.path);
    c.make(*this);
    const std::set<std::string> before = names();
    std::string err;
    EXPECT_EQ(write_through(at(c.written), "new bytes", &err), 0);
    EXPECT_EQ(err, "");
    // symlink_status looks at the name itself and not at what it leads to, so a link found here
    // would fail the check even if it led to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at(c.holds))));
    EXPECT_EQ(read_file(at(c.holds)), "new bytes");
    for (const std::string& link : c.links)
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at(link)))) << link << " is no longer a link";
    // The target is taken out of both sets because it may or may not have existed before. For
    // soon.cfg the names go from {soon.cfg} to {later.cfg, soon.cfg}, and without later.cfg both
    // are {soon.cfg}. Whatever else differs is a leftover.
    std::set<std::string> after = names();
    after.erase(c.holds);
    EXPECT_EQ(after, [&] { auto b = before; b.erase(c.holds); return b; }()) << "a temporary left behind";
  }
}

TEST_F(SafeFile, TheNewFileKeepsTheOldOnesPermissions) {
  write_file(at("private.cfg"), "old");
  // Mode 0600 is narrower than what a new file gets under the common umask of 022, which is 0644,
  // so a replacement made with default permissions would fail the comparison.
  fs::permissions(at("private.cfg"), fs::perms::owner_read | fs::perms::owner_write);
  std::string err;
  ASSERT_EQ(write_through(at("private.cfg"), "new", &err), 0);
  EXPECT_EQ(fs::status(at("private.cfg")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SafeFile, AWriteThatCannotBeMadeKeepsTheOldFileAndSaysWhyOnce) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(SafeFile&)> make;
    std::string written;
    const char* reason;
    bool needs_permissions = false;  // root writes into any folder
  };
  // With .cfg added the name has 304 characters, over the limit of 255 bytes for one name that
  // common Linux file systems set.
  const std::string long_name(300, 'n');
  const Case cases[] = {
      {"a folder in the file's place", [](SafeFile& t) { fs::create_directory(t.at("dir.cfg")); }, "dir.cfg",
       "a folder, not a file"},
      {"a pipe in the file's place", [](SafeFile& t) { ASSERT_EQ(mkfifo(t.at("pipe.cfg").c_str(), 0600), 0); },
       "pipe.cfg", "not a regular file"},
      {"a link to a pipe",
       [](SafeFile& t) {
         // A failed ASSERT here returns from the lambda alone, not from the test, and it compiles
         // only because the lambda returns void.
         ASSERT_EQ(mkfifo(t.at("pipe").c_str(), 0600), 0);
         fs::create_symlink("pipe", t.at("to_pipe.cfg"));
       },
       "to_pipe.cfg", "not a regular file"},
      {"a link that loops", [](SafeFile& t) { fs::create_symlink("loop.cfg", t.at("loop.cfg")); }, "loop.cfg",
       "Too many levels of symbolic links"},
      {"a file in the folder's place", [](SafeFile& t) { write_file(t.at("cfg"), "a file"); }, "cfg/coleco.cfg",
       "Not a directory"},
      {"a name too long for the file system", [](SafeFile&) {}, long_name + ".cfg", "File name too long"},
      {"a read-only folder",
       [](SafeFile& t) {
         fs::create_directory(t.at("ro"));
         write_file(t.at("ro/coleco.cfg"), "old bytes");
         // The old file has to be written before the folder loses its write permission. Read and
         // search stay, so its names can still be listed and the old bytes read back, while no
         // entry can be added or replaced.
         fs::permissions(t.at("ro"), fs::perms::owner_read | fs::perms::owner_exec);
       },
       "ro/coleco.cfg", "Permission denied", true},
  };
  if (root)
    std::printf("note: running as root, which writes into read-only folders: that case is left out\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_permissions && root)
      continue;
    // Owner rights are added back to the folder first, since its entries can be removed only while
    // it is writable. The folder itself stays and is emptied entry by entry.
    fs::permissions(tmp.path, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::directory_iterator(tmp.path))
      fs::remove_all(e.path());
    safe_file_reset();
    c.make(*this);
    const std::set<std::string> before = names();
    // The form with an error code returns false where the other would throw, which matters for the
    // looping link as well as for the long name.
    std::error_code ec;  // the long name has no status
    const std::string old = fs::is_regular_file(at(c.written), ec) ? read_file(at(c.written)) : "";
    std::string err;
    // The refusal must come at the open, before the caller has produced a single byte.
    EXPECT_EQ(write_through(at(c.written), "new bytes", &err), -2);
    EXPECT_EQ(err, "warning: couldn't write file: " + at(c.written) + " (" + c.reason + ")\n");
    // The fault text is the same reason that stands in parentheses in the warning, without the
    // path.
    EXPECT_STREQ(file_write_fault(), c.reason);
    EXPECT_EQ(names(), before) << "nothing added, nothing taken";
    // Only the read-only folder holds a regular file under the written name, so that is the one
    // case with old bytes to compare.
    if (!old.empty()) {
      EXPECT_EQ(read_file(at(c.written)), old);
    }
    // the same file again: refused, but not named a second time
    EXPECT_EQ(write_through(at(c.written), "new bytes", &err), -2);
    // write_through replaces err on each call, so an empty string speaks for the second attempt
    // alone.
    EXPECT_EQ(err, "");
    // Without write permission on ro, neither the next clean-up nor the removal of the temporary
    // folder could delete the file inside it.
    if (c.needs_permissions)
      fs::permissions(tmp.path / "ro", fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST_F(SafeFile, AFailedWriteOrADiscardKeepsTheOldFile) {
  write_file(at("scores.hi"), "old scores");
  // a short write the stream took in: its error is named at the close
  FakeFileHandle* h = file_write_open(at("scores.hi").c_str(), 0);
  ASSERT_NE(h, nullptr);
  std::fputs("half", h->file);
  // Setting the error by hand stands for a full disk: the stream itself is healthy, yet the close
  // must return -1, name the text of ENOSPC and leave the target alone.
  h->write_error = ENOSPC;
  testing::internal::CaptureStderr();
  EXPECT_EQ(file_write_close(h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: couldn't write file: " + at("scores.hi") + " (No space left on device)\n");
  std::free(h);
  EXPECT_EQ(read_file(at("scores.hi")), "old scores");
  // a caller that found its data could not be made gives the write up in silence
  h = file_write_open(at("scores.hi").c_str(), 0);
  ASSERT_NE(h, nullptr);
  std::fputs("half", h->file);
  testing::internal::CaptureStderr();
  // A discard ends the write in place of a close, and the handle's memory is still the caller's to
  // free.
  file_write_discard(h);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::free(h);
  EXPECT_EQ(read_file(at("scores.hi")), "old scores");
  // Checked after both writes, so neither the failed close nor the discard may leave its
  // temporary.
  EXPECT_EQ(names(), std::set<std::string>{"scores.hi"});
}

TEST_F(SafeFile, TemporariesOfDeadRunsOfTheSameFileAreRemoved) {
  pid_t dead = fork();
  // _exit ends the child at once, without running the exit handlers or flushing the output buffers
  // it inherited from the test.
  if (dead == 0)
    _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is waited for, an ended child still holds its pid and would look like a live process.
  waitpid(dead, nullptr, 0);  // reaped: its pid names no process now
  // The parent is a process that surely runs during the test and is not the writer itself.
  const std::string live = std::to_string(getppid());
  const std::string gone = std::to_string(dead);
  // A temporary is named after its target, then a pid, then .tmp. Of the five files only this one
  // has the written target, a dead pid and nothing after .tmp, so it alone may go.
  write_file(at("coleco.cfg." + gone + ".tmp"), "a dead run's");
  write_file(at("coleco.cfg." + live + ".tmp"), "a live run's");
  write_file(at("default.cfg." + gone + ".tmp"), "another file's");
  write_file(at("coleco.cfg.notapid.tmp"), "no pid");
  write_file(at("coleco.cfg." + gone + ".tmp.keep"), "no temporary");
  std::string err;
  ASSERT_EQ(write_through(at("coleco.cfg"), "new", &err), 0);
  EXPECT_EQ(names(), (std::set<std::string>{"coleco.cfg", "coleco.cfg." + live + ".tmp", "default.cfg." + gone + ".tmp",
                                            "coleco.cfg.notapid.tmp", "coleco.cfg." + gone + ".tmp.keep"}));
}

TEST_F(SafeFile, OnlyRegularFilesAreOpenedAndNothingBlocks) {
  const bool root = geteuid() == 0;
  write_file(at("file.rom"), "bytes");
  write_file(at("locked.rom"), "bytes");
  fs::permissions(at("locked.rom"), fs::perms::none);
  fs::create_directory(at("dir.rom"));
  // Nobody ever opens the other end of this pipe, so a plain blocking open of it, for reading or
  // for writing, would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(at("pipe.rom").c_str(), 0600), 0);
  fs::create_symlink("pipe.rom", at("to_pipe.rom"));
  struct Case {
    const char* name;
    std::string path;
    const char* mode;
    const char* why;  // null: opened, or (missing) nothing there
    bool opens;
    bool needs_permissions = false;
  };
  const Case cases[] = {
      {"a regular file", at("file.rom"), "rb", nullptr, true},
      {"a regular file for update", at("file.rom"), "r+b", nullptr, true},
      {"a missing file", at("missing.rom"), "rb", nullptr, false},
      {"below a file", at("file.rom/x"), "rb", nullptr, false},
      {"a folder", at("dir.rom"), "rb", "a folder, not a file", false},
      {"a pipe: no writer to wait for", at("pipe.rom"), "rb", "not a regular file", false},
      {"a pipe for writing: no reader to wait for", at("pipe.rom"), "wb", "not a regular file", false},
      {"a link to a pipe", at("to_pipe.rom"), "r", "not a regular file", false},
      {"a device", "/dev/zero", "rb", "not a regular file", false},
      {"no read permission", at("locked.rom"), "rb", "Permission denied", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_permissions && root)
      continue;
    // The starting text shows whether the function sets the reason itself: where null is expected,
    // a pointer left untouched would still read unset and fail.
    const char* why = "unset";
    FILE* f = file_open_regular(c.path.c_str(), c.mode, &why);
    EXPECT_EQ(f != nullptr, c.opens);
    if (f) {
      char byte = 0;
      // The file holds five bytes, so a usable stream must deliver the one asked for.
      EXPECT_EQ(std::fread(&byte, 1, 1, f), 1u) << "opened for blocking reads";
      std::fclose(f);
    }
    if (c.why) {
      EXPECT_STREQ(why, c.why);
    } else {
      EXPECT_EQ(why, nullptr) << why;
    }
  }
  fs::permissions(at("locked.rom"), fs::perms::owner_all);
}

}  // namespace
