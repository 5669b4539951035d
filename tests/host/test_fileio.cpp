// The file layer on real folder trees: search orders of the directory-list
// kinds, the fixed places of the per-game kinds, the status cache and the
// probes. Zip fixtures are made by the real `zip` tool.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "src/host/fileio.h"
#include "src/host/options.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/romsets/zip.h"
#include "support/process.h"
#include "tests/support/crc.h"
#include "tests/support/globals_guard.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;

namespace {

using testsupport::crc_of;

// Gives the CRC of a text as hex digits, the form in which RomAskedByCrcIsFoundUnderAnotherName
// passes a CRC to osd_fopen in place of a file name.
std::string hex_crc(const std::string& s) { return testsupport::hex8(crc_of(s)); }

// A zip archive: its path below the tree, members and whether they are stored.
struct Archive {
  std::string path;
  // Pairs of member name and contents. zip() writes each member as a file directly in its staging
  // folder and puts the name between single quotes in a shell command, so a name must hold neither
  // a slash nor a quote.
  std::vector<std::pair<std::string, std::string>> members;
  // When false, the zip tool chooses the method itself: it stores a member that deflating would
  // not shrink. A short text such as "zipped" therefore ends up stored either way, and a row that
  // needs a deflated member has to use a long repetitive text like big.
  bool stored = false;
};

// A temporary tree that the file layer's options and lists point into.
class FileTree : public ::testing::Test {
 protected:
  TempDir tmp;
  testsupport::GlobalsGuard globals;
  std::vector<char**> folder_options;  // each pointing at a copy of its own

  void SetUp() override {
    // HighScoresOnlyWhileSavingIsAllowed points run_state.input_log_writer at a local variable.
    // Keeping the whole state here means that pointer does not outlive the test, even when an
    // assertion ends it early.
    globals.keep(run_state);
    // The lists and remembered file statuses of an earlier test would answer this one's lookups.
    // WithoutListsEveryQueryIsMade leans on this reset directly: it sets no list and expects both
    // of its queries to reach the file system.
    file_layer_reset();
    archive_mru_clear();
    for (auto [option, folder] : std::initializer_list<std::pair<char**, const char*>>{
             {&host_options.nvram_directory, "nvram"},   {&host_options.hiscore_directory, "hi"},
             {&host_options.cfg_directory, "cfg"},       {&host_options.input_directory, "inp"},
             {&host_options.state_directory, "sta"},     {&host_options.artwork_directory, "artwork"},
             {&host_options.memcard_directory, "memcard"}, {&host_options.snapshot_directory, "snap"}}) {
      // The old pointer has to be kept before the next line replaces it with a copy on the heap.
      // TearDown frees that copy, and the guard puts the old pointer back when the fixture is
      // destroyed, which gtest does after TearDown.
      globals.keep(*option);
      *option = strdup(at(folder).c_str());
      folder_options.push_back(option);
    }
  }

  // Frees through the option variables, so whatever an option holds at this moment must be the
  // copy that SetUp made. A test that points an option elsewhere has to put the copy back first,
  // as PerGameKindsMakeTheirMissingFolderOnWrite does. Until the guard restores the options they
  // hold freed pointers, so nothing may read them in between.
  void TearDown() override {
    for (char** option : folder_options) std::free(*option);
    file_layer_reset();
    archive_mru_clear();
  }

  // zip() uses the result after changing into its staging folder, so the temporary tree's own path
  // has to be absolute for the archive to land in the right place.
  std::string at(const std::string& rel) const { return (tmp.path / rel).string(); }

  // Makes the parent folders first, whatever they are called. A path such as
  // "bios/coleco.zip/coleco.rom" therefore produces a real folder named like an archive, which
  // several rows need.
  void put(const std::string& rel, const std::string& contents) {
    fs::create_directories(fs::path(at(rel)).parent_path());
    testsupport::write_file(at(rel), contents);
  }

  void folder(const std::string& rel) { fs::create_directories(at(rel)); }

  // Writes the members into a staging folder, runs the zip tool on them there and removes the
  // folder again. The archive path should be new, because the tool adds to an archive that already
  // exists. The ASSERT leaves only this helper: the calling test records the failure but carries
  // on.
  void zip(const Archive& a) {
    std::string stage = at(".stage");
    fs::create_directories(stage);
    std::string names;
    for (const auto& [name, contents] : a.members) {
      testsupport::write_file(stage + "/" + name, contents);
      names += " '" + name + "'";
    }
    fs::create_directories(fs::path(at(a.path)).parent_path());
    // The command changes into the staging folder so that members are recorded under their bare
    // names, without a folder in front. -0 stores without compressing, -X leaves out extra file
    // attributes, and -q keeps the tool's own listing out of the test output.
    std::string command = "cd '" + stage + "' && zip -q -X " + (a.stored ? "-0 " : "") + "'" + at(a.path) + "'" + names;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove_all(stage);
  }

  // One table row's files and archives, under a subtree of its own.
  using Files = std::vector<std::pair<std::string, std::string>>;
  // The root is joined to the paths as plain text, so it must end with a slash, as in "row3/".
  void lay_out(const std::string& root, const Files& files, const std::vector<Archive>& archives) {
    for (const auto& [path, contents] : files)
      put(root + path, contents);
    // Taken by value because the path is rewritten below, while the caller's table is const and
    // must keep its short path.
    for (Archive a : archives) {
      a.path = root + a.path;
      zip(a);
    }
  }

  // A ";" list of folders of the tree.
  std::string list(const std::vector<std::string>& rels) const {
    std::string text;
    for (const auto& r : rels) {
      if (!text.empty())
        text += ';';
      text += at(r);
    }
    return text;
  }

  // Gives the same folders to the ROM list and the sample list. The joined texts are temporaries
  // that die at the end of this statement, so the pointers are good only during the call.
  void roms(const std::vector<std::string>& rels) { set_rom_sample_paths(list(rels).c_str(), list(rels).c_str()); }
  // Sets the ROM and sample lists as well, to folders that the tests using this helper do not
  // create, so an image found in these tests has to come from the software folders.
  void software(const std::vector<std::string>& rels) {
    set_rom_sample_paths(at("bios").c_str(), at("samples").c_str());
    set_software_paths(list(rels).c_str());
  }
  // Each table row gets its own tree with two software directories, sw and sw2.
  FakeFileHandle* open_image_row(int row, const Files& files, const std::vector<Archive>& archives,
                                 const char* file, int kind, int mode) {
    // The row number has to differ between the rows of one test. Paths are then new for each row,
    // and neither files nor archives left by an earlier row can answer a later one.
    std::string root = "row" + std::to_string(row) + "/";
    folder(root + "sw");
    folder(root + "sw2");
    lay_out(root, files, archives);
    // The reset comes after the files are laid out and before the lists are set: the status cache
    // remembers misses, and its size follows from the lists, so both have to start afresh for this
    // row.
    file_layer_reset();
    software({root + "sw", root + "sw2"});
    return osd_fopen("coleco", file, kind, mode);
  }
};

// Seeks to the start before reading, so it works wherever the handle stands, and leaves the
// position at the end of what was read. The text is cut to the count really read, so a short read
// shows up as a difference in the comparison rather than as trailing zero bytes.
std::string contents_of(FakeFileHandle* h) {
  std::string s(static_cast<size_t>(osd_handle_length(h)), '\0');
  osd_handle_seek(h, 0, 0);
  s.resize(static_cast<size_t>(osd_handle_read(h, s.data(), static_cast<int>(s.size()))));
  return s;
}

// An opened handle's contents, kind and CRC; the handle is closed.
void expect_handle(FakeFileHandle* h, const std::string& want, int kind, uint32_t crc) {
  EXPECT_EQ(contents_of(h), want);
  // In these tests 0 is a plain stream, whose CRC field is 0; 1 is a loose file opened with its
  // CRC known; 2 is an archive member. These checks are EXPECTs so that the close below is reached
  // even when one of them fails.
  EXPECT_EQ(h->kind, kind);
  EXPECT_EQ(h->crc, crc);
  osd_handle_close(h);
}

// ---------------------------------------------------------------- ROMs

struct RomCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<Archive> archives;
  // The ROM list of the row, in search order. The folders are created even when the row puts
  // nothing in them, so an empty first directory is a real folder and not a missing one.
  std::vector<std::string> dirs;
  const char* game;
  const char* file;
  // Also the source of the expected CRC, which is computed over the text up to its terminator, so
  // contents with a zero byte cannot be described here.
  const char* want;  // null: not found
  int kind;
};

