/*
 * Exercises the osd_handle_* calls on FakeFileHandle structs that the tests fill in themselves.
 * Kinds 1 and 2 are served from a memory block, a handle left at kind 0 with a FILE* is served
 * from that stream, and kind 7 stands for a handle that answers as empty. Both kinds of handle
 * carry a position from call to call, so the expectations within a test depend on the reads and
 * seeks before them. Each handle built here ends in osd_handle_close.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/host/fileio.h"
#include "src/osd.h"
#include "support/process.h"

namespace {

// A handle as osd_fopen makes them: calloc'd, the image owned by the handle.
FakeFileHandle* memory_handle(const char* bytes, int length, int kind = 1) {
  // The zeroed struct matters: the position starts at byte 0 and the end flag is clear without
  // being set here.
  auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
  h->kind = kind;
  h->length = length;
  // malloc(0) may return null, so empty contents still ask for one byte.
  h->data = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  std::memcpy(h->data, bytes, length);
  return h;
}

FakeFileHandle* stream_handle(const std::string& contents) {
  auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
  // The kind stays 0 from calloc. tmpfile opens for binary reading and writing, so the same handle
  // serves read and write tests.
  h->file = std::tmpfile();
  std::fwrite(contents.data(), 1, contents.size(), h->file);
  // Besides going back to byte 0, this is the repositioning C requires between writing a stream
  // and reading it.
  std::rewind(h->file);
  return h;
}

TEST(HandleMemory, ReadsInPiecesAndSetsEndOnlyWhenARequestPassesIt) {
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    FakeFileHandle* h = memory_handle("0123456789", 10, kind);
    char buf[16] = {};
    struct Step {
      int want, got, at_end;
    } steps[] = {{4, 4, 0}, {4, 4, 0}, {4, 2, 1}, {4, 0, 1}};
    for (const Step& s : steps) {
      EXPECT_EQ(osd_handle_read(h, buf, s.want), s.got);
      EXPECT_EQ(osd_handle_at_end(h), s.at_end);
    }
    // The third read put "89" at the front of the buffer, and the empty fourth read must not touch
    // it.
    EXPECT_EQ(std::string(buf, 2), "89");

    // The end flag is still 1 here, so the 0 expected below also shows that it does not outlive
    // going back.
    osd_handle_seek(h, 0, 0);
    EXPECT_EQ(osd_handle_read(h, buf, 10), 10);
    EXPECT_EQ(osd_handle_at_end(h), 0) << "a read that ends exactly at the end";
    EXPECT_EQ(osd_handle_length(h), 10);
    osd_handle_close(h);
  }
}

TEST(HandleMemory, SeeksFromEachOriginAndNeverReadsOutside) {
  FakeFileHandle* h = memory_handle("0123456789", 10);
  char buf[8] = {};
  // The cases share one handle and run in order: "start 3" reads 4 bytes and leaves position 7, so
  // the next case's +2 lands on 9, the last byte.
  struct Case {
    const char* name;
    int offset, whence, expect_read;
    char first;
  } cases[] = {
      {"end -1", -1, 2, 1, '9'},
      {"start 3", 3, 0, 4, '3'},
      {"current +2 after 4 read", 2, 1, 1, '9'},
      {"before the start", -5, 0, 0, 0},
      {"far past the end", INT_MAX, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seek answers 0 even for a position outside the data; only the read after it shows the
    // difference.
    EXPECT_EQ(osd_handle_seek(h, c.offset, c.whence), 0);
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(osd_handle_read(h, buf, 4), c.expect_read);
    if (c.expect_read) {
      EXPECT_EQ(buf[0], c.first);
    }
  }
  // A current-relative seek past INT_MAX stays out of reach, not wrapped.
  osd_handle_seek(h, INT_MAX, 0);
  osd_handle_seek(h, INT_MAX, 1);
  EXPECT_EQ(osd_handle_read(h, buf, 4), 0);
  EXPECT_EQ(osd_handle_seek(h, 0, 7), 0) << "another origin changes nothing";
  osd_handle_close(h);
}

TEST(HandleMemory, OperationsOfStreamsAnswerNothing) {
  FakeFileHandle* h = memory_handle("ab\ncd", 5);
  char line[8];
  EXPECT_EQ(osd_handle_write(h, "xy", 2), 0);
  EXPECT_EQ(h->data[0], 'a');
  EXPECT_EQ(osd_handle_line(line, sizeof line, h), nullptr);
  EXPECT_EQ(osd_handle_next_byte(h), -1);
  EXPECT_EQ(osd_handle_push_back('a', h), -1);
  EXPECT_EQ(osd_handle_offset(h), -1);
  // A memory handle reports the stored field and does not compute a checksum from its data.
  h->crc = 0x1234abcd;
  EXPECT_EQ(osd_handle_crc(h), 0x1234abcdu);
  osd_handle_close(h);
}

TEST(HandleStream, ReadsWritesLinesAndLengthKeepsThePosition) {
  FakeFileHandle* h = stream_handle("line one\nline two\n");
  char buf[32];
  EXPECT_EQ(osd_handle_next_byte(h), 'l');
  // The pushed-back byte need not be the one read: the next line starts with 'L' while the file
  // still holds 'l'.
  EXPECT_EQ(osd_handle_push_back('L', h), 'L');
  ASSERT_NE(osd_handle_line(buf, sizeof buf, h), nullptr);
  EXPECT_STREQ(buf, "Line one\n");
  // "Line one\n" is 9 bytes, and the two lines together are 18.
  EXPECT_EQ(osd_handle_offset(h), 9);
  EXPECT_EQ(osd_handle_length(h), 18);
  EXPECT_EQ(osd_handle_offset(h), 9) << "length leaves the position alone";
  ASSERT_NE(osd_handle_line(buf, 5, h), nullptr);
  EXPECT_STREQ(buf, "line") << "at most size - 1 characters";
  // C requires a reposition between reading and writing the same stream. Going to the end also
  // makes the write an append, so 18 becomes 19.
  EXPECT_EQ(osd_handle_seek(h, 0, 2), 0);
  EXPECT_EQ(osd_handle_write(h, "x", 1), 1);
  EXPECT_EQ(osd_handle_length(h), 19);
  EXPECT_EQ(osd_handle_crc(h), 0u);
  osd_handle_close(h);
}

// A stream's length is counted in an int: from 2 GB up it stays at INT_MAX
// rather than wrap to a length a small file could have. Sparse files.
TEST(HandleStream, LengthsOf2GBAndMoreStopAtIntMax) {
  struct Case {
    const char* name;
    std::uintmax_t size;
    int want;
  };
  // Cut to 32 bits, 0x100000002 would read as a length of 2 and 3000000000 as a negative number;
  // the expected answer is INT_MAX for each size.
  const Case cases[] = {
      {"INT_MAX bytes", 0x7FFFFFFFu, INT_MAX},
      {"2 GiB", 0x80000000u, INT_MAX},
      {"3 GB", 3000000000u, INT_MAX},
      {"4 GiB", 0x100000000u, INT_MAX},
      {"4 GiB and 2 bytes", 0x100000002u, INT_MAX},
  };
  testsupport::TempDir tmp;
  for (const Case& c : cases) {
    const auto path = tmp.path / "big.bin";
    if (!testsupport::write_sparse_file(path, "\x55\xAA", c.size)) {
      std::printf("note: the file system refuses a sparse file of %s: that case is left out\n", c.name);
      // A file system without room for such a file skips the case and does not fail the test.
      continue;
    }
    auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
    h->file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(h->file, nullptr) << c.name;
    EXPECT_EQ(osd_handle_length(h), c.want) << c.name;
    osd_handle_close(h);
  }
}

TEST(HandleOtherKinds, AnswerAsNothingThere) {
  // The handle has real data and a length of 3, so the zeros below come from its kind and not from
  // missing contents.
  FakeFileHandle* h = memory_handle("abc", 3, 7);
  char buf[4];
  EXPECT_EQ(osd_handle_read(h, buf, 3), 0);
  EXPECT_EQ(osd_handle_length(h), 0);
  EXPECT_EQ(osd_handle_at_end(h), 1);
  EXPECT_EQ(osd_handle_seek(h, 1, 0), 0);
  EXPECT_EQ(osd_handle_read_strided(h, buf, 3, 1), 0);
  osd_handle_close(h);
  osd_handle_close(nullptr);
}

TEST(HandleSwappedAndStrided, ExchangePairsAndSpreadBytes) {
  FakeFileHandle* m = memory_handle("abcde", 5);
  char buf[8] = {};
  EXPECT_EQ(osd_handle_read_swapped(m, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "badce") << "a last odd byte stays";

  // Two bytes are left from offset 3. With a stride of 2 they land at buf[0] and buf[2], and the
  // dots between them must survive.
  osd_handle_seek(m, 3, 0);
  std::memset(buf, '.', sizeof buf);
  EXPECT_EQ(osd_handle_read_strided(m, buf, 4, 2), 2) << "at most what is left";
  EXPECT_EQ(std::string(buf, 4), "d.e.");
  EXPECT_EQ(m->eof, 0) << "strided reads leave the end flag alone";
  osd_handle_close(m);

  // Longer than the stream's bounce buffer, and a stream that ends early.
  std::string big(5000, 'z');
  big[4999] = 'q';
  FakeFileHandle* s = stream_handle(big);
  // With a stride of 2, byte 4999 lands at 9998. A 5001st byte would land at 10000, which is still
  // inside this buffer, so a write there would be seen.
  std::string out(10002, '-');
  EXPECT_EQ(osd_handle_read_strided(s, out.data(), 5001, 2), 5000);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(out[1], '-');
  EXPECT_EQ(out[9998], 'q');
  EXPECT_EQ(out[10000], '-');

  char pair[4] = {'1', '2', '3', '4'};
  osd_handle_seek(s, 0, 0);
  EXPECT_EQ(osd_handle_write_swapped(s, pair, 4), 4);
  EXPECT_EQ(std::string(pair, 4), "1234") << "the caller's data is given back unchanged";
  // Reads the pairs back from the file, where 12 34 must have become 21 43.
  osd_handle_seek(s, 0, 0);
  EXPECT_EQ(osd_handle_read(s, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "2143");
  osd_handle_close(s);
}

}  // namespace
