// The 24 row-copy kernels against a per-pixel model: widths below, at and
// past the 8-pixel blocks, no rows and no pixels, source rows walked down and
// up, shifts whose low five bits count, and guard pixels around the
// destination rectangle that must keep their values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/drawing/rowcopy.h"

namespace {

using Runner = void (*)(const void* src, unsigned width, unsigned height, int src_modulo, void* dst, int dst_modulo,
                        const uint32_t* pens, uint32_t shift);

// The four adaptors give kernels of different signatures the one Runner type. The kernel is a
// template argument, so each instantiation is an ordinary function whose address fits the table;
// the void pointers are cast back to P and the arguments the kernel does not take are dropped
// here.
template <typename P, auto K>
void run_raw(const void* s, unsigned w, unsigned h, int sm, void* d, int dm, const uint32_t*, uint32_t) {
  K(static_cast<const P*>(s), w, h, sm, static_cast<P*>(d), dm);
}
template <typename P, auto K>
void run_remap(const void* s, unsigned w, unsigned h, int sm, void* d, int dm, const uint32_t* pens, uint32_t) {
  K(static_cast<const P*>(s), w, h, sm, static_cast<P*>(d), dm, pens);
}
template <typename P, auto K>
void run_or(const void* s, unsigned w, unsigned h, int sm, void* d, int dm, const uint32_t*, uint32_t shift) {
  K(static_cast<const P*>(s), w, h, sm, static_cast<P*>(d), dm, shift);
}
// This is the one form that needs both the pen table and the shift, since the index is built from
// the old pixel and the shifted source.
template <typename P, auto K>
void run_or_remap(const void* s, unsigned w, unsigned h, int sm, void* d, int dm, const uint32_t* pens,
                  uint32_t shift) {
  K(static_cast<const P*>(s), w, h, sm, static_cast<P*>(d), dm, pens, shift);
}

// One row of the test table. bytes sizes the planes and the value mask, op picks the formula of
// the model, and flipx decides at which end of the row the source pointer starts. All three must
// describe the kernel in run, or it is compared with the wrong model.
struct Kernel {
  const char* name;
  int bytes;
  RowOp op;
  bool flipx;
  Runner run;
};

// The pixel type given to the adaptor must have the size in the bytes column: pointers and modulos
// then count in the same pixels as Plane::pitch.
const Kernel kernels[] = {
    {"copykernel8_raw", 1, RowOp::Raw, false, run_raw<uint8_t, copykernel8_raw>},
    {"copykernel8_raw_flipx", 1, RowOp::Raw, true, run_raw<uint8_t, copykernel8_raw_flipx>},
    {"copykernel8_remap", 1, RowOp::Remap, false, run_remap<uint8_t, copykernel8_remap>},
    {"copykernel8_remap_flipx", 1, RowOp::Remap, true, run_remap<uint8_t, copykernel8_remap_flipx>},
    {"copykernel8_or", 1, RowOp::Or, false, run_or<uint8_t, copykernel8_or>},
    {"copykernel8_or_flipx", 1, RowOp::Or, true, run_or<uint8_t, copykernel8_or_flipx>},
    {"copykernel8_or_remap", 1, RowOp::OrRemap, false, run_or_remap<uint8_t, copykernel8_or_remap>},
    {"copykernel8_or_remap_flipx", 1, RowOp::OrRemap, true, run_or_remap<uint8_t, copykernel8_or_remap_flipx>},
    {"copykernel16_raw", 2, RowOp::Raw, false, run_raw<uint16_t, copykernel16_raw>},
    {"copykernel16_raw_flipx", 2, RowOp::Raw, true, run_raw<uint16_t, copykernel16_raw_flipx>},
    {"copykernel16_remap", 2, RowOp::Remap, false, run_remap<uint16_t, copykernel16_remap>},
    {"copykernel16_remap_flipx", 2, RowOp::Remap, true, run_remap<uint16_t, copykernel16_remap_flipx>},
    {"copykernel16_or", 2, RowOp::Or, false, run_or<uint16_t, copykernel16_or>},
    {"copykernel16_or_flipx", 2, RowOp::Or, true, run_or<uint16_t, copykernel16_or_flipx>},
    {"copykernel16_or_remap", 2, RowOp::OrRemap, false, run_or_remap<uint16_t, copykernel16_or_remap>},
    {"copykernel16_or_remap_flipx", 2, RowOp::OrRemap, true, run_or_remap<uint16_t, copykernel16_or_remap_flipx>},
    {"copykernel32_raw", 4, RowOp::Raw, false, run_raw<uint32_t, copykernel32_raw>},
    {"copykernel32_raw_flipx", 4, RowOp::Raw, true, run_raw<uint32_t, copykernel32_raw_flipx>},
    {"copykernel32_remap", 4, RowOp::Remap, false, run_remap<uint32_t, copykernel32_remap>},
    {"copykernel32_remap_flipx", 4, RowOp::Remap, true, run_remap<uint32_t, copykernel32_remap_flipx>},
    {"copykernel32_or", 4, RowOp::Or, false, run_or<uint32_t, copykernel32_or>},
    {"copykernel32_or_flipx", 4, RowOp::Or, true, run_or<uint32_t, copykernel32_or_flipx>},
    {"copykernel32_or_remap", 4, RowOp::OrRemap, false, run_or_remap<uint32_t, copykernel32_or_remap>},
    {"copykernel32_or_remap_flipx", 4, RowOp::OrRemap, true, run_or_remap<uint32_t, copykernel32_or_remap_flipx>},
};

// A plane of pixels of one width, every one reachable as (x, y) with guards
// all round.
struct Plane {
  // Nine pixels are one more than a block of eight, so a whole block written too far still lands
  // inside the plane and shows up as a difference. At width 17 the destination ends at column 17,
  // a stray block would end at 25, and the plane reaches column 28.
  static constexpr int guard = 9;
  int bytes, pitch, rows;
  std::vector<uint8_t> data;
  // The members are initialised in the order they are declared, so pitch and rows have to stand
  // before data, whose size uses them. The noise covers the guards too, which gives a stray write
  // something to change.
  Plane(int bytes_, int width, int height, uint32_t mask, uint32_t seed)
      : bytes(bytes_), pitch(width + 2 * guard), rows(height + 2 * guard),
        data(static_cast<size_t>(pitch) * rows * bytes_) {
    std::mt19937 noise(seed);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < pitch; ++x)
        put(x - guard, y - guard, noise() & mask);
  }
  // x and y may run from -guard to guard - 1 past the side. With width 20 the pitch is 38, and (0,
  // 0) lies 9 * 38 + 9 = 351 pixels into the data.
  void* at(int x, int y) { return data.data() + (static_cast<size_t>(y + guard) * pitch + x + guard) * bytes; }
  // The pixel's bytes go to the start of a zeroed 32-bit value, which gives the number itself for
  // 1- and 2-byte pixels on a little-endian host. put relies on the same byte order.
  uint32_t get(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, data.data() + (static_cast<size_t>(y + guard) * pitch + x + guard) * bytes, bytes);
    return v;
  }
  void put(int x, int y, uint32_t v) { std::memcpy(at(x, y), &v, bytes); }
};

