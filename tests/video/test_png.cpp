// PNG reader and writer: files made by another encoder (tests/data/png, see
// make_fixtures.py there) read back to their pixels, palettes, transparency
// and placement texts; damaged files fail with their log line and leave no
// buffer behind; screenshots decode, through a decoder of the tests' own, to
// the pens' colours at the fewest bits that hold them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/video/png.h"
#include "support/png_check.h"

namespace {

using png_check::Rgb;
using Bytes = std::vector<uint8_t>;

// The formulas make_fixtures.py draws with.
Rgb palette_entry(int i) {
  // The blue channel, 255 - i, differs for every index from 0 to 255, so an entry read into the
  // wrong place cannot match. Entry 7 is (3, 125, 248): 259 and 637 wrap modulo 256.
  return {static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 91 % 256), static_cast<uint8_t>(255 - i)};
}
// The product is reduced by 3 before it is added, and the last modulo keeps the index inside the
// palette. With 4 colours, x 2 and y 1 give 2 + 2 + 2 = 6, so index 2.
int palette_pixel(int x, int y, int colours) { return (x + 2 * y + x * y % 3) % colours; }
uint8_t rgb_channel(int x, int y, int c) {
  // c runs from 0 to 3, the last being alpha, and the mask wraps values above 255. At x 5, y 4 the
  // channels are 84, 143, 20 and 180.
  const int v[4] = {x * 16 + y, y * 32 + x * 3, x * y, (x + y) * 20};
  return static_cast<uint8_t>(v[c] & 255);
}

uint8_t noise_channel(int x, int y, int c) {
  // Squares and the exclusive or keep neighbouring pixels from following a steady slope, unlike
  // rgb_channel. At x 1, y 1 channel 0 is 25 ^ 29 = 4 and channel 1 is 36 ^ 29 = 57.
  return static_cast<uint8_t>(((x * x * 7 + y * y * 13 + x * y * 5 + c * 11) ^ (x * 29)) & 255);
}

Bytes fixture(const char* name) { return png_check::read_file(std::string(PLEN_TEST_DATA) + "/png/" + name); }

// Only the three buffers a successful load leaves are released; the two working buffers are
// checked to be null elsewhere. Clearing the pointers makes a second call harmless, and freeing
// null does nothing, so it may also follow a failed load.
void free_image(PngImage& p) {
  std::free(p.palette);
  std::free(p.transparency);
  std::free(p.image);
  p.palette = p.transparency = p.image = nullptr;
}

// Checks the results as well as the two working buffers, so a failure halfway through a load must
// give up whatever it had already allocated.
void expect_nothing_left(const PngImage& p) {
  EXPECT_EQ(p.palette, nullptr);
  EXPECT_EQ(p.transparency, nullptr);
  EXPECT_EQ(p.image, nullptr);
  EXPECT_EQ(p.compressed, nullptr);
  EXPECT_EQ(p.filtered, nullptr);
}

// Loads bytes through a memory handle, or through a plain stream over a
// temporary file holding them.
int load(Bytes& bytes, PngImage* p, bool stream) {
  if (!stream) {
    FakeFileHandle h = png_check::memory_handle(bytes);
    return pngfile_load(&h, p);
  }
  png_check::TempFile file;
  // An empty vector may hand out a null pointer, so nothing is written for it and the reader meets
  // a file of length zero.
  if (!bytes.empty())
    std::fwrite(bytes.data(), 1, bytes.size(), file.handle.file);
  // Writing leaves the position at the end of the file. The rewind takes it back to the signature,
  // and C also requires such a step between writing to a stream and reading from it.
  std::rewind(file.handle.file);
  return pngfile_load(&file.handle, p);
}

