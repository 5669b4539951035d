// The debugger on a ColecoVision CPU: the Z80 with the machine's real maps
// over a 64 KB region holding the free BIOS and the demo cartridge, the
// debugger opened on a 640 x 480 8-bit bitmap painted by the real cell
// painter, keys typed through the headless platform while the key reader
// presents frames, and the bitmap read back cell by cell against the font.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/ea_info.h"
#include "src/cpu/mainloop.h"
#include "src/cpu/z80/z80.h"
#include "src/drawing/accessors.h"
#include "src/drawing/element.h"
#include "src/machine/state.h"
#include "src/memory/memory.h"
#include "src/systems/coleco.h"
#include "src/ui/debugger.h"
#include "src/host/window.h"
#include "src/ui/ui.h"
#include "tests/support/input_fixture.h"
#include "tests/support/test_copy_support.h"
#include "tests/ui/debugger_key_frames.h"

namespace debuggertest {

namespace key {
constexpr uint8_t enter = 0x1c, f8 = 0x42, f12 = 0x58, home = 0xc7, end = 0xcf, pgup = 0xc9, pgdn = 0xd1;
constexpr uint8_t up = 0xc8, down = 0xd0, left = 0xcb, right = 0xcd;
constexpr uint8_t d0 = 0x0b, d1 = 0x02, d2 = 0x03, d3 = 0x04, d4 = 0x05, d7 = 0x08;
constexpr uint8_t a = 0x1e, b = 0x30, d = 0x20, h = 0x23, i = 0x17, l = 0x26, m = 0x32, p = 0x19, r = 0x13,
                  u = 0x16;
}  // namespace key

// One screen cell: a glyph in an attribute.
struct Cell {
  uint8_t glyph;
  uint8_t attr;
};

// A row of cells built from runs of text in one attribute each.
struct Span {
  std::string text;
  uint8_t attr;
};
inline std::vector<Cell> cells(std::initializer_list<Span> runs) {
  std::vector<Cell> out;
  for (const Span& r : runs)
    for (char ch : r.text) out.push_back({static_cast<uint8_t>(ch), r.attr});
  return out;
}
inline std::string pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
inline std::string hex4(unsigned v) {
  char t[8];
  std::snprintf(t, sizeof t, "%04X", v & 0xFFFF);
  return t;
}

class DebuggerMachine : public inputtest::InputMachine {
 protected:
  void SetUp() override {
    InputMachine::SetUp();
    globals.keep(run_state, run_options, entry_state, debugger_hooks, cpu_intf, cpu_table, debugger_state,
                 text_window_state, ea_info, ui_state, ui_run_hooks, window_state)
        .at_restore(text_window_state_reset)
        .keep_standins();
    cpu_intf[CPU_DUMMY] = dummy_cpu_row;
    cpu_intf[CPU_Z80] = z80_cpu_row;
    debugger_hooks.instruction = debugger_hook;

    setup.cpus[0] = CpuSetup{};
    setup.cpus[0].type_word = CPU_Z80;
    setup.cpus[0].clock_hz = 3579545;
    setup.cpus[0].mem_read_map = coleco_readmem;
    setup.cpus[0].mem_write_map = coleco_writemem;
    setup.cpus[0].port_read_map = coleco_readport;
    setup.cpus[0].port_write_map = coleco_writeport;
    system.name = "coleco";
    system.rom_list = coleco.rom_list;
    system.config = &setup;
    Machine->system = &system;
    for (RegionSlot& slot : Machine->regions) slot = RegionSlot{};
    state_registry_clear();
    cpu_setup_all();
    ASSERT_EQ(region_alloc(REGION_CPU0, 0x10000, 0), 0);
    ram = region_base(REGION_CPU0);
    std::memset(ram, 0, 0x10000);
    load_file(PLEN_DEMO_DIR "/coleco.rom", 0x0000);
    load_file(PLEN_DEMO_DIR "/demo.rom", 0x8000);
    testing::internal::CaptureStdout();
    const int ok = memory_init();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1) << out;
    cpu_reset_one(0);
    cpu_activate(0);

    Machine->colour_depth = 8;
    Machine->orientation = Machine->ui_orientation = 0;
    ui_state.ui_orientation_depth = 0;
    for (int a = 0; a < 256; ++a) {
      pairs[2 * a] = static_cast<uint32_t>(a >> 4);
      pairs[2 * a + 1] = static_cast<uint32_t>(a & 15);
    }
    for (uint32_t i = 0; i < 16; ++i) pens[i] = i;
    Machine->debug_colortable = pairs;
    Machine->debug_pen_table = pens;
    Machine->debug_bitmap = bitmap.ptr();
    select_pixel_accessors();
    Machine->debug_font = font = debugger_font_create();
    ASSERT_NE(font, nullptr);
    debugger_font_glyphs(&glyphs);

    text_window_state = TextWindowState{};
    ui_run_hooks = {.present_frame = present_scripted_frame, .render_screen = nullptr};
    script.clear();
    frames = 0;
    on_frame = nullptr;
    debugger_state = DebuggerState{};
    debugger_open();
    debugger_state.debugger_cpu = 0;
    debugger_state.debugger_cpu_type = CPU_Z80;
  }
  void TearDown() override {
    on_frame = nullptr;
    debugger_shut();
    Machine->debug_bitmap = nullptr;
    Machine->debug_font = nullptr;
    element_set_free(font);
    cpu_table.active_cpu = -1;
    memory_release();
    cpu_shutdown_all();
    region_release(REGION_CPU0);
    state_registry_clear();
    InputMachine::TearDown();
  }

