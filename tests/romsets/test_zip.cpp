// The zip reader on archives made by the real zip tool, stored and deflated,
// and on copies of them damaged byte by byte: member lookup by name and CRC,
// the archive cache, the end record search, and every failure's two output
// lines and log step, including the size checks that guard allocations.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "src/host/entry.h"
#include "src/romsets/zip.h"
#include "support/process.h"
#include "tests/support/crc.h"
#include "tests/support/globals_guard.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// These hints are compared as whole output lines through report, so a change of wording in the
// reader has to be matched here.
const std::string hint_filesystem = "Your filesystem seems to be corrupt, please check it";
const std::string hint_corrupt = "The zipfile seems to be corrupt, please check it";
const std::string hint_format = "The format of this zipfile is not supported, please recompress it";
const std::string hint_empty = "The zipfile is empty: it holds no files";
// 64u << 20 is 67108864 bytes. A member of exactly this size passes the limit check and 67108865
// is refused; both sides are tested in DamagedMembersFailWithTheirStepAndResult.
constexpr uint32_t member_cap = 64u << 20;  // the largest member the reader will allocate for

// A compressible 4 KB ROM and a short one whose CRC has letters in hex.
std::string rom1_data() {
  std::string s;
  // A 16-byte ramp in steps of 3 repeats through each 512-byte block, and i >> 9 lifts every block
  // by one. The largest value is 15 * 3 + 7 = 52, and the repeats make sure that zip -9 picks
  // deflate instead of storing the data.
  for (int i = 0; i < 4096; ++i)
    s.push_back(static_cast<char>((i & 15) * 3 + (i >> 9)));
  return s;
}
// The text is chosen with its CRC in mind: the lookup tests need at least one hex letter in it,
// and the first test asserts that.
const std::string other_data = "other file contents\n";

// About 75 KB of deflate output: random nibbles compress only to half.
std::string big_data() {
  std::string s;
  // The fixed seed gives the same bytes, and so the same compressed size, on every run. Unsigned
  // arithmetic wraps modulo 2^32, which the generator relies on.
  uint32_t x = 12345;
  for (int i = 0; i < 150000; ++i) {
    x = x * 1103515245u + 12345u;
    // The nibble comes from bits 16 to 19 because the low bits of such a generator repeat after
    // short periods and would compress too well. 150000 values of 4 random bits hold about 75000
    // bytes of information.
    s.push_back(static_cast<char>((x >> 16) & 15));
  }
  return s;
}

using testsupport::crc_of;
using testsupport::hex8;

// An empty part is found in every text, so callers must pass a real text for the check to mean
// anything.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A zip file's bytes with little-endian field access; the first central
// directory entry and its local header are found through the end record,
// which sits in the last 22 bytes of an archive without a comment.
struct ZipBytes {
  std::string b;
  // Valid only while the end record is the last thing in the bytes. Once a comment is appended
  // this points elsewhere, and below 22 bytes the subtraction wraps.
  size_t end() const { return b.size() - 22; }
  // Goes from the highest byte down, so the bytes 50 4B read as 0x4B50. The cast to uint8_t keeps
  // a char of 0x80 or more from being sign-extended over the bytes already gathered, and at()
  // throws on an offset outside the archive.
  uint32_t get(size_t at, int width) const {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
      v = v << 8 | static_cast<uint8_t>(b.at(at + i));
    return v;
  }
  // Writes the low byte first and drops the bits of v above the width: width 2 with 0x12345 stores
  // 45 23. The length of b never changes, so the other offsets stay good.
  void set(size_t at, int width, uint32_t v) {
    for (int i = 0; i < width; ++i)
      b.at(at + i) = static_cast<char>(v >> (8 * i));
  }
  // The end record holds the directory's offset in 4 bytes at 16; field is counted from the start
  // of the first entry. A patch of that offset moves what this and the methods below return.
  size_t central(size_t field) const { return get(end() + 16, 4) + field; }
  // Follows the header offset kept at 42 in the central entry, so local fields have to be patched
  // before that offset is.
  size_t local(size_t field) const { return get(central(42), 4) + field; }
  // The local header has 30 fixed bytes, then the name and the extra field. Their lengths are
  // taken from the local header because its extra field can differ in length from the one in the
  // directory.
  size_t data() const { return local(30) + get(local(26), 2) + get(local(28), 2); }
};

struct Output {
  std::string out, err;
};