// Each picture is loaded both ways, its header and palette are compared while its pixels are still
// as stored, and only then are they widened and compared with the drawing formulas.
TEST(PngReader, PicturesOfAnotherEncoderReadBackWhole) {
  struct Case {
    const char* file;
    uint32_t width, height;
    int depth, colour_type, colours, channels;  // colours: palette entries, 0 without
    Bytes transparency;
    bool noise = false;  // the uneven RGB data instead of the smooth
  };
  const Case cases[] = {
      {"pal1.png", 10, 5, 1, 3, 2, 1, {}},
      {"pal2.png", 13, 6, 2, 3, 4, 1, {}},
      {"pal4.png", 7, 7, 4, 3, 16, 1, {0, 128, 255}},
      {"pal8_split.png", 33, 9, 8, 3, 200, 1, {}},
      {"rgb8.png", 9, 8, 8, 2, 0, 3, {}},
      {"rgba8.png", 6, 5, 8, 6, 0, 4, {}},
      {"paeth.png", 16, 12, 8, 2, 0, 3, {}, true},
  };
  for (const Case& c : cases) {
    for (bool stream : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (stream ? " from a stream" : " from memory"));
      Bytes bytes = fixture(c.file);
      ASSERT_FALSE(bytes.empty());
      // The braces set every field to zero or null, so a pointer the reader never sets can still
      // be tested and freed.
      PngImage p{};
      ASSERT_EQ(load(bytes, &p, stream), 1);
      EXPECT_EQ(p.width, c.width);
      EXPECT_EQ(p.height, c.height);
      EXPECT_EQ(p.bit_depth, c.depth);
      EXPECT_EQ(p.colour_type, c.colour_type);
      EXPECT_EQ(p.compressed, nullptr);
      EXPECT_EQ(p.filtered, nullptr);
      // This has to stop the test when it fails, because the loop below indexes the palette by the
      // expected count.
      ASSERT_EQ(p.palette_count, static_cast<uint32_t>(c.colours));
      for (int i = 0; i < c.colours; ++i) {
        Rgb got{p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2]};
        EXPECT_EQ(got, palette_entry(i)) << "entry " << i;
      }
      // Without transparency this is a range from a null pointer of length 0, which gives an empty
      // vector.
      EXPECT_EQ(Bytes(p.transparency, p.transparency + p.transparent_count), c.transparency);
      // Indices packed several to a byte become one byte each here. That is why palette pixels
      // below are found at y * width + x, while RGB rows are stepped over by row_bytes.
      ASSERT_EQ(pngfile_widen_pixels(&p), 1);
      int wrong = 0;
      for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x)
          for (int k = 0; k < c.channels; ++k) {
            int want = c.colours ? palette_pixel(x, y, c.colours)
                       : c.noise   ? noise_channel(x, y, k)
                                   : rgb_channel(x, y, k);
            int got = c.colours ? p.image[y * c.width + x] : p.image[y * p.row_bytes + x * c.channels + k];
            // The counter moves only on a mismatch, since && stops before it otherwise. The first
            // three are printed in full and the rest only add to the total checked after the
            // loops.
            if (got != want && wrong++ < 3)
              ADD_FAILURE() << "x " << x << " y " << y << " channel " << k << ": " << got << ", expected " << want;
          }
      EXPECT_EQ(wrong, 0);
      free_image(p);
    }
  }
}