TEST(RowCopyKernels, EveryKernelMatchesThePerPixelModel) {
  // The pens use all 32 bits, so a remap to narrower pixels also tests that the upper bits are
  // dropped.
  std::vector<uint32_t> pens(4096);
  std::mt19937 noise(5);
  for (auto& p : pens)
    p = noise();
  const unsigned widths[] = {0, 1, 7, 8, 9, 10, 16, 17};
  const unsigned heights[] = {0, 1, 3};
  // Taken modulo 32, the last two act as shifts of 0 and 1.
  const uint32_t shifts[] = {0, 4, 8, 32, 33};
  for (const Kernel& k : kernels)
    for (unsigned w : widths)
      for (unsigned h : heights)
        for (bool upward : {false, true})
          for (uint32_t shift : shifts) {
            const uint32_t full = k.bytes == 1 ? 0xff : k.bytes == 2 ? 0xffff : 0xffffffffu;
            // Indices of the 4096-entry table: 8 bits for remap, 4 + 4 bits
            // shifted by at most 4 (shift 8 is 8-bit only) for or_remap.
            if (k.op == RowOp::OrRemap && (shift & 31) > 4 && k.bytes > 1)
              continue;
            // The masks keep the model's table index below 4096. An 8-bit or_remap at shift 8
            // reaches at most 0xff | (0xf << 8) = 0xfff, the last entry; wider pixels at shift 4
            // reach 0xff.
            const uint32_t src_mask = k.op == RowOp::Remap ? 0xff : k.op == RowOp::OrRemap ? 0xf : full;
            const uint32_t dst_mask = k.op == RowOp::OrRemap ? (k.bytes == 1 ? 0xff : 0xf) : full;
            Plane src(k.bytes, 20, 4, src_mask, 11 + w);
            Plane dst(k.bytes, 20, 4, dst_mask, 23 + h);
            Plane expected = dst;
            // The kernel gets a pointer to the first pixel it reads, so an upward walk starts on
            // the last row and a flipped one on the last column. Width 10 flipped starts at column
            // 11 and ends at column 2, the same columns as unflipped. With no rows or no pixels
            // the start is row -1 or column 1, which is still inside the plane.
            const int first_row = upward ? static_cast<int>(h) - 1 : 0;
            const int first_col = k.flipx ? static_cast<int>(w) - 1 + 2 : 2;
            for (unsigned j = 0; j < h; ++j)
              for (unsigned i = 0; i < w; ++i) {
                const int sy = upward ? first_row - static_cast<int>(j) : static_cast<int>(j);
                const int sx = k.flipx ? first_col - static_cast<int>(i) : first_col + static_cast<int>(i);
                // The old destination pixel is read from dst, so the model has to finish before
                // the kernel runs and overwrites it.
                const uint32_t s = src.get(sx, sy), d = dst.get(1 + i, j);
                const uint32_t n = shift & 31;
                uint32_t v = s;
                if (k.op == RowOp::Remap)
                  v = pens[s];
                else if (k.op == RowOp::Or)
                  v = d | (s << n);
                else if (k.op == RowOp::OrRemap)
                  v = pens[d | (s << n)];
                expected.put(1 + i, j, v & full);
              }
            // Modulos are counted in pixels from one row's start to the next, and a negative one
            // walks up.
            const int src_modulo = (upward ? -1 : 1) * src.pitch;
            k.run(src.at(first_col, first_row), w, h, src_modulo, dst.at(1, 0), dst.pitch, pens.data(), shift);
            // The whole planes are compared, guards included, so a pixel written outside the
            // rectangle fails as well.
            ASSERT_EQ(dst.data, expected.data) << k.name << " width " << w << " height " << h
                                               << (upward ? " upward" : "") << " shift " << shift;
          }
}

