// The SDL backend of the display: painting caller memory into a window (a
// renderer per window, made with the window, and a streaming XRGB8888
// texture the image is converted into), and the 8-bit palette. Modes,
// surfaces, presents and the gamma ramp are not written yet and say so
// rather than pretending to show anything.
#include "host/platform/display_backend.h"
#include "host/platform/video_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace plat::display {
namespace {

// What paints one window. Its texture is XRGB8888 and only grows, so a
// window whose picture changes size now and then does not make a new one
// each time.
struct Painter {
  window::Window window = window::no_window;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_w = 0;
  int texture_h = 0;
};

// Any format to XRGB8888, one table per pixel byte: a channel widened to 8
// bits by repeating its bits is an OR of shifted copies of it, and so the OR
// of what each byte's bits give alone. The same colours as the headless
// backend, whatever renderer SDL picked.
struct Converter {
  PixelFormat format;
  std::array<std::array<uint32_t, 256>, 4> byte_value{};
};

struct SdlDisplay {
  std::vector<Painter> painters;
  std::array<PaletteEntry, 256> palette{};  // set_palette's, for 8-bit images without their own
  Converter converter;                      // the last format painted
};

SdlDisplay sdl;

// The 8-bit value of a channel from the bits of it one pixel byte holds:
// the top 8 bits of a wide channel, a narrow one repeated.
uint32_t channel_from(uint32_t raw, uint32_t mask) {
  if (mask == 0) return 0;
  int low = std::countr_zero(mask), width = std::popcount(mask);
  uint32_t v = (raw & mask) >> low;
  if (width >= 8) return v >> (width - 8);
  uint32_t out = 0;
  for (int shift = 8 - width; shift > -width; shift -= width) out |= shift >= 0 ? v << shift : v >> -shift;
  return out & 0xff;
}

const Converter& converter_for(const Image& image) {
  Converter& c = sdl.converter;
  const PaletteEntry* palette = image.palette ? image.palette : sdl.palette.data();
  if (image.format.bytes == 1) {
    // The colours may have changed since: made again every time (256 entries).
    c.format = image.format;
    for (int i = 0; i < 256; ++i)
      c.byte_value[0][i] = uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 | palette[i].blue;
    return c;
  }
  if (c.format == image.format) return c;
  c.format = image.format;
  for (uint32_t byte = 0; byte < image.format.bytes; ++byte)
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t raw = v << (8 * byte);
      c.byte_value[byte][v] = channel_from(raw, image.format.red_mask) << 16 |
                              channel_from(raw, image.format.green_mask) << 8 |
                              channel_from(raw, image.format.blue_mask);
    }
  return c;
}

void free_painter(Painter& p) {
  if (p.texture) SDL_DestroyTexture(p.texture);
  if (p.renderer) SDL_DestroyRenderer(p.renderer);
  p = Painter{};
}

Painter* find_painter(window::Window w) {
  for (Painter& p : sdl.painters)
    if (p.window == w) return &p;
  return nullptr;
}

// The renderer SDL prefers, else the software one, which always works.
Painter* painter_for(window::Window w, SDL_Window* handle) {
  if (Painter* p = find_painter(w)) return p;
  SDL_Renderer* r = SDL_CreateRenderer(handle, -1, 0);
  if (!r) r = SDL_CreateRenderer(handle, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return nullptr;
  Painter& p = sdl.painters.emplace_back();
  p.window = w;
  p.renderer = r;
  return &p;
}

bool texture_for(Painter& p, int w, int h) {
  if (p.texture && p.texture_w >= w && p.texture_h >= h) return true;
  int tw = std::max(w, p.texture_w), th = std::max(h, p.texture_h);
  if (p.texture) SDL_DestroyTexture(p.texture);
  p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, tw, th);
  p.texture_w = p.texture ? tw : 0;
  p.texture_h = p.texture ? th : 0;
  return p.texture != nullptr;
}

// One loop per pixel size, chosen once per paint.
template <uint32_t Bytes>
void convert_rows(const Image& image, const Converter& c, uint8_t* out, int out_pitch) {
  const auto& t = c.byte_value;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* src = image.base + size_t(y) * image.pitch;
    uint32_t* dst = reinterpret_cast<uint32_t*>(out + size_t(y) * out_pitch);
    for (int32_t x = 0; x < image.width; ++x, src += Bytes) {
      uint32_t v = t[0][src[0]];
      if constexpr (Bytes > 1) v |= t[1][src[1]];
      if constexpr (Bytes > 2) v |= t[2][src[2]];
      if constexpr (Bytes > 3) v |= t[3][src[3]];
      dst[x] = v;
    }
  }
}

