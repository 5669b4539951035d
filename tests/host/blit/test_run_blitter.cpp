// run_blitter: the slot a job names (pixel sizes, multipliers, scan mode and
// update from the scan-line flag, the force flag and the map), the globals it
// sets, the one-time report of an empty slot, and the jobs it refuses or
// draws whole to keep the routines inside their buffers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/host/blit/blit.h"

namespace {

// The area ends at column 44 and row 22, which is inside the bitmap at each source depth: even at
// 4 bytes a pixel a row needs 45 * 4 = 180 of its 576 bytes.
constexpr int bitmap_width = 288;  // pixels a source row
constexpr int bitmap_rows = 30;
constexpr int display_pitch = 1024;
constexpr int display_rows = 110;

// The subscripts of blit_table, in its order. sb and db are bytes a pixel less one, x and y the
// multipliers less one. scan is 0 without scan lines, 1 for skip and 2 for black; update is 0 for
// full and 1 for dirty.
struct Subscripts {
  int sb, db, x, y, scan, update;  // counted from 0
};

// An 8- and a 16-bit bitmap, a lookup for every pen, a display and a dirty
// map that leaves blocks (0, 0) and (1, 2) of the area alone.
class RunBlitter : public testing::Test {
 protected:
  void SetUp() override {
    // Values step by 7 along a row, and each row starts 225 further on than the one above ((288 *
    // 7 + 1) mod 256), so a source address that is off by a pixel or a row changes the picture.
    for (size_t i = 0; i < bitmap8.size(); ++i)
      bitmap8[i] = static_cast<uint8_t>(i * 7 + i / 288);
    for (size_t i = 0; i < bitmap16.size(); ++i)
      bitmap16[i] = static_cast<uint8_t>(i * 13 + i / 576);
    // The multiplier is odd, so the product modulo 2^32 is different for every pen and a wrong pen
    // cannot pass for the right one.
    for (uint32_t v = 0; v < lookup.size(); ++v)
      lookup[v] = v * 0x9e3779b1u;
    // One byte stands for a block of 16 x 16 source pixels, and 0 means leave it alone. The second
    // cleared byte is row 1, column 2: what the area has of that block is columns 32 to 39 of rows
    // 16 to 19.
    map.assign(blit_dirty_map_columns * blit_dirty_map_rows, 1);
    map[0] = 0;
    map[blit_dirty_map_columns + 2] = 0;
    display = fresh_display();
    // The flag is a global that run_blitter clears when it reports, so without this a test would
    // depend on whether an earlier one had met an empty slot.
    blit_state.blit_report_armed = 1;
  }

  static std::vector<uint8_t> fresh_display() {
    std::vector<uint8_t> d(display_pitch * display_rows);
    // The top bit is set in every byte, so a zero byte on the display can only have been drawn.
    // That separates black scan lines from skipped ones.
    for (size_t i = 0; i < d.size(); ++i)
      d[i] = static_cast<uint8_t>(0x80 | (i * 29 & 0x7f));
    return d;
  }

  // The area: 40 x 20 from column 5, row 3; display position (2, 1). A
  // 32-bit source reads the 16-bit bitmap's bytes as 144 pixels a row.
  BlitJob job(int src_depth, int dst_depth, int x, int y, int scanlines, bool with_map) {
    BlitJob j{};
    j.dst_base = display.data();
    j.dst_pitch = display_pitch;
    j.dst_depth = dst_depth;
    j.dst_x = 2;
    j.dst_y = 1;
    j.x_mult = x;
    j.y_mult = y;
    j.scanlines = scanlines;
    // Each depth other than 8 reads the 16-bit bitmap, so the 15-, 16- and 32-bit sources share
    // one buffer and one pitch of 576 bytes.
    j.src_base = src_depth == 8 ? bitmap8.data() : bitmap16.data();
    j.src_pitch = src_depth == 8 ? bitmap_width : 2 * bitmap_width;
    j.src_depth = src_depth;
    j.lookup = dst_depth == 8 ? nullptr : lookup.data();
    j.src_x = 5;
    j.src_y = 3;
    j.width = 40;
    j.height = 20;
    j.dirty_map = with_map ? map.data() : nullptr;
    j.dirty_pitch = blit_dirty_map_columns;
    return j;
  }

