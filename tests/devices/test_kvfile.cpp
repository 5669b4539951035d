// The ini-like key/value file: sections, entry lines, string escapes and
// numeric arrays as read, the exact text the writers produce, round trips,
// and files that are cut short, too long or not text at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "src/devices/kvfile.h"
#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

class KvFileTest : public testing::Test {
 protected:
  TempDir tmp;
  // Built from tmp, so tmp has to stay declared before it: members are initialised in the order of
  // their declaration.
  std::string path = (tmp.path / "test.ini").string();

  KvFile* open_text(const std::string& text) {
    write_file(path, text);
    return kvfile_open_read(path.c_str());
  }
};

// The buffer starts full of '#' and strnlen stops at its end, so a value stored without a
// terminator shows up with trailing '#' instead of being read past the end. An absent key and an
// empty value both come back as an empty string.
std::string string_value(KvFile* f, const char* section, int index, const char* key, int size = 64) {
  std::vector<char> buffer(size, '#');
  kvfile_string_value(f, section, index, key, buffer.data(), size);
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  int index;
  const char* key;
  std::string want;  // the string value (64-byte buffer), "" when absent
};

// Line lengths decide some cases: key= and 2043 v's make 2047 characters, the longest line taken
// whole, while long= and 2100 x's make 2105 and end the section. Behind 2047 blanks [sys] is still
// the tail of its line and no header. Of \1011 the escape uses 101, giving A, and the last 1 stays
// text.
TEST_F(KvFileTest, StringValuesAsRead) {
  const ReadCase cases[] = {
      {"plain", "[sys]\nkey=value\n", "sys", 0, "key", "value"},
      {"header in capitals, asked in lower case", "[SYS]\nkey=value\n", "sys", 0, "key", "value"},
      {"keys ignore case", "[sys]\nKey=value\n", "sys", 0, "kEY", "value"},
      {"blanks around '=': trailing ones of the value stay", "[sys]\nkey \t = \t value  \n", "sys", 0, "key",
       "value  "},
      {"index 2 is the .2 header", "[sys]\nkey=zero\n[sys.2]\nkey=two\n", "sys", 2, "key", "two"},
      {"index 0 is the bare header", "[sys.2]\nkey=two\n[sys]\nkey=zero\n", "sys", 0, "key", "zero"},
      {"text after the header's ']' is ignored", "[sys] ; the system\nkey=value\n", "sys", 0, "key", "value"},
      {"a longer name is another section", "[system]\nkey=wrong\n[sys]\nkey=right\n", "sys", 0, "key", "right"},
      {"octal and character escapes", "[sys]\nkey=\\101\\102C\\[x\\]\\\\\n", "sys", 0, "key", "ABC[x]\\"},
      {"three octal digits at most", "[sys]\nkey=\\1011\n", "sys", 0, "key", "A1"},
      {"a backslash ending the line", "[sys]\nkey=ab\\\n", "sys", 0, "key", "ab"},
      {"comments and empty lines are skipped", "[sys]\n\n# note\n; note\nkey=value\n", "sys", 0, "key", "value"},
      {"a line without '=' ends the section", "[sys]\nno equals\nkey=value\n", "sys", 0, "key", ""},
      {"the next header ends the section", "[sys]\n[other]\nkey=value\n", "sys", 0, "key", ""},
      {"carriage returns end lines", "[sys]\rfirst=1x\r\nkey=value\r", "sys", 0, "key", "value"},
      {"a last line without a line end", "[sys]\nkey=value", "sys", 0, "key", "value"},
      {"an empty value", "[sys]\nkey=\n", "sys", 0, "key", ""},
      {"no such section", "[other]\nkey=value\n", "sys", 0, "key", ""},
      {"a header cut short is no header", "[sy", "sys", 0, "key", ""},
      {"a line too long ends the section", "[sys]\nlong=" + std::string(2100, 'x') + "\nkey=value\n", "sys", 0,
       "key", ""},
      {"an over-long line hides no header", "[x]\n" + std::string(2047, ' ') + "[sys]\nkey=value\n", "sys", 0, "key",
       ""},
      {"a line of 2047 characters is whole", "[sys]\nkey=" + std::string(2043, 'v') + "\n", "sys", 0, "key",
       std::string(63, 'v')},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    KvFile* f = open_text(c.text);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(string_value(f, c.section, c.index, c.key), c.want);
    kvfile_close(f);
  }
}

