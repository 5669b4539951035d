// The TMS9928A tests' common ground: a machine with a screen bitmap and a
// pen table of 16 distinct pens whose low byte is 0x30 + colour (the
// background keeps the low byte, the sprites the whole pen), the chip
// powered up as the ColecoVision's (model 1, 16 KB) with its interrupt line
// recorded, and helpers that drive the ports and read the screen back as
// rows of colour digits.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "src/chips/tms9928a.h"
#include "src/host/frame.h"
#include "src/host/geometry.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/window.h"
#include "src/drawing/accessors.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/state.h"
#include "tests/support/globals_guard.h"

// Colour c's pen; its low byte is 0x30 + c.
constexpr uint32_t tms_test_pen(int colour) { return 0x12345630u + static_cast<uint32_t>(colour); }

inline std::vector<int> tms_line_changes;  // every state handed to the interrupt callback
inline void tms_record_line(int state) { tms_line_changes.push_back(state); }

class TmsVdp : public testing::Test {
 protected:
  void SetUp() override {
    // A test may open the host's display (window, pens, window palette, pacing) or
    // drop a frame through the skip level.
    globals.keep(*Machine, pen_put, pen_get, box_fill, dirty_rect_report)
        .keep(pen_state, window_state, frame_state, opt_frameskip)
        .keep(geometry_state);
    setup.total_colors = 16;
    setup.colortable_length = 16;
    for (int c = 0; c < 16; ++c)
      pens[c] = tms_test_pen(c);
    Machine->config = &setup;
    Machine->pen_table = pens.data();
    Machine->visible_rect = {0, 255, 0, 191};
    tms_line_changes.clear();
    machine(8, 0);
    power(1, 0x4000);
  }
  void TearDown() override {
    tms_vdp_int_hook_set(nullptr);
    tms_vdp_power_down();
    osd_release_bitmap(screen);
    state_registry_clear();
  }

  // A screen of this depth and orientation (the chip keeps its own bitmap:
  // power up again after this).
  void machine(int depth, int orientation) {
    osd_release_bitmap(screen);
    Machine->colour_depth = depth;
    Machine->orientation = orientation;
    select_pixel_accessors();
    screen = (orientation & ORIENT_TRANSPOSE) ? osd_alloc_bitmap(192, 256, depth) : osd_alloc_bitmap(256, 192, depth);
    Machine->screen_bitmap = screen;
  }
  void power(int model, int size) {
    tms_vdp_power_down();
    state_registry_clear();
    ASSERT_EQ(tms_vdp_power_up(model, size), 0);
    tms_vdp_int_hook_set(tms_record_line);
    tms_line_changes.clear();
  }

  // Port traffic.
  static void reg(int r, int v) {
    tms_vdp_control_w(0, v);
    tms_vdp_control_w(0, 0x80 | r);
  }
  static void write_at(int address) {
    tms_vdp_control_w(0, address & 0xFF);
    tms_vdp_control_w(0, 0x40 | ((address >> 8) & 0x3F));
  }
  static void poke(int address, std::initializer_list<int> bytes) {
    write_at(address);
    for (int b : bytes)
      tms_vdp_data_port_w(0, b);
  }
  static void fill(int address, int count, int value) {
    write_at(address);
    for (int i = 0; i < count; ++i)
      tms_vdp_data_port_w(0, value);
  }
  static const VdpChipState& chip() { return *tms_vdp_chip(); }
  // The chip as a crafted state file could leave it.
  static VdpChipState& chip_mut() { return const_cast<VdpChipState&>(*tms_vdp_chip()); }

  // The ColecoVision BIOS's graphic 2 layout: names 0x1800, colours 0x2000,
  // patterns 0x0000, sprite attributes 0x1B00, sprite patterns 0x3800; the
  // sprite list ended at entry 0.
  static void graphic2_layout(int r1 = 0x40) {
    reg(0, 0x02);
    reg(1, r1);
    reg(2, 0x06);
    reg(3, 0xFF);
    reg(4, 0x03);
    reg(5, 0x36);
    reg(6, 0x07);
    reg(7, 0x00);
    poke(0x1B00, {208});
  }
  // The same addresses in graphic 1 (colour table 0x2000: R3 0x80).
  static void graphic1_layout(int r1 = 0x40) {
    reg(0, 0x00);
    reg(1, r1);
    reg(2, 0x06);
    reg(3, 0x80);
    reg(4, 0x00);
    reg(5, 0x36);
    reg(6, 0x07);
    reg(7, 0x00);
    poke(0x1B00, {208});
  }
  static void sprite(int n, int y, int x, int name, int colour_byte) { poke(0x1B00 + 4 * n, {y, x, name, colour_byte}); }

  void render(int full = 1) { tms_vdp_render(screen, full); }

  // The stored value at game (x, y).
  uint32_t pixel(int x, int y) const { return pen_get(screen, x, y); }
  void set_pixel(int x, int y, uint32_t v) { pen_put(screen, x, y, v); }
  uint32_t depth_mask() const {
    return Machine->colour_depth == 8 ? 0xFFu : Machine->colour_depth == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  }
  // A pixel as its colour digit ("0"-"F"; '?' when no colour's pen), by
  // the pen's low byte at depth 8.
  char digit(uint32_t v) const {
    for (int c = 0; c < 16; ++c)
      if (v == (tms_test_pen(c) & 0xFF) || v == (tms_test_pen(c) & depth_mask()))
        return "0123456789ABCDEF"[c];
    return '?';
  }
  // Rows of colour digits of a w x h area at game (x, y).
  std::vector<std::string> picture(int x, int y, int w, int h) const {
    std::vector<std::string> rows;
    for (int j = 0; j < h; ++j) {
      std::string row;
      for (int i = 0; i < w; ++i)
        row += digit(pixel(x + i, y + j));
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<uint32_t> whole_screen() const {
    std::vector<uint32_t> all;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x)
        all.push_back(pixel(x, y));
    return all;
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  std::array<uint32_t, 16> pens{};
  Bitmap* screen = nullptr;
};
