// The TMS9928A's programmer side, driven through its ports alone: register
// masks and logging, the address latch and read-ahead, the status read, the
// interrupt line, the table addresses and modes, dirty marking, the 4 KB
// model's wrap, power-up, the palette, and the saved state with its
// after-load redraw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/chips/tms9928a.h"
#include "tests/chips/tms_vdp_support.h"
#include "tests/support/error_log.h"
#include "tests/support/stream_handle.h"
#include "tests/support/state_file.h"

namespace {

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(TmsVdp, RegistersKeepOnlyTheirBits) {
  struct Case {
    int r, written, stored;
  };
  const Case cases[] = {{0, 0xFF, 0x03}, {1, 0xFF, 0xFB}, {2, 0xFF, 0x0F}, {3, 0xFF, 0xFF},
                        {4, 0xFF, 0x07}, {5, 0xFF, 0x7F}, {6, 0xFF, 0x07}, {7, 0xFF, 0xFF}};
  for (const Case& c : cases) {
    reg(c.r, c.written);
    EXPECT_EQ(chip().R[c.r], c.stored) << "R" << c.r;
  }
}

TEST_F(TmsVdp, ARegisterPairWritesOnlyWhenTheStoredValueDiffers) {
  struct Case {
    const char* name;
    int r, value;
    int writes;  // of two identical pairs
  };
  const Case cases[] = {
      {"same value twice", 7, 0x4C, 1},
      {"0xFF to R0 twice: R0 holds 0x03", 0, 0xFF, 2},
      {"R0's stored 0x03 twice", 0, 0x03, 1},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    const std::string log = error_log_of([&] {
      reg(c.r, c.value);
      reg(c.r, c.value);
    });
    EXPECT_EQ(count_of(log, "TMS9928A: Reg " + std::to_string(c.r) + " = "), c.writes) << c.name << "\n" << log;
  }
  power(1, 0x4000);
  EXPECT_EQ(error_log_of([] { reg(1, 0xFF); }), "TMS9928A: Reg 1 = fbh\nTMS9928A: Mode 1+3 (BOGUS)\n");
}

TEST_F(TmsVdp, TheModeIndexAndItsLoggedName) {
  struct Case {
    int model, r0, r1;
    const char* name;
  };
  const Case cases[] = {
      {1, 0x00, 0x40, "Mode 0 (GRAPHIC 1)"},
      {1, 0x00, 0x50, "Mode 1 (TEXT 1)"},
      {1, 0x02, 0x40, "Mode 2 (GRAPHIC 2)"},
      {1, 0x02, 0x50, "Mode 1+2 (TEXT 1 variation)"},
      {1, 0x00, 0x48, "Mode 3 (MULTICOLOR)"},
      {1, 0x00, 0x58, "Mode 1+3 (BOGUS)"},
      {1, 0x02, 0x48, "Mode 2+3 (MULTICOLOR variation)"},
      {1, 0x02, 0x58, "Mode 1+2+3 (BOGUS)"},
      {0, 0x02, 0x40, "Mode 0 (GRAPHIC 1)"},  // the graphic 2 bit counts on model 1 only
  };
  for (const Case& c : cases) {
    power(c.model, 0x4000);
    const std::string log = error_log_of([&] {
      tms_vdp_write_register(1, c.r1);
      tms_vdp_write_register(0, c.r0);  // logs the mode whatever it was
    });
    EXPECT_NE(log.find(std::string("TMS9928A: ") + c.name + "\n"), std::string::npos) << c.name << "\n" << log;
    EXPECT_STREQ(tms_mode_names[chip().mode], c.name);
  }
}

TEST_F(TmsVdp, TableAddressesFollowTheRegisters) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> writes;  // in order
    int name_base, colour_base, pattern_base, attr_base, sprite_base, colour_mask, pattern_mask;
  };
  const Case cases[] = {
      {"graphic 1", {{2, 0x0E}, {3, 0xFF}, {4, 0x07}, {5, 0x7F}, {6, 0x07}}, 0x3800, 0x3FC0, 0x3800, 0x3F80, 0x3800, 0, 0},
      {"graphic 2, masks from R3 and R4", {{0, 0x02}, {3, 0x9F}, {4, 0x04}}, 0, 0x2000, 0x2000, 0, 0, 0xFF, 0xFF},
      {"graphic 2 set after R3: the pattern mask's low byte from R3",
       {{3, 0x83}, {4, 0x06}, {0, 0x02}}, 0, 0x2000, 0x2000, 0, 0, 0x1F, 0x21F},
      {"graphic 2 set before R3: R4's 0xFF stands", {{0, 0x02}, {3, 0x83}, {4, 0x06}}, 0, 0x2000, 0x2000, 0, 0, 0x1F, 0x2FF},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    for (auto [r, v] : c.writes) reg(r, v);
    EXPECT_EQ(chip().name_base, c.name_base) << c.name;
    EXPECT_EQ(chip().colour_base, c.colour_base) << c.name;
    EXPECT_EQ(chip().pattern_base, c.pattern_base) << c.name;
    EXPECT_EQ(chip().sprite_attr_base, c.attr_base) << c.name;
    EXPECT_EQ(chip().sprite_pattern_base, c.sprite_base) << c.name;
    EXPECT_EQ(chip().colour_mask, c.colour_mask) << c.name;
    EXPECT_EQ(chip().pattern_mask, c.pattern_mask) << c.name;
  }
}