// Runs f with both streams redirected and returns what it wrote. Google Test allows one capture
// per stream at a time, so f must not call captured itself.
template <typename F>
Output captured(F&& f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  Output o;
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

// The complete standard output for one failure. Tests compare it for equality, so a repeated
// report or an additional line fails them.
std::string report(const std::string& path, const std::string& hint) {
  return "Error in zipfile " + path + "\n" + hint + "\n";
}
// The log line for one failing step. Mostly it is looked for inside standard error, where other
// log lines may stand around it.
std::string logged(const std::string& path, const std::string& step) {
  return "Error in zipfile " + path + ": " + step + "\n";
}

// Each test gets its own folder and an empty archive cache; the log is on and
// no log file is open, so logged texts reach standard error.
class Zip : public testing::Test {
 protected:
  void SetUp() override {
    // The cache outlives a single test, and so does the record of which archives were already
    // reported; without clearing it, results would depend on the tests run before.
    archive_mru_clear();
    error_log_close();
    // The state goes to the guard before log_switch is changed, so that what it keeps is the value
    // from before the test.
    globals.keep(entry_state);
    entry_state.log_switch = 1;
    fs::create_directories(dir.path / "in" / "roms");
    write_file(dir.path / "in" / "roms" / "rom1.bin", rom1_data());
    write_file(dir.path / "in" / "other.bin", other_data);
    write_file(dir.path / "in" / "big.bin", big_data());
  }
  // Runs before the fixture's members are destroyed, so the cache lets go of its archives while
  // their folder still exists.
  void TearDown() override { archive_mru_clear(); }
  // flags "-0" stores, "-9" deflates; members are paths under in/.
  std::string make_zip(const std::string& name, const std::string& flags, const std::string& members) {
    std::string path = (dir.path / name).string();
    std::string command = "cd '" + (dir.path / "in").string() + "' && zip -q " + flags + " '" + path + "' " + members;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  std::string write_zip(const std::string& name, const std::string& bytes) {
    std::string path = (dir.path / name).string();
    write_file(path, bytes);
    return path;
  }

  TempDir dir;
  testsupport::GlobalsGuard globals;
};

TEST_F(Zip, MembersFoundByBaseNameIgnoringCaseOrByLowerCaseCrcText) {
  const std::string rom1 = rom1_data();
  const std::string crc_lower = hex8(crc_of(other_data), false);
  const std::string crc_upper = hex8(crc_of(other_data), true);
  // With a CRC of digits only, both texts would be equal, and the table would demand that the same
  // request be found and not found.
  ASSERT_NE(crc_lower, crc_upper) << "the fixture's CRC needs a letter";
  struct Case {
    const char* name;
    std::string request;
    const std::string* expected;  // null: not in the archive
  };
  // Names match whole base names in any case, while the CRC text matches in lower case only. A
  // request with a folder fails even though the archive stores the member under exactly that name.
  const Case cases[] = {
      {"base name in upper case", "ROM1.BIN", &rom1},
      {"base name as stored", "rom1.bin", &rom1},
      {"mixed case, no folder", "Other.Bin", &other_data},
      {"crc in lower case", crc_lower, &other_data},
      {"crc in upper case", crc_upper, nullptr},
      {"folder in the request", "roms/rom1.bin", nullptr},
      {"prefix of the name", "rom1", nullptr},
      {"name plus a letter", "rom1.bin2", nullptr},
  };
  for (const char* flags : {"-0", "-9"}) {
    std::string path = make_zip(std::string("set") + flags + ".zip", flags, "roms/rom1.bin other.bin");
    ZipArchive* zip = archive_open(path.c_str());
    ASSERT_NE(zip, nullptr);
    // The first entry is the compressible rom1.bin, so its method shows whether the flag took
    // effect: 0 for stored, 8 for deflated. The 20 bytes of other.bin would be a poor witness, as
    // zip stores what does not shrink.
    ArchiveDirEntry* entry = archive_next_entry(zip);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->method, flags[1] == '0' ? 0 : 8) << "zip " << flags << " chose another method";
    archive_close(zip);
    for (const Case& c : cases) {
      uint8_t* buffer = nullptr;
      uint32_t length = 0;
      Output o = captured([&] {
        int result = load_zipped_file(path.c_str(), c.request.c_str(), &buffer, &length);
        // An absent member has its own result code, apart from the -1 of a broken archive, and is
        // silent on standard output, since a caller may go on to look elsewhere.
        EXPECT_EQ(result, c.expected ? 0 : zip_member_absent) << flags << " " << c.name;
      });
      EXPECT_EQ(o.out, "") << flags << " " << c.name;
      // The buffer is tested too, so that a failed load is recorded as a failed expectation and
      // does not crash the comparison.
      if (c.expected && buffer) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), *c.expected) << flags << " " << c.name;
      }
      // A loaded buffer belongs to the caller and is released with free; after a miss it is still
      // null, which free accepts.
      std::free(buffer);
    }
  }
}

