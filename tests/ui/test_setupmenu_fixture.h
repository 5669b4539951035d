// The setup menu tests' machine: the input tests' headless machine
// (input_fixture.h) with a 256 x 192 screen, the real UI font on an 8-bit bitmap and a port list
// of the test's choice. Keys go in frame by frame: each frame holds exactly
// the keys named and then runs a menu once. What a menu drew is compared with
// what ui_menu_render draws for the rows the test expects.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "src/devices/device.h"
#include "tests/support/input_fixture.h"
#include "src/drawing/element.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/ui/setupmenu.h"
#include "src/ui/ui.h"
#include "src/ui/uidraw.h"
#include "src/ui/uifont.h"
#include "src/systems/coleco.h"

namespace menutest {

using namespace inputtest;

namespace key {
constexpr uint8_t esc = 0x01, tab = 0x0f, enter = 0x1c, y = 0x15, b = 0x30;
constexpr uint8_t up = 0xc8, down = 0xd0, left = 0xcb, right = 0xcd;
}  // namespace key

using Keys = std::vector<uint8_t>;
using Script = std::vector<Keys>;  // one entry a frame
using MenuFn = int (*)(Bitmap* bitmap, int state);

// Each key pressed for a frame and released for the next.
inline Script taps(std::initializer_list<uint8_t> keys) {
  Script s;
  for (uint8_t k : keys) {
    s.push_back({k});
    s.push_back({});
  }
  return s;
}

inline Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr const char* T = IP_NAME_FROM_TABLE;
inline InputPortDef port_start() { return {0, 0, PORT_START, nullptr}; }
inline InputPortDef end() { return {0, 0, IPT_TERMINATOR, nullptr}; }

inline std::vector<InputPortDef> coleco_ports() {
  std::vector<InputPortDef> d;
  for (const InputPortDef* row = coleco_input_ports;; ++row) {
    d.push_back(*row);
    if (row->type == IPT_TERMINATOR)
      return d;
  }
}

class MenuMachine : public InputMachine {
 protected:
  void SetUp() override {
    InputMachine::SetUp();
    prepare();
  }
  void prepare() {
    globals.keep(run_options, run_state, default_input_table, setup_menu_state, ui_font_state)
        .keep(ui_state);
    run_options.cheat = 0;
    setup_menu_state.input_record_replace = 1;
    setup.screen_width = 256;
    setup.screen_height = 192;
    setup.default_visible_rect = {0, 255, 0, 191};
    driver.name = "menutest";
    driver.config = &setup;
    driver.device_list = nullptr;
    Machine->system = &driver;
    Machine->visible_rect = setup.default_visible_rect;
    Machine->orientation = Machine->ui_orientation = 0;
    Machine->colour_depth = 8;
    ui_state.ui_orientation_depth = 0;
    ui_area_from_screen(0, 0, 255, 191);
    Machine->ui_font = ui_font_create();
    ASSERT_NE(Machine->ui_font, nullptr);
    ui_font_state.ui_font_colortable[0] = ui_font_state.ui_font_colortable[3] = 0;  // background
    ui_font_state.ui_font_colortable[1] = ui_font_state.ui_font_colortable[2] = 1;  // foreground
    bitmap = osd_alloc_bitmap(256, 192, 8);
    ASSERT_NE(bitmap, nullptr);
  }
  void TearDown() override {
    osd_release_bitmap(bitmap);
    element_set_free(Machine->ui_font);
    Machine->ui_font = nullptr;
    InputMachine::TearDown();
  }

  void use(const std::vector<InputPortDef>& defs) {
    port_rows_free(Machine->input_ports);
    Machine->input_ports = port_rows_expand(defs.data());
    ASSERT_NE(Machine->input_ports, nullptr);
  }

  // The script's frames through the menu from state; the state after each.
  std::vector<int> run(MenuFn menu, int state, const Script& script) {
    std::vector<int> states;
    for (const Keys& keys : script) {
      hold(keys);
      state = menu(bitmap, state);
      states.push_back(state);
    }
    return states;
  }
  int run_last(MenuFn menu, int state, const Script& script) {
    std::vector<int> s = run(menu, state, script);
    return s.empty() ? state : s.back();
  }

  // The bitmap after draw, from a known fill.
  template <typename Draw>
  std::vector<uint8_t> drawn(Draw draw) {
    for (int y = 0; y < bitmap->height; ++y)
      std::memset(bitmap->line[y], 0x55, static_cast<size_t>(bitmap->width));
    draw();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < bitmap->height; ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap->line[y]);
      pixels.insert(pixels.end(), row, row + bitmap->width);
    }
    return pixels;
  }
  // What the menu looks like with these rows (the Return row included):
  // sub-items and highlight flags empty for none.
  std::vector<uint8_t> menu_picture(std::vector<const char*> items, std::vector<const char*> subitems,
                                    const std::vector<uint8_t>& highlight, int selected, int arrows) {
    const bool with_subitems = !subitems.empty();
    items.push_back(nullptr);
    subitems.resize(items.size(), nullptr);
    return drawn([&] {
      ui_menu_render(bitmap, items.data(), with_subitems ? subitems.data() : nullptr,
                     highlight.empty() ? nullptr : highlight.data(), selected, arrows);
    });
  }
  // One frame of the menu with nothing held: its picture and its answer.
  std::vector<uint8_t> frame_picture(MenuFn menu, int state, int* answer = nullptr) {
    hold({});
    return drawn([&] {
      int r = menu(bitmap, state);
      if (answer)
        *answer = r;
    });
  }

  // A text kept for as long as the test runs.
  const char* keep(const std::string& text) { return kept.emplace_back(text).c_str(); }

  SystemDriver driver{};
  Bitmap* bitmap = nullptr;
  std::deque<std::string> kept;
};

}  // namespace menutest