// The two outcomes treat the rest of the buffer differently: for the absent key all 8 bytes become
// zero; for the present one with size 4, three characters and a terminator are written and the
// other four bytes stay as they were.
TEST_F(KvFileTest, AnAbsentKeyFillsTheWholeBufferWithZerosAndAPresentOneIsCutToSize) {
  KvFile* f = open_text("[sys]\nkey=ghijkl\n");
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  kvfile_string_value(f, "sys", 0, "none", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(8, '\0'));
  std::memset(buffer, '#', sizeof buffer);
  kvfile_string_value(f, "sys", 0, "key", buffer, 4);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("ghi\0####", 8));
  kvfile_close(f);
}

// The number of hex digits decides the element width: 1 or 2 give bytes, 4 give 16-bit elements, 5
// to 8 give 32-bit ones, and 9 make the value plain text. Each entry is read with the call for its
// width.
TEST_F(KvFileTest, NumericValues) {
  KvFile* f = open_text(
      "[sys]\n"
      "bytes=41 42\n"
      "words=1234 abcd 0001\n"
      "longs=DEADBEEF 00000001\n"
      "short=F\n"
      "six=123456 1\n"
      "nine=123456789\n");
  // The nines show how far the call writes: two bytes are stored, so the last two of the four
  // asked for keep their 9.
  uint8_t b[4] = {9, 9, 9, 9};
  kvfile_u8_values(f, "sys", 0, "bytes", b, 4);
  EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0x41, 0x42, 9, 9}));  // min(count, stored)
  uint16_t w[2] = {};
  kvfile_u16_values(f, "sys", 0, "words", w, 2);
  EXPECT_EQ(std::vector<int>(w, w + 2), (std::vector<int>{0x1234, 0xabcd}));
  uint32_t l[2] = {};
  kvfile_u32_values(f, "sys", 0, "longs", l, 2);
  EXPECT_EQ(l[0], 0xDEADBEEFu);
  EXPECT_EQ(l[1], 1u);
  kvfile_u8_values(f, "sys", 0, "short", b, 1);
  EXPECT_EQ(b[0], 0x0F);
  kvfile_u32_values(f, "sys", 0, "six", l, 2);  // 5-8 digits are 32-bit elements
  EXPECT_EQ(l[0], 0x123456u);
  EXPECT_EQ(l[1], 1u);
  EXPECT_EQ(string_value(f, "sys", 0, "nine"), "123456789");  // too wide for a number: text
  // Unlike a short array, an absent key clears every element asked for.
  uint16_t absent[3] = {7, 7, 7};
  kvfile_u16_values(f, "sys", 0, "none", absent, 3);
  EXPECT_EQ(std::vector<int>(absent, absent + 3), (std::vector<int>{0, 0, 0}));
  kvfile_close(f);
}

// A lookup reads on from where the last one stopped, and entries gathered earlier are found by key
// whatever section is asked for. That is why x is found while [b] is named.
TEST_F(KvFileTest, ReadingOnlyGoesForwardAndKeepsEarlierEntries) {
  const std::string text = "[a]\nx=in a\n[b]\ny=in b\n";
  KvFile* f = open_text(text);
  EXPECT_EQ(string_value(f, "a", 0, "x"), "in a");
  EXPECT_EQ(string_value(f, "b", 0, "y"), "in b");  // the header that ended [a] is still read
  EXPECT_EQ(string_value(f, "b", 0, "x"), "in a");  // [a]'s entries stay in the list
  kvfile_close(f);

  f = open_text(text);
  EXPECT_EQ(string_value(f, "b", 0, "y"), "in b");
  // Drops the gathered entries but does not rewind the file, so [a], which lies before the
  // position, cannot be loaded again through this handle.
  kvfile_entries_release(f);
  EXPECT_EQ(string_value(f, "a", 0, "x"), "");  // behind the position of [b]
  kvfile_close(f);
  f = kvfile_open_read(path.c_str());
  EXPECT_EQ(string_value(f, "a", 0, "x"), "in a");  // a fresh handle starts at the top
  kvfile_close(f);
}

