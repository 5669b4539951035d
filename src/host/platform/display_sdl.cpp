// The SDL backend of the display: a renderer per window, made with the
// window; painting caller memory into a window through a streaming XRGB8888
// texture the image is converted into; and for the window the display is
// opened on, the mode list (every SDL size in the four virtual depths), full
// screen at a mode, surfaces (a persistent CPU copy and a streaming texture
// each, converted at upload), presents, the 8-bit palette and the gamma ramp.
#include "src/host/platform/display_backend.h"
#include "src/host/platform/display_surfaces.h"
#include "src/host/platform/video_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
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

// A surface's texture, beside its buffer in the store (the persistent copy:
// the texture is only ever written), uploaded when the buffer was written.
struct SurfaceTexture {
  SDL_Texture* texture = nullptr;
  uint32_t palette_serial = 0;  // 8-bit: the colours of the last upload
};

// The display opened on one window.
struct Opened {
  bool open = false;
  window::Window window = window::no_window;
  window::Form form = window::Form::windowed;
  SDL_Renderer* renderer = nullptr;
  bool composing = false;  // something drawn since the last present (the picture was cleared)
  int vsync = -1;          // as last set on the renderer; -1 unknown
  bool gamma_saved = false;
  std::array<std::array<Uint16, 256>, 3> saved_gamma{};
  bool mode_switched = false;
  DisplayMode mode;
  bool full_screen_due = false;  // switched while the window was hidden
  SDL_DisplayMode due_mode{};
  SurfaceStore surfaces;
  std::vector<SurfaceTexture> textures;  // index = id - 1, as the store's
  uint32_t palette_serial = 1;
};

// The backend's only mutable state.
struct SdlDisplay {
  std::vector<Painter> painters;
  std::array<PaletteEntry, 256> palette{};  // set_palette's, for 8-bit images without their own
  Converter converter;                      // the last format painted
  Opened opened;
  // Set by SDL (any thread) when the renderer lost its textures; reported
  // once by the next lock.
  std::atomic<bool> lost_pending{false};
  bool watch_added = false;
};

SdlDisplay sdl;
Opened& od = sdl.opened;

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


// ---- the opened display: modes, surfaces, presents, gamma ----

// The depths every size is offered in: the buffer is kept in that format and
// converted when shown, so every depth works on any desktop.
constexpr PixelFormat virtual_formats[] = {format_indexed8, format_rgb565, format_rgb888, format_xrgb8888};

int SDLCALL render_reset_watch(void*, SDL_Event* e) {
  if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET) sdl.lost_pending = true;
  return 0;
}

SurfaceBuffer* find_surface(Surface s) { return surfaces_find(od.surfaces, s); }

SurfaceTexture& texture_of(Surface s) { return od.textures[s - 1]; }

void free_surface(Surface s) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec) return;
  SurfaceTexture& t = texture_of(s);
  if (t.texture) SDL_DestroyTexture(t.texture);
  t = SurfaceTexture{};
  surfaces_release(od.surfaces, *rec);
}

SDL_Window* opened_handle() { return od.open ? window::sdl_handle(od.window) : nullptr; }

// The size of an SDL mode's list entry, the refresh rates SDL knows apart.
struct SdlModeKey {
  int w, h, refresh;
  bool operator==(const SdlModeKey&) const = default;
};

int display_of(SDL_Window* handle) {
  int d = handle ? SDL_GetWindowDisplayIndex(handle) : 0;
  return d < 0 ? 0 : d;
}

// Every size and rate of the display in SDL's order, each once.
std::vector<SdlModeKey> sdl_mode_keys(int display) {
  std::vector<SdlModeKey> keys;
  int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    SdlModeKey k = {m.w, m.h, std::max(m.refresh_rate, 0)};
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  }
  return keys;
}

Result sdl_modes(std::vector<DisplayMode>* out) {
  if (!window::sdl_video_start()) return err_generic;
  out->clear();
  for (const SdlModeKey& k : sdl_mode_keys(display_of(opened_handle())))
    for (const PixelFormat& f : virtual_formats) out->push_back({k.w, k.h, uint32_t(k.refresh), f});
  return ok;
}

Result sdl_current_mode(DisplayMode* out) {
  if (od.mode_switched) {
    *out = od.mode;
    return ok;
  }
  return window::desktop_mode(out);
}

