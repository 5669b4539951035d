// Image lookup over temporary software folders: the order of the attempts
// (system, parent, extensions), the name the record keeps, the CRC from its
// three sources, and the CRC database lines that fill the information fields.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "src/devices/device.h"
#include "tests/devices/device_support.h"
#include "src/devices/image.h"
#include "src/host/fileio.h"
#include "src/machine/run_options.h"
#include "support/process.h"
#include "tests/support/crc.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr int cart = 1;

using testsupport::crc_of;

using testsupport::hex8;

// Rewinds before it reads, so the result does not depend on where the handle stood. The resize to
// the count that was read makes a short read show up as a shorter string instead of one padded
// with NULs.
std::string contents_of(FakeFileHandle* h) {
  std::string s(static_cast<size_t>(osd_handle_length(h)), '\0');
  osd_handle_seek(h, 0, SEEK_SET);
  s.resize(static_cast<size_t>(osd_handle_read(h, s.data(), static_cast<int>(s.size()))));
  return s;
}

// The test system "child" of "parent", with one cartridge slot; files below a
// temporary tree whose "sw" folder is both the software and the ROM path.
class ImageTree : public devtest::DeviceTest {
 protected:
  testsupport::TempDir tmp;

  // globals.keep comes before the two CRC database paths are emptied, since afterwards their
  // former contents would be gone. A test that wants a database fills the paths in itself.
  void SetUp() override {
    DeviceTest::SetUp();
    parent.name = "parent";
    driver.name = "child";
    driver.parent = &parent;
    // The extensions are NUL-ended strings in one literal, whose own terminator forms the empty
    // string that closes the list. Their order matters: rom is tried before bin, and the expected
    // logs below count on it.
    use_devices({devtest::device(cart, 1, "rom\0bin\0")});
    point_file_layer_at("sw");
    globals.keep(run_options.crc_file_path, run_options.parent_crc_file_path);
    run_options.crc_file_path[0] = run_options.parent_crc_file_path[0] = '\0';
  }
  void TearDown() override {
    file_layer_reset();
    DeviceTest::TearDown();
  }

  // Returns a temporary, so at(rel).c_str() is valid only to the end of the full expression it
  // stands in; do not store that pointer.
  std::string at(const std::string& rel) const { return (tmp.path / rel).string(); }
  void put(const std::string& rel, const std::string& contents) {
    fs::create_directories(fs::path(at(rel)).parent_path());
    testsupport::write_file(at(rel), contents);
  }
  void point_file_layer_at(const std::string& rel) {
    file_layer_reset();
    set_rom_sample_paths(at(rel).c_str(), at(rel).c_str());
    set_software_paths(at(rel).c_str());
  }
  // The cartridge named name, attached as at machine start.
  void attach(const char* name) {
    register_quietly({{cart, name}});
    // A failed ASSERT returns from this helper alone, so the calling test would still run on.
    ASSERT_EQ(images_assign_to_types(), 0);
  }
  // image_fopen with the log lines of its attempts.
  FakeFileHandle* open_logged(int kind, int mode, Lines& log) {
    entry_state.log_switch = 1;
    testing::internal::CaptureStderr();
    FakeFileHandle* h = image_fopen(cart, 0, kind, mode);
    std::istringstream text(testing::internal::GetCapturedStderr());
    entry_state.log_switch = 0;
    log.clear();
    // Keeps the lines about attempts and finds and drops other log output, so the expected lists
    // depend on nothing but the lookup.
    for (std::string line; std::getline(text, line);)
      if (line.find("trying") != std::string::npos || line.find("found image") != std::string::npos)
        log.push_back(line);
    return h;
  }
};

struct LookupCase {
  const char* name;
  Files files;
  int kind, mode;
  bool no_retry;
  bool root_parent;     // the parent is the placeholder "root"
  const char* found;    // contents found, null: nothing
  const char* kept;     // the record's name afterwards
  Lines log;
};