TEST_F(TmsVdp, TheAddressPairSetsUpReadsWithAPrefetchAndWritesWithout) {
  poke(0x0000, {0x11, 0x22, 0x33});
  poke(0x3FFF, {0x99});
  // a write set-up: address 0, nothing fetched (the read-ahead is still the
  // byte last written)
  tms_vdp_control_w(0, 0x00);
  tms_vdp_control_w(0, 0x40);
  EXPECT_EQ(chip().vram_latch, 0);
  EXPECT_EQ(chip().read_ahead, 0x99);
  // a read set-up: vram[0] fetched, the address moves on
  tms_vdp_control_w(0, 0x00);
  tms_vdp_control_w(0, 0x00);
  EXPECT_EQ(chip().vram_latch, 1);
  EXPECT_EQ(chip().read_ahead, 0x11);
  EXPECT_EQ(tms_vdp_data_port_r(0), 0x11);
  EXPECT_EQ(tms_vdp_data_port_r(0), 0x22);
  EXPECT_EQ(tms_vdp_data_port_r(0), 0x33);
  // the address wraps at the end of the memory
  tms_vdp_control_w(0, 0xFF);
  tms_vdp_control_w(0, 0x3F);
  EXPECT_EQ(chip().vram_latch, 0);
  EXPECT_EQ(tms_vdp_data_port_r(0), 0x99);
  EXPECT_EQ(tms_vdp_data_port_r(0), 0x11);
}

TEST_F(TmsVdp, AReadAfterAWriteReturnsTheByteJustWritten) {
  poke(0x0100, {0x10, 0x20});
  tms_vdp_data_port_w(0, 0xA5);
  EXPECT_EQ(tms_vdp_data_port_r(0), 0xA5);
  EXPECT_EQ(chip().vram[0x0102], 0xA5);
  EXPECT_EQ(chip().vram_latch, 0x0104);
}

TEST_F(TmsVdp, ADataAccessOrStatusReadDropsAPendingFirstByte) {
  struct Case {
    const char* name;
    void (*access)();
  };
  const Case cases[] = {
      {"data read", [] { tms_vdp_data_port_r(0); }},
      {"data write", [] { tms_vdp_data_port_w(0, 0); }},
      {"status read", [] { tms_vdp_status_r(0); }},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    tms_vdp_control_w(0, 0x87);  // would be the first byte of a register write
    c.access();
    EXPECT_EQ(chip().latch, 0) << c.name;
    // 0x34, 0x87 is now a whole pair: R7 = 0x34
    tms_vdp_control_w(0, 0x34);
    tms_vdp_control_w(0, 0x87);
    EXPECT_EQ(chip().R[7], 0x34) << c.name;
  }
}

