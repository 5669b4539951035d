#include "host/window.h"

#include "host/input.h"
#include "host/platform/console.h"
#include "host/platform/signals.h"
#include "host/platform/window.h"
#include "src/machine/standin.h"

WindowColour window_palette[256];
int palette_changed = 1;
uint8_t host_quit_requested = 0;

int window_startup() { return standin_call("window_startup"); }

uint32_t read_keyboard_leds() { return plat::console::leds_read(); }

void osd_keyboard_lights(uint32_t leds) { plat::console::leds_set(leds); }

void set_window_palette_entry(uint32_t pen, uint8_t red, uint8_t green, uint8_t blue) {
  if (pen <= 255)
    window_palette[pen] = {blue, green, red, window_palette[pen].reserved};
  palette_changed = 1;
}

namespace {
plat::window::Window main_window = plat::window::no_window;
}

// The main window is not built yet. Opening the display puts a plain one on
// screen where the platform can make one (headless so far), so that the
// machine's keys come from the keyboard; the start-up prompts before it read
// the console.
int window_size_for_game(int width, int height, int, uint32_t, int) {
  int result = standin_call("window_size_for_game");
  if (result == 0 && main_window == plat::window::no_window &&
      plat::window::create("PLEN", 0, 0, width, height, plat::window::Form::windowed, false, &main_window) ==
          plat::ok)
    input_main_window_report(true);
  return result;
}

void resize_for_visible_area(int, int, int, int) { standin_call("resize_for_visible_area"); }

void redraw_window(Bitmap*) { standin_call("redraw_window"); }

void draw_debugger_bitmap(Bitmap*) { standin_call("draw_debugger_bitmap"); }

namespace {

// The main window's destroyed message: the run ends the normal way.
void on_window_event(const plat::window::Event& e, void*) {
  if (e.kind != plat::window::EventKind::destroyed || e.window != main_window ||
      main_window == plat::window::no_window)
    return;
  host_quit_requested = 1;
  main_window = plat::window::no_window;
  input_main_window_report(false);
}

}  // namespace

void pump_messages() {
  standin_call("pump_messages");
  plat::window::pump(on_window_event, nullptr);
  // A quit signal ends the run whether or not a window was open.
  if (plat::signals::quit_requested())
    host_quit_requested = 1;
}

void fullscreen_flip() { standin_call("fullscreen_flip"); }

void window_shutdown() {
  standin_call("window_shutdown");
  if (main_window != plat::window::no_window) {
    plat::window::destroy(main_window);
    main_window = plat::window::no_window;
    input_main_window_report(false);
  }
}