// 3004 bytes, nearly all the same letter, so the zip tool gains by deflating it. It stands at
// namespace scope because a table row keeps the pointer from c_str(), which must stay good while
// the rows run.
const std::string big = std::string(3000, 'a') + "tail";  // deflates well

// With D a directory, G the game and F the file, the rows fix this order: D/F, then the archive
// named like F, then D/G/F, then D/G.zip. A folder that is itself named G.zip is read too, ahead
// of the folder named after the file's extension. That extension folder may in turn hold a loose
// file, a set folder or a set archive.
TEST_F(FileTree, RomSearchOrder) {
  // A row pins an order by filling two places with different texts. With game "coleco" and file
  // "coleco.rom", bios/coleco.zip is both the file's archive and the set's, so it beats
  // bios/coleco/coleco.rom and "zip" is read. With game "colecoa" the archive bios/colecoa.zip is
  // only the set's, so the loose file in bios/colecoa wins and "folder" is read.
  const RomCase cases[] = {
      {"loose D/F wins over D/G.zip", {{"bios/coleco.rom", "loose"}}, {{"bios/coleco.zip", {{"coleco.rom", "zipped"}}}},
       {"bios"}, "coleco", "coleco.rom", "loose", 1},
      {"roms before bios", {{"roms/coleco.rom", "roms"}, {"bios/coleco.rom", "bios"}}, {}, {"roms", "bios"},
       "coleco", "coleco.rom", "roms", 1},
      {"a later directory when the first has nothing", {{"bios/coleco/coleco.rom", "second"}}, {}, {"roms", "bios"},
       "coleco", "coleco.rom", "second", 1},
      {"set folder", {{"bios/coleco/coleco.rom", "set"}}, {}, {"bios"}, "coleco", "coleco.rom", "set", 1},
      {"archive named like the file before the set archive", {},
       {{"bios/coleco.zip", {{"coleco.rom", "by file"}}}, {"bios/colecoa.zip", {{"coleco.rom", "by set"}}}}, {"bios"},
       "colecoa", "coleco.rom", "by file", 2},
      {"D/F.zip is also the set archive when the names agree", {{"bios/coleco/coleco.rom", "folder"}},
       {{"bios/coleco.zip", {{"coleco.rom", "zip"}}}}, {"bios"}, "coleco", "coleco.rom", "zip", 2},
      {"set folder before set archive", {{"bios/colecoa/coleco.rom", "folder"}},
       {{"bios/colecoa.zip", {{"coleco.rom", "zip"}}}}, {"bios"}, "colecoa", "coleco.rom", "folder", 1},
      {"set archive, stored", {}, {{"bios/coleco.zip", {{"coleco.rom", "stored bytes"}}, true}}, {"bios"}, "coleco",
       "coleco.rom", "stored bytes", 2},
      {"set archive, deflated", {}, {{"bios/coleco.zip", {{"coleco.rom", big}}}}, {"bios"}, "coleco", "coleco.rom",
       big.c_str(), 2},
      {"member found ignoring case", {}, {{"bios/coleco.zip", {{"COLECO.ROM", "upper"}}}}, {"bios"}, "coleco",
       "coleco.rom", "upper", 2},
      {"archive inside the set folder", {}, {{"bios/coleco/coleco.zip", {{"coleco.rom", "inner"}}}}, {"bios"},
       "coleco", "coleco.rom", "inner", 2},
      {"folder named like the set archive", {{"bios/coleco.zip/coleco.rom", "zipfolder"}}, {}, {"bios"}, "coleco",
       "coleco.rom", "zipfolder", 1},
      {"extension folder", {{"bios/rom/coleco.rom", "ext"}}, {}, {"bios"}, "coleco", "coleco.rom", "ext", 1},
      {"folder named like the set archive before the extension folder", {{"bios/coleco.zip/coleco.rom", "nine"}, {"bios/rom/coleco.rom", "ten"}}, {},
       {"bios"}, "coleco", "coleco.rom", "nine", 1},
      {"extension folder's set folder", {{"bios/rom/coleco/coleco.rom", "twelve"}}, {}, {"bios"}, "coleco",
       "coleco.rom", "twelve", 1},
      {"extension folder's set archive", {}, {{"bios/rom/colecoa.zip", {{"coleco.rom", "fifteen"}}}},
       {"bios"}, "colecoa", "coleco.rom", "fifteen", 2},
      {"dotted folder, name without extension", {}, {{"bios.v2/coleco.zip", {{"coleco", "dotted"}}}}, {"bios.v2"},
       "x", "coleco", "dotted", 2},
      {"set folder found ignoring case", {{"bios/COLECO/Coleco.ROM", "case"}}, {}, {"bios"}, "coleco", "coleco.rom",
       "case", 1},
      {"nothing there", {{"bios/other.rom", "x"}}, {}, {"bios"}, "coleco", "coleco.rom", nullptr, 0},
  };
  int row = 0;
  for (const RomCase& c : cases) {
    SCOPED_TRACE(c.name);
    // every row in a fresh subtree of its own
    std::string root = "row" + std::to_string(row++) + "/";
    lay_out(root, c.files, c.archives);
    for (const std::string& d : c.dirs)
      folder(root + d);
    std::vector<std::string> dirs;
    for (const std::string& d : c.dirs)
      dirs.push_back(root + d);
    // Must come before roms(), which sets the lists for this row; statuses remembered from the
    // previous row's lists are dropped here.
    file_layer_reset();
    roms(dirs);
    FakeFileHandle* h = osd_fopen(c.game, c.file, FK_ROM, 0);
    if (!c.want) {
      EXPECT_EQ(h, nullptr);
      // Reached with a null handle when the row passes, so closing null has to be harmless. When
      // the row fails, this closes the handle that should not have been found.
      osd_handle_close(h);
      continue;
    }
    ASSERT_NE(h, nullptr);
    // The CRC is expected over the unpacked contents, so a deflated member and a loose file with
    // the same bytes have the same value.
    expect_handle(h, c.want, c.kind, crc_of(c.want));
  }
}