TEST(PngReader, LogsTheChunksItReadsAndSkipsTheOnesItDoesNotKnow) {
  // The fixture spreads its data over five IDAT chunks and carries one unknown ancillary and one
  // unknown critical chunk. The load must still return 1, so neither unknown chunk is treated as
  // an error.
  Bytes bytes = fixture("pal8_split.png");
  PngImage p{};
  LogCapture log;
  ASSERT_EQ(load(bytes, &p, false), 1);
  // The capture ends before the checks, so they work on a finished text.
  std::string text = log.stop();
  for (const char* line : {"Reading PNG chunk IHDR\n", "PNG IHDR information:\n", "Width: 33, Height: 9\n",
                           "Bit depth 8, color type: 3\n", "Compression method: 0, filter: 0, interlace: 0\n",
                           "Source gamma: 0.454550\n", "Pixel per unit, X axis: 2835\n",
                           "Pixel per unit, Y axis: 2835\n", "Unit is meter\n",
                           "Image last-modification time: 2001/12/12 (10:20:30) GMT\n", "Keyword: Comment\n",
                           "Text: split data\n", "Ignoring ancillary chunk prVt\n",
                           "Ignoring critical chunk CRIT!\n", "200 palette entries\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(png_check::count_of(text, "Reading PNG chunk IDAT\n"), 5);
  EXPECT_EQ(p.x_pixels_per_unit, 2835u);
  EXPECT_EQ(p.resolution_unit, 1u);
  // PNG stores gamma as an integer of hundred-thousandths, so 45455 in the file becomes 0.45455.
  EXPECT_DOUBLE_EQ(p.source_gamma, 0.45455);
  free_image(p);
}

TEST(PngReader, AnUnknownFilterKeepsTheRowsBytesAndLogsEachOne) {
  Bytes bytes = fixture("filter7.png");
  PngImage p{};
  LogCapture log;
  ASSERT_EQ(load(bytes, &p, false), 1);
  std::string text = log.stop();
  // The row with the unknown filter is 4 bytes long, and the message comes once for each of them
  // rather than once for the row.
  EXPECT_EQ(png_check::count_of(text, "Unknown filter type 7\n"), 4) << "one line per byte of the row";
  // Offset 4 is the start of row 1 in an image of 4 bytes a row. The unfiltered values expected
  // there are 2, 4, 6 and 5.
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(p.image[4 + x], palette_pixel(x, 1, 16)) << "x " << x;
  free_image(p);
}

// For screen.png both the refused text and the accepted one must appear in the log, so one bad
// value does not make the whole search fail.
TEST(PngReader, FindsTheScreenPlacementText) {
  struct Case {
    const char* file;
    int result;
    std::vector<int32_t> rect;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"screen.png", 1, {10, -20, 31, 15},
       {"Invalid Screen value 1 2 3\n", "Screen location found at 10, -20, 31, 15\n"}},
      // "screen" and "Screen " are other keywords; three numbers are not a placement.
      {"screen_invalid.png", 0, {0, 0, 0, 0}, {"Invalid Screen value 1 2 3\n"}},
      {"pal1.png", 0, {0, 0, 0, 0}, {"Reading PNG chunk IDAT\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes bytes = fixture(c.file);
    FakeFileHandle h = png_check::memory_handle(bytes);
    PngImage p{};
    LogCapture log;
    EXPECT_EQ(pngfile_screen_rect_text(&h, &p), c.result);
    std::string text = log.stop();
    EXPECT_EQ(std::vector<int32_t>(p.screen_rect, p.screen_rect + 4), c.rect);
    // The result is 1 or 0, so it doubles as the number of times the message may appear.
    EXPECT_EQ(png_check::count_of(text, "Screen location found"), c.result);
    for (const char* line : c.lines)
      EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(p.width, 0u) << "IHDR read too";
    // A later load keeps the placement.
    ASSERT_EQ(load(bytes, &p, false), 1);
    EXPECT_EQ(std::vector<int32_t>(p.screen_rect, p.screen_rect + 4), c.rect);
    free_image(p);
  }
}

// ---- damaged files, built chunk by chunk ----

Bytes be32(uint32_t v) {
  // Each cast keeps the low 8 bits of the shifted value, most significant byte first as PNG stores
  // its integers: 0x7ffffff0 becomes 7f, ff, ff, f0.
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Lays out length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data but not the length. type must point to at least four characters.
Bytes chunk(const char* type, const Bytes& data) {
  Bytes name(type, type + 4);
  uLong crc = crc32(0, name.data(), 4);
  if (!data.empty())  // a null buffer would make crc32 answer its start value
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  return joined({be32(static_cast<uint32_t>(data.size())), name, data, be32(static_cast<uint32_t>(crc))});
}

Bytes ihdr(uint32_t width, uint32_t height, uint8_t depth = 8, uint8_t colour_type = 3) {
  // The 13 data bytes are two sizes of 4 bytes each, then depth, colour type, and zeros for
  // compression, filter and interlace.
  return chunk("IHDR", joined({be32(width), be32(height), Bytes{depth, colour_type, 0, 0, 0}}));
}

Bytes deflated(const Bytes& raw) {
  // compressBound gives the largest size the result can have. compress then replaces length with
  // the size really used, and the buffer is cut to that before it goes into a chunk.
  Bytes out(compressBound(raw.size()));
  uLongf length = out.size();
  compress(out.data(), &length, raw.data(), raw.size());
  out.resize(length);
  return out;
}

const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const Bytes rows_4x2 = {0, 1, 2, 3, 0, 0, 3, 2, 1, 0};  // two filtered rows of 4 pixels

Bytes file_of(std::initializer_list<Bytes> parts) { return joined({signature, joined(parts)}); }

Bytes valid_4x2() {
  // Twelve palette bytes make four entries, enough for the indices 0 to 3 in rows_4x2.
  return file_of({ihdr(4, 2), chunk("PLTE", Bytes(12, 7)), chunk("IDAT", deflated(rows_4x2)), chunk("IEND", {})});
}

// Most damaged files below are put together from the same pieces. Proving that the undamaged file
// loads shows that their failures come from the damage and not from the builders.
TEST(PngReader, TheBuiltFileIsValid) {
  Bytes bytes = valid_4x2();
  PngImage p{};
  ASSERT_EQ(load(bytes, &p, false), 1);
  EXPECT_EQ(Bytes(p.image, p.image + 8), Bytes({1, 2, 3, 0, 3, 2, 1, 0}));
  free_image(p);
}

TEST(PngReader, DamagedFilesFailWithTheirReason) {
  Bytes bad_crc = valid_4x2();
  // The index counts 8 bytes of signature, 8 of length and type, 13 of data and 3 of the CRC,
  // which makes 32. Being the CRC's last byte, it is also its lowest, so the stored number is the
  // true one ^ 0x55.
  bad_crc[8 + 8 + 13 + 3] ^= 0x55;  // last byte of the IHDR CRC
  // Offset 12 skips the signature and the length; 17 bytes are the type and the 13 data bytes. The
  // log calls this computed value "Found" and the one stored in the file "Expected".
  uLong ihdr_crc = crc32(0, valid_4x2().data() + 12, 17);
  char crc_line[64];
  std::snprintf(crc_line, sizeof crc_line, "Found: %08X  Expected: %08X\n", static_cast<unsigned>(ihdr_crc),
                static_cast<unsigned>(ihdr_crc ^ 0x55));

  // The length is the largest 32-bit number, so adding even 1 to it in 32 bits would give 0 and
  // make the chunk look tiny.
  Bytes wrapping = file_of({be32(0xffffffff), Bytes{'I', 'D', 'A', 'T', 1, 2, 3, 4}});
  // The chunk claims 2147483632 bytes and only 100000 follow, so the file ends inside its data.
  Bytes past_the_end = file_of({ihdr(4, 2), be32(0x7ffffff0), Bytes{'I', 'D', 'A', 'T'}, Bytes(100000, 0xaa)});
  Bytes whole_ihdr = ihdr(4, 2);
  // Takes 12 of the 13 data bytes, leaving out the interlace byte. chunk works out a fitting
  // length and CRC for them, so the shortness is the only thing wrong.
  Bytes short_ihdr = chunk("IHDR", Bytes(whole_ihdr.begin() + 8, whole_ihdr.begin() + 20));
  Bytes cut_in_type = file_of({ihdr(4, 2), Bytes{0, 0, 0, 0, 'I', 'E'}});
  Bytes iend_cut = chunk("IEND", {});
  // Two of the four CRC bytes remain, so the file ends in the middle of the checksum.
  Bytes cut_before_crc = file_of({ihdr(4, 2), Bytes(iend_cut.begin(), iend_cut.end() - 2)});
  Bytes idat = chunk("IDAT", deflated(rows_4x2));
  Bytes plte = chunk("PLTE", Bytes(12, 7));
  Bytes iend = chunk("IEND", {});
  // One filter byte and four pixels: a complete first row, so the data inflate properly but stop
  // one row early.
  Bytes one_row(rows_4x2.begin(), rows_4x2.begin() + 5);
  Bytes three_rows = rows_4x2;
  three_rows.insert(three_rows.end(), one_row.begin(), one_row.end());

  struct Case {
    const char* name;
    Bytes file;
    std::string line;
  };
  // The sizes aim at different limits. 65536 x 65537 is 4295032832, which cut to 32 bits would be
  // a harmless looking 65536. 40000 x 40000 is 1600000000 and fits, so that file passes the size
  // check and is refused for having too little data. The palette of 771 bytes is 257 entries of
  // three, one more than an 8-bit index can reach.
  const Case cases[] = {
      {"empty file", {}, "Unable to read PNG signature (EOF)\n"},
      {"short signature", Bytes(signature.begin(), signature.begin() + 5), "Unable to read PNG signature (EOF)\n"},
      {"other signature", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "PNG signature mismatch found: GIF89a"},
      {"wrong CRC", bad_crc, "CRC check failed while reading PNG chunk IHDR\n" + std::string(crc_line)},
      {"length that wraps", wrapping, "PNG chunk IDAT length 4294967295 is too large\n"},
      {"length past the end", past_the_end, "Unexpected EOF in PNG file\n"},
      {"file cut in a type", cut_in_type, "Unexpected EOF in PNG file\n"},
      {"file cut before a CRC", cut_before_crc, "Unexpected EOF in PNG\n"},
      {"no IEND", file_of({ihdr(4, 2), plte, idat}), "Unexpected EOF in PNG\n"},
      {"no IHDR", file_of({plte, idat, iend}), "No IHDR chunk in PNG file\n"},
      {"short IHDR", file_of({short_ihdr, plte, idat, iend}), "PNG chunk IHDR too short: 12 bytes\n"},
      {"short gAMA", file_of({ihdr(4, 2), chunk("gAMA", {0, 0, 1}), plte, idat, iend}),
       "PNG chunk gAMA too short: 3 bytes\n"},
      {"short pHYs", file_of({ihdr(4, 2), chunk("pHYs", Bytes(8)), plte, idat, iend}),
       "PNG chunk pHYs too short: 8 bytes\n"},
      {"short tIME", file_of({ihdr(4, 2), chunk("tIME", Bytes(6)), plte, idat, iend}),
       "PNG chunk tIME too short: 6 bytes\n"},
      {"width 0", file_of({ihdr(0, 2), plte, idat, iend}), "Invalid PNG image size 0 x 2\n"},
      {"sides above 2^31 - 1", file_of({ihdr(0xffffffff, 0xffffffff), plte, idat, iend}),
       "Invalid PNG image size 4294967295 x 4294967295\n"},
      {"rows of more than 2 GiB", file_of({ihdr(0x7fffffff, 0x7fffffff, 16, 6), idat, iend}),
       "Invalid PNG image size 2147483647 x 2147483647\n"},
      {"width x height overflows 32 bits", file_of({ihdr(0x10000, 0x10001), plte, idat, iend}),
       "Invalid PNG image size 65536 x 65537\n"},
      {"more pixels than the data can hold", file_of({ihdr(40000, 40000), plte, idat, iend}),
       "PNG image data too short for 40000 x 40000\n"},
      {"data for one row of two", file_of({ihdr(4, 2), plte, chunk("IDAT", deflated(one_row)), iend}),
       "PNG image data too short for 4 x 2\n"},
      {"data for three rows of two", file_of({ihdr(4, 2), plte, chunk("IDAT", deflated(three_rows)), iend}),
       "Error while inflating image\n"},
      {"data that are not zlib", file_of({ihdr(4, 2), plte, chunk("IDAT", Bytes(20, 0xff)), iend}),
       "Error while inflating image\n"},
      {"no data", file_of({ihdr(4, 2), plte, iend}), "Error while inflating image\n"},
      {"palette of 257 entries", file_of({ihdr(4, 2), chunk("PLTE", Bytes(771, 1)), idat, iend}),
       "PNG palette of 257 entries is too large\n"},
      {"transparency of 257 entries", file_of({ihdr(4, 2), plte, chunk("tRNS", Bytes(257, 1)), idat, iend}),
       "PNG transparency of 257 entries is too large\n"},
  };
  for (const Case& c : cases) {
    for (bool stream : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stream ? " from a stream" : " from memory"));
      // load takes a reference it may change, and the case is constant and used twice, so each run
      // gets its own copy.
      Bytes bytes = c.file;
      PngImage p{};
      LogCapture log;
      EXPECT_EQ(load(bytes, &p, stream), 0);
      std::string text = log.stop();
      EXPECT_NE(text.find(c.line), std::string::npos) << "log:\n" << text;
      expect_nothing_left(p);
      // Does nothing when the check above holds; when it does not, the leftover buffers are still
      // released before the next case.
      free_image(p);
    }
  }
}

// Each colour type with depths around its own: the pairs PNG allows read and
// go on through widening and pruning as artwork takes them; the others are
// refused before a buffer is sized from them. A palette image of depth 3 was
// once read, and its pruning then read pixels past the image.
TEST(PngReader, OnlyTheDepthsOfItsColourTypeRead) {
  struct Case {
    uint8_t colour_type;
    std::vector<int> legal;
  };
  const Case cases[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}},
      {1, {}}, {5, {}}, {7, {}},
  };
  // Samples per pixel, indexed by colour type. The 1 for types 1, 5 and 7 only lets the row length
  // be worked out for files that must be refused anyway.
  const uint64_t channels[8] = {1, 1, 3, 1, 2, 1, 4, 1};  // one where the type has none
  const uint32_t width = 5, height = 3;
  for (const Case& c : cases) {
    for (int depth : {0, 1, 2, 3, 4, 5, 7, 8, 12, 16, 32, 255}) {
      SCOPED_TRACE("colour type " + std::to_string(c.colour_type) + " depth " + std::to_string(depth));
      bool legal = std::find(c.legal.begin(), c.legal.end(), depth) != c.legal.end();
      // Rounds the bits of a row up to whole bytes. Five palette pixels of depth 2 take 10 bits,
      // so 2 bytes; five RGBA pixels of depth 16 take 320 bits, so 40.
      const uint64_t row_bytes = (width * channels[c.colour_type] * depth + 7) / 8;
      // Pixels 0, 1, 0, 1, ... at depths below 8 as at 8 and above.
      uint8_t packed = 0;
      // The first pixel sits in the highest bits, and each odd one gets the value 1: depth 1 gives
      // 0x55, depth 2 gives 0x11 and depth 4 gives 0x01. Testing depth first avoids dividing by
      // zero in 8 / depth.
      for (int k = 0; depth && depth < 8 && k < 8 / depth; ++k)
        packed = static_cast<uint8_t>(packed | (k % 2) << (8 - depth * (k + 1)));
      Bytes rows;
      for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);  // filter type 0
        for (uint64_t x = 0; x < row_bytes; ++x)
          rows.push_back(depth < 8 ? packed : static_cast<uint8_t>(x % 2));
      }
      // The palette has 16 entries although the pixels use only 0 and 1, which leaves pruning
      // something to remove.
      Bytes bytes = file_of({ihdr(width, height, static_cast<uint8_t>(depth), c.colour_type),
                             chunk("PLTE", Bytes(16 * 3, 9)), chunk("IDAT", deflated(rows)), chunk("IEND", {})});
      PngImage p{};
      LogCapture log;
      int loaded = load(bytes, &p, false);
      std::string text = log.stop();
      if (!legal) {
        EXPECT_EQ(loaded, 0);
        std::string line = "Invalid PNG bit depth " + std::to_string(depth) + " for color type " +
                           std::to_string(c.colour_type) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << "log:\n" << text;
        expect_nothing_left(p);
        free_image(p);
        continue;
      }
      ASSERT_EQ(loaded, 1) << "log:\n" << text;
      EXPECT_EQ(p.row_bytes, row_bytes);
      ASSERT_EQ(pngfile_widen_pixels(&p), 1);
      if (c.colour_type == 3) {
        // Comes after widening, so that the indices are one byte each, and only for colour type 3,
        // whose samples are palette indices.
        pngfile_prune_palette(&p);
        EXPECT_EQ(p.palette_count, 2u) << "entries 0 and 1 are used";
      }
      free_image(p);
    }
  }
}