  // What the routine in slot s draws for the job, the globals set by hand.
  std::vector<uint8_t> drawn_by(const BlitJob& j, Subscripts s) {
    // The routine draws into a buffer of its own and j.dst_base is not used, so the fixture's
    // display still holds what run_blitter drew.
    std::vector<uint8_t> d = fresh_display();
    // sb counts from 0, so sb + 1 is the bytes a pixel. For a 16-bit source this is 3 * 576 + 5 *
    // 2 = 1738 bytes into the bitmap.
    blit_state.blit_src = j.src_base + j.src_y * j.src_pitch + j.src_x * (s.sb + 1);
    blit_state.blit_src_pitch = j.src_pitch;
    blit_state.blit_width = j.width;
    // The routine counts this global down to 0, so it has to be set again before each call.
    blit_state.blit_rows = j.height;
    blit_state.blit_lut = j.lookup;
    blit_state.blit_dst = d.data() + j.dst_y * j.dst_pitch + j.dst_x * (s.db + 1);
    blit_state.blit_dst_pitch = j.dst_pitch;
    blit_state.blit_dirty_map = j.dirty_map;
    blit_state.blit_dirty_pitch = j.dirty_pitch;
    blitter routine = blit_table[s.sb][s.db][s.x][s.y][s.scan][s.update];
    EXPECT_NE(routine, nullptr);
    // EXPECT_NE does not stop the function, so an empty slot must be kept from being called; the
    // untouched display is returned then.
    if (routine)
      routine();
    return d;
  }

  std::vector<uint8_t> bitmap8 = std::vector<uint8_t>(bitmap_width * bitmap_rows);
  std::vector<uint8_t> bitmap16 = std::vector<uint8_t>(2 * bitmap_width * bitmap_rows);
  std::vector<uint32_t> lookup = std::vector<uint32_t>(65536);
  std::vector<uint8_t> map;
  std::vector<uint8_t> display;
};

struct Choice {
  const char* name;
  int src_depth, dst_depth, x, y, scanlines, force;
  bool map;
  // The slot expected for the job, worked out by hand so that the test does not repeat the code's
  // own arithmetic.
  Subscripts want;
};

// The force flag picks the scan mode, skip when unforced and black when forced, whether or not
// there is a map. The update is dirty only with a map and no force. So 8 on 32, x2 y1, with scan
// lines, force and a map is {0, 3, 1, 0, 2, 0}, and the same job unforced is {0, 3, 1, 0, 1, 1}.
const Choice choices[] = {
    {"8 on 8, x1 y1", 8, 8, 1, 1, 0, 0, false, {0, 0, 0, 0, 0, 0}},
    {"8 on 16, x2 y2, unforced with a map: dirty", 8, 16, 2, 2, 0, 0, true, {0, 1, 1, 1, 0, 1}},
    {"8 on a 15-bit display takes the 16-bit members", 8, 15, 2, 2, 0, 0, true, {0, 1, 1, 1, 0, 1}},
    {"16-bit source on 32, x3", 16, 32, 3, 1, 0, 0, true, {1, 3, 2, 0, 0, 1}},
    {"15-bit source on 32, x3: the same member", 15, 32, 3, 1, 0, 0, true, {1, 3, 2, 0, 0, 1}},
    {"15 on 15", 15, 15, 1, 3, 0, 1, true, {1, 1, 0, 2, 0, 0}},
    {"forced, scan lines and a map: black, full", 8, 32, 2, 1, 1, 1, true, {0, 3, 1, 0, 2, 0}},
    {"unforced, scan lines and a map: skip, dirty", 8, 32, 2, 1, 1, 0, true, {0, 3, 1, 0, 1, 1}},
    {"any non-zero scan-line value", 8, 32, 2, 1, 7, 0, true, {0, 3, 1, 0, 1, 1}},
    {"no map, unforced: full", 16, 16, 1, 2, 1, 0, false, {1, 1, 0, 1, 1, 0}},
    {"no map, forced: full", 8, 8, 3, 2, 1, 1, false, {0, 0, 2, 1, 2, 0}},
    {"forced with a map and no scan lines: full", 16, 32, 1, 1, 0, 1, true, {1, 3, 0, 0, 0, 0}},
    {"y multiplier 4", 8, 16, 3, 4, 1, 0, true, {0, 1, 2, 3, 1, 1}},
    {"8 on 24, x3, forced scan lines", 8, 24, 3, 2, 1, 1, true, {0, 2, 2, 1, 2, 0}},
    {"15 on 24, unforced with a map: dirty", 15, 24, 1, 3, 0, 0, true, {1, 2, 0, 2, 0, 1}},
    {"32-bit source on 24, x2, skip", 32, 24, 2, 1, 1, 0, true, {3, 2, 1, 0, 1, 1}},
    {"32-bit source on 16, x3 y2, forced scan lines", 32, 16, 3, 2, 1, 1, true, {3, 1, 2, 1, 2, 0}},
    {"32-bit source on 15, unforced with a map: dirty", 32, 15, 1, 1, 0, 0, true, {3, 1, 0, 0, 0, 1}},
    {"32-bit source on 32, x2 y3", 32, 32, 2, 3, 0, 0, false, {3, 3, 1, 2, 0, 0}},
};

TEST_F(RunBlitter, DrawsWithTheMemberTheSlotFormulaNames) {
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    // This comes before job(), which stores the address of the display's buffer; the assignment
    // can replace that buffer.
    display = fresh_display();
    BlitJob j = job(c.src_depth, c.dst_depth, c.x, c.y, c.scanlines, c.map);
    EXPECT_EQ(run_blitter(&j, c.force), 1);
    std::vector<uint8_t> got = display;
    // Without this, a run_blitter and a routine that both drew nothing would compare equal below.
    EXPECT_NE(got, fresh_display()) << "nothing drawn";
    EXPECT_TRUE(got == drawn_by(j, c.want));
  }
}

