// The folder API on a temporary tree: path resolution against the remembered
// directory, entering folders, listings and the one drive.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/folder.h"
#include "support/process.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// The remembered directory belongs to the folder API, not to this fixture, so it outlives each
// test. SetUp and TearDown both forget it, so no test starts from a folder another one entered, or
// leaves one behind inside a deleted tree.
class Folders : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string root;  // the tree, without a trailing "/"

  void SetUp() override {
    // The tests compare whole path strings, so root has to be absolute and free of links and dot
    // parts. It also lacks a closing "/", which is why each use adds its own.
    root = fs::canonical(tmp.path).string();
    for (const char* d : {"games/sub/deeper", "games/.hidden", "list/sub"})
      fs::create_directories(root + "/" + d);
    for (const char* f : {"list/b.rom", "list/A.ROM", "list/c.txt"})
      testsupport::write_file(root + "/" + f, "x");
    folder_forget_current();
  }
  void TearDown() override { folder_forget_current(); }

  // The result is copied into a string before the local buffer goes out of scope.
  std::string resolve(const char* path) {
    char buffer[260];
    return resolve_dir_path(path, buffer, sizeof buffer);
  }

  // An empty result also stands for a listing that could not be opened. Flags are appended to dirs
  // in step with the names, so index i in both describes the same entry.
  std::vector<std::string> names(const char* dir, const char* pattern, std::vector<int>* dirs = nullptr) {
    std::vector<std::string> out;
    DirListing* listing = folder_open(dir, pattern);
    if (!listing)
      return out;
    char name[64];
    int is_dir = -1;
    // The return value is the name's length, and 0 ends the listing.
    while (folder_next_name(listing, name, sizeof name, &is_dir) > 0) {
      out.push_back(name);
      if (dirs)
        dirs->push_back(is_dir);
    }
    folder_close(listing);
    return out;
  }
};