TEST_F(TmsVdp, AStatusReadAnswersTheStatusThenLeaves0x1F) {
  tms_vdp_vblank();
  EXPECT_EQ(tms_vdp_status_r(0), 0x80);
  EXPECT_EQ(chip().S, 0x1F);
  EXPECT_EQ(tms_vdp_status_r(0), 0x1F);
}

// Interrupt line changes as the callback sees them.
TEST_F(TmsVdp, TheInterruptLineRisesAtTheFrameFlagWhileEnabledAndFallsAtAStatusRead) {
  enum Op { VBLANK, STATUS, R1 };
  struct Step {
    Op op;
    int value = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> changes;
  };
  const Case cases[] = {
      {"frame flag while enabled", {{R1, 0x60}, {VBLANK}}, {1}},
      {"status read lowers it", {{R1, 0x60}, {VBLANK}, {STATUS}}, {1, 0}},
      {"a line high across frames rises once", {{R1, 0x60}, {VBLANK}, {VBLANK}, {VBLANK}}, {1}},
      {"again after a status read", {{R1, 0x60}, {VBLANK}, {STATUS}, {VBLANK}}, {1, 0, 1}},
      {"disabled: no line", {{R1, 0x40}, {VBLANK}, {STATUS}}, {}},
      {"enabled while the flag is set", {{R1, 0x40}, {VBLANK}, {R1, 0x60}}, {1}},
      {"enabled again (other bits change) while high", {{R1, 0x60}, {VBLANK}, {R1, 0x20}}, {1}},
      {"disabled while high", {{R1, 0x60}, {VBLANK}, {R1, 0x40}}, {1, 0}},
      {"enabled after the flag was read", {{R1, 0x40}, {VBLANK}, {STATUS}, {R1, 0x60}}, {}},
      {"a status read with the line low calls nothing", {{R1, 0x60}, {STATUS}}, {}},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    int line = 0;
    for (const Step& s : c.steps) {
      if (s.op == VBLANK)
        line = tms_vdp_vblank();
      else if (s.op == STATUS)
        tms_vdp_status_r(0);
      else
        reg(1, s.value);
    }
    EXPECT_EQ(tms_line_changes, c.changes) << c.name;
    EXPECT_EQ(chip().interrupt_line, c.changes.empty() ? 0 : c.changes.back()) << c.name;
    if (c.steps.back().op == VBLANK) {
      EXPECT_EQ(line, chip().interrupt_line) << c.name;
    }
  }
}

TEST_F(TmsVdp, AWrittenByteMarksEveryTableItLiesIn) {
  struct Case {
    const char* name;
    int address;
    int name_entry, colour_entry, pattern_entry;  // -1: not marked
  };
  // names 0x1800-0x1BBF, colours 0x1800-0x2FFF (graphic 1 addressing of R3
  // 0x60), patterns 0x0000-0x17FF
  const Case cases[] = {
      {"pattern only", 0x0009, -1, -1, 1},
      {"name and colour", 0x1805, 5, 0, -1},
      {"last name byte", 0x1BBF, 959, (0x1BBF - 0x1800) >> 3, -1},
      {"colour only", 0x2FFF, -1, 767, -1},
      {"in none", 0x3000, -1, -1, -1},
  };
  for (const Case& c : cases) {
    power(1, 0x4000);
    reg(2, 0x06);
    reg(3, 0x60);
    reg(4, 0x00);
    tms_vdp_mark_dirty(0);
    poke(c.address, {0x5A});
    EXPECT_EQ(tms_vdp_marked(TMS_IN_NAMES, -1), c.name_entry >= 0) << c.name;
    EXPECT_EQ(tms_vdp_marked(TMS_IN_COLOURS, -1), c.colour_entry >= 0) << c.name;
    EXPECT_EQ(tms_vdp_marked(TMS_IN_PATTERNS, -1), c.pattern_entry >= 0) << c.name;
    int names = 0, colours = 0, patterns = 0;
    for (int i = 0; i < TMS_NAME_CELLS; ++i) names += tms_vdp_marked(TMS_IN_NAMES, i);
    for (int i = 0; i < TMS_TABLE_BLOCKS; ++i)
      colours += tms_vdp_marked(TMS_IN_COLOURS, i), patterns += tms_vdp_marked(TMS_IN_PATTERNS, i);
    EXPECT_EQ(names, c.name_entry >= 0) << c.name;
    EXPECT_EQ(colours, c.colour_entry >= 0) << c.name;
    EXPECT_EQ(patterns, c.pattern_entry >= 0) << c.name;
    if (c.name_entry >= 0) {
      EXPECT_EQ(tms_vdp_marked(TMS_IN_NAMES, c.name_entry), 1) << c.name;
    }
    if (c.colour_entry >= 0) {
      EXPECT_EQ(tms_vdp_marked(TMS_IN_COLOURS, c.colour_entry), 1) << c.name;
    }
    if (c.pattern_entry >= 0) {
      EXPECT_EQ(tms_vdp_marked(TMS_IN_PATTERNS, c.pattern_entry), 1) << c.name;
    }
  }
}

