// The headless backend of the display: surfaces and shown pictures in
// memory, converted to XRGB8888 when drawn, for tests to read.
#include "host/platform/display.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/platform/display_backend.h"

namespace plat::display {
namespace {

// Five sizes in four formats give 20 modes, grouped by size, with 60 as the refresh of each.
std::vector<DisplayMode> default_modes() {
  static constexpr int32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}};
  static constexpr PixelFormat formats[] = {format_indexed8, format_rgb565, format_rgb888, format_xrgb8888};
  std::vector<DisplayMode> list;
  for (const auto& s : sizes)
    for (const PixelFormat& f : formats) list.push_back({s[0], s[1], 60, f});
  return list;
}

constexpr GammaRamp straight_ramp() {
  GammaRamp r;
  // Multiplying by 257 repeats the byte in both halves of the 16-bit value, so 0 stays 0 and 255
  // becomes 65535.
  for (int i = 0; i < 256; ++i) r.red[i] = r.green[i] = r.blue[i] = static_cast<uint16_t>(i * 257);
  return r;
}

// A released record stays in the list with alive false, so the ids of the others keep their index
// and an old id is not handed out again before reset().
struct SurfaceRec {
  bool alive = false;
  bool locked = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  PixelFormat format;
  std::vector<uint8_t> pixels;
};

// What a window shows: the picture being composed and the one last shown.
struct Screen {
  window::Window id = window::no_window;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> compose;
  headless::Picture shown;
};

// Everything the backend remembers is in this one object, so reset() only has to assign a fresh
// one.
struct Fake {
  headless::State st;
  std::vector<DisplayMode> modes = default_modes();
  bool open_fails = false;
  bool gamma_supported = true;
  bool lost_pending = false;
  // Closing the display puts this ramp back to the straight one, while st.gamma keeps the last
  // ramp that was set.
  GammaRamp ramp_in_effect = straight_ramp();
  std::vector<SurfaceRec> surfaces;  // index = id - 1
  std::vector<Screen> screens;
  std::vector<int32_t> column_map;   // stretch scratch, kept between calls
};

Fake fake;

SurfaceRec* find_surface(Surface s) {
  // Ids start at 1, so the range check lets s equal the list size and the index is one less.
  if (s == no_surface || s > fake.surfaces.size()) return nullptr;
  SurfaceRec* rec = &fake.surfaces[s - 1];
  return rec->alive ? rec : nullptr;
}

bool window_alive(window::Window w) {
  const window::headless::WindowState* s = window::headless::state(w);
  return s && s->alive;
}

void free_surface(SurfaceRec& rec) {
  rec.alive = false;
  rec.locked = false;
  // The swap gives the pixel memory back at once. Callers pass live records only, or the count
  // below would drop twice for one surface.
  std::vector<uint8_t>().swap(rec.pixels);
  --fake.st.live_surfaces;
}

// The window's screen, sized to its client area now (a new size starts black).
Screen* screen_for(window::Window w) {
  if (!window_alive(w)) return nullptr;
  auto it = std::find_if(fake.screens.begin(), fake.screens.end(), [w](const Screen& s) { return s.id == w; });
  // A new entry can move the whole list, so a Screen pointer is good only until the next call that
  // adds a screen.
  Screen* s = it != fake.screens.end() ? &*it : &fake.screens.emplace_back();
  s->id = w;
  Rect client = window::headless::state(w)->rect;
  // A client area with negative extent counts as empty, which keeps the buffer size from wrapping
  // to a huge number.
  int32_t cw = std::max(rect_width(client), 0), ch = std::max(rect_height(client), 0);
  // A resize discards what was composed so far, but the picture last shown keeps its old size
  // until the next present.
  if (cw != s->width || ch != s->height || s->compose.size() != size_t(cw) * ch) {
    s->width = cw;
    s->height = ch;
    s->compose.assign(size_t(cw) * ch, 0);
  }
  return s;
}

