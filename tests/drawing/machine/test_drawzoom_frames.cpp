// The pen-blend mode without direct colour on a test machine of ours, run
// through the real run sequence and main loop, headless, so that the frame
// counter moves. At the end of every frame the machine draws one element of
// pens 0-3 in PXMODE_BLEND_PEN with pen 0x0300 (transparent pen 0, blended
// pen 3) through drawgfx, through drawgfxzoom at a scale of 1, and through
// drawgfxzoom scaled. drawgfx, and the zoom at 1 with it, hide the blended
// pen as well on odd frames and draw it opaque on even ones; scaled, the
// zoom draws it opaque on every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/cpu/mainloop.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/drawzoom.h"
#include "src/host/options.h"
#include "src/memory/memory.h"
#include "tests/drawing/test_drawgfx_support.h"
#include "tests/support/test_machine.h"

namespace {

// What one drawing of the blend mode came out as, beside the pen modes.
const char* seen_as(const TestBitmap& drawn, const TestBitmap& keyed, const TestBitmap& both_hidden) {
  if (drawn.diff(keyed).empty())
    return "blended pen opaque";
  if (drawn.diff(both_hidden).empty())
    return "blended pen hidden";
  return "neither";
}

struct FrameSeen {
  int frame;
  int direct_colour;
  std::string unscaled, zoom_at_one, zoom_scaled;
};

struct Board {
  std::vector<uint32_t> pens = std::vector<uint32_t>(16);
  TestSet set{8, 8, 1, 4, 0, 12};  // pens 0-3: the transparent, two drawn, the blended one
  std::vector<FrameSeen> seen;
};
Board* board;

// The blend mode and the two pen modes it may turn into, each on a copy of
// the same picture, by one drawing function.
template <typename Draw>
const char* blend_mode_by(Draw draw) {
  const TestBitmap canvas(30, 30, 16, 5);
  TestBitmap keyed = canvas, both_hidden = canvas, blend = canvas;
  draw(keyed.ptr(), PXMODE_KEYED, 0);
  draw(both_hidden.ptr(), PXMODE_KEYSET, 0x9);
  draw(blend.ptr(), PXMODE_BLEND_PEN, 0x0300);
  return seen_as(blend, keyed, both_hidden);
}

void frame_end() {
  const ElementSet* set = board->set.ptr();
  FrameSeen f{cpu_frame_number(), drawgfx_state.direct_color_enabled, "", "", ""};
  f.unscaled = blend_mode_by([&](Bitmap* b, int mode, int pen) {
    drawgfx(b, set, 0, 0, 1, 0, 3, 2, nullptr, mode, pen);
  });
  f.zoom_at_one = blend_mode_by([&](Bitmap* b, int mode, int pen) {
    drawgfxzoom(b, set, 0, 0, 1, 0, 3, 2, nullptr, mode, pen, 0x10000, 0x10000);
  });
  f.zoom_scaled = blend_mode_by([&](Bitmap* b, int mode, int pen) {
    drawgfxzoom(b, set, 0, 0, 1, 0, 3, 2, nullptr, mode, pen, 0x30000, 0x18000);
  });
  board->seen.push_back(f);
}

constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;
const ReadMapRow readmem[] = {MEMPORT_READ_START(MEM8), {0x0000, 0xFFFF, HANDLER_RAM}, MEMPORT_END()};
const WriteMapRow writemem[] = {MEMPORT_WRITE_START(MEM8), {0x0000, 0xFFFF, HANDLER_RAM, nullptr, nullptr},
                                MEMPORT_END<WriteMapRow>()};

class ZoomFramesMachine : public testsupport::TestMachine {
 protected:
  ZoomFramesMachine() : TestMachine("tests/drawing/machine", "zoomframes", "Zoomed Drawing Frames Test Machine") {}
  void SetUp() override {
    TestMachine::SetUp();
    board = &own;
    for (size_t i = 0; i < own.pens.size(); ++i)
      own.pens[i] = 0x1000 + 0x111 * static_cast<uint32_t>(i);
    own.set.set.colortable = own.pens.data();
    own.set.set.total_colors = 1;
    z80(1000000, readmem, writemem, nullptr, nullptr);  // the CPU runs NOPs
    setup.total_colors = 2;
    setup.colortable_length = 2;
    setup.video_eof_cb = frame_end;
    std::fclose(std::fopen((folder + "/zoomframes.cfg").c_str(), "wb"));  // no legal notice
    host_options.frames_to_run = 8;
    keys("1 Space down\n3 Return down\n");
  }
  void TearDown() override { board = nullptr; }
  Board own;
};

TEST_F(ZoomFramesMachine, ScaledTheBlendedPenIsOpaqueOnEveryFrameUnscaledOnEvenOnesOnly) {
  ASSERT_EQ(run(), 0) << out << err;
  bool odd = false, even = false;
  for (const FrameSeen& f : own.seen) {
    SCOPED_TRACE("frame " + std::to_string(f.frame));
    ASSERT_EQ(f.direct_colour, 0);
    const char* unscaled = f.frame & 1 ? "blended pen hidden" : "blended pen opaque";
    EXPECT_EQ(f.unscaled, unscaled);
    EXPECT_EQ(f.zoom_at_one, unscaled);
    EXPECT_EQ(f.zoom_scaled, "blended pen opaque");
    (f.frame & 1 ? odd : even) = true;
  }
  EXPECT_TRUE(odd && even) << own.seen.size() << " frames drawn";
}

}  // namespace