// Where the windowing system switches no modes (Wayland), or refuses the
// one asked, the window covers the desktop and the picture is scaled to it.
bool enter_full_screen(SDL_Window* handle, const SDL_DisplayMode& m) {
  const char* driver = SDL_GetCurrentVideoDriver();
  bool switches = !(driver && std::strcmp(driver, "wayland") == 0);
  if (switches && SDL_SetWindowDisplayMode(handle, &m) == 0 && SDL_SetWindowFullscreen(handle, SDL_WINDOW_FULLSCREEN) == 0) {
    int w = 0, h = 0;
    SDL_GetWindowSize(handle, &w, &h);
    if (w == m.w && h == m.h) {
      SDL_RenderSetLogicalSize(od.renderer, 0, 0);
      return true;
    }
  }
  if (SDL_SetWindowFullscreen(handle, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  SDL_RenderSetLogicalSize(od.renderer, m.w, m.h);
  return true;
}

Result sdl_set_mode(int32_t w, int32_t h, uint32_t bytes, uint32_t refresh) {
  SDL_Window* handle = opened_handle();
  if (!handle || bytes < 1 || bytes > 4) return err_generic;
  int display = display_of(handle);
  int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w != w || m.h != h) continue;
    uint32_t rate = uint32_t(std::max(m.refresh_rate, 0));
    if (refresh != 0 && rate != refresh) continue;
    // A hidden window would be put on screen by the switch: it waits
    // for the window's first picture.
    if (SDL_GetWindowFlags(handle) & SDL_WINDOW_SHOWN) {
      if (!enter_full_screen(handle, m)) return err_generic;
    } else {
      od.full_screen_due = true;
      od.due_mode = m;
    }
    od.mode = {w, h, rate, virtual_formats[bytes - 1]};
    od.mode_switched = true;
    return ok;
  }
  return err_generic;
}

Result sdl_restore_mode() {
  if (od.full_screen_due) {
    od.full_screen_due = false;
  } else if (od.mode_switched) {
    if (SDL_Window* handle = opened_handle()) {
      SDL_SetWindowFullscreen(handle, 0);
      SDL_RenderSetLogicalSize(od.renderer, 0, 0);
    }
    od.mode_switched = false;
  }
  return ok;
}

void sdl_close() {
  if (!od.open) return;
  for (Surface s = 1; s <= od.surfaces.surfaces.size(); ++s) free_surface(s);
  if (od.gamma_saved)
    if (SDL_Window* handle = opened_handle())
      SDL_SetWindowGammaRamp(handle, od.saved_gamma[0].data(), od.saved_gamma[1].data(), od.saved_gamma[2].data());
  od.gamma_saved = false;
  od.open = false;
  od.window = window::no_window;
  od.renderer = nullptr;
  od.composing = false;
}

Result sdl_open(window::Window w, window::Form form) {
  SDL_Window* handle = window::sdl_handle(w);
  Painter* p = handle ? painter_for(w, handle) : nullptr;
  if (!p) return err_generic;
  if (od.open) sdl_close();
  if (!sdl.watch_added) {
    SDL_AddEventWatch(render_reset_watch, nullptr);
    sdl.watch_added = true;
  }
  sdl.lost_pending = false;
  od.open = true;
  od.window = w;
  od.form = form;
  od.renderer = p->renderer;
  od.vsync = -1;
  return ok;
}

Result sdl_create_surface(int32_t w, int32_t h, const PixelFormat& format, int32_t pitch, Surface* out) {
  if (!od.open) return err_generic;
  SDL_Texture* t = SDL_CreateTexture(od.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!t) return err_generic;
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  Surface s = no_surface;
  if (!surfaces_add(od.surfaces, w, h, format, pitch, &s)) {
    SDL_DestroyTexture(t);
    return err_generic;
  }
  od.textures.resize(od.surfaces.surfaces.size());
  texture_of(s).texture = t;
  *out = s;
  return ok;
}

void sdl_release_surface(Surface s) { free_surface(s); }

Result sdl_lock(Surface s, Locked* out) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec) return err_generic;
  if (sdl.lost_pending.exchange(false)) {
    for (SurfaceBuffer& r : od.surfaces.surfaces) r.written = true;
    return err_surface_lost;
  }
  *out = surfaces_lock(*rec);
  return ok;
}

void sdl_unlock(Surface s) {
  if (SurfaceBuffer* rec = find_surface(s)) surfaces_unlock(*rec);
}

Result sdl_fill_black(Surface s, const Rect& r) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec) return err_generic;
  surfaces_fill_black(*rec, r);
  return ok;
}