void show_screen(Screen& s, bool vsync) {
  // The swap hands the composed pixels over without a copy. The compose buffer then holds the
  // picture shown before, so it is cleared below and nothing old shows through in the next one.
  s.shown.pixels.swap(s.compose);
  s.shown.width = s.width;
  s.shown.height = s.height;
  ++s.shown.presents;
  s.compose.assign(size_t(s.width) * s.height, 0);
  ++fake.st.presents;
  fake.st.last_vsync = vsync;
}

// ---- conversion of any format to XRGB8888 ----

// A channel value of `width` bits widened to 8 by repeating its bits, so the
// largest value becomes 255.
constexpr uint8_t widen(uint32_t v, int width) {
  if (width <= 0) return 0;
  uint32_t out = 0;
  // For v 16 of width 5, pos 3 gives 16 << 3 = 128, then pos -2 gives 16 >> 2 = 4 and ends the
  // loop, for 132 in all.
  for (int pos = 8 - width;; pos -= width) {
    out |= pos >= 0 ? v << pos : v >> -pos;
    if (pos <= 0) break;
  }
  return static_cast<uint8_t>(out);
}
static_assert(widen(31, 5) == 255 && widen(63, 6) == 255 && widen(16, 5) == 132 && widen(1, 1) == 255);

// One colour channel as a lookup: shift the pixel down, mask it to an index and read the 8-bit
// value from the table.
struct Channel {
  int shift = 0;           // down to an index of at most 8 bits
  uint32_t index_mask = 0;
  std::array<uint8_t, 256> value{};
};

Channel make_channel(uint32_t mask) {
  Channel c;
  // A channel without bits keeps index mask 0 and a table of zeros, so it reads as 0 for every
  // pixel.
  if (mask == 0) return c;
  int low = std::countr_zero(mask);
  int width = std::popcount(mask);
  int kept = std::min(width, 8);  // wider channels keep their top 8 bits
  // Mask 0xf800 has low 11 and width 5, giving shift 11 and index mask 31. A 10-bit mask
  // 0x3ff00000 keeps 8 bits, giving shift 22 and index mask 255. The bits of the mask must be
  // contiguous.
  c.shift = low + width - kept;
  c.index_mask = (1u << kept) - 1;
  for (uint32_t i = 0; i <= c.index_mask; ++i) c.value[i] = widen(i, kept);
  return c;
}

// Built anew for each draw, so its tables cost a little per call and save widening the channels
// for every pixel.
struct Converter {
  uint32_t bytes = 4;
  std::array<uint32_t, 256> palette{};  // 8-bit
  Channel r, g, b;

  uint32_t operator()(const uint8_t* p) const {
    if (bytes == 1) return palette[*p];
    uint32_t raw = 0;
    // Copies only the pixel's own bytes: the rest of raw stays 0, and the last pixel of a 3-byte
    // row is not read past its end.
    std::memcpy(&raw, p, bytes);  // little-endian host
    return uint32_t(r.value[(raw >> r.shift) & r.index_mask]) << 16 |
           uint32_t(g.value[(raw >> g.shift) & g.index_mask]) << 8 | b.value[(raw >> b.shift) & b.index_mask];
  }
};

Converter make_converter(const PixelFormat& f, const PaletteEntry* palette) {
  Converter c;
  c.bytes = f.bytes;
  if (f.bytes == 1) {
    // An image may bring its own palette; without one the palette last set applies. Colours are
    // resolved at drawing time, so a later palette change leaves pixels already composed as they
    // are.
    const PaletteEntry* p = palette ? palette : fake.st.palette.data();
    for (int i = 0; i < 256; ++i) c.palette[i] = uint32_t(p[i].red) << 16 | uint32_t(p[i].green) << 8 | p[i].blue;
  } else {
    c.r = make_channel(f.red_mask);
    c.g = make_channel(f.green_mask);
    c.b = make_channel(f.blue_mask);
  }
  return c;
}

