/*
 * Most tests here build a small folder tree below the system's temporary directory and compare the
 * answers of plat::fs with tables of expected values. SetUp selects the headless backend, creates
 * the tree and keeps its path; TearDown deletes it, so what one test creates in the tree does not
 * reach the next. Directory searches run through one open, next and close cycle and are flattened
 * into a single string, which checks names, order and folder marks together. The tree needs a file
 * system that tells names apart by case. The last test works without the tree.
 */
#include "src/host/platform/fs.h"

#include "src/host/platform/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;

// A small tree with mixed-case names, names with and without dots, a folder
// link and two names that differ only in case:
//   Alpha.TXT (5 bytes)  beta  gamma.rom  link_to_sub -> Sub
//   Sub/Deep/Game.ROM (3 bytes)
//   Twins/DATA (file)  Twins/data/x
class FsTree : public ::testing::Test {
 protected:
  // Absolute path of the tree without a trailing slash; at() and write() add the separator.
  std::string root;

  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    std::string tmpl = (stdfs::temp_directory_path() / "plen_fs_XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and tmpl holds the real
    // folder name only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // Links in the temporary path are resolved here because the current-directory test compares
    // root with what the system reports after chdir, which has no links in it.
    root = stdfs::canonical(tmpl).string();
    write("Alpha.TXT", "hello");
    write("beta", "");
    write("gamma.rom", "z");
    // Opening an output stream creates a file but no parent folders, so the folders come first.
    stdfs::create_directories(root + "/Sub/Deep");
    write("Sub/Deep/Game.ROM", "abc");
    stdfs::create_directory_symlink(root + "/Sub", root + "/link_to_sub");
    stdfs::create_directories(root + "/Twins/data");
    write("Twins/DATA", "f");
    write("Twins/data/x", "x");
  }
  void TearDown() override { stdfs::remove_all(root); }

  // The stream is a temporary and closes at the end of the statement, so the text has reached the
  // file before the next call looks at its size.
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(root + "/" + rel, std::ios::binary) << text;
  }
  // An empty rel gives root plus "/", which is how the table rows with an empty dir name the
  // tree's top folder.
  std::string at(const std::string& rel) const { return root + "/" + rel; }

  // The whole listing as one text, folders marked with a trailing "/".
  static std::string listing(const std::string& dir, const char* pattern) {
    plat::fs::DirEntry e;
    plat::fs::DirSearch* s = plat::fs::dir_open(dir.c_str(), pattern, &e);
    if (!s) return "(null)";
    std::string out;
    // dir_open has already put the first match into e, so the entry is used before dir_next is
    // asked for another; a plain while loop would lose it.
    do {
      out += (out.empty() ? "" : " ") + e.name + (e.is_dir ? "/" : "");
    } while (plat::fs::dir_next(s, &e));
    EXPECT_FALSE(plat::fs::dir_next(s, &e)) << "the end must stay the end";
    plat::fs::dir_close(s);
    return out;
  }
};