// The name asked for is only the CRC in hex. No file or member is called that, so the member can
// be found only by comparing CRCs. The second member is a decoy with another CRC.
TEST_F(FileTree, RomAskedByCrcIsFoundUnderAnotherName) {
  zip({"bios/coleco.zip", {{"other.bin", "by crc"}, {"first.bin", "not this"}}});
  roms({"bios"});
  FakeFileHandle* h = osd_fopen("coleco", hex_crc("by crc").c_str(), FK_ROM, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(contents_of(h), "by crc");
  EXPECT_EQ(h->kind, 2);
  osd_handle_close(h);
}

// The same loose file gives different handles depending on the kind asked for: a sample is left as
// a plain stream with CRC 0, where a loose ROM comes back as kind 1 with its CRC. Only a member of
// an archive carries a CRC for samples.
TEST_F(FileTree, SamplesArePlainStreamsUnlessZipped) {
  put("samples/coleco/hit.wav", "wave");
  zip({"samples/coleco.zip", {{"boom.wav", "zipped wave"}}});
  set_rom_sample_paths(at("bios").c_str(), at("samples").c_str());

  FakeFileHandle* plain = osd_fopen("coleco", "hit.wav", FK_SAMPLE, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->kind, 0);
  EXPECT_EQ(plain->crc, 0u);
  EXPECT_EQ(contents_of(plain), "wave");
  osd_handle_close(plain);

  FakeFileHandle* member = osd_fopen("coleco", "boom.wav", FK_SAMPLE, 0);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->kind, 2);
  EXPECT_EQ(member->crc, crc_of("zipped wave"));
  osd_handle_close(member);

  EXPECT_EQ(osd_fopen("coleco", "hit.wav", FK_ROM, 0), nullptr) << "samples are not in the ROM list";
}

// ---------------------------------------------------------------- images

struct ImageCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<Archive> archives;
  const char* file;
  // Passed on as the last argument of osd_fopen. For the update kind it decides which places are
  // searched and whether a missing file is made.
  int mode;
  // Null where the lookup must find nothing; only ImageUpdateOrder has such rows, and
  // ImageReadOrder asserts a handle for each of its own.
  const char* want;
  int kind;
};

// Unlike the ROM search, the set folder comes before the directory itself: sw/coleco/game.rom, and
// even sw/coleco/game.zip, beat sw/game.rom. A directory is finished before the next is tried, so
// sw/game.rom wins although sw2 has the image in its better placed set folder.
TEST_F(FileTree, ImageReadOrder) {
  const ImageCase cases[] = {
      {"set folder before the directory", {{"sw/coleco/game.rom", "set"}, {"sw/game.rom", "dir"}}, {}, "game.rom", 0,
       "set", 1},
      {"set folder's archive before the loose file", {{"sw/game.rom", "dir"}},
       {{"sw/coleco/game.zip", {{"game.rom", "zipped"}}}}, "game.rom", 0, "zipped", 2},
      {"the directory", {{"sw/game.rom", "dir"}}, {}, "game.rom", 0, "dir", 1},
      {"archive named like the image", {}, {{"sw/game.zip", {{"game.rom", "member"}}, true}}, "game.rom", 0, "member",
       2},
      {"extension folder's set folder", {{"sw/rom/coleco/game.rom", "ext set"}}, {}, "game.rom", 0, "ext set", 1},
      {"extension folder", {{"sw/rom/game.rom", "ext"}}, {}, "game.rom", 0, "ext", 1},
      {"the first directory wins over the second's set folder", {{"sw/game.rom", "first"}, {"sw2/coleco/game.rom", "second"}},
       {}, "game.rom", 0, "first", 1},
      {"the second directory", {{"sw2/coleco/game.rom", "second"}}, {}, "game.rom", 0, "second", 1},
  };
  int row = 0;
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileHandle* h = open_image_row(row++, c.files, c.archives, c.file, FK_IMAGE_READ, c.mode);
    ASSERT_NE(h, nullptr);
    expect_handle(h, c.want, c.kind, crc_of(c.want));
  }
}

// After a read lookup found nothing, the first place (in the lookup's order)
// that holds what could not be taken gives the reason.
TEST_F(FileTree, AnImageNotFoundIsExplainedByWhatStandsInItsPlace) {
  struct Case {
    const char* name;
    // Folders made at paths where an image or archive is looked for, so that something stands
    // there that cannot be taken.
    std::vector<std::string> folders;
    Files links;  // path, target
    Files files;
    // 1 when a reason was written to the text, 0 when no place held anything to explain; the text
    // must then be empty.
    int result;
    std::string reason;  // "@" stands for the row's tree
    // Last and with a default, so that rows without archives can leave it out.
    std::vector<Archive> archives = {};
  };
  // The reasons come from what stands in the place. A link game.rom pointing to "game.rom"
  // resolves to itself and yields the system's error for too many links. /dev/zero never ends, so
  // it must be refused by its type and not by reading it. A valid archive that lacks the image, or
  // a folder named like the archive, counts as an empty place and gives no reason.
  const Case cases[] = {
      {"nothing anywhere", {}, {}, {}, 0, ""},
      {"a folder in the directory", {"sw/game.rom"}, {}, {}, 1, "a folder, not a file"},
      {"a folder in the second directory's set folder", {"sw2/coleco/game.rom"}, {}, {}, 1, "a folder, not a file"},
      {"a folder in the extension folder", {"sw/rom/game.rom"}, {}, {}, 1, "a folder, not a file"},
      {"a link to itself", {}, {{"sw/game.rom", "game.rom"}}, {}, 1, "unreadable (Too many levels of symbolic links)"},
      {"an archive named like the image", {}, {}, {{"sw/game.zip", "no archive"}}, 1, "not read from @sw/game.zip"},
      {"a good archive without the image is an empty place", {}, {}, {}, 0, "",
       {{"sw/game.zip", {{"other.rom", "other"}}}}},
      {"a link to a device", {}, {{"sw/game.rom", "/dev/zero"}}, {}, 1, "not a regular file"},
      {"a device in the extension folder", {}, {{"sw/rom/game.rom", "/dev/null"}}, {}, 1, "not a regular file"},
      {"the set folder comes first", {"sw/coleco/game.rom"}, {{"sw/game.rom", "game.rom"}}, {}, 1,
       "a folder, not a file"},
      {"a folder named like the archive is no archive", {"sw/game.zip"}, {}, {}, 0, ""},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Used both for the root here and in open_image_row, which builds the same "rowN/" text; the
    // two must agree, or the links and folders would lie outside the tree that is searched.
    const int n = row++;
    std::string root = "row" + std::to_string(n) + "/";
    // Folders and links are laid before open_image_row, whose reset then clears remembered
    // statuses before the lookup.
    for (const auto& f : c.folders) folder(root + f);
    for (const auto& [path, target] : c.links) {
      folder(fs::path(root + path).parent_path().string());
      // The target is stored as written, so a relative one is resolved from the link's own folder:
      // "game.rom" in sw points back at sw/game.rom.
      fs::create_symlink(target, at(root + path));
    }
    testing::internal::CaptureStdout();  // the zip reader's own lines
    FakeFileHandle* h = open_image_row(n, c.files, c.archives, "game.rom", FK_IMAGE_READ, IMG_ACCESS_READ);
    // Ends the capture before the ASSERT below; a failure there returns from the test and would
    // otherwise leave standard output captured.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(h, nullptr);
    // Filled beforehand so that a result of 0 must still write an empty text; a buffer left alone
    // would read "untouched" and fail the comparison.
    char text[300] = "untouched";
    EXPECT_EQ(osd_image_fault("coleco", "game.rom", text, sizeof text), c.result);
    std::string want = c.reason;
    if (size_t at_sign = want.find('@'); at_sign != std::string::npos)
      want.replace(at_sign, 1, at(root));
    EXPECT_EQ(text, want);
  }
}