// Copies a w x h picture one to one onto the screen at (x, y), clipped.
void draw_1to1(Screen& s, const uint8_t* base, int32_t pitch, int32_t w, int32_t h, const Converter& conv,
               int32_t x, int32_t y) {
  // The right and bottom edges are summed in 64 bits, since x + w may pass the 32-bit range.
  int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + w, s.width);
  int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t(y) + h, s.height);
  for (int64_t dy = y0; dy < y1; ++dy) {
    // Skips the clipped part of the source: with x = -3, x0 is 0 and the row starts 3 pixels in.
    const uint8_t* src = base + (dy - y) * pitch + (x0 - x) * conv.bytes;
    uint32_t* dst = s.compose.data() + dy * s.width;
    for (int64_t dx = x0; dx < x1; ++dx, src += conv.bytes) dst[dx] = conv(src);
  }
}

Result fake_modes(std::vector<DisplayMode>* out) {
  *out = fake.modes;
  return ok;
}

Result fake_current_mode(DisplayMode* out) {
  // Without a switched mode the desktop's own mode is the current one.
  if (fake.st.mode_switched) {
    *out = fake.st.mode;
    return ok;
  }
  return window::desktop_mode(out);
}

Result fake_set_mode(int32_t w, int32_t h, uint32_t bytes, uint32_t refresh) {
  if (!fake.st.open) return err_generic;
  for (const DisplayMode& m : fake.modes) {
    // The first match in list order wins. Formats are told apart by byte count alone, and refresh
    // 0 accepts any rate. Without a match the mode in use stays.
    if (m.width == w && m.height == h && m.format.bytes == bytes && (refresh == 0 || m.refresh == refresh)) {
      fake.st.mode = m;
      fake.st.mode_switched = true;
      ++fake.st.set_mode_calls;
      return ok;
    }
  }
  return err_generic;
}

// Succeeds and is counted even when no mode was switched, and needs no open display.
Result fake_restore_mode() {
  fake.st.mode_switched = false;
  ++fake.st.restore_mode_calls;
  return ok;
}

// Frees the surfaces but keeps the screens, so a test can still read the last picture afterwards.
// A switched mode also stays until fake_restore_mode.
void fake_close() {
  if (!fake.st.open) return;
  for (SurfaceRec& rec : fake.surfaces)
    if (rec.alive) free_surface(rec);
  fake.ramp_in_effect = straight_ramp();
  fake.st.open = false;
  fake.st.window = window::no_window;
}

Result fake_open(window::Window w, window::Form form) {
  // These checks come before the old display is closed, so a failed open leaves it as it was.
  if (fake.open_fails || !window_alive(w)) return err_generic;
  if (fake.st.open) fake_close();
  fake.st.open = true;
  fake.st.window = w;
  fake.st.form = form;
  return ok;
}

Result fake_create_surface(int32_t w, int32_t h, const PixelFormat& format, int32_t pitch, Surface* out) {
  if (!fake.st.open) return err_generic;
  SurfaceRec rec;
  rec.alive = true;
  rec.width = w;
  rec.height = h;
  rec.pitch = pitch;
  rec.format = format;
  // Rows lie pitch bytes apart, so pitch must cover at least w pixels of the format. The zero fill
  // gives the surface a defined start.
  rec.pixels.assign(size_t(pitch) * h, 0);
  fake.surfaces.push_back(std::move(rec));
  ++fake.st.live_surfaces;
  *out = static_cast<Surface>(fake.surfaces.size());
  return ok;
}

void fake_release_surface(Surface s) {
  if (SurfaceRec* rec = find_surface(s)) free_surface(*rec);
}

Result fake_lock(Surface s, Locked* out) {
  SurfaceRec* rec = find_surface(s);
  if (!rec) return err_generic;
  // A loss is reported once, to the next lock of a live surface; a retry then succeeds. The pixels
  // are kept.
  if (fake.lost_pending) {
    fake.lost_pending = false;
    return err_surface_lost;
  }
  rec->locked = true;
  *out = {rec->pixels.data(), rec->pitch, rec->width, rec->height, rec->format};
  return ok;
}