TEST_F(Zip, MemberLengthAndCrcByNameElseByCrc) {
  std::string path = make_zip("set.zip", "-9", "roms/rom1.bin other.bin");
  const uint32_t rom1_crc = crc_of(rom1_data());
  const uint32_t other_crc = crc_of(other_data);
  const std::string other_crc_text = hex8(other_crc, false);
  struct Case {
    const char* name;
    const char* request;
    uint32_t crc_in;
    int result;
    uint32_t length;  // expected outputs; untouched (sentinels) when not found
    uint32_t crc;
  };
  // The CRC argument works both ways: it goes in as the fallback key, with 0 for none, and comes
  // out as the member's CRC. In the second row other_crc goes in, but the name matches first and
  // rom1_crc comes out. CRC text given as a name, which load_zipped_file accepts, finds nothing
  // here.
  const Case cases[] = {
      {"by name, case ignored", "ROM1.BIN", 0, 0, 4096, rom1_crc},
      {"name wins over crc", "rom1.bin", other_crc, 0, 4096, rom1_crc},
      {"by crc when the name misses", "missing.bin", other_crc, 0, static_cast<uint32_t>(other_data.size()), other_crc},
      {"name misses, no crc", "missing.bin", 0, -1, 777, 0},
      {"name and crc miss", "missing.bin", 0x12345678, -1, 777, 0x12345678},
      {"crc text is no name here", other_crc_text.c_str(), 0, -1, 777, 0},
  };
  for (const Case& c : cases) {
    // 777 is the length of neither member, so finding it afterwards proves that a miss wrote
    // nothing.
    uint32_t length = 777;
    uint32_t crc = c.crc_in;
    EXPECT_EQ(archive_member_crc(path.c_str(), c.request, &length, &crc), c.result) << c.name;
    EXPECT_EQ(length, c.length) << c.name;
    EXPECT_EQ(crc, c.crc) << c.name;
  }
}

TEST_F(Zip, WalkListsEveryEntryThenEndsAndRewinds) {
  std::string path = make_zip("set.zip", "-9", "roms/rom1.bin other.bin");
  ZipArchive* zip = archive_open(path.c_str());
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip->total_entries, 2);
  std::vector<std::string> names;
  while (ArchiveDirEntry* e = archive_next_entry(zip))
    names.push_back(e->name);
  EXPECT_EQ(names, (std::vector<std::string>{"roms/rom1.bin", "other.bin"}));
  // A finished walk stays finished: further calls return null until archive_rewind is called.
  EXPECT_EQ(archive_next_entry(zip), nullptr);
  archive_rewind(zip);
  ArchiveDirEntry* first = archive_next_entry(zip);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "roms/rom1.bin");
  EXPECT_EQ(first->uncompressed_size, 4096u);
  EXPECT_EQ(first->crc, crc_of(rom1_data()));
  // Closing the underlying file does not release the archive itself, so archive_close is still
  // needed afterwards.
  EXPECT_EQ(archive_file_close(zip), 0);
  EXPECT_EQ(archive_file_close(zip), 0);  // already closed
  archive_close(zip);
}

// Cached archives answer from their directory in memory even after their
// files are gone; an archive no longer cached must be opened again and fails.
TEST_F(Zip, CacheKeepsTheTwoMostRecentlyUsedArchives) {
  struct Case {
    const char* name;
    std::vector<const char*> loads;
    std::vector<const char*> cached;
    const char* evicted;
  };
  // In the second row, loading a and b leaves b in front of a; the second load of a swaps them, so
  // c pushes out b. A cache that dropped the oldest load would lose a instead.
  const Case cases[] = {
      {"three in turn", {"a", "b", "c"}, {"b", "c"}, "a"},
      {"a hit moves to the front", {"a", "b", "a", "c"}, {"a", "c"}, "b"},
  };
  for (const Case& c : cases) {
    archive_mru_clear();
    // The previous case deleted its archives, so all three are made again under the same names.
    for (const char* set : {"a", "b", "c"})
      make_zip(std::string(set) + ".zip", "-9", "roms/rom1.bin");
    auto zip_path = [&](const char* set) { return (dir.path / (std::string(set) + ".zip")).string(); };
    for (const char* set : c.loads) {
      uint8_t* buffer = nullptr;
      uint32_t length = 0;
      ASSERT_EQ(load_zipped_file(zip_path(set).c_str(), "rom1.bin", &buffer, &length), 0) << c.name << " " << set;
      std::free(buffer);
    }
    // With the files gone, only the cached directory can answer, which turns a successful lookup
    // into proof of a cache hit.
    for (const char* set : {"a", "b", "c"})
      fs::remove(zip_path(set));
    for (const char* set : c.cached) {
      uint32_t length = 0, crc = 0;
      EXPECT_EQ(archive_member_crc(zip_path(set).c_str(), "rom1.bin", &length, &crc), 0) << c.name << " " << set;
    }
    uint32_t length = 0, crc = 0;
    Output o = captured([&] {
      EXPECT_EQ(archive_member_crc(zip_path(c.evicted).c_str(), "rom1.bin", &length, &crc), -1) << c.name;
    });
    EXPECT_EQ(o.out, report(zip_path(c.evicted), hint_filesystem)) << c.name;
    EXPECT_TRUE(contains(o.err, logged(zip_path(c.evicted), "Opening for reading"))) << c.name << "\n" << o.err;
  }
}