// A file cut anywhere fails, and so does the placement reader on it.
TEST(PngReader, EveryCutOfAFileFails) {
  for (const char* name : {"pal8_split.png", "screen.png"}) {
    Bytes whole = fixture(name);
    // Runs from the empty file to one byte short of the whole; the full length is left out because
    // that file loads.
    for (size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length) + " bytes");
      Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      PngImage p{};
      ASSERT_EQ(load(bytes, &p, false), 0);
      expect_nothing_left(p);
      FakeFileHandle h = png_check::memory_handle(bytes);
      // For screen.png the longest cuts still contain the whole placement text, yet the result
      // must be 0: finding the text is not enough when the file does not end properly.
      ASSERT_EQ(pngfile_screen_rect_text(&h, &p), 0);
    }
  }
}

TEST(PngPixels, PackingAndWideningAreInverse) {
  for (uint8_t depth : {1, 2, 4}) {
    // Widths 1 to 17 end a row at every bit position within a byte, and at depth 1 reach a third
    // byte.
    for (uint32_t width = 1; width <= 17; ++width) {
      SCOPED_TRACE("depth " + std::to_string(depth) + " width " + std::to_string(width));
      const uint32_t height = 3;
      Bytes pixels;
      // The step of 5 is odd, so the values go through all that the depth can hold: at depth 2
      // they run 1, 2, 3, 0 and repeat.
      for (uint32_t i = 0; i < width * height; ++i)
        pixels.push_back(static_cast<uint8_t>((i * 5 + 1) % (1u << depth)));
      PngImage p{};
      p.width = width;
      p.height = height;
      p.bit_depth = depth;
      p.image = static_cast<uint8_t*>(std::malloc(pixels.size()));
      std::memcpy(p.image, pixels.data(), pixels.size());
      ASSERT_EQ(pngfile_pack_low_depth(&p), 1);
      // The packed row is rounded up to whole bytes before widening: 17 pixels at depth 1 need (17
      // + 7) / 8 = 3.
      p.row_bytes = (width * depth + 7) / 8;
      ASSERT_EQ(pngfile_widen_pixels(&p), 1);
      EXPECT_EQ(Bytes(p.image, p.image + pixels.size()), pixels);
      free_image(p);
    }
  }
}

