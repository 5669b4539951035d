// The display: mode list and switch, display buffers ("surfaces"), drawing
// them into a window, the 8-bit palette and the gamma ramp.
//
// A window shows a picture that starts black after every present;
// present_1to1 and present_stretch draw surfaces onto the opened display's
// window in call order (clipped to its client area; stretching is nearest
// neighbour), and present shows the result. paint_image is the one-step path
// for caller memory (the host's work buffer) into any window: black, the
// image one to one, shown at once.
//
// Surfaces are memory the caller writes between lock and unlock, in the
// format asked for; they keep their contents between frames and start black.
// Rows are pitch bytes apart: width x bytes rounded up to 16. Sizes are
// bounded (1..max_surface_side a side, max_surface_bytes in all); larger or
// empty ones, and formats other than 1 to 4 bytes with the bit count of
// bits_for_bytes, are refused with err_generic. A lock never reports busy;
// err_surface_lost means every surface must be released and made again (the
// report comes once). 8-bit pixels take their colours from set_palette (or
// the image's own palette). Display modes are offered in 8-, 16-, 24- and
// 32-bit formats; the depth is the buffer's format, converted when shown.
//
// open(window, form) starts the display for one window (form: the window's
// or exclusive full screen); surfaces, mode switches and the gamma ramp need
// it. close() releases every surface and puts the gamma ramp saved before the
// first set_gamma_ramp back; a switched mode stays until restore_mode.
// The clip list of a window is always one rectangle.
//
// SDL backend: each window has a renderer (SDL's choice, else the software
// one), made with the window. The mode list is every size and rate of the
// window's display, each in 8-bit, RGB565, RGB888 and XRGB8888 (the order of
// the headless default). set_mode puts the window in full screen at that size
// (the display switched where the system can; elsewhere, as on Wayland, the
// window covers the desktop and the picture is scaled to it); restore_mode
// leaves full screen. A surface is a CPU buffer and a streaming XRGB8888
// texture, uploaded when changed; stretching is nearest neighbour. present
// waits for the display's refresh with vsync, where the renderer can. A
// render-target or device reset makes the next lock answer err_surface_lost.
// The gamma ramp is the window's (SDL_SetWindowGammaRamp; systems without
// one answer err_generic). Pictures get the colours the headless backend
// shows.
//
// Headless backend: the mode list and gamma support are set by the test;
// surfaces and shown pictures (XRGB8888, the client size) are readable;
// presents, palette, gamma ramps and mode switches are recorded; a lost
// surface can be injected (headless::lose_surfaces). The desktop mode is the
// window service's. The default mode list: 640 x 480, 800 x 600,
// 1024 x 768, 1280 x 1024 and 1920 x 1080, each as 8-bit, RGB565, RGB888 and
// XRGB8888 at 60 Hz. The ramp in effect before any set is the straight one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "src/host/platform/geometry.h"
#include "src/host/platform/result.h"
#include "src/host/platform/window.h"

namespace plat::display {

using Surface = uint32_t;  // never reused within a run
constexpr Surface no_surface = 0;

constexpr int32_t max_surface_side = 8192;
constexpr uint64_t max_surface_bytes = 128ull << 20;

struct Locked {
  uint8_t* base = nullptr;  // row 0
  int32_t pitch = 0;        // bytes from one row to the next
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format;
};

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;  // the caller's; not used
};

// Caller memory shown by paint_image; read during the call only.
struct Image {
  const uint8_t* base = nullptr;
  int32_t pitch = 0;                        // at least width x bytes
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format;
  const PaletteEntry* palette = nullptr;    // 8-bit: 256 colours; null: set_palette's
};

struct GammaRamp {
  std::array<uint16_t, 256> red{};
  std::array<uint16_t, 256> green{};
  std::array<uint16_t, 256> blue{};
};

// Every mode on offer; without refresh rates one entry per size and format
// (refresh 0), in the order first offered.
Result modes(bool with_refresh, std::vector<DisplayMode>* out);
Result current_mode(DisplayMode* out);   // the switched mode, else the desktop's
// A mode of the list: refresh 0 takes the first rate offered.
Result set_mode(int32_t w, int32_t h, uint32_t bytes, uint32_t refresh);
Result restore_mode();                   // back to the desktop's mode

Result open(window::Window w, window::Form form);
void close();

Result create_surface(int32_t w, int32_t h, const PixelFormat& format, Surface* out);
void release_surface(Surface s);
Result lock(Surface s, Locked* out);
void unlock(Surface s);
Result fill_black(Surface s, const Rect& r);  // clipped to the surface

Result present_1to1(Surface s, int32_t x, int32_t y);                 // whole surface at (x, y)
Result present_stretch(Surface s, const Rect& src, const Rect& dst);  // src must lie in the surface
Result present(bool vsync);                   // vsync: wait for the display's refresh
Result paint_image(window::Window w, const Image& image, int32_t x, int32_t y);

Result set_palette(std::span<const PaletteEntry, 256> entries);
Result set_gamma_ramp(const GammaRamp& ramp);
Result get_gamma_ramp(GammaRamp* out);        // the ramp in effect
bool clip_is_single_rect(const Rect& r);

namespace headless {

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // XRGB8888, rows of width
  uint32_t presents = 0;         // pictures shown in this window
};

struct State {
  bool open = false;
  window::Window window = window::no_window;
  window::Form form = window::Form::windowed;
  bool mode_switched = false;
  DisplayMode mode;                      // the switched mode while mode_switched
  uint32_t set_mode_calls = 0;           // successful ones
  uint32_t restore_mode_calls = 0;
  uint32_t presents = 0;                 // present and paint_image, every window
  bool last_vsync = false;
  std::array<PaletteEntry, 256> palette{};
  uint32_t palette_calls = 0;
  GammaRamp gamma;                       // the ramp last set
  uint32_t gamma_calls = 0;              // successful set_gamma_ramp calls
  uint32_t live_surfaces = 0;
};

const State& state();
void set_modes(const std::vector<DisplayMode>& modes);  // with their refresh rates
void set_open_fails(bool fails);
void set_gamma_supported(bool supported);  // false: set_gamma_ramp answers err_generic
void lose_surfaces();                      // the next lock answers err_surface_lost
bool view(Surface s, Locked* out);         // a surface's memory, without locking
bool is_locked(Surface s);
const Picture* shown(window::Window w);    // the last picture shown there, or null
void reset();

}  // namespace headless

}  // namespace plat::display