TEST_F(Folders, ResolveAgainstTheRememberedDirectory) {
  folder_enter((root + "/games/sub").c_str());
  ASSERT_EQ(std::string(folder_current()), root + "/games/sub/");
  // Resolution works on text alone: most of these targets don't exist. From games/sub, "../../x/y"
  // drops sub, then games, and appends x/y to the root.
  struct {
    const char* path;
    std::string want;
  } cases[] = {
      {"..", root + "/games"},
      {"../x", root + "/games/x"},
      {"x", root + "/games/sub/x"},
      {"./x", root + "/games/sub/x"},
      {"../../x/y", root + "/x/y"},
      {"./..", root + "/games"},
      {".hidden", root + "/games/sub/.hidden"},
      {"/y", "/y"},
      {"/", "/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve(c.path), c.want) << c.path;

  char buffer[260];
  // These compare addresses: the answer is the remembered directory's own string, closing "/"
  // included, not a copy in buffer.
  for (const char* same : {static_cast<const char*>(nullptr), "", "."})
    EXPECT_EQ(resolve_dir_path(same, buffer, sizeof buffer), folder_current()) << (same ? same : "(null)");
}

TEST_F(Folders, ResolveIsBoundedBySize) {
  folder_enter((root + "/games").c_str());
  char small[8];
  // With no zero byte left in the array, the terminator has to come from the call. Eight bytes
  // hold the seven characters "/abcdef" and that terminator.
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(resolve_dir_path("/abcdefghijkl", small, sizeof small), small);
  EXPECT_EQ(std::string(small), "/abcdef");
}

// A path one byte too long is refused whole: cut to fit, it would name the
// folder made here.
TEST_F(Folders, PathsTooLongOnceResolvedAreRefusedNotCut) {
  // 259 characters plus the terminator fill a 260-byte path exactly. The length is split over two
  // folder names because a single name is usually limited to 255 bytes. The subtraction needs a
  // root of at most 57 characters.
  std::string longest = root + "/" + std::string(200, 'a') + "/";
  longest.append(259 - longest.size(), 'b');
  ASSERT_EQ(longest.size(), 259u);
  fs::create_directories(longest);
  testsupport::write_file(longest + "/f", "x");
  folder_enter((root + "/games").c_str());
  const std::string before = folder_current();

  EXPECT_EQ(folder_open((longest + "c").c_str(), "*.*"), nullptr);
  folder_enter((longest + "c").c_str());
  EXPECT_EQ(std::string(folder_current()), before);
  folder_enter(longest.c_str());
  EXPECT_EQ(std::string(folder_current()), before) << "no room left for the closing \"/\"";

  // One character shorter is the longest folder that can be entered: 258, plus the closing "/",
  // makes 259. It is a different name from longest, so it has to be created too.
  std::string fits = longest.substr(0, longest.size() - 1);
  fs::create_directories(fits);
  folder_enter(fits.c_str());
  EXPECT_EQ(std::string(folder_current()), fits + "/");
}

TEST_F(Folders, EnterWalksUpAndDownAndIgnoresWhatCannotBeListed) {
  folder_enter((root + "/games/sub").c_str());
  folder_enter("deeper");
  EXPECT_EQ(std::string(folder_current()), root + "/games/sub/deeper/");
  folder_enter("../..");
  EXPECT_EQ(std::string(folder_current()), root + "/games/");
  folder_enter(".hidden");
  EXPECT_EQ(std::string(folder_current()), root + "/games/.hidden/") << "a dot name is a folder, not the parent";
  folder_enter("no-such-folder");
  EXPECT_EQ(std::string(folder_current()), root + "/games/.hidden/");
  folder_enter((root + "/list/b.rom").c_str());
  EXPECT_EQ(std::string(folder_current()), root + "/games/.hidden/") << "a file is not entered";
}

TEST_F(Folders, AboveTheRootStillListsTheRoot) {
  folder_enter("/");
  EXPECT_STREQ(folder_current(), "/");
  // The root has no last part to drop, so ".." stays in the text, and the system reads "/.." as
  // the root again.
  EXPECT_EQ(resolve(".."), "/..");
  folder_enter("..");
  EXPECT_STREQ(folder_current(), "/../");
  std::vector<std::string> here = names(nullptr, "*.*"), top = names("/", "*.*");
  EXPECT_EQ(here, top);
  EXPECT_FALSE(top.empty());

  folder_enter((root + "/games").c_str());
  folder_enter((root + "/games/..").c_str());  // absolute paths are taken as they are
  EXPECT_EQ(std::string(folder_current()), root + "/games/../");
}

TEST_F(Folders, ListingsMatchIgnoringCaseWithDotsFirst) {
  std::string list = root + "/list";
  std::vector<int> dirs;
  // "*.*" also matches names without a dot, such as "sub", and folders are sorted in among the
  // files rather than grouped.
  EXPECT_EQ(names(list.c_str(), "*.*", &dirs),
            (std::vector<std::string>{".", "..", "A.ROM", "b.rom", "c.txt", "sub"}));
  EXPECT_EQ(dirs, (std::vector<int>{1, 1, 0, 0, 0, 1}));
  EXPECT_EQ(names(list.c_str(), "*.rom"), (std::vector<std::string>{"A.ROM", "b.rom"}));

  folder_enter(list.c_str());
  EXPECT_EQ(names("sub", "*.*"), (std::vector<std::string>{".", ".."})) << "relative to the remembered directory";

  EXPECT_EQ(folder_open(list.c_str(), "*.bin"), nullptr) << "nothing matches";
  EXPECT_EQ(folder_open((root + "/missing").c_str(), "*.*"), nullptr);
}

TEST_F(Folders, NextNameAfterTheEndAndIntoSmallBuffers) {
  DirListing* listing = folder_open((root + "/list").c_str(), "*.rom");
  ASSERT_NE(listing, nullptr);
  char name[4];
  int is_dir = -1;
  EXPECT_EQ(folder_next_name(listing, name, sizeof name, &is_dir), 5) << "the name's full length";
  EXPECT_STREQ(name, "A.R");
  EXPECT_EQ(is_dir, 0);
  // A call without a buffer still reports the length and moves on, here past "b.rom", so the loop
  // below starts at the end.
  EXPECT_EQ(folder_next_name(listing, nullptr, 0, nullptr), 5);
  for (int i = 0; i < 3; ++i) {
    // Refilled on each pass, so the empty string must be written by every call past the end, not
    // just the first.
    std::strcpy(name, "zzz");
    EXPECT_EQ(folder_next_name(listing, name, sizeof name, &is_dir), 0);
    EXPECT_STREQ(name, "");
  }
  folder_close(listing);
  folder_close(nullptr);
}

TEST_F(Folders, CurrentStartsAtTheProcessDirectory) {
  std::string cwd = plat::fs::cwd();
  EXPECT_EQ(std::string(folder_current()), cwd);
  folder_enter((root + "/games").c_str());
  EXPECT_NE(std::string(folder_current()), cwd);
  EXPECT_EQ(plat::fs::cwd(), cwd) << "the process's own directory never changes";
  // Forgetting makes the next query fall back to the process directory.
  folder_forget_current();
  EXPECT_EQ(std::string(folder_current()), cwd);
}

TEST_F(Folders, OneDrive) {
  EXPECT_EQ(drive_count(), 1);
  EXPECT_STREQ(drive_name(0), "/");
  // An index outside the range, on either side, gives an empty name rather than null.
  EXPECT_STREQ(drive_name(1), "");
  EXPECT_STREQ(drive_name(-1), "");
  folder_enter((root + "/games").c_str());
  drive_change(drive_name(0));
  EXPECT_STREQ(folder_current(), "/");
}

}  // namespace