TEST(PngPixels, PruningDropsUnusedEntriesAndRenumbers) {
  struct Case {
    const char* name;
    Bytes pixels;
    Bytes alpha;  // transparency of entries 0..
    // want_palette_of names, for each place in the new palette, the old entry that should now be
    // there.
    Bytes want_pixels, want_palette_of, want_alpha;
    const char* line;  // null: nothing logged
  };
  // In the second case entries 1 and 3 are kept and become 0 and 1, so pixels 3, 1 turn into 1, 0.
  // Entry 1 brings its alpha 8 along; entry 3 lay beyond the two alpha values, so the new list has
  // one value.
  const Case cases[] = {
      {"every entry used", {0, 1, 2, 3}, {9, 8}, {0, 1, 2, 3}, {0, 1, 2, 3}, {9, 8}, nullptr},
      {"two unused", {3, 1, 3, 1}, {9, 8}, {1, 0, 1, 0}, {1, 3}, {8}, "2 unused pen(s) deleted\n"},
      {"transparency of kept entries only", {0, 2, 2}, {9, 8, 7, 6}, {0, 1, 1}, {0, 2}, {9, 7},
       "2 unused pen(s) deleted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngImage p{};
    p.width = static_cast<uint32_t>(c.pixels.size());
    p.height = 1;
    p.image = static_cast<uint8_t*>(std::malloc(c.pixels.size()));
    std::memcpy(p.image, c.pixels.data(), c.pixels.size());
    p.palette_count = 4;
    p.palette = static_cast<uint8_t*>(std::malloc(12));
    for (int i = 0; i < 12; ++i)
      p.palette[i] = static_cast<uint8_t>(i / 3 * 10);  // entry e is (10e, 10e, 10e)
    p.transparent_count = static_cast<uint32_t>(c.alpha.size());
    p.transparency = static_cast<uint8_t*>(std::malloc(c.alpha.size()));
    std::memcpy(p.transparency, c.alpha.data(), c.alpha.size());
    LogCapture log;
    pngfile_prune_palette(&p);
    std::string text = log.stop();
    // Works in both directions: the message must appear when entries were dropped and must be
    // absent when none were.
    EXPECT_EQ(text.find("unused pen") != std::string::npos, c.line != nullptr) << text;
    if (c.line) {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
    EXPECT_EQ(Bytes(p.image, p.image + c.pixels.size()), c.want_pixels);
    ASSERT_EQ(p.palette_count, c.want_palette_of.size());
    for (size_t n = 0; n < c.want_palette_of.size(); ++n)
      EXPECT_EQ(p.palette[3 * n], c.want_palette_of[n] * 10) << "new entry " << n;
    EXPECT_EQ(Bytes(p.transparency, p.transparency + p.transparent_count), c.want_alpha);
    free_image(p);
  }
}

// ---- the writer ----

class PngWriter : public testing::Test {
 protected:
  void TearDown() override { osd_release_bitmap(bitmap); }
  Bitmap* make(int width, int height, int depth) {
    // The machine's depth is set together with the bitmap's because the writer refuses a bitmap
    // when the two differ, as the last test shows.
    Machine->colour_depth = depth;
    bitmap = osd_alloc_bitmap(width, height, depth);
    return bitmap;
  }

  png_check::ShotMachine machine;
  Bitmap* bitmap = nullptr;
};

TEST_F(PngWriter, APaletteShotTakesTheFewestBitsThatHoldItsPens) {
  struct Case {
    int pens;
    int bit_depth;
  };
  // The counts lie on both sides of each limit: 2, 4 and 16 pens still fit in 1, 2 and 4 bits, and
  // one pen more needs the next depth.
  const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {60, 8}};
  png_check::ShotPens pens(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pens) + " pens");
    // make overwrites the only pointer to the previous bitmap, so that one has to go first. On the
    // first pass the pointer is still null.
    osd_release_bitmap(bitmap);
    ASSERT_NE(make(10, 21, 8), nullptr);
    // Scatters the pens over 0 to 255, so the writer must renumber them to reach a low depth:
    // number 16 is pen 218, and 19 wraps to pen 1. x + 3 * y takes every value from 0 to 69 in a
    // 10 x 21 bitmap, so even 60 pens all occur.
    auto pen_at = [&](int x, int y) { return static_cast<uint32_t>(((x + 3 * y) % c.pens * 13 + 10) % 256); };
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 10; ++x)
        static_cast<uint8_t*>(bitmap->line[y])[x] = static_cast<uint8_t>(pen_at(x, y));
    png_check::TempFile file;
    ASSERT_EQ(pngfile_store_bitmap(&file.handle, bitmap), 1);
    Bytes bytes = file.bytes();
    png_check::Decoded shot = png_check::decode(bytes);
    ASSERT_EQ(shot.error, "");
    EXPECT_EQ(shot.chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "tEXt", "tEXt", "IEND"}));
    EXPECT_EQ(shot.texts, (std::vector<std::pair<std::string, std::string>>{
                              {"Software", "PLEN 0.37 BETA 15 (Dec 12 2001)"}, {"Game", "Coleco ColecoVision"}}));
    EXPECT_EQ(shot.colour_type, 3);
    EXPECT_EQ(shot.bit_depth, c.bit_depth);
    // The palette holds the pens that occur in the picture, not all 256 that the bitmap could
    // name.
    EXPECT_EQ(shot.palette.size(), static_cast<size_t>(c.pens));
    int wrong = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 10; ++x)
        if (shot.at(x, y) != png_check::pen_colour(pen_at(x, y)) && wrong++ < 3)
          ADD_FAILURE() << "x " << x << " y " << y << ": " << shot.at(x, y);
    EXPECT_EQ(wrong, 0);
    // A 10-pixel row: the second byte's low bits beyond pixels 8 and 9 are 0.
    if (c.bit_depth == 1) {
      for (const Bytes& row : shot.rows)
        EXPECT_EQ(row[1] & 0x3f, 0);
    }

    // The reader gives back the same indices.
    PngImage p{};
    ASSERT_EQ(load(bytes, &p, false), 1);
    ASSERT_EQ(pngfile_widen_pixels(&p), 1);
    // 210 is 10 x 21 pixels, one byte each after widening.
    EXPECT_EQ(Bytes(p.image, p.image + 210), shot.indices);
    free_image(p);
  }
}