TEST_F(Zip, DamagedArchivesFailToOpenWithTheirStep) {
  const ZipBytes good{read_file(make_zip("good.zip", "-9", "roms/rom1.bin other.bin"))};
  // Returns a changed copy and leaves good alone, so rows do not affect each other. The field is
  // counted from the start of the end record.
  auto patched = [&good](size_t field, int width, uint32_t value) {
    ZipBytes z = good;
    z.set(z.end() + field, width, value);
    return z.b;
  };
  // A complete end record and nothing else: 4 signature bytes and 18 zeros make 22 bytes, with no
  // entries, no directory and no comment.
  const std::string bare_end("PK\x05\x06" + std::string(18, '\0'));
  struct Case {
    const char* name;
    std::string bytes;  // written as the archive; "missing" writes nothing
    const char* step;
    const std::string* hint;
    const char* extra_log;
  };
  // Zero entries are logged under the disk step but shown with the hint for an empty archive,
  // unless a disk number is set, when the format hint wins. The row with a comment replaces the
  // last two bytes by length 3 and adds "abc"; its literal is split because \x00abc would be read
  // as one hex escape. For 3000 bytes the search windows are 1024, 2048 and 4096, so there are two
  // retries, and the third window covers everything. The last row makes offset plus size exceed
  // the file size by exactly one.
  const Case cases[] = {
      {"missing file", "missing", "Opening for reading", &hint_filesystem, nullptr},
      {"zero-length file", "", "Empty file", &hint_corrupt, nullptr},
      {"truncated to half", good.b.substr(0, good.b.size() / 2), "Reading ECD (end of central directory)", &hint_corrupt,
       nullptr},
      {"last bytes cut off", good.b.substr(0, good.b.size() - 4), "Reading ECD (end of central directory)", &hint_corrupt,
       nullptr},
      {"no end record in 3000 bytes", std::string(3000, 'x'), "Reading ECD (end of central directory)", &hint_corrupt,
       "Retry reading of zip ecd for 2048 bytes\noops no log file yet\nRetry reading of zip ecd for 4096 bytes\n"},
      {"zero entries", bare_end, "Cannot span disks", &hint_empty, nullptr},
      {"zero entries behind a comment", bare_end.substr(0, 20) + std::string("\x03\x00" "abc", 5), "Cannot span disks",
       &hint_empty, nullptr},
      {"zero entries on another disk", "PK\x05\x06" + std::string(1, '\x01') + std::string(17, '\0'),
       "Cannot span disks", &hint_format, nullptr},
      {"entries on this disk differ", patched(8, 2, 1), "Cannot span disks", &hint_format, nullptr},
      {"directory on another disk", patched(6, 2, 1), "Cannot span disks", &hint_format, nullptr},
      {"huge directory offset", patched(16, 4, 0xFFFFFF00u), "Seeking to central directory", &hint_corrupt, nullptr},
      {"huge directory size", patched(12, 4, 0xFFFFFF00u), "Reading central directory", &hint_corrupt, nullptr},
      {"directory one byte past the file", patched(12, 4, static_cast<uint32_t>(good.b.size() - good.get(good.end() + 16, 4) + 1)),
       "Reading central directory", &hint_corrupt, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new path for each case matters because a fault is shown only once per archive; a reused
    // name could leave the standard output empty.
    std::string path = (dir.path / ("bad" + std::to_string(n++) + ".zip")).string();
    if (c.bytes != "missing")
      write_file(path, c.bytes);
    // The non-null start value shows that archive_open really returned null. It is never
    // dereferenced.
    ZipArchive* zip = reinterpret_cast<ZipArchive*>(1);
    Output o = captured([&] { zip = archive_open(path.c_str()); });
    EXPECT_EQ(zip, nullptr) << c.name;
    EXPECT_EQ(o.out, report(path, *c.hint)) << c.name;
    EXPECT_TRUE(contains(o.err, logged(path, c.step))) << c.name << "\n" << o.err;
    if (c.extra_log) {
      EXPECT_TRUE(contains(o.err, c.extra_log)) << c.name << "\n" << o.err;
    }
  }
}

// The end record is searched in the last 1024 bytes, then in a window twice
// as large: a comment of up to 1002 bytes is found at once. A comment length
// beyond the bytes present is cut to them.
TEST_F(Zip, EndRecordFoundBehindLongCommentsAndCommentLengthClipped) {
  const ZipBytes good{read_file(make_zip("good.zip", "-9", "roms/rom1.bin"))};
  // With more than 44 bytes before the comment, the archive with 1002 comment bytes is over 1046
  // bytes long, so the first window of 1024 bytes cannot simply cover all of it.
  ASSERT_GT(good.b.size(), 22u + 1024u - 1002u);
  struct Case {
    const char* name;
    size_t appended;
    uint32_t field;
    int retries;
    uint16_t comment_length;
  };
  // The record and its comment must fit the window: 22 + 1002 = 1024 fits at once, 1025 needs the
  // 2048 window, and 3022 needs 4096. In the last two rows the field claims more than the bytes
  // appended, and the expected length is what is really there.
  const Case cases[] = {
      {"comment of 1002 bytes", 1002, 1002, 0, 1002},
      {"comment of 1003 bytes", 1003, 1003, 1, 1003},
      {"comment of 3000 bytes", 3000, 3000, 2, 3000},
      {"length field 500, no comment", 0, 500, 0, 0},
      {"length field 0xffff, 10 bytes", 10, 0xFFFF, 0, 10},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZipBytes z = good;
    // The length has to be written before the comment is appended, because end() counts back from
    // the end of the bytes.
    z.set(z.end() + 20, 2, c.field);
    z.b += std::string(c.appended, 'c');
    std::string path = write_zip("comment" + std::to_string(n++) + ".zip", z.b);
    ZipArchive* zip = nullptr;
    Output o = captured([&] { zip = archive_open(path.c_str()); });
    ASSERT_NE(zip, nullptr) << c.name << "\n" << o.out;
    EXPECT_EQ(o.out, "") << c.name;
    EXPECT_EQ(zip->comment_length, c.comment_length) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zip->comment), zip->comment_length),
              std::string(c.comment_length, 'c'))
        << c.name;
    // The whole log is rebuilt and compared for equality, so an unneeded retry fails as well as a
    // lacking one. Each text follows the notice that no log file is open; two retries name 2048
    // and then 4096 bytes.
    std::string retries;
    for (int r = 0, window = 2048; r < c.retries; ++r, window *= 2)
      retries += "oops no log file yet\nRetry reading of zip ecd for " + std::to_string(window) + " bytes\n";
    EXPECT_EQ(o.err, retries) << c.name;
    archive_close(zip);

    uint8_t* buffer = nullptr;
    uint32_t length = 0;
    captured([&] { EXPECT_EQ(load_zipped_file(path.c_str(), "rom1.bin", &buffer, &length), 0) << c.name; });
    EXPECT_EQ(length, 4096u) << c.name;
    std::free(buffer);
  }
}

