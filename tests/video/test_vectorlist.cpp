// The vector list: points scaled, limited and flickered (with the random
// numbers drawn exactly when flicker applies), clip entries, the exchange of
// the lists on the first clear after a draw, the overflow of a full list, the
// flicker amounts, the gamma tables, the flags and the pixel access.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/video/vectorlist.h"
#include "tests/support/test_copy_support.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"

namespace {

constexpr char overflow_warning[] = "*** Warning! Vector list overflow!\n";

class VectorList : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.keep(run_options, vector_list);
    // The lists found are the program's: this test's start must not free them.
    vector_list.beamlist_new = vector_list.beamlist_old = nullptr;
    run_options.flicker = 0;
    vector_list.beam_intensity_scale = 1.5f;
    vector_list.beam_gamma = 1.2f;
    ASSERT_EQ(beamlist_start(), 0);
  }
  void TearDown() override { beamlist_free(); }

  testsupport::GlobalsGuard globals;
};

// A seed whose first rand() has the low byte r, so a flicker case names the
// random number it meets.
unsigned seed_drawing(int r) {
  for (unsigned seed = 1;; ++seed) {
    std::srand(seed);
    if ((std::rand() & 0xff) == r)
      return seed;
  }
}

TEST_F(VectorList, APointIsScaledLimitedAndFlickered) {
  struct Case {
    const char* name;
    float scale, flicker;
    int intensity;
    int r;  // the random byte drawn; -1 when flicker does not apply
    int expected;
  };
  const Case cases[] = {
      {"200 x 1.5 is held at 255", 1.5f, 0, 200, -1, 255},
      {"10 x 1.5", 1.5f, 0, 10, -1, 15},
      {"truncated: 5 x 1.5", 1.5f, 0, 5, -1, 7},
      {"scale 0.5: 3 gives 1", 0.5f, 0, 3, -1, 1},
      {"intensity 0 stays 0 under flicker", 1.0f, 100, 0, -1, 0},
      {"r 128 leaves it", 1.0f, 50, 100, 128, 100},
      {"level 100, r 0: 200 + 99 is held at 255", 1.0f, 100, 200, 0, 255},
      {"level 100, r 0 from 100: +49", 1.0f, 100, 100, 0, 149},
      // -127 x 200 x 254 >> 16 = -98.4, floored by the arithmetic shift
      {"level 100, r 255: -99", 1.0f, 100, 200, 255, 101},
      {"a small intensity drops by 1", 1.0f, 100, 2, 255, 1},
      // the option allows 255: amount 650 pulls it below 0
      {"level 255, r 255 is held at 0", 1.0f, 255, 100, 255, 0},
      {"scaled first, then flickered: 150 + 37", 1.5f, 50, 100, 0, 187},
      // 300 is held at 255 before the flicker: -127 x 255 x 254 >> 16 = -126, not -148 from 300
      {"held at 255, then flickered", 1.5f, 100, 200, 255, 129},
      {"a negative intensity is neither raised to 0 nor flickered", 1.5f, 100, -10, -1, -15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    beamlist_intensity_scale_set(c.scale);
    beamlist_flicker_set(c.flicker);
    beamlist_clear();
    // What rand() gives next when the point draws none, or its second value
    // when it draws one.
    const unsigned seed = c.r >= 0 ? seed_drawing(c.r) : 99;
    std::srand(seed);
    if (c.r >= 0)
      std::rand();
    const int next = std::rand();
    std::srand(seed);

    beamlist_point(-7, 1 << 20, 3, c.intensity);
    EXPECT_EQ(std::rand(), next) << "random numbers drawn";
    ASSERT_EQ(vector_list.beamlist_new_count, 1);
    const VectorPoint& p = vector_list.beamlist_new[0];
    EXPECT_EQ(p.x, -7);
    EXPECT_EQ(p.y, 1 << 20);
    EXPECT_EQ(p.colour, 3);
    EXPECT_EQ(p.intensity, c.expected);
    EXPECT_EQ(p.status, BEAM_POINT);
  }
}

TEST_F(VectorList, AtFlickerAmountZeroNoRandomNumberIsDrawn) {
  for (float level : {0.0f, 0.3f}) {  // 0.3 x 2.55 truncates to amount 0 too
    SCOPED_TRACE(level);
    beamlist_flicker_set(level);
    std::srand(5);
    const int first = std::rand();
    std::srand(5);
    for (int i = 0; i < 10; ++i)
      beamlist_point(i, i, 1, 100);
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(vector_list.beamlist_new[9].intensity, 150);
  }
}

TEST_F(VectorList, FlickerAmountIsTheLevelTimesTheDouble255Truncated) {
  struct Case {
    float level;
    int amount;
  };
  const Case cases[] = {{0, 0}, {1, 2}, {10, 25}, {50, 127}, {100, 254}, {255, 650}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    beamlist_flicker_set(c.level);
    EXPECT_EQ(vector_list.beam_flicker_amount, c.amount);
    EXPECT_EQ(beamlist_flicker(), c.level);
  }
}

TEST_F(VectorList, TheFirstClearAfterADrawKeepsTheDrawnListAsTheOldOne) {
  VectorPoint* const first = vector_list.beamlist_new;
  VectorPoint* const second = vector_list.beamlist_old;
  beamlist_clear();  // the start counts as a draw
  EXPECT_EQ(vector_list.beamlist_new, second);
  EXPECT_EQ(vector_list.beamlist_old, first);
  for (int i = 0; i < 3; ++i)
    beamlist_point(i, 0, 0, 1);
  vector_list.beamlist_clears_since_draw = 0;  // as the renderer does when it draws

  beamlist_clear();
  EXPECT_EQ(vector_list.beamlist_old, second);
  EXPECT_EQ(vector_list.beamlist_old_count, 3);
  EXPECT_EQ(vector_list.beamlist_old[2].x, 2);
  EXPECT_EQ(vector_list.beamlist_new, first);
  EXPECT_EQ(vector_list.beamlist_new_count, 0);
  EXPECT_EQ(vector_list.beamlist_clears_since_draw, 1);

  // A restart within the frame only empties the new list.
  beamlist_point(9, 9, 9, 9);
  beamlist_point(9, 9, 9, 9);
  beamlist_clear();
  EXPECT_EQ(vector_list.beamlist_old, second);
  EXPECT_EQ(vector_list.beamlist_old_count, 3);
  EXPECT_EQ(vector_list.beamlist_new, first);
  EXPECT_EQ(vector_list.beamlist_new_count, 0);
  EXPECT_EQ(vector_list.beamlist_clears_since_draw, 2);
}

TEST_F(VectorList, AClipEntryLeavesColourAndIntensityOfItsSlot) {
  beamlist_point(1, 2, 7, 100);
  vector_list.beamlist_clears_since_draw = 1;  // no exchange: the next clear reuses the slot
  beamlist_clear();
  beamlist_clip(-3, 4, 500, -600);
  ASSERT_EQ(vector_list.beamlist_new_count, 1);
  const VectorPoint& p = vector_list.beamlist_new[0];
  EXPECT_EQ(p.x, -3);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(p.x2, 500);
  EXPECT_EQ(p.y2, -600);
  EXPECT_EQ(p.status, BEAM_CLIP);
  EXPECT_EQ(p.colour, 7);
  EXPECT_EQ(p.intensity, 150);
}

TEST_F(VectorList, TheEntryAfter4999IsDroppedWithAWarningEachTime) {
  const std::string quiet = error_log_of([] {
    for (int i = 0; i < 4999; ++i)
      i % 2 ? beamlist_point(i, 0, 0, 1) : beamlist_clip(i, 0, 0, 0);
  });
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(vector_list.beamlist_new_count, 4999);
  EXPECT_EQ(vector_list.beamlist_new[4998].x, 4998);

  const std::string log = error_log_of([] {
    beamlist_point(5000, 0, 0, 1);
    beamlist_clip(5001, 0, 0, 0);
  });
  EXPECT_EQ(log, std::string(overflow_warning) + overflow_warning);
  EXPECT_EQ(vector_list.beamlist_new_count, 4999);
  EXPECT_EQ(vector_list.beamlist_new[4998].x, 4998);
  EXPECT_EQ(vector_list.beamlist_new[4999].x, 5001);  // the spare slot took the dropped ones
}

TEST_F(VectorList, GammaTablesRunForwardAndReversed) {
  struct Case {
    float gamma;
    int index, value;
  };
  const Case cases[] = {
      {2.0f, 0, 0},    {2.0f, 64, 127}, {2.0f, 255, 255},  // sqrt(64 / 255) x 255 = 127.75
      {0.5f, 128, 64},                                     // (128 / 255)^2 x 255 = 64.25
      {1.2f, 1, 2},                                        // (1 / 255)^(1 / 1.2) x 255 = 2.51
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " at " << c.index);
    beamlist_gamma_set(c.gamma);
    EXPECT_EQ(beamlist_gamma(), c.gamma);
    EXPECT_EQ(vector_list.beam_gamma_table[c.index], c.value);
    EXPECT_EQ(vector_list.beam_gamma_table_reversed[255 - c.index], c.value);
  }
  beamlist_gamma_set(1.0f);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(vector_list.beam_gamma_table[i], i);
    ASSERT_EQ(vector_list.beam_gamma_table_reversed[i], 255 - i);
  }
}