// Members that differ only in scan mode or update draw differently here, so
// the table above tells them apart.
TEST_F(RunBlitter, ThePictureTellsScanModesAndUpdatesApart) {
  // Scan lines are on and a map is given, but the slots are named by hand, so each comparison
  // below changes one subscript: update, then scan with dirty, then scan with full.
  BlitJob j = job(8, 32, 2, 1, 1, true);
  std::vector<uint8_t> skip_dirty = drawn_by(j, {0, 3, 1, 0, 1, 1});
  EXPECT_NE(skip_dirty, drawn_by(j, {0, 3, 1, 0, 1, 0}));
  EXPECT_NE(skip_dirty, drawn_by(j, {0, 3, 1, 0, 2, 1}));
  EXPECT_NE(drawn_by(j, {0, 3, 1, 0, 2, 0}), drawn_by(j, {0, 3, 1, 0, 1, 0}));
}

TEST_F(RunBlitter, SetsTheGlobalsFromTheJob) {
  for (int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    BlitJob j = job(depth, 32, 2, 1, 0, true);
    ASSERT_EQ(run_blitter(&j, 0), 1);
    int bytes = depth / 8;
    // At depth 8 the offset is 3 * 288 + 5 = 869 bytes and at depth 16 it is twice that, 1738.
    EXPECT_EQ(blit_state.blit_src, j.src_base + 3 * bitmap_width * bytes + 5 * bytes);
    EXPECT_EQ(blit_state.blit_src_pitch, bitmap_width * bytes);
    EXPECT_EQ(blit_state.blit_width, 40u);
    EXPECT_EQ(blit_state.blit_rows, 0) << "counted down";
    EXPECT_EQ(blit_state.blit_lut, lookup.data());
    EXPECT_EQ(blit_state.blit_dst, display.data() + display_pitch + 2 * 4);
    EXPECT_EQ(blit_state.blit_dst_pitch, display_pitch);
    EXPECT_EQ(blit_state.blit_dirty_map, map.data());
    EXPECT_EQ(blit_state.blit_dirty_pitch, blit_dirty_map_columns);
  }
  // also for an empty slot, and the map also for a full update
  BlitJob j = job(8, 32, 4, 1, 0, true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_blitter(&j, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "blit_table[0][3][3][0][0][0]\n");
  // The row count is untouched because no routine ran to count it down, which shows that the
  // globals are set before the slot is found empty.
  EXPECT_EQ(blit_state.blit_rows, 20);
  EXPECT_EQ(blit_state.blit_dirty_map, map.data());
  EXPECT_EQ(blit_state.blit_src, bitmap8.data() + 3 * bitmap_width + 5);
}

TEST_F(RunBlitter, ReportsTheFirstEmptySlotOnce) {
  BlitJob j = job(16, 8, 2, 1, 1, true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_blitter(&j, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "blit_table[1][0][1][0][1][1]\n");
  EXPECT_EQ(blit_state.blit_report_armed, 0);
  EXPECT_EQ(display, fresh_display());

  // x multiplier 4 is empty in every group, and nothing more is printed
  const int depths[][2] = {{8, 8}, {8, 16}, {16, 16}, {32, 16}, {8, 24},
                           {16, 24}, {32, 24}, {8, 32}, {16, 32}, {32, 32}};
  // The flag was cleared by the report above and is not set again here, so the ten empty slots and
  // the repeated first job must all stay silent.
  testing::internal::CaptureStderr();
  for (auto& d : depths) {
    BlitJob wide = job(d[0], d[1], 4, 1, 0, false);
    EXPECT_EQ(run_blitter(&wide, 0), 0) << d[0] << " on " << d[1];
  }
  EXPECT_EQ(run_blitter(&j, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(display, fresh_display());
}

struct Refusal {
  const char* name;
  // Applied to a good job, 8 on 32 at x1 y1, unforced with a map, whose slot is
  // [0][3][0][0][0][1]; each row spoils it in its own way.
  void (*change)(BlitJob&);
  const char* report;  // on stderr while armed; "" for none
};

// Jobs whose depths or multipliers name no routine are reported. Those with a slot but a bad size
// or a missing lookup are refused without a word. The depth subscripts come out as (depth + 7) / 8
// - 1, rounded toward zero: 0 gives -1, 40 gives 4 and -9 gives -1.
const Refusal refusals[] = {
    {"32-bit source on a 1-byte display",
     [](BlitJob& j) {
       j.src_depth = 32;
       j.dst_depth = 8;
     },
     "blit_table[3][0][0][0][0][1]\n"},
    {"source depth 0", [](BlitJob& j) { j.src_depth = 0; }, "blit_table[-1][3][0][0][0][1]\n"},
    {"display depth 40", [](BlitJob& j) { j.dst_depth = 40; }, "blit_table[0][4][0][0][0][1]\n"},
    {"negative display depth", [](BlitJob& j) { j.dst_depth = -9; }, "blit_table[0][-1][0][0][0][1]\n"},
    {"x multiplier 0", [](BlitJob& j) { j.x_mult = 0; }, "blit_table[0][3][-1][0][0][1]\n"},
    {"x multiplier 5", [](BlitJob& j) { j.x_mult = 5; }, "blit_table[0][3][4][0][0][1]\n"},
    {"y multiplier 0", [](BlitJob& j) { j.y_mult = 0; }, "blit_table[0][3][0][-1][0][1]\n"},
    {"y multiplier 5", [](BlitJob& j) { j.y_mult = 5; }, "blit_table[0][3][0][4][0][1]\n"},
    {"every field at an end of its range",
     [](BlitJob& j) {
       j.src_depth = INT_MAX;
       j.dst_depth = INT_MIN;
       // One less than INT_MIN does not fit an int; the report expects it wrapped round to
       // 2147483647.
       j.x_mult = INT_MIN;
       j.y_mult = INT_MAX;
       // A row times a pitch overflows an int at these values, so the job has to be turned down on
       // its subscripts whatever its positions hold.
       j.src_x = j.src_y = j.dst_x = j.dst_y = INT_MAX;
       j.src_pitch = j.dst_pitch = INT_MIN;
     },
     "blit_table[268435455][-268435456][2147483647][2147483646][0][1]\n"},
    {"width 15", [](BlitJob& j) { j.width = 15; }, ""},
    {"width 0", [](BlitJob& j) { j.width = 0; }, ""},
    {"negative width", [](BlitJob& j) { j.width = -32; }, ""},
    {"no rows", [](BlitJob& j) { j.height = 0; }, ""},
    {"negative rows", [](BlitJob& j) { j.height = INT_MIN; }, ""},
    {"no lookup for pens on a 4-byte display", [](BlitJob& j) { j.lookup = nullptr; }, ""},
    {"no lookup for pens on a 3-byte display",
     [](BlitJob& j) {
       j.dst_depth = 24;
       j.lookup = nullptr;
     },
     ""},
    {"no lookup for pens on a 2-byte display",
     [](BlitJob& j) {
       j.dst_depth = 16;
       j.lookup = nullptr;
     },
     ""},
    {"no lookup for 16-bit pens",
     [](BlitJob& j) {
       j.src_depth = 16;
       j.lookup = nullptr;
     },
     ""},
};

TEST_F(RunBlitter, RefusesJobsTheRoutinesCannotTake) {
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    BlitJob j = job(8, 32, 1, 1, 0, true);
    r.change(j);
    // Armed again for each row, since a reported refusal in the row before has cleared it.
    blit_state.blit_report_armed = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_blitter(&j, 0), 0);
    // The second run must be refused as well but add nothing to the captured text.
    EXPECT_EQ(run_blitter(&j, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.report) << "once";
    EXPECT_EQ(blit_state.blit_report_armed, *r.report ? 0 : 1) << "a quiet refusal keeps the report for an empty slot";
    EXPECT_EQ(display, fresh_display()) << "nothing drawn";
  }
  // an 8-bit display and a direct-colour source need no lookup
  for (auto [src, dst] : {std::pair{8, 8}, std::pair{32, 16}, std::pair{32, 24}, std::pair{32, 32}}) {
    BlitJob j = job(src, dst, 1, 1, 0, false);
    // job() already leaves the lookup out for the 8-bit display, so this matters for the 32-bit
    // sources.
    j.lookup = nullptr;
    EXPECT_EQ(run_blitter(&j, 0), 1) << src << " on " << dst;
  }
}

// The dirty routines read width / 16 + 1 bytes of one map row per 16 source
// rows; an area the map cannot hold is drawn whole instead.
TEST_F(RunBlitter, AnAreaBeyondTheMapIsDrawnWhole) {
  struct Area {
    const char* name;
    int width, height, dirty_pitch;
    bool whole;
  };
  // A width of 4095 needs 4095 / 16 + 1 = 256 map bytes and 4096 needs 257. 1200 rows make 75
  // bands and 1201 make 76. With pitch 257 the 75th band starts at 74 * 257 = 19018; 2896 pixels
  // take 182 bytes and end at 19200, the size of a 256 x 75 map, while 2912 take 183 and pass it.
  const Area areas[] = {
      {"4095 wide: the last map column", 4095, 1, blit_dirty_map_columns, false},
      {"4096 wide: a column past the map", 4096, 1, blit_dirty_map_columns, true},
      {"1200 rows: the last map row", 16, 1200, blit_dirty_map_columns, false},
      {"1201 rows: a row past the map", 16, 1201, blit_dirty_map_columns, true},
      {"pitch 257: the last band's last byte is the map's last", 2896, 1185, 257, false},
      {"pitch 257: the last band's last byte is past the map", 2912, 1185, 257, true},
      {"a map row shorter than the area", 16, 1, 1, true},
      {"negative map pitch", 16, 1, -256, true},
  };
  // Nothing is marked dirty, so a routine that obeys the map draws nothing and any 0x11 in the
  // output means the area was drawn whole.
  std::vector<uint8_t> zeros(blit_dirty_map_columns * blit_dirty_map_rows, 0);
  std::vector<uint8_t> source(4096 * 1201, 0x11);
  for (const Area& a : areas) {
    SCOPED_TRACE(a.name);
    // Large enough for the greatest width and height together, so the byte after each area,
    // checked below, is still inside the buffer.
    std::vector<uint8_t> out(4096 * 1201, 0x22);
    BlitJob j{};
    j.dst_base = out.data();
    j.dst_pitch = a.width;
    j.dst_depth = 8;
    j.x_mult = j.y_mult = 1;
    j.src_base = source.data();
    j.src_pitch = a.width;
    j.src_depth = 8;
    j.width = a.width;
    j.height = a.height;
    j.dirty_map = zeros.data();
    j.dirty_pitch = a.dirty_pitch;
    // An area too large for the map is still drawn and returns 1; only the map is given up.
    EXPECT_EQ(run_blitter(&j, 0), 1);
    size_t area_bytes = size_t(a.width) * a.height;
    EXPECT_EQ(out[0], a.whole ? 0x11 : 0x22);
    EXPECT_EQ(out[area_bytes - 1], a.whole ? 0x11 : 0x22);
    // The rows are packed, pitch equal to width, so a routine that ran past the area would change
    // this byte.
    EXPECT_EQ(out[area_bytes], 0x22);
  }
}

}  // namespace