void fake_unlock(Surface s) {
  if (SurfaceRec* rec = find_surface(s)) rec->locked = false;
}

Result fake_fill_black(Surface s, const Rect& r) {
  SurfaceRec* rec = find_surface(s);
  if (!rec) return err_generic;
  int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, rec->width);
  int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, rec->height);
  // Right and bottom are exclusive, and a rectangle wholly outside the surface is a success with
  // nothing to do.
  if (x0 >= x1 || y0 >= y1) return ok;
  // Colour 0 is all zero bytes in every format.
  size_t row_bytes = size_t(x1 - x0) * rec->format.bytes;
  for (int32_t y = y0; y < y1; ++y)
    std::memset(rec->pixels.data() + size_t(y) * rec->pitch + size_t(x0) * rec->format.bytes, 0, row_bytes);
  return ok;
}

// Only adds to the picture being composed, over what earlier calls drew; nothing is visible to
// shown() before fake_present.
Result fake_present_1to1(Surface s, int32_t x, int32_t y) {
  SurfaceRec* rec = find_surface(s);
  Screen* screen = fake.st.open ? screen_for(fake.st.window) : nullptr;
  if (!rec || !screen) return err_generic;
  draw_1to1(*screen, rec->pixels.data(), rec->pitch, rec->width, rec->height, make_converter(rec->format, nullptr),
            x, y);
  return ok;
}

Result fake_present_stretch(Surface s, const Rect& src, const Rect& dst) {
  SurfaceRec* rec = find_surface(s);
  Screen* screen = fake.st.open ? screen_for(fake.st.window) : nullptr;
  if (!rec || !screen) return err_generic;
  // The source must lie wholly inside the surface, because the sampling loops below read it
  // without bounds checks. The destination may stick out and is clipped instead.
  if (rect_empty(src) || src.left < 0 || src.top < 0 || src.right > rec->width || src.bottom > rec->height)
    return err_generic;
  if (rect_empty(dst)) return ok;
  // The scale comes from the unclipped destination, so clipping cuts the picture without changing
  // its proportions.
  int64_t dw = int64_t(dst.right) - dst.left, dh = int64_t(dst.bottom) - dst.top;
  int64_t x0 = std::max<int64_t>(dst.left, 0), x1 = std::min<int64_t>(dst.right, screen->width);
  int64_t y0 = std::max<int64_t>(dst.top, 0), y1 = std::min<int64_t>(dst.bottom, screen->height);
  if (x0 >= x1 || y0 >= y1) return ok;
  Converter conv = make_converter(rec->format, nullptr);
  // Nearest neighbour: destination pixel d samples source src + (d - dst) * sw / dw.
  fake.column_map.resize(size_t(x1 - x0));
  // Stretching 320 columns from 0 to 640 maps column 5 to 5 * 320 / 640 = 2. The map is worked out
  // once and serves each row.
  for (int64_t dx = x0; dx < x1; ++dx)
    fake.column_map[dx - x0] = static_cast<int32_t>(src.left + (dx - dst.left) * rect_width(src) / dw);
  // Rows that sample the same source row are copies of the first of them.
  int64_t last_sy = -1;
  // The start value -1 of last_sy matches no row, as src.top is not negative, so this pointer is
  // set before its first use.
  const uint32_t* last_out = nullptr;
  for (int64_t dy = y0; dy < y1; ++dy) {
    int64_t sy = src.top + (dy - dst.top) * rect_height(src) / dh;
    uint32_t* out = screen->compose.data() + dy * screen->width;
    if (sy == last_sy) {
      std::memcpy(out + x0, last_out + x0, size_t(x1 - x0) * 4);
      continue;
    }
    const uint8_t* row = rec->pixels.data() + sy * rec->pitch;
    for (int64_t dx = x0; dx < x1; ++dx) out[dx] = conv(row + size_t(fake.column_map[dx - x0]) * conv.bytes);
    last_sy = sy;
    last_out = out;
  }
  return ok;
}