TEST_F(VectorList, TheStartTakesFlickerFromTheOptionAndResetsTheFrame) {
  beamlist_point(1, 1, 1, 1);
  beamlist_clear();
  beamlist_mirror_x(1);
  beamlist_transpose(1);
  vector_list.beam_gamma = 2.0f;
  run_options.flicker = 100;

  ASSERT_EQ(beamlist_start(), 0);
  EXPECT_NE(vector_list.beamlist_new, nullptr);
  EXPECT_NE(vector_list.beamlist_old, nullptr);
  EXPECT_EQ(vector_list.beamlist_new_count, 0);
  EXPECT_EQ(vector_list.beamlist_old_count, 0);
  EXPECT_EQ(vector_list.beamlist_clears_since_draw, 0);
  EXPECT_EQ(vector_list.beam_flip_flags, 0);
  EXPECT_EQ(beamlist_flicker(), 100.0f);
  EXPECT_EQ(vector_list.beam_flicker_amount, 254);
  EXPECT_EQ(vector_list.beam_gamma_table[64], 127);

  beamlist_free();
  EXPECT_EQ(vector_list.beamlist_new, nullptr);
  EXPECT_EQ(vector_list.beamlist_old, nullptr);
  beamlist_free();  // nothing left: nothing done
}

TEST_F(VectorList, EachFlagSetterOwnsOneBit) {
  struct Case {
    const char* name;
    void (*set)(int);
    uint8_t bit;
  };
  const Case cases[] = {
      {"mirror x", beamlist_mirror_x, 1}, {"mirror y", beamlist_mirror_y, 2}, {"transpose", beamlist_transpose, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vector_list.beam_flip_flags = 0;
    c.set(-5);
    EXPECT_EQ(vector_list.beam_flip_flags, c.bit);
    vector_list.beam_flip_flags = 0xff;
    c.set(0);
    EXPECT_EQ(vector_list.beam_flip_flags, 0xff ^ c.bit);
  }
  beamlist_coord_shift_set(16);
  EXPECT_EQ(vector_list.beam_coord_shift, 16);
}

TEST_F(VectorList, PlotAndReadKeepTheirWidthAndReadZeroExtended) {
  TestBitmap b8(6, 4, 8), b16(6, 4, 16);
  const TestBitmap before8 = b8, before16 = b16;
  beamlist_plot8(b8.ptr(), 5, 3, 0x12F0);
  beamlist_plot16(b16.ptr(), 0, 2, 0x3F00F);
  EXPECT_EQ(beamlist_read8(b8.ptr(), 5, 3), 0xF0);
  EXPECT_EQ(beamlist_read16(b16.ptr(), 0, 2), 0xF00F);
  TestBitmap expected8 = before8, expected16 = before16;
  expected8.set(5, 3, 0xF0);
  expected16.set(0, 2, 0xF00F);
  EXPECT_EQ(b8.diff(expected8), "");
  EXPECT_EQ(b16.diff(expected16), "");
}

}  // namespace