TEST_F(PngWriter, DeeperShotsAreRgbWithoutAPalette) {
  for (int depth : {15, 16, 32}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    png_check::ShotPens pens(depth);
    osd_release_bitmap(bitmap);
    ASSERT_NE(make(3, 2, depth), nullptr);
    // The 16-bit bitmaps take the low half of each value, so 0x12345678 is stored there as 0x5678.
    const uint32_t pixels[6] = {0x00000000, 0x7fff7fff, 0x12345678, 0x00ff00ff, 0x0000fc1f, 0xffffffff};
    for (int i = 0; i < 6; ++i) {
      if (depth == 32)
        static_cast<uint32_t*>(bitmap->line[i / 3])[i % 3] = pixels[i];
      else
        static_cast<uint16_t*>(bitmap->line[i / 3])[i % 3] = static_cast<uint16_t>(pixels[i]);
    }
    png_check::TempFile file;
    ASSERT_EQ(pngfile_store_bitmap(&file.handle, bitmap), 1);
    png_check::Decoded shot = png_check::decode(file.bytes());
    ASSERT_EQ(shot.error, "");
    EXPECT_EQ(shot.chunks, (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "tEXt", "IEND"}));
    EXPECT_EQ(shot.colour_type, 2);
    EXPECT_EQ(shot.bit_depth, 8);
    for (int i = 0; i < 6; ++i) {
      uint32_t pixel = depth == 32 ? pixels[i] : pixels[i] & 0xffff;
      // A 15-bit pixel has no use for its top bit, so 0xfc1f must come out in the colour of
      // 0x7c1f.
      if (depth == 15)
        pixel &= 0x7fff;
      EXPECT_EQ(shot.at(i % 3, i / 3), png_check::expected_colour(depth, pixel)) << "pixel " << i;
    }
  }
}