Result fake_present(bool vsync) {
  Screen* screen = fake.st.open ? screen_for(fake.st.window) : nullptr;
  if (!screen) return err_generic;
  // Shows whatever was composed since the last present, which is plain black if nothing was drawn.
  show_screen(*screen, vsync);
  return ok;
}

// Draws and shows in one step and needs only a live window, not an open display.
Result fake_paint_image(window::Window w, const Image& image, int32_t x, int32_t y) {
  Screen* screen = screen_for(w);
  if (!screen) return err_generic;
  // Discards anything composed but not yet shown, and leaves black around an image smaller than
  // the window.
  std::fill(screen->compose.begin(), screen->compose.end(), 0u);
  draw_1to1(*screen, image.base, image.pitch, image.width, image.height,
            make_converter(image.format, image.palette), x, y);
  show_screen(*screen, false);
  return ok;
}

Result fake_set_palette(std::span<const PaletteEntry, 256> entries) {
  std::copy(entries.begin(), entries.end(), fake.st.palette.begin());
  ++fake.st.palette_calls;
  return ok;
}

Result fake_set_gamma_ramp(const GammaRamp& ramp) {
  if (!fake.st.open || !fake.gamma_supported) return err_generic;
  // The ramp is only recorded: it does not alter the composed pixels, so tests read the colours
  // before gamma.
  fake.st.gamma = ramp;
  fake.ramp_in_effect = ramp;
  ++fake.st.gamma_calls;
  return ok;
}

Result fake_get_gamma_ramp(GammaRamp* out) {
  if (!fake.st.open || !fake.gamma_supported) return err_generic;
  *out = fake.ramp_in_effect;
  return ok;
}

}  // namespace

const Ops headless_ops = {
    .modes = fake_modes,
    .current_mode = fake_current_mode,
    .set_mode = fake_set_mode,
    .restore_mode = fake_restore_mode,
    .open = fake_open,
    .close = fake_close,
    .create_surface = fake_create_surface,
    .release_surface = fake_release_surface,
    .lock = fake_lock,
    .unlock = fake_unlock,
    .fill_black = fake_fill_black,
    .present_1to1 = fake_present_1to1,
    .present_stretch = fake_present_stretch,
    .present = fake_present,
    .paint_image = fake_paint_image,
    .set_palette = fake_set_palette,
    .set_gamma_ramp = fake_set_gamma_ramp,
    .get_gamma_ramp = fake_get_gamma_ramp,
};

namespace headless {

const State& state() { return fake.st; }
void set_modes(const std::vector<DisplayMode>& modes) { fake.modes = modes; }
void set_open_fails(bool fails) { fake.open_fails = fails; }
void set_gamma_supported(bool supported) { fake.gamma_supported = supported; }
void lose_surfaces() { fake.lost_pending = true; }

// Reads a surface without locking it, so neither the locked flag nor a pending loss changes.
bool view(Surface s, Locked* out) {
  SurfaceRec* rec = find_surface(s);
  if (!rec || !out) return false;
  *out = {rec->pixels.data(), rec->pitch, rec->width, rec->height, rec->format};
  return true;
}

bool is_locked(Surface s) {
  SurfaceRec* rec = find_surface(s);
  return rec && rec->locked;
}

const Picture* shown(window::Window w) {
  // Null until the window's first present. The result points into the screen list, so read it
  // before another window gets a screen.
  for (const Screen& s : fake.screens)
    if (s.id == w) return s.shown.presents ? &s.shown : nullptr;
  return nullptr;
}

// Surface ids start again at 1 after this, so ids from before must not be used any more.
void reset() { fake = Fake{}; }

}  // namespace headless

}  // namespace plat::display
