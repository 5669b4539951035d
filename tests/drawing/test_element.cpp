// Element decoding: hand-made banks with known pixels, random layouts against
// a decoder written pixel by pixel from the layout, the transposed storage
// of a rotated screen, the packed and transposed forms and the used-pen words.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "src/drawing/element.h"
#include "src/machine/machine.h"
#include "tests/support/globals_guard.h"
#include "tests/support/sanitizer.h"


namespace {

class ElementDecode : public ::testing::Test {
 protected:
  void SetUp() override { globals.keep(*Machine); }
  void TearDown() override { element_set_free(set); }
  ElementSet* decode(const std::vector<uint8_t>& bank, const ElementLayout& layout, int orientation = 0) {
    Machine->orientation = orientation;
    element_set_free(set);
    set = element_set_decode(bank.data(), &layout);
    return set;
  }
  uint8_t pixel(int code, int x, int y) const {
    return set->pixel_data[code * set->element_stride + y * set->row_stride + x];
  }
  testsupport::GlobalsGuard globals;
  ElementSet* set = nullptr;
};

// Columns one bit apart, rows `row_bits` apart, planes at the given offsets.
ElementLayout plain_layout(int w, int h, uint32_t total, std::vector<uint32_t> planes, uint32_t row_bits,
                           uint16_t stride) {
  ElementLayout l{};
  l.width = static_cast<uint16_t>(w);
  l.height = static_cast<uint16_t>(h);
  l.total = total;
  l.planes = static_cast<uint16_t>(planes.size());
  for (size_t p = 0; p < planes.size(); ++p)
    l.plane_bit_offsets[p] = planes[p];
  for (int x = 0; x < w; ++x)
    l.column_bit_offsets[x] = x;
  for (int y = 0; y < h; ++y)
    l.row_bit_offsets[y] = y * row_bits;
  l.element_bit_stride = stride;
  return l;
}

TEST_F(ElementDecode, PlaneZeroGivesThePixelsTopBit) {
  struct Case {
    const char* name;
    uint8_t plane0, plane1;  // the first byte of each plane
    uint8_t pixel0, pixel7;  // pixels (0, 0) and (7, 0)
  };
  const Case cases[] = {
      {"both planes", 0x80, 0x80, 3, 0},
      {"plane 0 only", 0x80, 0x00, 2, 0},
      {"plane 1 only", 0x00, 0x80, 1, 0},
      {"last column", 0x01, 0x01, 0, 3},
  };
  // 2 planes at bits 0 and 8, rows 16 bits apart.
  const ElementLayout layout = plain_layout(8, 8, 1, {0, 8}, 16, 128);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bank(16);
    bank[0] = c.plane0;
    bank[1] = c.plane1;
    ASSERT_NE(decode(bank, layout), nullptr);
    EXPECT_EQ(pixel(0, 0, 0), c.pixel0);
    EXPECT_EQ(pixel(0, 7, 0), c.pixel7);
    EXPECT_EQ(set->colours_per_code, 4);
  }
}

// Random offsets of every kind, pixel for pixel against the layout: stored
// pixel (x, y) is layout pixel (x, y), or (y, x) when the screen is
// transposed; the mirrors leave the storage alone.
TEST_F(ElementDecode, RandomLayoutsDecodeBitForBit) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    const int orientation = trial % 8;
    ElementLayout l{};
    l.width = static_cast<uint16_t>(1 + rng() % 20);
    l.height = static_cast<uint16_t>(1 + rng() % 20);
    l.total = 1 + rng() % 4;
    l.planes = static_cast<uint16_t>(1 + rng() % 8);
    l.element_bit_stride = static_cast<uint16_t>(256 + rng() % 512);
    for (int p = 0; p < l.planes; ++p)
      l.plane_bit_offsets[p] = rng() % 4096;
    for (int x = 0; x < l.width; ++x)
      l.column_bit_offsets[x] = rng() % 512;
    for (int y = 0; y < l.height; ++y)
      l.row_bit_offsets[y] = rng() % 512;
    std::vector<uint8_t> bank((4096 + 1024 + 4 * 768) / 8 + 1);
    for (auto& b : bank)
      b = static_cast<uint8_t>(rng());
    ASSERT_NE(decode(bank, l, orientation), nullptr);

    const bool transpose = orientation & ORIENT_TRANSPOSE;
    SCOPED_TRACE("trial " + std::to_string(trial) + " orientation " + std::to_string(orientation));
    ASSERT_EQ(set->width, transpose ? l.height : l.width);
    ASSERT_EQ(set->height, transpose ? l.width : l.height);
    ASSERT_EQ(set->element_count, static_cast<int>(l.total));
    ASSERT_EQ(set->row_stride, set->width);
    ASSERT_EQ(set->element_stride, set->width * set->height);
    EXPECT_EQ(set->flags, 0);
    for (uint32_t code = 0; code < l.total; ++code)
      for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
          unsigned value = 0;
          for (int p = 0; p < l.planes; ++p) {
            const uint32_t bit = code * l.element_bit_stride + l.plane_bit_offsets[p] + l.row_bit_offsets[y] +
                                 l.column_bit_offsets[x];
            value = value << 1 | ((bank[bit / 8] >> (7 - bit % 8)) & 1);
          }
          const int sx = transpose ? y : x, sy = transpose ? x : y;
          ASSERT_EQ(pixel(code, sx, sy), value) << "element " << code << " layout pixel " << x << "," << y;
        }
  }
}