  void load_file(const char* path, uint32_t at) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_LE(at + bytes.size(), 0x10000u) << path;
    std::memcpy(ram + at, bytes.data(), bytes.size());
  }

  // The keys typed from the next frame on.
  static void type(std::initializer_list<uint8_t> keys) {
    script.clear();
    int f = frames;
    script[++f] = {};  // whatever the last turn held is let go first
    for (uint8_t k : keys) {
      script[++f] = {k};
      script[++f] = {};
    }
  }

  // The working CPU's windows shown, then the hook's refresh of them.
  void reveal_and_draw() {
    for (int w = 1; w <= 4; ++w) win_reveal(w);
    win_reveal(0);
    register_window_draw();
    memory_window_refresh(0, true);
    memory_window_refresh(1, true);
    DebuggerCpuState& c = cpu();
    c.dasm_pc = slice_cpu_pc();
    c.dasm_end = dasm_window_draw(c.dasm_top);
  }

  static DebuggerCpuState& cpu() { return debugger_state.cpus[0]; }
  const CpuIntfEntry& row() { return cpu_intf[CPU_Z80]; }

  // Whether the bitmap's cell shows the glyph in the attribute.
  bool cell_is(uint32_t col, uint32_t row, Cell want) {
    for (int y = 0; y < DEBUG_FONT_HEIGHT; ++y)
      for (int x = 0; x < DEBUG_FONT_WIDTH; ++x) {
        const bool lit = (glyphs.bytes[DEBUG_FONT_HEIGHT * want.glyph + y] >> (7 - x)) & 1;
        const uint32_t pen = lit ? want.attr & 15u : want.attr >> 4;
        if (pen_get(bitmap.ptr(), int(col) * DEBUG_FONT_WIDTH + x, int(row) * DEBUG_FONT_HEIGHT + y) != pen)
          return false;
      }
    return true;
  }
  // The glyph a cell shows, whatever its colours ('?' for none).
  char glyph_at(uint32_t col, uint32_t row) {
    const int x0 = int(col) * DEBUG_FONT_WIDTH, y0 = int(row) * DEBUG_FONT_HEIGHT;
    const uint32_t background = pen_get(bitmap.ptr(), x0, y0);
    for (int g = 32; g < 127; ++g) {
      bool fits = true;
      for (int y = 0; y < DEBUG_FONT_HEIGHT && fits; ++y)
        for (int x = 0; x < DEBUG_FONT_WIDTH && fits; ++x) {
          const bool lit = (glyphs.bytes[DEBUG_FONT_HEIGHT * g + y] >> (7 - x)) & 1;
          fits = lit == (pen_get(bitmap.ptr(), x0 + x, y0 + y) != background);
        }
      if (fits) return static_cast<char>(g);
    }
    return '?';
  }
  // A row of the screen from a column, against the cells expected there;
  // a mismatch names the first wrong column and shows the row as read.
  void expect_row(uint32_t col, uint32_t row, const std::vector<Cell>& want, const std::string& what) {
    for (size_t k = 0; k < want.size(); ++k)
      if (!cell_is(col + uint32_t(k), row, want[k])) {
        std::string seen;
        for (size_t j = 0; j < want.size(); ++j) seen += glyph_at(col + uint32_t(j), row);
        std::string wanted;
        for (const Cell& c : want) wanted += static_cast<char>(c.glyph);
        ADD_FAILURE() << what << ": column " << col + k << " of row " << row << " wrong (want '"
                      << static_cast<char>(want[k].glyph) << "' in attribute " << int(want[k].attr) << ")\n  want: "
                      << wanted << "\n  seen: " << seen;
        return;
      }
  }
  // A title bar: the left part from its second cell, the right part ending
  // at the bar's last cell, each between the title marks.
  std::vector<Cell> title_bar(uint32_t width, const std::string& left, const std::string& right) {
    constexpr uint8_t frame = 11, title = 14;
    std::vector<Cell> bar(width, Cell{TW_GLYPH_HORIZONTAL, frame});
    bar[1] = {TW_GLYPH_TITLE_OPEN, frame};
    for (size_t k = 0; k < left.size(); ++k) bar[2 + k] = {static_cast<uint8_t>(left[k]), title};
    bar[2 + left.size()] = {TW_GLYPH_TITLE_CLOSE, frame};
    if (!right.empty()) {
      bar[width - right.size() - 2] = {TW_GLYPH_TITLE_OPEN, frame};
      for (size_t k = 0; k < right.size(); ++k) bar[width - right.size() - 1 + k] = {static_cast<uint8_t>(right[k]), title};
      bar[width - 1] = {TW_GLYPH_TITLE_CLOSE, frame};
    }
    return bar;
  }

  SystemDriver system{};
  uint8_t* ram = nullptr;
  uint32_t pairs[512] = {};
  uint32_t pens[16] = {};
  TestBitmap bitmap{640, 480, 8};
  ElementSet* font = nullptr;
  DebugFontGlyphs glyphs{};
};

// Colours of the default attributes.
constexpr uint8_t REGS = 15, CHANGES = 11, DASM = 15, PC_LINE = 0x1F, CURSOR_LINE = 0x4F, MEM = 15,
                  CHANGED_BYTE = 11, WATCHED_BYTE = 30, BRK_REGS = 30;

}  // namespace debuggertest
