// The drawing tests' common ground. A fixture that saves and restores the
// machine, records reported dirty rectangles and pop-up texts and gives the
// machine a 4096-entry pen table of noise. Test bitmaps: a Bitmap over storage with a margin of
// guard pixels on every side (and guard rows above and below), all filled with
// a noise pattern, so a comparison of the whole storage catches any write
// outside the pixels a test expects to change. Also the orientation mapping
// of game coordinates, written the slow way for the reference models.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "src/drawing/accessors.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/popup.h"
#include "src/machine/standin.h"
#ifndef PLEN_OSD_STUB
#include "src/run/wiring.h"
#endif
#include "tests/support/globals_guard.h"

struct TestBitmap {
  static constexpr int margin = 8;  // guard pixels left and right, guard rows above and below
  int bytes = 1;
  int pitch = 0;  // pixels a row, guards included
  std::vector<uint8_t> storage;
  std::vector<void*> rows;
  Bitmap bitmap{};

  TestBitmap(int width, int height, int depth, uint32_t seed = 1) {
    bytes = depth == 8 ? 1 : depth == 32 ? 4 : 2;
    pitch = width + 2 * margin + 3;  // odd extra pixels: 8-bit rows start at varied alignments
    const int total_rows = height + 2 * margin;
    storage.resize(static_cast<size_t>(pitch) * total_rows * bytes + 8);
    std::mt19937 noise(seed);
    for (auto& b : storage)
      b = static_cast<uint8_t>(noise());
    rows.resize(total_rows);
    for (int r = 0; r < total_rows; ++r)
      rows[r] = storage.data() + (bytes == 1 ? 1 : 0) + (static_cast<size_t>(r) * pitch + margin) * bytes;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.depth = depth;
    bitmap.base = storage.data();
    bitmap.line = rows.data() + margin;
  }
  TestBitmap(const TestBitmap& other) { *this = other; }
  TestBitmap& operator=(const TestBitmap& other) {
    bytes = other.bytes;
    pitch = other.pitch;
    storage = other.storage;
    rows.resize(other.rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
      rows[r] = storage.data() + (static_cast<uint8_t*>(other.rows[r]) - other.storage.data());
    bitmap = other.bitmap;
    bitmap.base = storage.data();
    bitmap.line = rows.data() + margin;
    return *this;
  }

  Bitmap* ptr() { return &bitmap; }
  int width() const { return bitmap.width; }
  int height() const { return bitmap.height; }

  // Any pixel, guards included (x from -margin, y from -margin).
  uint32_t get(int x, int y) const {
    const uint8_t* p = static_cast<const uint8_t*>(bitmap.line[y]) + static_cast<ptrdiff_t>(x) * bytes;
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
  }
  void set(int x, int y, uint32_t v) {
    uint8_t* p = static_cast<uint8_t*>(bitmap.line[y]) + static_cast<ptrdiff_t>(x) * bytes;
    std::memcpy(p, &v, bytes);
  }
  // Every pixel of the bitmap proper set to noise & mask.
  void fill_noise(uint32_t mask, uint32_t seed) {
    std::mt19937 noise(seed);
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        set(x, y, noise() & mask);
  }

  // The first difference from an expected bitmap, as text ("" when equal).
  std::string diff(const TestBitmap& expected) const {
    for (int y = -margin; y < height() + margin; ++y)
      for (int x = -margin; x < width() + margin; ++x)
        if (get(x, y) != expected.get(x, y))
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(get(x, y)) +
                 ", expected " + std::to_string(expected.get(x, y)) +
                 (x < 0 || y < 0 || x >= width() || y >= height() ? " (outside the bitmap)" : "");
    if (storage != expected.storage)
      return "bytes outside the guarded rows differ";
    return "";
  }
};

// Game (x, y) to stored (column, row) of a W x H bitmap: transpose first,
// then the mirrors.
struct Stored {
  int col, row;
};
inline Stored to_stored(int orientation, int W, int H, int x, int y) {
  if (orientation & ORIENT_TRANSPOSE)
    std::swap(x, y);
  if (orientation & ORIENT_MIRROR_X)
    x = W - 1 - x;
  if (orientation & ORIENT_MIRROR_Y)
    y = H - 1 - y;
  return {x, y};
}

// Game sides of a bitmap in screen axes.
inline int game_width(int orientation, const Bitmap* b) { return orientation & ORIENT_TRANSPOSE ? b->height : b->width; }
inline int game_height(int orientation, const Bitmap* b) { return orientation & ORIENT_TRANSPOSE ? b->width : b->height; }

inline uint32_t depth_mask(int depth) { return depth == 8 ? 0xffu : depth == 32 ? 0xffffffffu : 0xffffu; }

using DirtyReport = std::array<int, 4>;
inline std::vector<DirtyReport> dirty_reports;
inline void record_dirty_report(int x1, int y1, int x2, int y2) { dirty_reports.push_back({x1, y1, x2, y2}); }

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(*Machine, dirty_rect_sink, pen_put, pen_get, box_fill, dirty_rect_report).keep_standins();
#ifdef PLEN_OSD_STUB
    // the UI's pop-up as the wiring installs it: a stand-in that reports the text
    globals.keep(popup_text_hook);
    popup_text_hook = [](const char* text) { standin_call(text); };
#else
    wiring_install();
#endif
    dirty_rect_sink = record_dirty_report;
    dirty_reports.clear();
    std::mt19937 noise(77);
    for (auto& p : pens)
      p = noise();
    Machine->pen_table = pens.data();
    Machine->config = &setup;
    standin_record(true);
  }
  static bool popup_shown(const std::string& text) {
    const auto& calls = standin_calls();
    return std::find(calls.begin(), calls.end(), text) != calls.end();
  }
  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  std::vector<uint32_t> pens = std::vector<uint32_t>(4096);
};