TEST(RowCopyKernels, WorkedExamples) {
  // An 8-bit or with shift 8 leaves the destination as it was.
  uint8_t src8[4] = {0xff, 0x80, 0x01, 0x7f}, dst8[4] = {1, 2, 3, 4};
  // The largest source pixel gives 0xff << 8 = 0xff00, which has no bit left in the low byte.
  copykernel8_or(src8, 4, 1, 4, dst8, 4, 8);
  EXPECT_EQ(dst8[0], 1);
  EXPECT_EQ(dst8[3], 4);

  // 8-bit or_remap with shift 4 reaches index 0xfff.
  std::vector<uint32_t> pens(4096, 0);
  pens[4095] = 0xab;
  uint8_t s = 0xff, d = 0xff;
  // The index is 0xff | (0xff << 4) = 0xfff = 4095. Every other entry is 0, so a wrong index
  // cannot give 0xab.
  copykernel8_or_remap(&s, 1, 1, 1, &d, 1, pens.data(), 4);
  EXPECT_EQ(d, 0xab);

  // _flipx with width 10 takes src_data back to src_data - 9.
  uint16_t row[10], out[10] = {};
  for (int i = 0; i < 10; ++i)
    row[i] = static_cast<uint16_t>(100 + i);
  // The pointer passed is that of the last pixel, 109; out[0] takes it and out[9] takes row[0],
  // 100.
  copykernel16_raw_flipx(row + 9, 10, 1, 10, out, 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(out[i], 109 - i) << "pixel " << i;
}

}  // namespace
