// The main window, which shows the emulated screen, and with the option
// debug the debugger's window: created hidden at start-up, sized for the
// screen bitmap when the display opens, placed and shown by the first visible
// area (host/geometry.h), painted once per drawn frame, and its events taken
// once per frame. The keyboard lights are read and set here too.
//
// The option window chooses the form at start-up (1 windowed, 0 full
// screen); fullscreen_flip switches it while running. Without the display
// surfaces (host/ddraw.h) the full-screen form is the same window without a
// frame, above every other, covering the display.
//
// Painting: the blitters enlarge the visible area by whole multiples, as
// many as fit the client area up to 3 (made even along the long side of tall
// or wide pixels), into the work buffer, which the window then shows one to
// one, centred, black around. The work buffer has the bitmap's depth (15
// counted as 16): 8-bit pixels show through the window palette, 16-bit ones
// in the display's current 16-bit layout. With dirty tracking only changed
// blocks are copied, but the whole area when the multiple, the area or the
// depth differs from the last paint's. The work buffer grows with the
// picture and is kept for the rest of the run; a picture wider or taller
// than the platform shows at once takes a smaller multiple, and one that
// cannot be shown at all leaves the window as it was.
//
// Events: the window's destruction (its close, or a quit signal) ends the run
// through host_quit_requested; a paint request repaints the last frame (or
// black before the first); a size change keeps the aspect (host/geometry.h)
// unless Ctrl is held; the window system's maximise becomes the maximise
// toggle of host/geometry.h.
#pragma once

#include <cstdint>
#include <vector>

#include "src/host/platform/display.h"
#include "src/host/platform/window.h"

struct Bitmap;

// The window palette: the display colour of each pen of an 8-bit bitmap, in
// the byte order of a Windows RGBQUAD.
struct WindowColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};

// The window palette's colours in the display surfaces' order, kept equal to it.
struct SurfacePaletteEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t flags;  // the surfaces' own; never written here
};

// The window module's only mutable state; tests read and set it here.
struct WindowState {
  plat::window::Window main_window = plat::window::no_window;      // none before start-up and once destroyed
  plat::window::Window debugger_window = plat::window::no_window;  // none without the option debug
  // The visible area of the screen bitmap: the source of every paint and the
  // unit of every window size.
  int32_t visible_x = 0;
  int32_t visible_y = 0;
  int32_t visible_width = 0;
  int32_t visible_height = 0;
  uint32_t pixel_aspect_bits = 0;  // VIDEO_PIXEL_TALL or VIDEO_PIXEL_WIDE of the video attributes
  double aspect_ratio = 0;         // width / height the picture keeps
  Bitmap* last_frame_bitmap = nullptr;     // repainted when the window asks
  Bitmap* last_debugger_bitmap = nullptr;
  int forced_refresh_countdown = 0;  // paints still to be made full refreshes
  bool debugger_shown = false;       // the debugger's window is up and has the focus
  uint64_t last_pump_ticks = 0;
  // A size the window system reported and that was corrected once: the same
  // size again is its answer and is kept, so the two never take turns.
  int32_t corrected_from_width = -1;
  int32_t corrected_from_height = -1;
  // From the display's opening, for the display surfaces.
  bool axes_swapped = false;
  bool tall_screen = false;          // video attribute 0x80
  bool deep_colour_wanted = false;   // VIDEO_DEEP_COLOUR
  int32_t game_screen_width = 0;
  int32_t game_screen_height = 0;
  int32_t game_screen_depth = 0;

  WindowColour window_palette[256] = {};
  int palette_changed = 1;  // set by every palette write; starts at 1
  SurfacePaletteEntry ddraw_palette_entries[256] = {};  // kept equal to window_palette
  // Set when the main window is gone or the frames_to_run count is reached: the
  // key test then answers Esc pressed and released in turn, so the UI ends the
  // run.
  uint8_t host_quit_requested = 0;

  // The blitters' output, shown one to one; it only grows.
  std::vector<uint8_t> gdi_work_buffer;
  // How the last paint laid the work buffer out. The blocks a dirty map
  // leaves out keep what that paint put there, which belongs to this picture
  // only if the layout is the same: a paint at another multiple, area or
  // depth copies the whole area.
  struct WorkLayout {
    int32_t width, height, mx, my, depth;
    bool operator==(const WorkLayout&) const = default;
  };
  WorkLayout work_layout{};
  // The debugger window's colours: the window palette as the display opened,
  // its first 16 entries the debugger's own when painted.
  plat::display::PaletteEntry debugger_colours_table[256] = {};
};

extern WindowState window_state;
void window_state_reset();  // as the program starts: no windows, a palette to be sent, no work buffer

int window_startup();                 // 0 ok, 1 failure (no window could be made)
uint32_t read_keyboard_leds();        // bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock
void osd_keyboard_lights(uint32_t leds);  // same bits

// One window palette colour; pens above 255 change no colour, but still set
// palette_changed.
void set_window_palette_entry(uint32_t pen, uint8_t red, uint8_t green, uint8_t blue);

// The screen bitmap's size, depth (15 given as 16), video attributes and
// orientation: the window takes that size, the palette starts as a grey ramp.
// 1 without a main window.
int window_size_for_game(int width, int height, int depth, uint32_t attributes, int orientation);

void paint_video(Bitmap* bitmap, int force);  // null: the last frame again, or black
void redraw_window(Bitmap* bitmap);           // a drawn frame; nothing while the debugger is shown
void gdi_draw_frame(Bitmap* bitmap, int force);  // the painting itself (force: scan rows black, no dirty map)

void pump_messages();            // every pending window event
void pump_messages_throttled();  // the same, at most eight times a second

void draw_debugger_bitmap(Bitmap* bitmap);  // the debugger's screen to its window
void window_shutdown();                     // at display close: the main window destroyed

// Whether the main window is on screen, for the input's console fallback.
void report_main_window();