// Opening this kind for reading still looks into archives, but opening it for update accepts only
// loose files. When no directory has the name, one extension is cut and all directories are tried
// again: game.rom.gz, then game.rom, then game. So for game.rom, the file sw2/game.rom is found
// before sw/game, although sw comes first in the list.
TEST_F(FileTree, ImageUpdateOrder) {
  const ImageCase cases[] = {
      {"read: set folder, plain stream", {{"sw/coleco/game.rom", "set"}}, {}, "game.rom", IMG_ACCESS_READ, "set", 0},
      {"read: set folder's archive", {}, {{"sw/coleco/game.zip", {{"game.rom", "zipped"}}}}, "game.rom",
       IMG_ACCESS_READ, "zipped", 2},
      {"read: folder named like the system's archive", {{"sw/coleco.zip/game.rom", "zipfolder"}}, {}, "game.rom",
       IMG_ACCESS_READ, "zipfolder", 0},
      {"update: the directory", {{"sw/game.rom", "dir"}}, {}, "game.rom", IMG_ACCESS_UPDATE, "dir", 0},
      {"update: the set folder's extension folder", {{"sw/coleco/rom/game.rom", "g/x"}}, {}, "game.rom",
       IMG_ACCESS_UPDATE, "g/x", 0},
      {"update: the extension folder", {{"sw/rom/game.rom", "x"}}, {}, "game.rom", IMG_ACCESS_UPDATE, "x", 0},
      {"update does not look into archives", {}, {{"sw/coleco/game.zip", {{"game.rom", "zipped"}}}}, "game.rom",
       IMG_ACCESS_UPDATE, nullptr, 0},
      {"retry: one extension off", {{"sw/coleco/game.rom", "rom"}}, {}, "game.rom.gz", IMG_ACCESS_UPDATE, "rom", 0},
      {"retry: both extensions off", {{"sw/game", "bare"}}, {}, "game.rom.gz", IMG_ACCESS_UPDATE, "bare", 0},
      {"retry: the longer name first", {{"sw/game.rom.gz", "gz"}, {"sw/coleco/game.rom", "rom"}}, {}, "game.rom.gz",
       IMG_ACCESS_UPDATE, "gz", 0},
      {"retry in every directory before cutting", {{"sw/game", "bare"}, {"sw2/game.rom", "second"}}, {}, "game.rom",
       IMG_ACCESS_UPDATE, "second", 0},
      {"update: nothing there", {}, {}, "game.rom", IMG_ACCESS_UPDATE, nullptr, 0},
  };
  int row = 0;
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileHandle* h = open_image_row(row++, c.files, c.archives, c.file, FK_IMAGE_UPDATE, c.mode);
    if (!c.want) {
      EXPECT_EQ(h, nullptr);
      osd_handle_close(h);
      continue;
    }
    ASSERT_NE(h, nullptr);
    // Loose images of this kind are plain streams with CRC 0; only the archive member opened for
    // reading has one. The read kind differs, giving loose images kind 1 and their CRC.
    expect_handle(h, c.want, c.kind, c.kind == 2 ? crc_of(c.want) : 0u);
  }
}