TEST_F(Zip, BadDirectoryEntryEndsTheWalk) {
  const ZipBytes good{read_file(make_zip("good.zip", "-9", "roms/rom1.bin other.bin"))};
  // An entry is 46 fixed bytes plus its name, extra field and comment, whose lengths are at 28, 30
  // and 32. This is therefore the offset of the second entry within the directory.
  const uint32_t first_entry_length = static_cast<uint32_t>(46 + good.get(good.central(28), 2) +
                                                            good.get(good.central(30), 2) + good.get(good.central(32), 2));
  struct Case {
    const char* name;
    std::function<void(ZipBytes&)> patch;
    std::vector<std::string> walked;
  };
  // The directory size of 40 is less than the 46 fixed bytes of one entry. In the last row it
  // takes in the first entry, the second's fixed part and 3 of the 9 bytes of "other.bin", so the
  // walk yields one name before it fails.
  const Case cases[] = {
      {"first name runs past the directory", [](ZipBytes& z) { z.set(z.central(28), 2, 0xFFFF); }, {}},
      {"directory shorter than a fixed part", [](ZipBytes& z) { z.set(z.end() + 12, 4, 40); }, {}},
      {"second entry cut in its name",
       [first_entry_length](ZipBytes& z) { z.set(z.end() + 12, 4, first_entry_length + 46 + 3); },
       {"roms/rom1.bin"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZipBytes z = good;
    c.patch(z);
    std::string path = write_zip("walk" + std::to_string(n++) + ".zip", z.b);
    ZipArchive* zip = archive_open(path.c_str());
    // Opening succeeds although an entry is bad: entries are checked only when the walk reaches
    // them.
    ASSERT_NE(zip, nullptr) << c.name;
    std::vector<std::string> walked;
    // A bad entry ends the loop with null just as a normal end does, so the output is what tells
    // the two apart.
    Output o = captured([&] {
      while (ArchiveDirEntry* e = archive_next_entry(zip))
        walked.push_back(e->name);
    });
    EXPECT_EQ(walked, c.walked) << c.name;
    EXPECT_EQ(o.out, report(path, hint_corrupt)) << c.name;
    EXPECT_TRUE(contains(o.err, logged(path, "Invalid filename length in directory"))) << c.name << "\n" << o.err;
    archive_close(zip);
  }
}

// A lookup tries one archive under several names: its fault is shown once,
// each archive's own, while the log keeps every failing step; clearing the
// cache starts afresh.
TEST_F(Zip, EachBrokenArchiveIsReportedOnceAndLoggedEveryTime) {
  const std::string broken = write_zip("broken.zip", std::string(3000, 'x'));
  ZipBytes member{read_file(make_zip("member.zip", "-9", "roms/rom1.bin"))};
  // Deflate keeps the block type in bits 1 and 2 of the first byte; in 0xff both are set, which is
  // the reserved type. The directory stays intact, so the archive opens and only unpacking fails.
  member.b.at(member.data()) = '\xff';  // an invalid block type
  const std::string bad_member = write_zip("bad_member.zip", member.b);
  const std::string ecd = "Reading ECD (end of central directory)";
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  uint8_t* buffer = nullptr;
  uint32_t length = 0, crc = 0;
  Output o = captured([&] {
    // Each round opens broken twice and loads bad_member once. Three rounds therefore log 6 and 3
    // failing steps, while standard output shows one report for each archive, in the order they
    // first failed.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(load_zipped_file(broken.c_str(), "rom1.bin", &buffer, &length), -1);
      EXPECT_EQ(archive_member_crc(broken.c_str(), "rom1.bin", &length, &crc), -1);
      EXPECT_EQ(load_zipped_file(bad_member.c_str(), "rom1.bin", &buffer, &length), -1);
    }
  });
  EXPECT_EQ(o.out, report(broken, hint_corrupt) + report(bad_member, hint_corrupt));
  EXPECT_EQ(count(o.err, logged(broken, ecd)), 6) << o.err;
  EXPECT_EQ(count(o.err, logged(bad_member, "Inflating compressed data")), 3) << o.err;

  // Clearing the cache also forgets which archives were reported, so the same fault is printed
  // again.
  archive_mru_clear();
  o = captured([&] { EXPECT_EQ(load_zipped_file(broken.c_str(), "rom1.bin", &buffer, &length), -1); });
  EXPECT_EQ(o.out, report(broken, hint_corrupt));
}

// Each case damages the first member of a one-member archive; the load fails
// with its two output lines, its step in the log, and archive_read_member's
// result code (checked only where a buffer of the claimed size is sane).
TEST_F(Zip, DamagedMembersFailWithTheirStepAndResult) {
  struct Case {
    const char* name;
    const char* members;
    const char* flags;
    std::function<void(ZipBytes&)> patch;
    const char* step;
    const std::string* hint;
    const char* extra_log;
    int read_result;  // 0: not checked
  };
  // Sets compressed and uncompressed size alike, so a stored member passes the check that they are
  // equal and fails at a later one.
  auto sizes = [](ZipBytes& z, uint32_t size) {
    z.set(z.central(20), 4, size);
    z.set(z.central(24), 4, size);
  };
  const char* const too_large = "Uncompressed size larger than the archive can hold";
  // The hint gives the claimed size and the limit in bytes, here 67108865 and 67108864.
  const std::string hint_big_over_cap =
      "The file big.bin in it is too large to load (" + std::to_string(member_cap + 1) + " bytes, at most " +
      std::to_string(member_cap) + ")";
  // Each patch has to get past the checks that come before the one it aims at. Stored data as long
  // as the whole archive is a size the file could hold, but it starts behind a header and so runs
  // off the end; 0x7FFFFFFF is already refused by the size check. Deflate expands at most about
  // 1032 times, so a claim of 1032 times the compressed size plus 1025 is refused without
  // unpacking.
  const Case cases[] = {
      {"unsupported method", "roms/rom1.bin", "-0", [](ZipBytes& z) { z.set(z.central(10), 2, 12); },
       "Compression method unsupported", &hint_format, nullptr, -2},
      {"unsupported method on data smaller than it unpacks to: unsupported, not corrupt", "roms/rom1.bin", "-9",
       [](ZipBytes& z) { z.set(z.central(10), 2, 12); }, "Compression method unsupported", &hint_format, nullptr, -2},
      {"stored sizes differ", "roms/rom1.bin", "-0",
       [](ZipBytes& z) { z.set(z.central(24), 4, z.get(z.central(20), 4) + 1); },
       "Wrong uncompressed size in store compression", &hint_corrupt, nullptr, -3},
      {"stored data past the file", "roms/rom1.bin", "-0",
       [&sizes](ZipBytes& z) { sizes(z, static_cast<uint32_t>(z.b.size())); }, "Reading compressed data",
       &hint_corrupt, nullptr, -1},
      {"stored size beyond the file", "roms/rom1.bin", "-0", [&sizes](ZipBytes& z) { sizes(z, 0x7FFFFFFF); },
       too_large, &hint_corrupt, nullptr, 0},
      {"header offset past the file", "roms/rom1.bin", "-0",
       [](ZipBytes& z) { z.set(z.central(42), 4, 0xFFFFFF00u); }, "Seeking to header", &hint_corrupt, nullptr, -1},
      {"header cut by the file's end", "roms/rom1.bin", "-0",
       [](ZipBytes& z) { z.set(z.central(42), 4, static_cast<uint32_t>(z.b.size() - 10)); }, "Reading header",
       &hint_corrupt, nullptr, -1},
      {"local name length past the file", "roms/rom1.bin", "-0",
       [](ZipBytes& z) { z.set(z.local(26), 2, 0xFFFF); }, "Seeking to compressed data", &hint_corrupt, nullptr, -1},
      {"version too new", "roms/rom1.bin", "-9", [](ZipBytes& z) { z.set(z.central(6), 1, 45); }, "Version too new",
       &hint_format, nullptr, -2},
      {"other host system", "roms/rom1.bin", "-9", [](ZipBytes& z) { z.set(z.central(7), 1, 3); },
       "OS not supported", &hint_format, nullptr, -2},
      {"member on another disk", "roms/rom1.bin", "-9", [](ZipBytes& z) { z.set(z.central(34), 2, 1); },
       "Cannot span disks", &hint_format, nullptr, -2},
      {"stream ends before the buffer is full", "roms/rom1.bin", "-9",
       [](ZipBytes& z) { z.set(z.central(24), 4, z.get(z.central(24), 4) + 10); }, "Inflating compressed data",
       &hint_corrupt, "zip size mismatch. 0\n", -3},
      {"compressed size short of the stream", "roms/rom1.bin", "-9",
       [](ZipBytes& z) { z.set(z.central(20), 4, z.get(z.central(20), 4) - 2); }, "Inflating compressed data",
       &hint_corrupt, "inflate error: compressed size too small\n", -3},
      {"invalid block type", "roms/rom1.bin", "-9", [](ZipBytes& z) { z.b.at(z.data()) = '\xff'; },
       "Inflating compressed data", &hint_corrupt, "inflate error: -3\n", -3},
      {"huge uncompressed size", "roms/rom1.bin", "-9", [](ZipBytes& z) { z.set(z.central(24), 4, 0xFFFFFFFFu); },
       too_large, &hint_corrupt, nullptr, 0},
      {"beyond deflate's expansion", "roms/rom1.bin", "-9",
       [](ZipBytes& z) { z.set(z.central(24), 4, z.get(z.central(20), 4) * 1032 + 1025); }, too_large,
       &hint_corrupt, nullptr, 0},
      {"big member at the 64 MB cap", "big.bin", "-9", [](ZipBytes& z) { z.set(z.central(24), 4, member_cap); },
       "Inflating compressed data", &hint_corrupt, "zip size mismatch. 0\n", 0},
      {"big member over the 64 MB cap: too large, not corrupt", "big.bin", "-9",
       [](ZipBytes& z) { z.set(z.central(24), 4, member_cap + 1); }, "Uncompressed size over the 64 MB limit",
       &hint_big_over_cap, nullptr, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZipBytes z{read_file(make_zip("src" + std::to_string(n) + ".zip", c.flags, c.members))};
    if (std::string(c.members) == "big.bin") {
      // The two rows about the limit need a deflated member whose possible expansion exceeds it:
      // about 75000 * 1032 = 77400000 against 67108864. Otherwise the check against the archive's
      // size would refuse it first. The product is taken in 64 bits so that it cannot wrap.
      ASSERT_EQ(z.get(z.central(10), 2), 8u);
      ASSERT_GT(uint64_t{z.get(z.central(20), 4)} * 1032, uint64_t{member_cap}) << "the big member must compress worse";
    }
    c.patch(z);
    std::string path = write_zip("member" + std::to_string(n++) + ".zip", z.b);
    // Requests with a folder are never found, so the member is asked for by its base name.
    std::string base = fs::path(c.members).filename().string();
    uint8_t* buffer = nullptr;
    uint32_t length = 0;
    Output o = captured([&] { EXPECT_EQ(load_zipped_file(path.c_str(), base.c_str(), &buffer, &length), -1) << c.name; });
    // A failed load leaves the caller's pointer null, so there is nothing to free.
    EXPECT_EQ(buffer, nullptr) << c.name;
    EXPECT_EQ(o.out, report(path, *c.hint)) << c.name;
    EXPECT_TRUE(contains(o.err, logged(path, c.step))) << c.name << "\n" << o.err;
    if (c.extra_log) {
      EXPECT_TRUE(contains(o.err, c.extra_log)) << c.name << "\n" << o.err;
    }
    // Every row must fail, so 0 is free to mean unchecked. The codes fall into three groups: -1
    // for a failed seek or read, -2 for an unsupported feature and -3 for bad data. Rows that
    // claim gigabytes must keep 0, because the buffer below is allocated from the claimed size.
    if (c.read_result != 0) {
      ZipArchive* zip = archive_open(path.c_str());
      ASSERT_NE(zip, nullptr) << c.name;
      ArchiveDirEntry* entry = archive_next_entry(zip);
      ASSERT_NE(entry, nullptr) << c.name;
      std::vector<uint8_t> out(entry->uncompressed_size + 1u);
      captured([&] { EXPECT_EQ(archive_read_member(zip, entry, out.data()), c.read_result) << c.name; });
      archive_close(zip);
    }
  }
}

// Data without the CRC its directory records is a damaged member for every
// reader: the load, the member check and the checked CRC lookup refuse it
// with the corrupt-archive report and a logged step that names both CRCs,
// while the directory alone still answers with what it records.
TEST_F(Zip, MembersWhoseDataFailsTheirRecordedCrcAreRefused) {
  const std::string rom1 = rom1_data();
  std::string flipped = rom1;
  // The same change as the patch in the third row makes to the archive, so crc_of(flipped) is the
  // CRC of what that stored member yields.
  flipped[0] = static_cast<char>(flipped[0] ^ 0x5a);
  struct Case {
    const char* name;
    const char* flags;
    std::function<void(ZipBytes&)> patch;  // null: the archive as zip made it
    uint32_t data_crc;                     // of the member as it comes out
  };
  // Flipping one bit makes the recorded CRC differ from the true one whatever its value, and
  // leaves the data as it was.
  auto other_crc = [](ZipBytes& z) { z.set(z.central(16), 4, z.get(z.central(16), 4) ^ 0x00010000u); };
  const Case cases[] = {
      {"stored, whole", "-0", nullptr, crc_of(rom1)},
      {"deflated, whole", "-9", nullptr, crc_of(rom1)},
      {"stored, a data byte flipped", "-0", [](ZipBytes& z) { z.b.at(z.data()) ^= 0x5a; }, crc_of(flipped)},
      {"stored, another CRC in the directory", "-0", other_crc, crc_of(rom1)},
      {"deflated, another CRC in the directory", "-9", other_crc, crc_of(rom1)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipBytes z{read_file(make_zip("src" + std::to_string(n) + ".zip", c.flags, "roms/rom1.bin"))};
    if (c.patch)
      c.patch(z);
    const bool damaged = c.patch != nullptr;
    // Read after the patch, so it is the value the reader will find, whether or not it was
    // changed.
    const uint32_t recorded = z.get(z.central(16), 4);
    const std::string path = write_zip("crc" + std::to_string(n++) + ".zip", z.b);
    // The step gives the member's stored name with its folder, then the CRC of the data, then the
    // recorded one, both in lower case.
    const std::string step = "Data of roms/rom1.bin fails its CRC check (" + hex8(c.data_crc, false) +
                             ", the directory records " + hex8(recorded, false) + ")";

    uint8_t* buffer = nullptr;
    uint32_t length = 0;
    Output o = captured([&] { EXPECT_EQ(load_zipped_file(path.c_str(), "rom1.bin", &buffer, &length), damaged ? -1 : 0); });
    EXPECT_EQ(buffer == nullptr, damaged);
    std::free(buffer);
    EXPECT_EQ(o.out, damaged ? report(path, hint_corrupt) : "");
    EXPECT_EQ(contains(o.err, logged(path, step)), damaged) << o.err;

    uint32_t crc = 0;
    length = 0;
    // Succeeds on damaged members too, since it reports the directory's values and does not unpack
    // the data.
    EXPECT_EQ(archive_member_crc(path.c_str(), "rom1.bin", &length, &crc), 0);
    EXPECT_EQ(crc, recorded);
    EXPECT_EQ(length, 4096u);

    archive_mru_clear();  // the archive's fault may be shown again
    crc = 0;
    length = 777;
    o = captured([&] { EXPECT_EQ(archive_member_crc_checked(path.c_str(), "rom1.bin", &length, &crc), damaged ? -1 : 0); });
    EXPECT_EQ(o.out, damaged ? report(path, hint_corrupt) : "");
    // A refused lookup leaves both outputs alone: length stays 777 and crc stays 0, the values set
    // before the call.
    EXPECT_EQ(length, damaged ? 777u : 4096u);
    EXPECT_EQ(crc, damaged ? 0u : crc_of(rom1));

    ZipArchive* zip = archive_open(path.c_str());
    ASSERT_NE(zip, nullptr);
    ArchiveDirEntry* entry = archive_next_entry(zip);
    ASSERT_NE(entry, nullptr);
    std::vector<uint8_t> out(entry->uncompressed_size);
    captured([&] {
      // The check needs no output buffer yet gives the same code as a real read. Running the read
      // second on the same archive also shows that the check leaves it usable.
      EXPECT_EQ(archive_check_member(zip, entry), damaged ? -3 : 0);
      EXPECT_EQ(archive_read_member(zip, entry, out.data()), damaged ? -3 : 0);
    });
    archive_close(zip);
  }
}

}  // namespace