// The first drawing after a present starts from black.
void begin_picture() {
  if (od.composing) return;
  if (od.full_screen_due) {
    SDL_Window* handle = opened_handle();
    if (handle && (SDL_GetWindowFlags(handle) & SDL_WINDOW_SHOWN)) {
      od.full_screen_due = false;
      if (!enter_full_screen(handle, od.due_mode)) od.mode_switched = false;
    }
  }
  SDL_SetRenderDrawColor(od.renderer, 0, 0, 0, 255);
  SDL_RenderClear(od.renderer);
  od.composing = true;
}

// The persistent copy into the texture, when it changed (an 8-bit one also
// when the colours did).
bool upload_surface(Surface s, SurfaceBuffer& rec) {
  SurfaceTexture& t = texture_of(s);
  bool recolour = rec.format.bytes == 1 && t.palette_serial != od.palette_serial;
  if (!rec.written && !recolour) return true;
  Image image{rec.pixels.data(), rec.pitch, rec.width, rec.height, rec.format, nullptr};
  Painter p;
  p.texture = t.texture;
  if (!upload(p, image)) return false;
  rec.written = false;
  t.palette_serial = od.palette_serial;
  return true;
}

// Edges further out than this are not drawn: SDL's int sizes would wrap.
constexpr int32_t far_edge = 1 << 24;

Result sdl_present_1to1(Surface s, int32_t x, int32_t y) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec || !opened_handle()) return err_generic;
  // A picture scaled to the desktop is drawn at the mode's size.
  int out_w = 0, out_h = 0;
  SDL_RenderGetLogicalSize(od.renderer, &out_w, &out_h);
  if (out_w == 0 && SDL_GetRendererOutputSize(od.renderer, &out_w, &out_h) != 0) return err_generic;
  begin_picture();
  SDL_Rect src, dst;
  if (!clip(x, y, rec->width, rec->height, out_w, out_h, &src, &dst)) return ok;
  if (!upload_surface(s, *rec) || SDL_RenderCopy(od.renderer, texture_of(s).texture, &src, &dst) != 0)
    return err_generic;
  return ok;
}

Result sdl_present_stretch(Surface s, const Rect& src, const Rect& dst) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec || !opened_handle()) return err_generic;
  if (rect_empty(src) || src.left < 0 || src.top < 0 || src.right > rec->width || src.bottom > rec->height)
    return err_generic;
  begin_picture();
  if (rect_empty(dst)) return ok;
  for (int32_t edge : {dst.left, dst.top, dst.right, dst.bottom})
    if (edge < -far_edge || edge > far_edge) return ok;
  SDL_Rect from = {src.left, src.top, rect_width(src), rect_height(src)};
  SDL_Rect to = {dst.left, dst.top, rect_width(dst), rect_height(dst)};
  if (!upload_surface(s, *rec) || SDL_RenderCopy(od.renderer, texture_of(s).texture, &from, &to) != 0)
    return err_generic;
  return ok;
}

Result sdl_present(bool vsync) {
  if (!opened_handle()) return err_generic;
  begin_picture();
  if (od.vsync != int(vsync)) {
    SDL_RenderSetVSync(od.renderer, vsync ? 1 : 0);  // a renderer that cannot keeps its own
    od.vsync = int(vsync);
  }
  SDL_RenderPresent(od.renderer);
  od.composing = false;
  return ok;
}

Result sdl_set_gamma_ramp(const GammaRamp& ramp) {
  SDL_Window* handle = opened_handle();
  if (!handle) return err_generic;
  if (!od.gamma_saved) {
    if (SDL_GetWindowGammaRamp(handle, od.saved_gamma[0].data(), od.saved_gamma[1].data(), od.saved_gamma[2].data()) != 0)
      return err_generic;
    od.gamma_saved = true;
  }
  if (SDL_SetWindowGammaRamp(handle, ramp.red.data(), ramp.green.data(), ramp.blue.data()) != 0) return err_generic;
  return ok;
}

Result sdl_set_palette(std::span<const PaletteEntry, 256> entries) {
  std::copy(entries.begin(), entries.end(), sdl.palette.begin());
  ++od.palette_serial;
  return ok;
}

Result sdl_get_gamma_ramp(GammaRamp* out) {
  SDL_Window* handle = opened_handle();
  if (!handle) return err_generic;
  if (SDL_GetWindowGammaRamp(handle, out->red.data(), out->green.data(), out->blue.data()) != 0) return err_generic;
  return ok;
}

}  // namespace

// Should it fail now, the first paint tries again.
void sdl_window_made(window::Window w, SDL_Window* handle) { painter_for(w, handle); }

void sdl_window_gone(window::Window w) {
  if (od.open && od.window == w) {
    sdl_close();
    od.mode_switched = false;  // full screen goes with the window
    od.full_screen_due = false;
  }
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