// Locked texture memory is write-only: every pixel of the rectangle is
// written. Rows are written one by one, so any pitch the caller has will do.
bool upload(Painter& p, const Image& image) {
  SDL_Rect area = {0, 0, image.width, image.height};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(p.texture, &area, &pixels, &pitch) != 0) return false;
  auto* out = static_cast<uint8_t*>(pixels);
  if (image.format == format_xrgb8888) {
    for (int32_t y = 0; y < image.height; ++y)
      std::memcpy(out + size_t(y) * pitch, image.base + size_t(y) * image.pitch, size_t(image.width) * 4);
  } else {
    const Converter& c = converter_for(image);
    switch (image.format.bytes) {
      case 1: convert_rows<1>(image, c, out, pitch); break;
      case 2: convert_rows<2>(image, c, out, pitch); break;
      case 3: convert_rows<3>(image, c, out, pitch); break;
      default: convert_rows<4>(image, c, out, pitch); break;
    }
  }
  SDL_UnlockTexture(p.texture);
  return true;
}

// The part of a w x h image at (x, y) that falls inside the output, in 64
// bits: a far position must not overflow SDL's int arithmetic.
bool clip(int32_t x, int32_t y, int32_t w, int32_t h, int out_w, int out_h, SDL_Rect* src, SDL_Rect* dst) {
  int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + w, out_w);
  int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t(y) + h, out_h);
  if (x0 >= x1 || y0 >= y1) return false;
  *src = {int(x0 - x), int(y0 - y), int(x1 - x0), int(y1 - y0)};
  *dst = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  return true;
}

Result sdl_paint_image(window::Window w, const Image& image, int32_t x, int32_t y) {
  SDL_Window* handle = window::sdl_handle(w);
  Painter* p = handle ? painter_for(w, handle) : nullptr;
  if (!p) return err_generic;
  int out_w = 0, out_h = 0;
  if (SDL_GetRendererOutputSize(p->renderer, &out_w, &out_h) != 0) return err_generic;
  SDL_SetRenderDrawColor(p->renderer, 0, 0, 0, 255);
  SDL_RenderClear(p->renderer);
  SDL_Rect src, dst;
  if (image.width > 0 && image.height > 0 && clip(x, y, image.width, image.height, out_w, out_h, &src, &dst)) {
    if (!texture_for(*p, image.width, image.height) || !upload(*p, image)) return err_generic;
    if (SDL_RenderCopy(p->renderer, p->texture, &src, &dst) != 0) return err_generic;
  }
  SDL_RenderPresent(p->renderer);
  return ok;
}

Result sdl_set_palette(std::span<const PaletteEntry, 256> entries) {
  std::copy(entries.begin(), entries.end(), sdl.palette.begin());
  return ok;
}

Result sdl_modes(std::vector<DisplayMode>*) { return err_unavailable; }
Result sdl_current_mode(DisplayMode*) { return err_unavailable; }
Result sdl_set_mode(int32_t, int32_t, uint32_t, uint32_t) { return err_unavailable; }
Result sdl_restore_mode() { return err_unavailable; }
Result sdl_open(window::Window, window::Form) { return err_unavailable; }
void sdl_close() {}
Result sdl_create_surface(int32_t, int32_t, const PixelFormat&, int32_t, Surface*) { return err_unavailable; }
void sdl_release_surface(Surface) {}
Result sdl_lock(Surface, Locked*) { return err_unavailable; }
void sdl_unlock(Surface) {}
Result sdl_fill_black(Surface, const Rect&) { return err_unavailable; }
Result sdl_present_1to1(Surface, int32_t, int32_t) { return err_unavailable; }
Result sdl_present_stretch(Surface, const Rect&, const Rect&) { return err_unavailable; }
Result sdl_present(bool) { return err_unavailable; }
Result sdl_set_gamma_ramp(const GammaRamp&) { return err_unavailable; }
Result sdl_get_gamma_ramp(GammaRamp*) { return err_unavailable; }

}  // namespace

// Should it fail now, the first paint tries again.
void sdl_window_made(window::Window w, SDL_Window* handle) { painter_for(w, handle); }

void sdl_window_gone(window::Window w) {
  auto it = std::find_if(sdl.painters.begin(), sdl.painters.end(), [w](const Painter& p) { return p.window == w; });
  if (it == sdl.painters.end()) return;
  free_painter(*it);
  sdl.painters.erase(it);
}

const Ops sdl_ops = {
    .modes = sdl_modes,
    .current_mode = sdl_current_mode,
    .set_mode = sdl_set_mode,
    .restore_mode = sdl_restore_mode,
    .open = sdl_open,
    .close = sdl_close,
    .create_surface = sdl_create_surface,
    .release_surface = sdl_release_surface,
    .lock = sdl_lock,
    .unlock = sdl_unlock,
    .fill_black = sdl_fill_black,
    .present_1to1 = sdl_present_1to1,
    .present_stretch = sdl_present_stretch,
    .present = sdl_present,
    .paint_image = sdl_paint_image,
    .set_palette = sdl_set_palette,
    .set_gamma_ramp = sdl_set_gamma_ramp,
    .get_gamma_ramp = sdl_get_gamma_ramp,
};

}  // namespace plat::display