TEST_F(PngWriter, FailuresWriteNoMoreAndSayWhy) {
  png_check::ShotPens pens(8);
  ASSERT_NE(make(40, 30, 8), nullptr);

  struct Case {
    const char* name;
    size_t room;  // bytes the file takes; 0: none at all
    const char* line;
  };
  // 20 bytes hold the signature, the IHDR length and type and 4 of its data bytes, so the write
  // breaks off inside that chunk.
  const Case cases[] = {
      {"no signature", 0, "PNG sig write failed\n"},
      {"IHDR cut", 20, "Chunk write failed\n"},
      {"texts cut", 80, "Chunk write failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> room(c.room + 1);
    // With no room the file pointer stays null, and already the signature cannot be written.
    FakeFileHandle h{};
    if (c.room) {
      h.file = fmemopen(room.data(), c.room, "w");
      ASSERT_NE(h.file, nullptr);
      // With a buffer the writes would seem to succeed and the lack of room would show only at a
      // flush or close. Unbuffered, the write that does not fit fails at once.
      std::setvbuf(h.file, nullptr, _IONBF, 0);
    }
    LogCapture log;
    EXPECT_EQ(pngfile_store_bitmap(&h, bitmap), 0);
    std::string text = log.stop();
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    if (h.file)
      std::fclose(h.file);
  }

  // A bitmap whose depth is not the machine's is not misread.
  Machine->colour_depth = 32;
  png_check::TempFile file;
  LogCapture log;
  EXPECT_EQ(pngfile_store_bitmap(&file.handle, bitmap), 0);
  EXPECT_NE(log.stop().find("Unknown color depth\n"), std::string::npos);
  // The depth is refused before even the signature goes out, so the file stays empty.
  EXPECT_TRUE(file.bytes().empty());
}

}  // namespace