// Were the next load to start in the middle of the cut line, its first characters would be [b] and
// key would read hidden. Only the [b] that begins a line of its own counts.
TEST_F(KvFileTest, TheRestOfAnOverLongEntryLineIsNoLineForTheNextLoad) {
  // the 2047 characters of "long=xxx..." end right before a "[b]" of the same line
  KvFile* f = open_text("[a]\nlong=" + std::string(2042, 'x') + "[b]\nkey=hidden\n[b]\nkey=real\n");
  EXPECT_EQ(string_value(f, "a", 0, "long"), "");
  EXPECT_EQ(string_value(f, "b", 0, "key"), "real");
  kvfile_close(f);
}

TEST_F(KvFileTest, OpenRefusesNoPathAnEmptyOneAndAMissingFile) {
  EXPECT_EQ(kvfile_open_read(nullptr), nullptr);
  EXPECT_EQ(kvfile_open_read(""), nullptr);
  EXPECT_EQ(kvfile_open_read((tmp.path / "none.ini").c_str()), nullptr);
  EXPECT_EQ(kvfile_open_write(nullptr), nullptr);
  EXPECT_EQ(kvfile_open_write(""), nullptr);
  EXPECT_EQ(kvfile_open_write((tmp.path / "no/such/folder.ini").c_str()), nullptr);
  kvfile_close(nullptr);
}

// Brackets and the backslash get a backslash before them, and the bytes 0x01 and 0xE9 become three
// octal digits, 001 and 351. A header is written when the section or index changes, case ignored,
// with an empty line before each but the first.
TEST_F(KvFileTest, WritersProduceTheFormat) {
  KvFile* f = kvfile_open_write(path.c_str());
  ASSERT_NE(f, nullptr);
  kvfile_string_write(f, "sys", 0, "name", "Game [v1] \\ \x01\xe9~_^]");
  kvfile_string_write(f, "SYS", 0, "same", "no new header");
  const uint8_t bytes[3] = {0x00, 0x7f, 0xff};
  kvfile_u8_write(f, "sys", 2, "b", bytes, 3);
  uint8_t seventeen[17];
  for (int i = 0; i < 17; ++i) seventeen[i] = static_cast<uint8_t>(i);
  // One byte more than a row of 16 holds, so the array is split and each row's key carries the hex
  // offset of its first element: 0000, then 0010 for 16.
  kvfile_u8_write(f, "sys", 2, "long", seventeen, 17);
  const uint16_t words[9] = {1, 2, 3, 4, 5, 6, 7, 8, 0xabcd};
  // The offset counts elements and not bytes: a row takes 8 words, so the ninth stands at 0008 and
  // not at 0010.
  kvfile_u16_write(f, "other", 0, "w", words, 9);
  const uint32_t longs[2] = {0xdeadbeef, 1};
  kvfile_u32_write(f, "other", 0, "l", longs, 2);
  kvfile_section_write(f, "last", 0);
  kvfile_close(f);
  EXPECT_EQ(read_file(path),
            "[sys]\n"
            "name=Game \\[v1\\] \\\\ \\001\\351~_^\\]\n"
            "same=no new header\n"
            "\n[sys.2]\n"
            "b=00 7F FF\n"
            "long.0000=00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
            "long.0010=10\n"
            "\n[other]\n"
            "w.0000=0001 0002 0003 0004 0005 0006 0007 0008\n"
            "w.0008=ABCD\n"
            "l=DEADBEEF 00000001\n"
            "\n[last]\n");
}

