// The routines' fast paths, in their 128-bit and their wide (AVX2) forms,
// against their plain ones: the same display bytes, guards included, for
// every member of a group with a fast path, over rows whose pens lie in one
// window of 16 (at the bottom, at the top, in the middle), move from window
// to window along the row (every group, or every pair of groups), or span
// more than 16.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "src/host/blit/blit.h"
#include "src/host/blit/frame.h"
#include "tests/support/hash_mix.h"

namespace {

using testsupport::mix;

// The pen of pixel i of row r: its group's window (16 pens from first) or
// any pen at all.
struct Pens {
  const char* name;
  int first;     // the window's first pen; -1: any pen
  int per_group; // the window moves by this many pens a step
  int step = 16; // pixels a step
};
const Pens pen_sets[] = {
    {"pens 0-15", 0, 0},
    {"pens 238-253", 238, 0},
    {"pens 240-255", 240, 0},
    {"pens 100-115", 100, 0},
    {"a window that moves each group", 3, 37},
    {"a window that moves each pair of groups", 9, 53, 32},
    {"any pen", -1, 0},
};

uint8_t pen_of(const Pens& p, int r, int i, uint32_t seed) {
  const uint32_t noise = mix(seed + static_cast<uint32_t>(r * 4096 + i));
  if (p.first < 0)
    return static_cast<uint8_t>(noise);
  const int first = (p.first + p.per_group * (i / p.step) + r) % 241;
  return static_cast<uint8_t>(first + noise % 16);
}

struct Area {
  int width, rows;
};
// a group alone, a tail, a screen's row and a margin, an odd count of groups
const Area areas[] = {{16, 3}, {31, 18}, {47, 17}, {261, 5}, {87, 4}};

struct Display {
  std::vector<uint8_t> bytes;
  int pitch;
};

enum class Form { plain, narrow, wide };

// The display after run_blitter with the fast paths off, on, or on in their wide forms.
Display drawn(const BlitJob& base, int x, int y, int scan, bool force, Form form, const Area& a) {
  Display d;
  d.pitch = x * a.width * 2 + 11;
  const int rows = a.rows * (y + (scan ? 1 : 0)) + 4;
  d.bytes.resize(static_cast<size_t>(rows) * d.pitch);
  for (size_t i = 0; i < d.bytes.size(); ++i)
    d.bytes[i] = static_cast<uint8_t>(0x80 | (i * 37 & 0x7f));
  BlitJob job = base;
  job.dst_base = d.bytes.data() + 2 * d.pitch + 3;  // an odd address
  job.dst_pitch = d.pitch;
  job.x_mult = x;
  job.y_mult = y;
  job.scanlines = scan;
  blit_state.blit_fast_paths = form == Form::plain ? 0 : 1;
  blit_state.blit_wide_paths = form == Form::wide ? 1 : 0;
  EXPECT_EQ(run_blitter(&job, force ? 1 : 0), 1);
  blit_state.blit_fast_paths = 1;
  blit_state.blit_wide_paths = 1;
  return d;
}

TEST(BlitFastPaths, EightBitPensToTwoByteDisplaysMatchThePlainPath) {
  if (!blit::host_has_ssse3())
    GTEST_SKIP() << "no fast path on this host";
  // entries with different halves and a set top byte, so that a wrong half shows
  std::vector<uint32_t> lookup(256);
  for (uint32_t v = 0; v < lookup.size(); ++v)
    lookup[v] = mix(v + 11) | 0x01000000;
  // blocks alternate between drawn and kept
  std::vector<uint8_t> map(blit_dirty_map_columns * blit_dirty_map_rows);
  for (size_t i = 0; i < map.size(); ++i)
    map[i] = (i + i / blit_dirty_map_columns) % 3 ? 1 : 0;

  int compared = 0;
  for (const Pens& pens : pen_sets)
    for (const Area& a : areas) {
      const int pitch = a.width + 9;
      std::vector<uint8_t> source(static_cast<size_t>(pitch) * (a.rows + 2));
      for (int r = 0; r < a.rows; ++r)
        for (int i = 0; i < a.width; ++i)
          source[(r + 1) * pitch + 5 + i] = pen_of(pens, r, i, static_cast<uint32_t>(a.width));
      BlitJob job{};
      job.dst_depth = 16;
      job.src_base = source.data();
      job.src_pitch = pitch;
      job.src_depth = 8;
      job.lookup = lookup.data();
      job.src_x = 5;
      job.src_y = 1;
      job.width = a.width;
      job.height = a.rows;
      job.dirty_map = map.data();
      job.dirty_pitch = blit_dirty_map_columns;
      for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 4; ++y)
          for (int scan = 0; scan <= 1; ++scan)
            for (bool force : {false, true}) {
              const Display plain = drawn(job, x, y, scan, force, Form::plain, a);
              for (Form form : {Form::narrow, Form::wide}) {
                if (form == Form::wide && !blit_host_has_avx2())
                  continue;
                const Display fast = drawn(job, x, y, scan, force, form, a);
                char name[160];
                std::snprintf(name, sizeof name, "%s, %d x %d, x%d y%d scan %d %s, %s form", pens.name, a.width,
                              a.rows, x, y, scan, force ? "forced" : "dirty map",
                              form == Form::wide ? "wide" : "128-bit");
                size_t differ = 0;
                while (differ < fast.bytes.size() && fast.bytes[differ] == plain.bytes[differ])
                  ++differ;
                EXPECT_EQ(differ, fast.bytes.size()) << name << ": first difference at display byte " << differ;
                ++compared;
              }
            }
    }
  EXPECT_EQ(compared, 7 * 5 * 3 * 4 * 2 * 2 * (blit_host_has_avx2() ? 2 : 1));
}

}  // namespace