TEST_F(FileTree, UpdateOrCreateMakesTheImageInTheSetFolderAndUpdateDoesNot) {
  folder("sw/coleco");
  software({"sw"});
  // The plain update is tried first, while the image is still missing. It must fail and leave no
  // file behind, since a file made here would hide whether the next open can create one.
  EXPECT_EQ(osd_fopen("coleco", "game.rom", FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE), nullptr);
  EXPECT_FALSE(fs::exists(at("sw/coleco/game.rom")));

  FakeFileHandle* h = osd_fopen("coleco", "game.rom", FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE_OR_CREATE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(osd_handle_write(h, "new", 3), 3);
  osd_handle_close(h);
  EXPECT_EQ(read_file(at("sw/coleco/game.rom")), "new");
  EXPECT_FALSE(fs::exists(at("sw/game.rom")));
}

// The cache must not keep answering "missing" for a file this layer made.
TEST_F(FileTree, FilesTheLayerCreatesAreSeenByTheNextLookups) {
  folder("sw/coleco");
  software({"sw"});
  // The lookup inside this open finds no image, and that miss may be remembered. Creating the file
  // has to make the remembered answer invalid, or the next open would take the create path again
  // and empty the file.
  FakeFileHandle* h = osd_fopen("coleco", "game.rom", FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE_OR_CREATE);
  ASSERT_NE(h, nullptr);
  osd_handle_write(h, "saved", 5);
  osd_handle_close(h);

  h = osd_fopen("coleco", "game.rom", FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE_OR_CREATE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(contents_of(h), "saved") << "the second open must update, not empty the file";
  // Origin 2 means from the end, so the new bytes follow "saved". A C stream open for update also
  // needs a positioning call between a read and a write, and contents_of has just read.
  osd_handle_seek(h, 0, 2);
  osd_handle_write(h, "+more", 5);
  osd_handle_close(h);
  EXPECT_EQ(read_file(at("sw/coleco/game.rom")), "saved+more");

  h = osd_fopen("coleco", "game.rom", FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE);
  ASSERT_NE(h, nullptr) << "an update open finds it";
  osd_handle_close(h);
  h = osd_fopen("coleco", "game.rom", FK_IMAGE_READ, IMG_ACCESS_READ);
  ASSERT_NE(h, nullptr) << "so does a read";
  EXPECT_EQ(contents_of(h), "saved+more");
  osd_handle_close(h);

  // Create differs from update-or-create when the image exists: it starts over with an empty file,
  // although "saved+more" was there.
  h = osd_fopen("coleco", "game.rom", FK_IMAGE_UPDATE, IMG_ACCESS_CREATE);
  ASSERT_NE(h, nullptr) << "a create open makes a new file";
  osd_handle_close(h);
  EXPECT_EQ(read_file(at("sw/coleco/game.rom")), "");
}

TEST_F(FileTree, CreateOpenMakesAMissingImage) {
  folder("sw/coleco");
  software({"sw"});
  FakeFileHandle* h = osd_fopen("coleco", "new.rom", FK_IMAGE_UPDATE, IMG_ACCESS_CREATE);
  ASSERT_NE(h, nullptr);
  osd_handle_write(h, "x", 1);
  osd_handle_close(h);
  EXPECT_EQ(read_file(at("sw/coleco/new.rom")), "x");
}

// ---------------------------------------------------------------- fixed places

struct PlaceCase {
  const char* name;
  int kind;
  const char* game;
  // Null where the name is made from the game alone. For a saved state it names the position,
  // added after a dash: game "coleco" with "7" gives coleco-7.sta.
  const char* file;
  const char* path;  // below the tree
};

// A kind adds its own extension to the game's name and looks in its configured folder. It also
// looks in a real folder with the same name plus .zip or .zif, so with the option set to "nvram"
// the file nvram.zif/coleco.nv is found.
TEST_F(FileTree, PerGameKindsReadTheirPlaces) {
  const PlaceCase cases[] = {
      {"nvram", FK_NVRAM, "coleco", nullptr, "nvram/coleco.nv"},
      {"nvram in a folder named like an archive", FK_NVRAM, "coleco", nullptr, "nvram.zip/coleco.nv"},
      {"nvram in a .zif folder", FK_NVRAM, "coleco", nullptr, "nvram.zif/coleco.nv"},
      {"high scores", FK_SCORES, "coleco", nullptr, "hi/coleco.hi"},
      {"settings", FK_SETTINGS, "default", nullptr, "cfg/default.cfg"},
      {"saved state", FK_SAVED_STATE, "coleco", nullptr, "sta/coleco.sta"},
      {"saved state of position a", FK_SAVED_STATE, "coleco", "a", "sta/coleco-a.sta"},
      {"input log", FK_INPUT_LOG, "coleco", nullptr, "inp/coleco.inp"},
      {"input log in a .zip folder", FK_INPUT_LOG, "coleco", nullptr, "inp.zip/coleco.inp"},
      {"artwork", FK_ARTWORK, "coleco", "back.png", "artwork/back.png"},
      {"artwork in a .zif folder", FK_ARTWORK, "coleco", "back.png", "artwork.zif/back.png"},
      {"memory card", FK_MEMCARD, "coleco", "card1", "memcard/card1"},
  };
  int row = 0;
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Different for each row, so a file from another place or another row would be noticed by its
    // contents.
    std::string text = "row " + std::to_string(row++);
    put(c.path, text);
    FakeFileHandle* h = osd_fopen(c.game, c.file, c.kind, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, 0);
    EXPECT_EQ(contents_of(h), text);
    osd_handle_close(h);
    // Without this, nvram/coleco.nv from the first row would still be there when the rows for
    // nvram.zip and nvram.zif run, and could answer in their place.
    fs::remove(at(c.path));
  }
}

TEST_F(FileTree, PerGameKindsWriteTheirFirstPlace) {
  for (const char* d : {"nvram", "hi", "cfg", "inp", "sta", "memcard", "snap"})
    folder(d);
  const PlaceCase cases[] = {
      {"nvram", FK_NVRAM, "coleco", nullptr, "nvram/coleco.nv"},
      {"high scores", FK_SCORES, "coleco", nullptr, "hi/coleco.hi"},
      {"settings", FK_SETTINGS, "coleco", nullptr, "cfg/coleco.cfg"},
      {"input log", FK_INPUT_LOG, "coleco", nullptr, "inp/coleco.inp"},
      {"saved state", FK_SAVED_STATE, "coleco", nullptr, "sta/coleco.sta"},
      {"saved state of position 7", FK_SAVED_STATE, "coleco", "7", "sta/coleco-7.sta"},
      {"memory card", FK_MEMCARD, "coleco", "card1", "memcard/card1"},
      {"snapshot", FK_SNAPSHOT, "coleco", "coleco0000", "snap/coleco0000.png"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Longer than what is written next, so a file opened without emptying it would read "new
    // contents" instead of "new".
    put(c.path, "old contents");
    FakeFileHandle* h = osd_fopen(c.game, c.file, c.kind, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(osd_handle_write(h, "new", 3), 3);
    osd_handle_close(h);
    EXPECT_EQ(read_file(at(c.path)), "new") << "written with \"wb\"";
  }
}

// A first run has none of the program's own folders: a write makes the
// missing folders (nested ones too), a read makes nothing, and a folder that
// cannot be made (a file stands in its path) writes nothing.
TEST_F(FileTree, PerGameKindsMakeTheirMissingFolderOnWrite) {
  struct Case {
    const char* name;
    // The address of the option, so the row can point it first at a missing folder and then at a
    // blocked one.
    char** option;
    int kind;
    const char* file;
    const char* path;  // under the option's folder
  };
  const Case cases[] = {
      {"nvram", &host_options.nvram_directory, FK_NVRAM, nullptr, "coleco.nv"},
      {"high scores", &host_options.hiscore_directory, FK_SCORES, nullptr, "coleco.hi"},
      {"settings", &host_options.cfg_directory, FK_SETTINGS, nullptr, "coleco.cfg"},
      {"input log", &host_options.input_directory, FK_INPUT_LOG, nullptr, "coleco.inp"},
      {"saved state", &host_options.state_directory, FK_SAVED_STATE, nullptr, "coleco.sta"},
      {"memory card", &host_options.memcard_directory, FK_MEMCARD, "card1", "card1"},
      {"snapshot", &host_options.snapshot_directory, FK_SNAPSHOT, "coleco0000", "coleco0000.png"},
  };
  // A regular file cannot have anything below it, so making blocker/f0 fails for any user, root
  // included.
  put("blocker", "a file");
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two levels that do not exist, so making only the last one would not be enough. Both names
    // use the same row number; the increment on the next line comes after the two uses.
    const std::string missing = at("new" + std::to_string(row) + "/deeper");
    const std::string blocked = at("blocker/f" + std::to_string(row++));
    // The option is about to point into strings local to this loop pass. The heap copy from SetUp
    // has to go back before they are destroyed, because TearDown frees whatever the option holds.
    char* kept = *c.option;
    *c.option = const_cast<char*>(missing.c_str());
    // Snapshots are left out because that kind refuses reading altogether, so a null result would
    // say nothing about folders.
    if (c.kind != FK_SNAPSHOT) {
      EXPECT_EQ(osd_fopen("coleco", c.file, c.kind, 0), nullptr);
      EXPECT_FALSE(fs::exists(missing)) << "a read makes nothing";
    }
    FakeFileHandle* h = osd_fopen("coleco", c.file, c.kind, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(osd_handle_write(h, "new", 3), 3);
    osd_handle_close(h);
    EXPECT_EQ(read_file(missing + "/" + c.path), "new");
    *c.option = const_cast<char*>(blocked.c_str());
    EXPECT_EQ(osd_fopen("coleco", c.file, c.kind, 1), nullptr);
    *c.option = kept;
  }
}

TEST_F(FileTree, HighScoresOnlyWhileSavingIsAllowed) {
  put("hi/coleco.hi", "scores");
  // Only its address matters: a non-null writer is what marks an input log as being recorded.
  FakeFileHandle dummy{};
  run_state.input_log_writer = &dummy;  // an input log being recorded forbids high scores
  EXPECT_EQ(osd_fopen("coleco", nullptr, FK_SCORES, 0), nullptr);
  EXPECT_EQ(osd_fopen("coleco", nullptr, FK_SCORES, 1), nullptr);
  // The refused write must return before opening the file, because opening it for writing would
  // already have emptied it.
  EXPECT_EQ(read_file(at("hi/coleco.hi")), "scores");
  run_state.input_log_writer = nullptr;
  FakeFileHandle* h = osd_fopen("coleco", nullptr, FK_SCORES, 0);
  ASSERT_NE(h, nullptr);
  osd_handle_close(h);
}

// The handles are of kind 2, as for ROM archives, but their CRC field stays 0. Artwork is found
// both in the archive named like the picture and in the one named like the game.
TEST_F(FileTree, ArchiveMembersOfInputLogsAndArtworkCarryNoCrc) {
  zip({"inp/coleco.zip", {{"coleco.inp", "log"}}});
  zip({"artwork/back.zip", {{"back.png", "named archive"}}});
  zip({"artwork/coleco.zip", {{"over.png", "set archive"}}});
  struct {
    const char* name;
    int kind;
    const char* file;
    const char* want;
  } cases[] = {
      {"input log member of the set archive", FK_INPUT_LOG, nullptr, "log"},
      {"artwork in the archive named like the picture", FK_ARTWORK, "back.png", "named archive"},
      {"artwork in the set archive", FK_ARTWORK, "over.png", "set archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileHandle* h = osd_fopen("coleco", c.file, c.kind, 0);
    ASSERT_NE(h, nullptr);
    expect_handle(h, c.want, 2, 0u);
  }
  // Writing goes to the loose file inp/coleco.inp even though inp/coleco.zip holds a member of
  // that name and there is no loose file yet.
  FakeFileHandle* w = osd_fopen("coleco", nullptr, FK_INPUT_LOG, 1);
  ASSERT_NE(w, nullptr) << "writing ignores the archive";
  osd_handle_close(w);
  EXPECT_TRUE(fs::exists(at("inp/coleco.inp")));
}

// For these kinds the name is the path itself, and the game may be null. Only the language kind
// adds something to it. No ROM or software list is set here, so none is needed.
TEST_F(FileTree, NameItselfKinds) {
  put("data/history.dat", "history");
  put("lang/french.lng", "bonjour\n");
  struct {
    const char* name;
    int kind;
    std::string file;
    const char* want;
  } cases[] = {
      {"data file", FK_DATAFILE, at("data/history.dat"), "history"},
      {"score definitions", FK_SCORE_DEFS, at("data/history.dat"), "history"},
      {"language, \".lng\" added", FK_LANGUAGE, at("lang/french"), "bonjour\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileHandle* h = osd_fopen(nullptr, c.file.c_str(), c.kind, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(contents_of(h), c.want);
    osd_handle_close(h);
  }

  std::string cheat = at("data/cheat.dat");
  // The first pass creates the file and the second must add to it. Both texts are four bytes long,
  // which is the count given to the write.
  for (const char* line : {"one\n", "two\n"}) {
    FakeFileHandle* h = osd_fopen(nullptr, cheat.c_str(), FK_CHEAT, 1);
    ASSERT_NE(h, nullptr);
    osd_handle_write(h, line, 4);
    osd_handle_close(h);
  }
  EXPECT_EQ(read_file(cheat), "one\ntwo\n") << "cheats are appended";
  FakeFileHandle* h = osd_fopen(nullptr, cheat.c_str(), FK_CHEAT, 0);
  ASSERT_NE(h, nullptr);
  osd_handle_close(h);

  EXPECT_EQ(osd_fopen(nullptr, at("data").c_str(), FK_DATAFILE, 0), nullptr) << "a folder is no file";
}

// The files exist where each known kind would look, so a null result comes from the refused flag,
// mode or kind and not from a missing file. The last two rows use numbers outside the kinds, and
// mode 4 is outside the access modes.
TEST_F(FileTree, WriteFlagAndKindRefusals) {
  put("bios/coleco/coleco.rom", "rom");
  put("samples/coleco/hit.wav", "wav");
  put("sw/coleco/game.rom", "img");
  put("artwork/back.png", "png");
  put("data/file.dat", "dat");
  put("lang/l.lng", "lng");
  put("snap/shot.png", "png");
  set_rom_sample_paths(at("bios").c_str(), at("samples").c_str());
  set_software_paths(at("sw").c_str());
  struct {
    const char* name;
    int kind;
    std::string file;
    int w;
  } cases[] = {
      {"ROM for writing", FK_ROM, "coleco.rom", 1},
      {"sample for writing", FK_SAMPLE, "hit.wav", 1},
      {"image read with a write mode", FK_IMAGE_READ, "game.rom", IMG_ACCESS_UPDATE},
      {"image update with no such mode", FK_IMAGE_UPDATE, "game.rom", 4},
      {"artwork for writing", FK_ARTWORK, "back.png", 1},
      {"data file for writing", FK_DATAFILE, at("data/file.dat"), 1},
      {"score definitions for writing", FK_SCORE_DEFS, at("data/file.dat"), 1},
      {"language for writing", FK_LANGUAGE, at("lang/l"), 1},
      {"snapshot for reading", FK_SNAPSHOT, "shot", 0},
      {"kind 0", 0, "coleco.rom", 0},
      {"kind 17", 17, "coleco.rom", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(osd_fopen("coleco", c.file.c_str(), c.kind, c.w), nullptr);
  }
  // A refusal has to come before any open for writing; otherwise the call would return null and
  // still leave an empty file.
  EXPECT_EQ(read_file(at("data/file.dat")), "dat");
  EXPECT_EQ(read_file(at("snap/shot.png")), "png");
}

// A name too long for the path buffers is refused; cutting it would name (and
// here empty) another file.
TEST_F(FileTree, PathsThatDoNotFitAreRefusedNotCut) {
  folder("nvram");
  std::string prefix = at("nvram") + "/";
  // Chosen so that the path passes the buffer by 8 characters even before ".nv" is added. If
  // file_path_size were 260 and the prefix 30 long, the game would have 238 letters and the full
  // path 271 characters.
  std::string game(file_path_size - prefix.size() + 8, 'g');
  // The path that a buffer of file_path_size would hold after cutting, with one place left for the
  // terminator. In the same example it has 259 characters, 229 of them g. A file is put there so
  // that a cut path would hit it.
  std::string cut = (prefix + game + ".nv").substr(0, file_path_size - 1);
  // A single file name may have at most 255 bytes on the usual Linux file systems, so this checks
  // that the temporary folder's path is long enough for the cut name to be creatable at all.
  ASSERT_LT(cut.size() - prefix.size(), 255u);
  testsupport::write_file(cut, "keep");
  EXPECT_EQ(osd_fopen(game.c_str(), nullptr, FK_NVRAM, 1), nullptr);
  EXPECT_EQ(osd_fopen(game.c_str(), nullptr, FK_NVRAM, 0), nullptr);
  EXPECT_EQ(read_file(cut), "keep");

  folder("sw/coleco");
  software({"sw"});
  std::string sw_prefix = at("sw/coleco") + "/";
  std::string image(file_path_size - sw_prefix.size() + 8, 'i');
  std::string image_cut = (sw_prefix + image).substr(0, file_path_size - 1);
  testsupport::write_file(image_cut, "keep");
  EXPECT_EQ(osd_fopen("coleco", image.c_str(), FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE_OR_CREATE), nullptr);
  EXPECT_EQ(osd_fopen("coleco", image.c_str(), FK_IMAGE_UPDATE, IMG_ACCESS_CREATE), nullptr);
  EXPECT_EQ(read_file(image_cut), "keep");
  // Counts the files to catch a name cut at some other length, which comparing the one prepared
  // file would miss. The only entry is the file written above.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(at("sw/coleco"))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "nothing was created";

  // Here the game's long name stands in the middle of the path, as the set folder, so the check
  // has to cover that part and not just the file name.
  roms({"nvram"});
  EXPECT_EQ(osd_fopen(game.c_str(), "coleco.rom", FK_ROM, 0), nullptr);
}

// ---------------------------------------------------------------- lists and cache

TEST(FileLists, Decompose) {
  // Empty pieces between semicolons are dropped, so ";;" and "" both give no directories. A null
  // text is different from an empty one: it stands for the current folder, ".".
  struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"a;;b", {"a", "b"}},     {";;", {}},           {nullptr, {"."}},
      {"bios", {"bios"}},       {";a;", {"a"}},       {"", {}},
      {"x;y;z", {"x", "y", "z"}},      {"a;", {"a"}},        {";", {}},
  };
  // Handed back to decompose on each call and freed once after the loop, so each call takes over
  // the blocks of the one before.
  char* copy = nullptr;
  char** array = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    int count = -1;
    copy = decompose(copy, &count, c.text, &array);
    // Only the count says how many entries are valid. The second row yields none after the first
    // filled two, so entries left in the array must not be taken for results.
    std::vector<std::string> got(array, array + count);
    EXPECT_EQ(got, c.want);
  }
  std::free(copy);
  std::free(array);
}

TEST_F(FileTree, AnEmptyListFailsAtOnce) {
  put("coleco.rom", "here");
  set_rom_sample_paths(";;", ";;");
  set_software_paths(";;");
  // Counting starts after the lists are set. The three calls below must then answer without asking
  // the file system once, although coleco.rom does exist in the tree.
  plat::fs::reset_stat_queries();
  EXPECT_EQ(osd_fopen("coleco", "coleco.rom", FK_ROM, 0), nullptr);
  EXPECT_EQ(osd_fopen("coleco", "coleco.rom", FK_SAMPLE, 0), nullptr);
  EXPECT_EQ(osd_set_exists("coleco", FK_ROM), 0);
  EXPECT_EQ(plat::fs::stat_queries(), 0u);
  // an image's name is still taken as the path it is
  EXPECT_EQ(osd_fopen("coleco", "coleco.rom", FK_IMAGE_READ, 0), nullptr);
  // The bare name above is looked for from the current folder, which is not the tree, and fails.
  // The full path names the same file and opens it, with no software folder in the list.
  FakeFileHandle* h = osd_fopen("coleco", at("coleco.rom").c_str(), FK_IMAGE_READ, 0);
  ASSERT_NE(h, nullptr);
  expect_handle(h, "here", 1, crc_of("here"));
}

// A name none of the software folders holds is opened as the path it is; the
// folders still come first.
TEST_F(FileTree, AnImageOutsideTheSoftwareFoldersIsFoundByItsPath) {
  set_software_paths(at("sw").c_str());
  put("elsewhere/game.rom", "outside");
  put("sw/coleco/game.rom", "inside");
  FakeFileHandle* h = osd_fopen("coleco", at("elsewhere/game.rom").c_str(), FK_IMAGE_READ, IMG_ACCESS_READ);
  ASSERT_NE(h, nullptr);
  expect_handle(h, "outside", 1, crc_of("outside"));
  h = osd_fopen("coleco", "game.rom", FK_IMAGE_READ, IMG_ACCESS_READ);
  ASSERT_NE(h, nullptr);
  expect_handle(h, "inside", 1, crc_of("inside"));

  // The explanation covers the path tried last as well: a folder at the exact path gives the same
  // reason as one inside the software folders.
  folder("elsewhere/folder.rom");
  EXPECT_EQ(osd_fopen("coleco", at("elsewhere/folder.rom").c_str(), FK_IMAGE_READ, IMG_ACCESS_READ), nullptr);
  char text[300] = "untouched";
  EXPECT_EQ(osd_image_fault("coleco", at("elsewhere/folder.rom").c_str(), text, sizeof text), 1);
  EXPECT_STREQ(text, "a folder, not a file");
  EXPECT_EQ(osd_fopen("coleco", at("elsewhere/missing.rom").c_str(), FK_IMAGE_READ, IMG_ACCESS_READ), nullptr);
}

TEST_F(FileTree, StatCacheHoldsTwelveEntriesForOneDirectory) {
  roms({"bios"});
  std::vector<std::string> paths;
  for (int i = 0; i < 13; ++i) {
    std::string name = std::to_string(i) + ".p";
    paths.push_back(at(name));
    // The odd paths exist and the even ones do not, so the cache has to keep both hits and misses
    // and give the right one for each path.
    if (i % 2)
      put(name, "x");
  }
  plat::fs::reset_stat_queries();
  for (int i = 0; i < 12; ++i)
    stat_memo(paths[i].c_str(), nullptr);
  EXPECT_EQ(plat::fs::stat_queries(), 12u);
  // Asks for the paths in the same order as before, so afterwards p0 is again the one used longest
  // ago. Asking in another order would change which entry the thirteenth path pushes out.
  for (int i = 0; i < 12; ++i) {
    plat::fs::Stat st;
    EXPECT_EQ(stat_memo(paths[i].c_str(), &st) == 0, i % 2 == 1) << paths[i];
  }
  EXPECT_EQ(plat::fs::stat_queries(), 12u) << "twelve paths answered from the cache";

  stat_memo(paths[12].c_str(), nullptr);  // evicts the least recently used, p0
  EXPECT_EQ(plat::fs::stat_queries(), 13u);
  // Has to come before p0 is asked again. After p12 came in, p1 is the oldest entry, so bringing
  // p0 back first would push p1 out and this check would count another query. In this order the
  // counts run 13, 13, 14.
  stat_memo(paths[1].c_str(), nullptr);
  EXPECT_EQ(plat::fs::stat_queries(), 13u);
  stat_memo(paths[0].c_str(), nullptr);
  EXPECT_EQ(plat::fs::stat_queries(), 14u) << "p0 was evicted";
}

// Thousands of directories: every one is kept in order, the last one's file
// is found, and the cache, sized by the list, answers the second lookup's
// probes of the whole list.
TEST_F(FileTree, ALongDirectoryListIsSearchedWholeAndCachedWhole) {
  put("last/coleco.rom", "found at the end");
  std::string text;
  // None of these 5000 folders exists. With the one added below the list has 5001 entries, and
  // only the last holds the file, so a list cut short anywhere would lose it.
  for (int i = 0; i < 5000; ++i)
    text += at("none" + std::to_string(i)) + ";";
  text += at("last");
  set_rom_sample_paths(text.c_str(), text.c_str());
  plat::fs::reset_stat_queries();
  FakeFileHandle* h = osd_fopen("coleco", "coleco.rom", FK_ROM, 0);
  ASSERT_NE(h, nullptr);
  expect_handle(h, "found at the end", 1, crc_of("found at the end"));
  // Includes all probes of the first lookup; only the difference to this number is charged to the
  // second one.
  const size_t first = plat::fs::stat_queries();
  EXPECT_GE(first, 5001u) << "every directory is tried";
  h = osd_fopen("coleco", "coleco.rom", FK_ROM, 0);
  ASSERT_NE(h, nullptr);
  expect_handle(h, "found at the end", 1, crc_of("found at the end"));
  // the probes of the 5001 directories come from the cache; the open of the file found may ask once
  EXPECT_LE(plat::fs::stat_queries() - first, 1u) << "the second lookup is answered from the cache";
  EXPECT_EQ(osd_fopen("coleco", "absent.rom", FK_ROM, 0), nullptr);
}

TEST_F(FileTree, StatCacheRemembersMisses) {
  // A list is needed for anything to be remembered; without one both queries would reach the file
  // system and the second would find the file.
  roms({"bios"});
  std::string path = at("later.rom");
  EXPECT_NE(stat_memo(path.c_str(), nullptr), 0);
  // Written with the standard library and not through osd_fopen, so the file layer is not told.
  // Files the layer makes itself must be seen at once, as
  // FilesTheLayerCreatesAreSeenByTheNextLookups checks.
  put("later.rom", "made by someone else");
  EXPECT_NE(stat_memo(path.c_str(), nullptr), 0) << "a miss stays a miss while the entry lives";
}

TEST_F(FileTree, WithoutListsEveryQueryIsMade) {
  std::string path = at("x");
  plat::fs::reset_stat_queries();
  stat_memo(path.c_str(), nullptr);
  stat_memo(path.c_str(), nullptr);
  EXPECT_EQ(plat::fs::stat_queries(), 2u);
}

TEST_F(FileTree, LoadWholeFile) {
  put("empty.bin", "");
  put("data.bin", "0123456789");
  folder("dir");
  uint8_t* buffer = nullptr;
  // Length and CRC start at values that an empty file cannot give, so reading 0 afterwards proves
  // that both were written.
  int32_t length = -1;
  uint32_t crc = 1;
  EXPECT_EQ(load_whole_file(at("empty.bin").c_str(), &buffer, &length, &crc), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(crc, 0u);
  std::free(buffer);

  buffer = nullptr;
  // The buffer is allocated by the call and belongs to the caller, who releases it with free.
  EXPECT_EQ(load_whole_file(at("data.bin").c_str(), &buffer, &length, &crc), 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), "0123456789");
  EXPECT_EQ(crc, crc_of("0123456789"));
  std::free(buffer);

  // With a null buffer pointer the call still succeeds, for callers that want only the length and
  // the CRC. A missing file and a folder both give -1.
  EXPECT_EQ(load_whole_file(at("data.bin").c_str(), nullptr, &length, &crc), 0) << "no buffer wanted";
  EXPECT_EQ(load_whole_file(at("missing.bin").c_str(), nullptr, &length, &crc), -1);
  EXPECT_EQ(load_whole_file(at("dir").c_str(), nullptr, &length, &crc), -1);
}

// ---------------------------------------------------------------- probes

TEST_F(FileTree, SetExistsWalksTheDirectories) {
  struct {
    const char* name;
    // A trailing slash asks for a folder; anything else becomes a small file. The contents are no
    // valid archive, so the probe has to judge by name and type.
    std::vector<std::string> present;  // below the tree
    // 1 is a set folder, 2 an archive, 3 a .zif folder and 0 the end of the walk. In the second
    // row a, b and c answer 1, 2 and 3 in turn, then 0, and one more call still gives 0. In the
    // first row a and c hold nothing and are passed over, so the answers are 2 and 0.
    std::vector<int> answers;          // first call with the name, then with null
  } cases[] = {
      {"archive in the second of three", {"b/coleco.zip"}, {2, 0}},
      {"folder, archive, .zif", {"a/coleco/", "b/coleco.zip", "c/coleco.zif/"}, {1, 2, 3, 0, 0}},
      {"none", {}, {0, 0}},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string root = "row" + std::to_string(row++) + "/";
    for (const char* d : {"a", "b", "c"})
      folder(root + d);
    for (const std::string& p : c.present) {
      if (p.back() == '/')
        folder(root + p);
      else
        put(root + p, "x");
    }
    file_layer_reset();
    roms({root + "a", root + "b", root + "c"});
    // The walk keeps its place between calls: a name starts it at the first directory, and null
    // goes on from there. The calls of one walk therefore have to follow each other in this order.
    for (size_t i = 0; i < c.answers.size(); ++i)
      EXPECT_EQ(osd_set_exists(i == 0 ? "coleco" : nullptr, FK_ROM), c.answers[i]) << "call " << i;
  }
}

// For snapshots the name is looked up in the snapshot folder with .png added. The NVRAM kind has
// no such probe here and answers 0.
TEST_F(FileTree, SetExistsForScreenshotsAndOtherKinds) {
  put("snap/coleco0000.png", "png");
  EXPECT_EQ(osd_set_exists("coleco0000", FK_SNAPSHOT), 1);
  EXPECT_EQ(osd_set_exists("coleco0001", FK_SNAPSHOT), 0);
  EXPECT_EQ(osd_set_exists("coleco0000", FK_NVRAM), 0);
}

// Looks in the set folder, the set archive and the .zif folder. Unlike the ROM search through
// osd_fopen, it does not read a real folder named like the archive.
TEST_F(FileTree, Fchecksum) {
  put("bios/coleco/coleco.rom", "folder rom");
  zip({"bios/colecoz.zip", {{"coleco.rom", "zip rom"}, {"other.bin", "other"}}});
  put("bios/colecof.zif/coleco.rom", "zif rom");
  put("bios/colecod.zip/coleco.rom", "folder named like an archive");
  roms({"bios"});
  struct {
    const char* name;
    const char* game;
    const char* file;
    uint32_t crc_in;
    const char* want;  // null: not found
  } cases[] = {
      {"set folder", "coleco", "coleco.rom", 0, "folder rom"},
      {"archive member by name", "colecoz", "coleco.rom", 0, "zip rom"},
      {"archive member by crc", "colecoz", "renamed.bin", crc_of("other"), "other"},
      {".zif folder", "colecof", "coleco.rom", 0, "zif rom"},
      {"missing", "coleco", "nothing.rom", 0, nullptr},
      {"a folder named like the archive is not read", "colecod", "coleco.rom", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The CRC goes both ways: on entry 0 means search by name only, while another value lets an
    // archive member be found by its CRC. "renamed.bin" is no member's name, yet the CRC of
    // "other" leads to other.bin. On success it holds the CRC of what was found.
    unsigned int length = 0, crc = c.crc_in;
    // Catches any message from the zip reader, which could complain if it were given the folder
    // named colecod.zip as an archive.
    testing::internal::CaptureStdout();
    int result = osd_fchecksum(c.game, c.file, &length, &crc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no zip error report";
    if (!c.want) {
      EXPECT_EQ(result, -1);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(length, std::strlen(c.want));
    EXPECT_EQ(crc, crc_of(c.want));
  }
}

TEST(LoadingMessage, ExactBytes) {
  // The message is padded to 20 columns and ends in a carriage return, so the next one overwrites
  // it. "loading coleco.rom" has 18 characters and gets two spaces; the longer name makes 25 and
  // is neither padded nor cut. A null name writes 20 spaces, which wipes a padded message.
  struct {
    const char* name;
    std::string want;
  } cases[] = {
      {"coleco.rom", "loading coleco.rom  \r"},
      {"a_longer_name.rom", "loading a_longer_name.rom\r"},
      {nullptr, std::string(20, ' ') + "\r"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(osd_show_loading_message(c.name), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want) << (c.name ? c.name : "(null)");
  }
}

}  // namespace