TEST_F(KvFileTest, WhatIsWrittenReadsBack) {
  // Starts at 1, as a zero byte would end the C string given to the writer.
  std::string all_bytes;
  for (int c = 1; c < 256; ++c) all_bytes += static_cast<char>(c);
  struct Text {
    const char* key;
    std::string value;
  };
  // Texts that need care on the way back: blanks after '=' are skipped on reading, 1982 and AB CD
  // look like numbers, and a 7 behind an octal code must not join it. The literal with the 7 is
  // split because \x017 would be a single character.
  const Text texts[] = {
      {"plain", "Donkey Kong"},        {"leading blanks", "  two"},       {"hex digits", "1982"},
      {"hex and blanks", "AB CD"},    {"trailing blank", "x "},          {"escapes", "[\\]"},
      {"digit after a code", "\x01" "7"}, {"every byte", all_bytes},       {"empty", ""},
  };
  std::vector<uint8_t> bytes(40);
  std::vector<uint16_t> words(20);
  std::vector<uint32_t> longs(9);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 4099);
  for (size_t i = 0; i < longs.size(); ++i) longs[i] = static_cast<uint32_t>(i * 0x10203041u);

  KvFile* f = kvfile_open_write(path.c_str());
  for (const Text& t : texts) kvfile_string_write(f, "texts", 0, t.key, t.value.c_str());
  kvfile_u8_write(f, "arrays", 1, "bytes", bytes.data(), 40);
  kvfile_u16_write(f, "arrays", 1, "words", words.data(), 20);
  kvfile_u32_write(f, "arrays", 1, "longs", longs.data(), 9);
  kvfile_close(f);

  f = kvfile_open_read(path.c_str());
  // The sections are read in the order they were written, as a handle only moves forward. The size
  // 512 holds the 255-character value, which the default 64 would cut.
  for (const Text& t : texts)
    EXPECT_EQ(string_value(f, "texts", 0, t.key, 512), t.value) << t.key;
  std::vector<uint8_t> b(40);
  std::vector<uint16_t> w(20);
  std::vector<uint32_t> l(9);
  kvfile_u8_values(f, "arrays", 1, "bytes", b.data(), 40);
  kvfile_u16_values(f, "arrays", 1, "words", w.data(), 20);
  kvfile_u32_values(f, "arrays", 1, "longs", l.data(), 9);
  EXPECT_EQ(b, bytes);
  EXPECT_EQ(w, words);
  EXPECT_EQ(l, longs);
  kvfile_close(f);
}

// After k=01 the row k.0001=02 fits: it starts at element 1 and has the same width, so k reads 1,
// 2. The other rows are refused and end the section there, hence the key after reads as absent;
// 0203, for instance, is a 16-bit element behind a byte.
TEST_F(KvFileTest, RowsThatDoNotContinueAnArrayEndTheSection) {
  struct Case {
    const char* name;
    const char* text;
    const char* later;  // what "after" reads
    int k0, k1;         // the array k read as bytes
  };
  const Case cases[] = {
      {"an offset with no array before it", "[s]\nk.0010=01\nafter=x\n", "", 0, 0},
      {"an offset past any size", "[s]\nk=01\nk.FFFFFFFF=02\nafter=x\n", "", 1, 0},
      {"a row of another width", "[s]\nk=01\nk.0001=0203\nafter=x\n", "", 1, 0},
      {"text in a row", "[s]\nk=01\nk.0001=text\nafter=x\n", "", 1, 0},
      {"a continuing row", "[s]\nk=01\nk.0001=02\nafter=x\n", "x", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KvFile* f = open_text(c.text);
    EXPECT_EQ(string_value(f, "s", 0, "after"), c.later);
    uint8_t k[2] = {};
    kvfile_u8_values(f, "s", 0, "k", k, 2);
    EXPECT_EQ(k[0], c.k0);
    EXPECT_EQ(k[1], c.k1);
    kvfile_close(f);
  }
}

TEST_F(KvFileTest, BinaryJunkReadsAsNothing) {
  std::string junk;
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A fixed generator from a fixed start, so a failure can be repeated. The unsigned product
    // wraps modulo 2^32, and the top byte is taken because the low bits of such a generator repeat
    // after short periods.
    x = x * 1103515245u + 12345u;
    junk += static_cast<char>(x >> 24);
  }
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"junk alone", junk},
      {"junk under the header", "[sys]\n" + junk},
      {"an over-long line of '='", "[sys]\n" + std::string(5000, '=') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KvFile* f = open_text(c.text);
    ASSERT_NE(f, nullptr) << "any file opens";
    EXPECT_EQ(string_value(f, "sys", 0, "key"), "");
    uint32_t l[4] = {7, 7, 7, 7};
    kvfile_u32_values(f, "sys", 0, "key", l, 4);
    EXPECT_EQ(std::vector<uint32_t>(l, l + 4), std::vector<uint32_t>(4, 0)) << "an absent key reads as zeros";
    kvfile_close(f);
  }
}

}  // namespace