TEST_F(ElementDecode, ATransposedScreenStoresElementsInItsOwnAxes) {
  // 8 x 16, one plane, one byte per row: row y holds the bits of y + 1.
  const ElementLayout layout = plain_layout(8, 16, 1, {0}, 8, 128);
  std::vector<uint8_t> bank(16);
  for (int y = 0; y < 16; ++y)
    bank[y] = static_cast<uint8_t>(y + 1);
  ASSERT_NE(decode(bank, layout, ORIENT_TRANSPOSE), nullptr);
  EXPECT_EQ(set->width, 16);
  EXPECT_EQ(set->height, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(pixel(0, x, y), ((x + 1) >> (7 - y)) & 1) << "stored " << x << "," << y;
}

TEST_F(ElementDecode, UsedPenWordsOnlyUpTo32PensEachPenModulo32) {
  struct Case {
    const char* name;
    int planes;
    uint8_t fill;       // every byte of the bank
    bool has_words;
    uint32_t word;      // of element 0
  };
  const Case cases[] = {
      {"all pixels 0", 1, 0x00, true, 0x1},
      {"1 plane, all set", 1, 0xff, true, 0x2},
      {"2 planes, mixed", 2, 0xf0, true, 0x9},  // pens 3 (both planes) and 0
      {"5 planes: pen 31", 5, 0xff, true, 0x80000000u},
      {"6 planes: no words", 6, 0xff, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> planes;
    for (int p = 0; p < c.planes; ++p)
      planes.push_back(p * 64);
    const ElementLayout layout = plain_layout(8, 8, 2, planes, 8, 512);
    std::vector<uint8_t> bank(128, c.fill);
    ASSERT_NE(decode(bank, layout), nullptr);
    ASSERT_EQ(set->used_pen_mask != nullptr, c.has_words);
    if (c.has_words) {
      EXPECT_EQ(set->used_pen_mask[0], c.word);
    }
  }
}

TEST_F(ElementDecode, PackedAndTransposedFormsByTheSetsFlags) {
  // 4 x 4, 2 planes 16 bits apart, rows one nibble apart: rows hold 0x1, 0x2,
  // 0x4, 0x8 in plane 0 (a diagonal) and all ones in plane 1.
  ElementLayout layout = plain_layout(4, 4, 1, {0, 16}, 4, 32);
  const std::vector<uint8_t> bank = {0x12, 0x48, 0xff, 0xff};
  ASSERT_NE(decode(bank, layout), nullptr);
  // Column x of row y: plane 0 is set where x == 3 - y.
  auto expected = [](int x, int y) { return (x == 3 - y ? 2 : 0) | 1; };

  set->flags = ELEMENT_TRANSPOSED;
  element_decode_one(set, 0, bank.data(), &layout);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(pixel(0, x, y), expected(y, x)) << "transposed " << x << "," << y;

  set->flags = ELEMENT_PACKED4;
  element_decode_one(set, 0, bank.data(), &layout);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(pixel(0, 0, y), expected(0, y) | expected(1, y) << 4) << "row " << y;
    EXPECT_EQ(pixel(0, 1, y), expected(2, y) | expected(3, y) << 4) << "row " << y;
    EXPECT_EQ(pixel(0, 2, y), 0) << "row " << y;  // past width / 2: cleared
  }
  EXPECT_EQ(set->used_pen_mask[0], 0xau);  // pens 1 and 3, from both nibbles
}

TEST_F(ElementDecode, ASetTooLargeForMemoryIsNull) {
  element_set_free(nullptr);  // callers free what they were given, the refusal too
  if (under_asan)
    GTEST_SKIP() << "the sanitizer's allocator aborts instead of failing";
  const ElementLayout layout = plain_layout(64, 64, 0xffffffffu, {0}, 64, 4096);
  const std::vector<uint8_t> bank(1);
  EXPECT_EQ(decode(bank, layout), nullptr);
}

}  // namespace