// Each name is tried under the system and then under its parent before the next extension is
// taken. With only sw/parent/game.bin present the names are game, game.rom and game.bin, each for
// child and then parent: the sixth attempt succeeds and the record keeps game.bin. A create makes
// one attempt with the plain name, so it does not turn to game.rom.
TEST_F(ImageTree, LookupTriesTheSystemThenTheParentThenEachExtension) {
  const int read = FK_IMAGE_READ, update = FK_IMAGE_UPDATE;
  const LookupCase cases[] = {
      {"found as named under the system", {{"sw/child/game", "C"}}, read, IMG_ACCESS_READ, false, false, "C", "game",
       {"image_fopen: trying game for system child", "image_fopen: found image game for system child"}},
      {"under the parent, with the second extension", {{"sw/parent/game.bin", "P"}}, read, IMG_ACCESS_READ, false,
       false, "P", "game.bin",
       {"image_fopen: trying game for system child", "image_fopen: now trying game for system parent",
        "image_fopen: trying game.rom for system child", "image_fopen: now trying game.rom for system parent",
        "image_fopen: trying game.bin for system child", "image_fopen: now trying game.bin for system parent",
        "image_fopen: found image game.bin for system parent"}},
      {"the system before the parent", {{"sw/parent/game.rom", "P"}, {"sw/child/game.rom", "C"}}, read,
       IMG_ACCESS_READ, false, false, "C", "game.rom",
       {"image_fopen: trying game for system child", "image_fopen: now trying game for system parent",
        "image_fopen: trying game.rom for system child", "image_fopen: found image game.rom for system child"}},
      {"nothing found: the name is restored", {}, read, IMG_ACCESS_READ, false, false, nullptr, "game",
       {"image_fopen: trying game for system child", "image_fopen: now trying game for system parent",
        "image_fopen: trying game.rom for system child", "image_fopen: now trying game.rom for system parent",
        "image_fopen: trying game.bin for system child", "image_fopen: now trying game.bin for system parent"}},
      {"no retries asked for", {{"sw/child/game.rom", "C"}}, read, IMG_ACCESS_READ, true, false, nullptr, "game",
       {"image_fopen: trying game for system child", "image_fopen: now trying game for system parent"}},
      {"root is no parent", {{"sw/child/game.rom", "C"}}, read, IMG_ACCESS_READ, false, true, "C", "game.rom",
       {"image_fopen: trying game for system child", "image_fopen: trying game.rom for system child",
        "image_fopen: found image game.rom for system child"}},
      {"update retries the extensions", {{"sw/child/game.rom", "U"}}, update, IMG_ACCESS_UPDATE, false, true, "U",
       "game.rom",
       {"image_fopen: trying game for system child", "image_fopen: trying game.rom for system child",
        "image_fopen: found image game.rom for system child"}},
      {"create tries the registered name alone", {{"sw/child/game.rom", "C"}}, update, IMG_ACCESS_CREATE, false,
       true, nullptr, "game", {"image_fopen: trying game for system child"}},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    for (const auto& [path, contents] : c.files) put(path, contents);
    if (c.mode == IMG_ACCESS_CREATE)
      point_file_layer_at("missing");  // a create that cannot succeed shows every attempt
    run_options.image_no_retry = c.no_retry;
    // Declared outside the if because driver.parent holds its address through the lookup; inside,
    // the record would be gone by the time of image_fopen.
    SystemDriver root_record{};
    root_record.name = "root";
    if (c.root_parent)
      driver.parent = &root_record;
    attach("game");
    Lines log;
    FakeFileHandle* h = open_logged(c.kind, c.mode, log);
    EXPECT_EQ(h ? contents_of(h) : "(null)", c.found ? c.found : "(null)");
    // Runs for the misses too, so osd_handle_close has to take a null handle.
    osd_handle_close(h);
    EXPECT_STREQ(mounted_image_path(cart, 0), c.kept);
    EXPECT_EQ(log, c.log);
    // Without this the files of one case would serve the next: the game.rom of the case before
    // would turn up where nothing may be found.
    fs::remove_all(tmp.path / "sw");
  }
}

// The file exists, so each null comes from the record and not from the disk: type 13 lies outside
// the table, id 1 and type 2 have no image, and the ejected record has lost the name to search
// for.
TEST_F(ImageTree, RangeAndEmptyRecordsFindNothing) {
  attach("game");
  put("sw/child/game", "x");
  EXPECT_EQ(image_fopen(13, 0, FK_IMAGE_READ, IMG_ACCESS_READ), nullptr);
  EXPECT_EQ(image_fopen(cart, 1, FK_IMAGE_READ, IMG_ACCESS_READ), nullptr);
  EXPECT_EQ(image_fopen(2, 0, FK_IMAGE_READ, IMG_ACCESS_READ), nullptr);
  ASSERT_EQ(instance_image_replace(cart, 0, nullptr), 0);  // ejected: a record without a name
  EXPECT_EQ(image_fopen(cart, 0, FK_IMAGE_READ, IMG_ACCESS_READ), nullptr);
}