// Every layout the registers can give, on every model: a byte written marks
// exactly the entries of the tables its address lies in, as found from the
// table addresses themselves, and nothing else.
TEST_F(TmsVdp, AWrittenByteMarksWhatTheTableAddressesSay) {
  std::srand(9928);
  for (int size : {0x1000, 0x2000, 0x4000}) {
    for (int layout = 0; layout < 24; ++layout) {
      power(1, size);
      // the graphic 2 bit set before or after the table registers, as games do
      const int r0 = layout & 1 ? 0x02 : 0x00;
      if (layout & 2) reg(0, r0);
      reg(2, std::rand() & 0x0F);
      reg(3, std::rand() & 0xFF);
      reg(4, std::rand() & 0x07);
      if (!(layout & 2)) reg(0, r0);
      for (int n = 0; n < 64; ++n) {
        const int a = std::rand() % size;
        tms_vdp_mark_dirty(0);
        poke(a, {static_cast<uint8_t>(chip().vram[a] ^ 0xA5)});
        const unsigned name_at = static_cast<unsigned>(a - chip().name_base);
        const unsigned colour_at = static_cast<unsigned>(a - chip().colour_base);
        const unsigned pattern_at = static_cast<unsigned>(a - chip().pattern_base);
        const bool in_names = name_at < TMS_NAME_CELLS, in_colours = colour_at < TMS_TABLE_BLOCKS * 8,
                   in_patterns = pattern_at < TMS_TABLE_BLOCKS * 8;
        const std::string where = "size " + std::to_string(size) + " layout " + std::to_string(layout) +
                                  " address " + std::to_string(a);
        ASSERT_EQ(tms_vdp_marked(TMS_IN_NAMES, -1), in_names) << where;
        ASSERT_EQ(tms_vdp_marked(TMS_IN_COLOURS, -1), in_colours) << where;
        ASSERT_EQ(tms_vdp_marked(TMS_IN_PATTERNS, -1), in_patterns) << where;
        for (unsigned i = 0; i < TMS_NAME_CELLS; ++i)
          ASSERT_EQ(tms_vdp_marked(TMS_IN_NAMES, i), in_names && i == name_at) << where << " name " << i;
        for (unsigned i = 0; i < TMS_TABLE_BLOCKS; ++i) {
          ASSERT_EQ(tms_vdp_marked(TMS_IN_COLOURS, i), in_colours && i == colour_at >> 3)
              << where << " colour " << i;
          ASSERT_EQ(tms_vdp_marked(TMS_IN_PATTERNS, i), in_patterns && i == pattern_at >> 3)
              << where << " pattern " << i;
        }
      }
    }
  }
}

TEST_F(TmsVdp, WritingTheByteAlreadyThereChangesNothing) {
  graphic2_layout();
  render();
  poke(0x0000, {0x00});
  EXPECT_EQ(chip().changed, 0);
  EXPECT_EQ(tms_vdp_marked(TMS_IN_PATTERNS, -1), 0);
  EXPECT_EQ(chip().read_ahead, 0x00);
  poke(0x0000, {0x01});
  EXPECT_EQ(chip().changed, 1);
  EXPECT_EQ(tms_vdp_marked(TMS_IN_PATTERNS, 0), 1);
}