TEST_F(FsTree, FolderSearchMatchesLikeWindows) {
  struct Row {
    const char* name;
    const char* dir;
    const char* pattern;
    const char* expected;
  };
  // Names come sorted without regard to case, after "./" and "../": beta stands before Sub, though
  // byte order would put the capital first. "*.*" must also list beta, which has no dot, and a
  // link to a folder is marked as a folder. DATA and data tie when case is ignored, and the
  // upper-case one comes first.
  const Row rows[] = {
      {"star dot star lists every name", "", "*.*", "./ ../ Alpha.TXT beta gamma.rom link_to_sub/ Sub/ Twins/"},
      {"star lists every name", "", "*", "./ ../ Alpha.TXT beta gamma.rom link_to_sub/ Sub/ Twins/"},
      {"extension ignores case", "", "*.ROM", "gamma.rom"},
      {"question mark is one character", "", "G?MMA.*", "gamma.rom"},
      {"trailing dot star matches no dot", "", "BETA.*", "beta"},
      {"lower-case pattern, upper-case name", "", "*.txt", "Alpha.TXT"},
      {"star inside", "", "*a*", "Alpha.TXT beta gamma.rom"},
      {"literal name", "", "sub", "Sub/"},
      {"subfolder", "Sub", "*.*", "./ ../ Deep/"},
      {"folder through a link", "link_to_sub", "*.*", "./ ../ Deep/"},
      {"folder named in the wrong case", "sub/DEEP", "*.rom", "Game.ROM"},
      {"names differing in case are both listed", "Twins", "data", "DATA data/"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(listing(at(r.dir), r.pattern), r.expected) << r.name << " (dir \"" << r.dir << "\", pattern \"" << r.pattern << "\")";
}

TEST_F(FsTree, FolderSearchWithNothingToListIsNull) {
  struct Row {
    const char* name;
    const char* dir;
    const char* pattern;
  };
  const Row rows[] = {
      {"missing folder", "nowhere", "*.*"},
      {"nothing matches", "", "*.zip"},
      {"a file is not a folder", "beta", "*.*"},
      {"empty pattern", "", ""},
      {"missing folder below a real one", "Sub/None", "*"},
  };
  for (const Row& r : rows) {
    // The entry starts with a marker value, so the checks below show that a failed open leaves the
    // caller's entry alone.
    plat::fs::DirEntry first{"untouched", true};
    plat::fs::DirSearch* s = plat::fs::dir_open(at(r.dir).c_str(), r.pattern, &first);
    EXPECT_EQ(s, nullptr) << r.name;
    EXPECT_EQ(first.name, "untouched") << r.name;
    // s is expected to be null here, so this also requires dir_close to accept null.
    plat::fs::dir_close(s);
  }
  EXPECT_EQ(plat::fs::dir_open(nullptr, "*", nullptr), nullptr);
  EXPECT_EQ(plat::fs::dir_open(root.c_str(), nullptr, nullptr), nullptr);
  EXPECT_FALSE(plat::fs::dir_next(nullptr, nullptr));
}

TEST_F(FsTree, StatFallsBackToCaseInsensitiveElements) {
  struct Row {
    const char* name;
    const char* path;
    bool ok, is_dir, is_file;
    uint64_t size;
  };
  // Failures and folders report size 0. In "twins/Data/X" both DATA and data match the middle
  // element, but more path follows, so the folder data is taken and its file x gives size 1. A
  // trailing slash likewise demands a folder, which is why "Sub/Deep/game.rom/" fails.
  const Row rows[] = {
      {"exact file", "Alpha.TXT", true, false, true, 5},
      {"exact folder", "Sub", true, true, false, 0},
      {"file in the wrong case", "ALPHA.txt", true, false, true, 5},
      {"every element in the wrong case", "sub/DEEP/game.rom", true, false, true, 3},
      {"folder in the wrong case, trailing slash", "SUB/deep/", true, true, false, 0},
      {"through a link in the wrong case", "LINK_TO_SUB/Deep/GAME.rom", true, false, true, 3},
      {"a folder is preferred where one must be", "twins/Data/X", true, false, true, 1},
      {"empty file", "beta", true, false, true, 0},
      {"missing file", "sub/deep/none.rom", false, false, false, 0},
      {"missing folder", "nowhere/Game.ROM", false, false, false, 0},
      {"a file used as a folder", "beta/x", false, false, false, 0},
      {"a file with a trailing slash", "Sub/Deep/game.rom/", false, false, false, 0},
  };
  for (const Row& r : rows) {
    plat::fs::Stat s = plat::fs::stat(at(r.path).c_str());
    EXPECT_EQ(s.ok, r.ok) << r.name << " (" << r.path << ")";
    EXPECT_EQ(s.is_dir, r.is_dir) << r.name << " (" << r.path << ")";
    EXPECT_EQ(s.is_file, r.is_file) << r.name << " (" << r.path << ")";
    EXPECT_EQ(s.size, r.size) << r.name << " (" << r.path << ")";
  }
  EXPECT_FALSE(plat::fs::stat(nullptr).ok);
}

TEST_F(FsTree, ResolveCaseGivesThePathAsItExists) {
  struct Row {
    const char* name;
    const char* given;
    const char* expected;
  };
  // When an element has no match, the path comes back wholly as given: "SUB/none/Game.ROM" keeps
  // SUB even though Sub exists. "Twins/Data" picks DATA because 'A' (0x41) sorts before 'a'
  // (0x61); with "/x" behind it the file cannot serve, and data is picked.
  const Row rows[] = {
      {"exact path stays", "Sub/Deep/Game.ROM", "Sub/Deep/Game.ROM"},
      {"nested elements", "sub/deep/GAME.rom", "Sub/Deep/Game.ROM"},
      {"separators kept as written", "sub//DEEP/", "Sub//Deep/"},
      {"dot elements kept", "./sub/../ALPHA.txt", "./Sub/../Alpha.TXT"},
      {"several matches: first in byte order", "Twins/Data", "Twins/DATA"},
      {"several matches: a folder where one must be", "Twins/Data/x", "Twins/data/x"},
      {"missing last element: as given", "sub/deep/none.rom", "sub/deep/none.rom"},
      {"missing middle element: as given", "SUB/none/Game.ROM", "SUB/none/Game.ROM"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(plat::fs::resolve_case(at(r.given).c_str()), at(r.expected)) << r.name;
}

TEST_F(FsTree, RelativePathsResolveFromTheCurrentDirectory) {
  std::string old = stdfs::current_path().string();
  // The current directory belongs to the whole process. Results are stored first and checked after
  // the way back, so a failed check cannot leave later tests inside a deleted tree.
  ASSERT_EQ(chdir(root.c_str()), 0);
  std::string resolved = plat::fs::resolve_case("sub/deep/game.rom");
  bool ok = plat::fs::stat("ALPHA.TXT").ok;
  std::string here = plat::fs::cwd();
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_EQ(resolved, "Sub/Deep/Game.ROM");
  EXPECT_TRUE(ok);
  EXPECT_EQ(here, root + "/");
}

TEST_F(FsTree, StatQueriesAreCountedOncePerCall) {
  // The counter outlives a single test, so it is cleared before counting. An exact hit, a hit by
  // fallback and a miss then add one each, giving 3; resolving and listing add nothing.
  plat::fs::reset_stat_queries();
  plat::fs::stat(at("Alpha.TXT").c_str());
  plat::fs::stat(at("sub/deep/game.rom").c_str());  // fallback: still one query
  plat::fs::stat(at("none").c_str());
  plat::fs::resolve_case(at("SUB").c_str());       // not a status query of the host
  plat::fs::dir_close(plat::fs::dir_open(root.c_str(), "*", nullptr));
  EXPECT_EQ(plat::fs::stat_queries(), 3u);
  plat::fs::reset_stat_queries();
  EXPECT_EQ(plat::fs::stat_queries(), 0u);
}

TEST_F(FsTree, MakeDirCreatesOneFolderWithoutAShell) {
  struct Row {
    const char* name;
    const char* path;  // below root; null for a null path
    int result;
  };
  // The rows depend on their order: the second needs the folder made by the first, and the third
  // fails because the first succeeded.
  const Row rows[] = {
      {"new folder", "SOFTWARE", 0},
      {"new folder inside it", "SOFTWARE/coleco", 0},
      {"already there", "SOFTWARE", -1},
      {"missing parent", "none/inner", -1},
      {"shell characters are just a name", "x; touch pwned", 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(plat::fs::make_dir(at(r.path).c_str()), r.result) << r.name << " (" << r.path << ")";
  EXPECT_TRUE(plat::fs::stat(at("SOFTWARE/coleco").c_str()).is_dir);
  EXPECT_TRUE(plat::fs::stat(at("x; touch pwned").c_str()).is_dir);
  // Had the name been run as a command, touch would have left the file in the current directory;
  // the next check covers the tree as well.
  EXPECT_FALSE(stdfs::exists("pwned"));
  EXPECT_FALSE(stdfs::exists(at("pwned")));
  EXPECT_EQ(plat::fs::make_dir(nullptr), -1);
}

TEST(Fs, CwdEndsInASlashAndDrivesAreTheRoot) {
  std::string here = plat::fs::cwd();
  // An assertion, because back() on an empty string is undefined.
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here.back(), '/');
  EXPECT_EQ(here, stdfs::current_path().string() + "/");
  EXPECT_EQ(plat::fs::drives(), std::vector<std::string>{"/"});
}

}  // namespace