// A partialcrc that skips a 2-byte header and proves it saw the whole image.
std::string partial_seen;
// A length of 2 or less answers 0: the length is unsigned, and 1 - 2 would wrap to 4294967295 and
// send crc32 far past the buffer. For the 13-byte small image below it covers the last 11 bytes.
uint32_t crc_after_header(const uint8_t* buffer, uint32_t length) {
  partial_seen.assign(reinterpret_cast<const char*>(buffer), length);
  return length > 2 ? static_cast<uint32_t>(crc32(0L, buffer + 2, length - 2)) : 0;
}

// Partialcrc wins even where the handle has a CRC of its own or the file is too long for the
// checksum. The read opening loads the file whole; the update opening gives a plain stream, whose
// CRC stays 0 when it is too long and the device has no partialcrc.
TEST_F(ImageTree, CrcComesFromPartialcrcElseTheHandleElseTheChecksum) {
  const std::string small = "\x55\xAA game bytes";
  const std::string large(0xFFFFF + 1, 'L');
  struct Case {
    const char* name;
    const std::string* contents;
    bool partial;
    int kind, mode;
    uint32_t crc;
  };
  const Case cases[] = {
      {"the device's partialcrc first", &small, true, FK_IMAGE_READ, IMG_ACCESS_READ, crc_of(small.substr(2))},
      {"the handle's CRC of a file loaded whole", &small, false, FK_IMAGE_READ, IMG_ACCESS_READ, crc_of(small)},
      {"a plain stream: the file layer's checksum", &small, false, FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE,
       crc_of(small)},
      {"a plain stream too long to checksum", &large, false, FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE, 0},
      {"a long one still gets partialcrc", &large, true, FK_IMAGE_UPDATE, IMG_ACCESS_UPDATE,
       crc_of(large.substr(2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    put("sw/child/game.rom", *c.contents);
    if (c.partial)
      devices[0].partialcrc = crc_after_header;
    // Cleared so that the text checked below can only come from this case's call of
    // crc_after_header.
    partial_seen.clear();
    attach("game.rom");
    FakeFileHandle* h = image_fopen(cart, 0, c.kind, c.mode);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(hex8(mounted_image_checksum(cart, 0)), hex8(c.crc));
    EXPECT_EQ(mounted_image_size(cart, 0), static_cast<int>(c.contents->size()));
    if (c.partial) {
      // Compared inside EXPECT_TRUE, so a mismatch prints a size and not a megabyte of text.
      EXPECT_TRUE(partial_seen == *c.contents) << partial_seen.size();
    }
    EXPECT_EQ(contents_of(h).size(), c.contents->size());  // the handle is back at the start
    osd_handle_close(h);
  }
}

// ---------------------------------------------------------------- CRC database

const uint32_t image_crc = 0x3aa93ef3;

struct DatabaseCase {
  const char* name;
  std::string text;     // the database file; "" = none
  const char* section;
  int result;
  std::vector<const char*> info;  // info1-info5 afterwards
};

// A hit replaces all five fields and answers 0; a miss answers 1 and leaves the old ones alone. In
// a||b|c|d|e|f the empty field takes no slot and f finds none left. A field of one blank does take
// a slot, as an empty string.
TEST_F(ImageTree, DatabaseLinesFillTheInformationFields) {
  // A value of 1500 v's is cut to these 1023, and the |tail behind it goes too, so a single field
  // remains.
  static const std::string cut(1023, 'v');
  // The literal is split before 3aa93ef3 because \0 followed by a 3 would be read as one octal
  // escape. The string built from it below needs an explicit length, since the embedded NULs would
  // end it early.
  static const char junk[] = "\0[child]\n\x01\xff=\x80\0\n\r\r\0" "3aa93ef3";
  const std::vector<const char*> untouched = {"old 1", "old 2", nullptr, nullptr, nullptr};
  const DatabaseCase cases[] = {
      {"three fields with blanks around them", "[child]\n3aa93ef3= Donkey Kong | 1982 |\tColeco \n", "child", 0,
       {"Donkey Kong", "1982", "Coleco", nullptr, nullptr}},
      {"a section written in capitals", "[CHILD]\n3aa93ef3=Title|1983\n", "child", 0,
       {"Title", "1983", nullptr, nullptr, nullptr}},
      {"empty fields are skipped, six give five", "[child]\n3aa93ef3=a||b|c|d|e|f\n", "child", 0,
       {"a", "b", "c", "d", "e"}},
      {"a blank field stays, empty", "[child]\n3aa93ef3=a| |b\n", "child", 0, {"a", "", "b", nullptr, nullptr}},
      {"the line of the image's CRC", "[child]\n3AA93EF4=other\n3aa93ef3=mine\n", "child", 0,
       {"mine", nullptr, nullptr, nullptr, nullptr}},
      {"another section's line is not ours", "[other]\n3aa93ef3=theirs\n[child]\n12345678=x\n", "child", 1,
       untouched},
      {"no line for the CRC", "[child]\n12345678=x\n", "child", 1, untouched},
      {"an empty value", "[child]\n3aa93ef3=\n", "child", 1, untouched},
      {"no database file", "", "child", 1, untouched},
      {"a line too long ends the section", "[child]\n" + std::string(3000, 'x') + "=y\n3aa93ef3=late\n", "child", 1,
       untouched},
      {"binary junk", std::string(junk, sizeof junk - 1), "child", 1, untouched},
      {"a value past 1023 characters is cut", "[child]\n3aa93ef3=" + std::string(1500, 'v') + "|tail\n", "child", 0,
       {cut.c_str(), nullptr, nullptr, nullptr, nullptr}},
  };
  for (const DatabaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = at("child.crc");
    // Takes away the database of the case before, or the case without a database file would read
    // that one.
    fs::remove(path);
    if (!c.text.empty())
      testsupport::write_file(path, c.text);
    ImageRecord r{};
    r.crc = image_crc;
    // Made with strdup because the loop below hands whatever pointers the fields hold after the
    // call to std::free.
    r.info[0] = strdup("old 1");
    r.info[1] = strdup("old 2");
    EXPECT_EQ(crc_database_lookup(path.c_str(), &r, c.section), c.result);
    for (int i = 0; i < 5; ++i) {
      // A missing field reads (null) and a blank one reads as an empty string, so the two cannot
      // be mistaken for each other.
      std::string want = c.info[i] ? c.info[i] : "(null)";
      std::string got = r.info[i] ? r.info[i] : "(null)";
      EXPECT_EQ(got, want) << "info" << i + 1;
      std::free(r.info[i]);
    }
  }
}

// KEY stands for the image's CRC, which with_key puts in. In the second case the parent's file
// holds a [child] line before the [parent] one, so the title Wrong would show that it was searched
// under the system's own section name.
TEST_F(ImageTree, TheParentsDatabaseIsReadUnderTheParentsSection) {
  struct Case {
    const char* name;
    std::string own, parents;
    const char* title;
  };
  const Case cases[] = {
      {"the system's own line wins", "[child]\nKEY=Own\n", "[parent]\nKEY=Parent's\n", "Own"},
      {"else the parent's, under its section", "", "[child]\nKEY=Wrong\n[parent]\nKEY=Parent's\n", "Parent's"},
      {"neither", "[parent]\nKEY=Wrong\n", "[child]\nKEY=Wrong\n", nullptr},
  };
  const std::string image = "cartridge bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    put("sw/child/game.rom", image);
    auto with_key = [&](std::string text) {
      // Replaces each KEY in turn; the loop ends because hex digits cannot form KEY again. The
      // local at hides the fixture's at inside this lambda.
      for (size_t at; (at = text.find("KEY")) != std::string::npos;) text.replace(at, 3, hex8(crc_of(image)));
      return text;
    };
    put("crc/child.crc", with_key(c.own));
    put("crc/parent.crc", with_key(c.parents));
    std::snprintf(run_options.crc_file_path, sizeof run_options.crc_file_path, "%s", at("crc/child.crc").c_str());
    std::snprintf(run_options.parent_crc_file_path, sizeof run_options.parent_crc_file_path, "%s", at("crc/parent.crc").c_str());
    attach("game");
    FakeFileHandle* h = image_fopen(cart, 0, FK_IMAGE_READ, IMG_ACCESS_READ);
    ASSERT_NE(h, nullptr);
    osd_handle_close(h);
    const char* title = image_info_field(cart, 0, 1);
    EXPECT_EQ(title ? title : "(null)", std::string(c.title ? c.title : "(null)"));
  }
}

}  // namespace