TEST_F(TmsVdp, PowerUpTakesOnlyTheThreeSizesAndStartsClean) {
  for (int size : {0, 0x800, 0x3000, 0x8000, -1}) {
    state_registry_clear();
    EXPECT_EQ(tms_vdp_power_up(1, size), 1) << size;
  }
  for (int size : {0x1000, 0x2000, 0x4000}) {
    poke(0x0123, {0x77});
    reg(7, 0x12);
    tms_vdp_vblank();
    power(1, size);
    EXPECT_EQ(chip().vram_size, size);
    EXPECT_EQ(chip().vram[0x0123], 0) << size;
    EXPECT_EQ(chip().R[7], 0) << size;
    EXPECT_EQ(chip().S, 0) << size;
    EXPECT_EQ(chip().changed, 1) << size;
    EXPECT_EQ(tms_vdp_marked(TMS_IN_NAMES, -1) & tms_vdp_marked(TMS_IN_COLOURS, -1) &
                  tms_vdp_marked(TMS_IN_PATTERNS, -1),
              1)
        << size;
    EXPECT_EQ(chip().sprite_limit, 1) << size;
    EXPECT_NE(chip().tmp_bitmap, nullptr) << size;
  }
  tms_vdp_power_down();
  EXPECT_EQ(chip().tmp_bitmap, nullptr);
  render();  // powered down: draws nothing, touches nothing
}

TEST_F(TmsVdp, TheFourKilobyteModelWrapsEveryAddressInsideItsMemory) {
  power(1, 0x1000);
  // beyond the model's memory the record holds noise that nothing may show
  for (int a = 0x1000; a < TMS_VRAM_MAX; ++a) chip_mut().vram[a] = 0xFF;
  poke(0x0FFF, {0x42, 0x43});
  EXPECT_EQ(chip().vram[0x0FFF], 0x42);
  EXPECT_EQ(chip().vram[0x0000], 0x43);
  tms_vdp_control_w(0, 0x34);
  tms_vdp_control_w(0, 0x52);
  EXPECT_EQ(chip().vram_latch, 0x0234);
  reg(2, 0x0F);
  EXPECT_EQ(chip().name_base, 0x0C00);

  // graphic 2: the third third's pattern and colour (0x1000 + 8c, 0x3000 +
  // 8c with R3 0xFF) wrap onto the first third's
  reg(0, 0x02);
  reg(1, 0x40);
  reg(2, 0x03);  // names 0x0C00
  reg(3, 0xFF);  // colours 0x0000 after the wrap
  reg(4, 0x03);
  reg(5, 0x1F);  // sprite attributes 0x0F80
  reg(7, 0x00);
  poke(0x0F80, {208});
  poke(0x0C00, {0x41});            // row 0, column 0
  poke(0x0C00 + 16 * 32, {0x41});  // row 16, column 0
  poke(0x0208, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0});  // shared by patterns and colours here
  render();
  const std::vector<std::string> cell(8, "FFFF0000");
  EXPECT_EQ(picture(0, 0, 8, 8), cell);
  EXPECT_EQ(picture(0, 128, 8, 8), cell);
}

// The colours themselves are checked where they show: the backdrop in pen 0
// and the end-to-end pictures.
TEST_F(TmsVdp, ThePaletteInitWritesSixteenColoursAndLeavesTheColourTable) {
  uint8_t palette[49];
  std::fill(std::begin(palette), std::end(palette), 0xEE);
  uint16_t colortable[16];
  std::fill(std::begin(colortable), std::end(colortable), 0x5555);
  tms_vdp_palette_init(palette, colortable, nullptr);
  EXPECT_NE(std::count(palette, palette + 48, 0xEE), 48) << "the colours are written";
  EXPECT_EQ(palette[48], 0xEE) << "nothing past the sixteenth colour";
  EXPECT_EQ(std::count(colortable, colortable + 16, 0x5555), 16) << "the default colour table stays";
}

TEST_F(TmsVdp, ClearStateZeroesTheRegistersAndKeepsTheMemory) {
  graphic2_layout(0x62);
  poke(0x0040, {0x12});
  tms_vdp_vblank();
  tms_vdp_control_w(0, 0x99);
  tms_vdp_mark_dirty(0);
  tms_vdp_clear_state();
  for (int r = 0; r < 8; ++r) EXPECT_EQ(chip().R[r], 0) << "R" << r;
  EXPECT_EQ(chip().S, 0);
  EXPECT_EQ(chip().latch, 0);
  EXPECT_EQ(chip().vram_latch, 0);
  EXPECT_EQ(chip().name_base | chip().colour_base | chip().pattern_base | chip().sprite_attr_base |
                chip().sprite_pattern_base | chip().colour_mask | chip().pattern_mask,
            0);
  EXPECT_EQ(chip().mode, 0);
  EXPECT_EQ(chip().backdrop, 0);
  EXPECT_EQ(tms_vdp_marked(TMS_IN_NAMES, 959) & tms_vdp_marked(TMS_IN_COLOURS, 767) &
                tms_vdp_marked(TMS_IN_PATTERNS, 767),
            1);
  EXPECT_EQ(chip().vram[0x0040], 0x12);
}

// The state save of the chip's items: save, clobber, load, compare; the
// after-load hook then redraws from the loaded tables at once.
class TmsVdpState : public TmsVdp {
 protected:
  void SetUp() override {
    TmsVdp::SetUp();
    driver.name = "coleco";
    driver.config = &setup;
    Machine->system = &driver;
  }
  void save() { file.save(); }
  void load() { file.load(); }
  SystemDriver driver{};
  testsupport::StateFile file{"plen_tms_"};
  const std::string& path = file.path();
};

TEST_F(TmsVdpState, ARoundTripRestoresEveryItemAndRedrawsAtOnce) {
  graphic2_layout(0x60);
  poke(0x1800, {0x07});
  fill(0x0038, 8, 0xFF);
  fill(0x2038, 8, 0x6E);
  reg(7, 0x05);
  tms_vdp_vblank();  // S 0x80, line high
  poke(0x1234, {0x99});
  tms_vdp_control_w(0, 0x77);  // a pending first byte
  render();
  const std::vector<uint32_t> drawn = whole_screen();
  const VdpChipState before = chip();
  save();

  // clobber: other tables, registers, memory, latches; a blank screen
  tms_vdp_status_r(0);
  reg(2, 0x0A);
  reg(7, 0x03);
  fill(0x0000, 0x4000, 0x00);
  render();
  ASSERT_NE(whole_screen(), drawn);
  tms_line_changes.clear();

  load();
  for (int r = 0; r < 8; ++r) EXPECT_EQ(chip().R[r], before.R[r]) << "R" << r;
  EXPECT_EQ(chip().S, before.S);
  EXPECT_EQ(chip().read_ahead, before.read_ahead);
  EXPECT_EQ(chip().first_byte, 0x77);
  EXPECT_EQ(chip().latch, 1);
  EXPECT_EQ(chip().interrupt_line, 1);
  EXPECT_EQ(chip().vram_latch, before.vram_latch);
  EXPECT_EQ(0, std::memcmp(chip().vram, before.vram, 0x4000));
  // the hook: tables from the loaded registers, pen 0 reloaded next time,
  // the line reported
  EXPECT_EQ(chip().name_base, 0x1800);
  EXPECT_EQ(chip().backdrop, -1);
  ASSERT_FALSE(tms_line_changes.empty());
  EXPECT_EQ(tms_line_changes.back(), 1);
  render(0);  // no full refresh: the loaded picture is drawn all the same
  EXPECT_EQ(chip().backdrop, 5);
  EXPECT_EQ(whole_screen(), drawn);
}

TEST_F(TmsVdpState, AnOutOfRangeLoadedAddressStaysInsideTheMemory) {
  power(1, 0x1000);
  chip_mut().vram_latch = 0xFFFF;  // as a crafted file could leave it
  tms_vdp_data_port_r(0);
  tms_vdp_data_port_w(0, 0x5A);
  EXPECT_LT(chip().vram_latch, 0x1000);
  chip_mut().vram_latch = 0xFFFF;
  tms_vdp_after_state_load();
  EXPECT_EQ(chip().vram_latch, 0x0FFF);
}

}  // namespace
