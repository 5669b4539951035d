// The headless backend of the display: surfaces and shown pictures in
// memory, converted to XRGB8888 when drawn, for tests to read.
#include "src/host/platform/display.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "src/host/platform/display_backend.h"
#include "src/host/platform/display_surfaces.h"

namespace plat::display {
namespace {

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
  for (int i = 0; i < 256; ++i) r.red[i] = r.green[i] = r.blue[i] = static_cast<uint16_t>(i * 257);
  return r;
}

// ---- conversion of any format to XRGB8888 ----

// A channel value of `width` bits widened to 8 by repeating its bits, so the
// largest value becomes 255.
constexpr uint8_t widen(uint32_t v, int width) {
  if (width <= 0) return 0;
  uint32_t out = 0;
  for (int pos = 8 - width;; pos -= width) {
    out |= pos >= 0 ? v << pos : v >> -pos;
    if (pos <= 0) break;
  }
  return static_cast<uint8_t>(out);
}
static_assert(widen(31, 5) == 255 && widen(63, 6) == 255 && widen(16, 5) == 132 && widen(1, 1) == 255);

struct Channel {
  int shift = 0;           // down to an index of at most 8 bits
  uint32_t index_mask = 0;
  std::array<uint8_t, 256> value{};
};

Channel make_channel(uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  int low = std::countr_zero(mask);
  int width = std::popcount(mask);
  int kept = std::min(width, 8);  // wider channels keep their top 8 bits
  c.shift = low + width - kept;
  c.index_mask = (1u << kept) - 1;
  for (uint32_t i = 0; i <= c.index_mask; ++i) c.value[i] = widen(i, kept);
  return c;
}

struct Converter {
  uint32_t bytes = 4;
  std::array<uint32_t, 256> palette{};  // 8-bit
  Channel r, g, b;
};

// Converts n pixels from src into out. The pixel size is a constant here, so
// each load is one move; the channels are copied first, as the stores to out
// could otherwise change them for all the compiler knows.
template <uint32_t Bytes>
void convert_pixels(const Converter& c, const uint8_t* src, uint32_t* out, int64_t n) {
  if constexpr (Bytes == 1) {
    for (int64_t i = 0; i < n; ++i) out[i] = c.palette[src[i]];
  } else {
    const Channel r = c.r, g = c.g, b = c.b;
    for (int64_t i = 0; i < n; ++i, src += Bytes) {
      uint32_t raw = 0;
      std::memcpy(&raw, src, Bytes);  // little-endian host
      out[i] = uint32_t(r.value[(raw >> r.shift) & r.index_mask]) << 16 |
               uint32_t(g.value[(raw >> g.shift) & g.index_mask]) << 8 | b.value[(raw >> b.shift) & b.index_mask];
    }
  }
}

void convert_pixels(const Converter& c, const uint8_t* src, uint32_t* out, int64_t n) {
  switch (c.bytes) {
    case 1: return convert_pixels<1>(c, src, out, n);
    case 2: return convert_pixels<2>(c, src, out, n);
    case 3: return convert_pixels<3>(c, src, out, n);
    default: return convert_pixels<4>(c, src, out, n);
  }
}

// 16-bit pixels through a table of the colours worked out so far: a picture
// has few, and a table lookup is a quarter of the work.
constexpr uint32_t not_seen = 0xffffffff;  // no colour has its top byte set

void convert_pixels16(const Converter& c, std::vector<uint32_t>& seen, const uint8_t* src, uint32_t* out,
                      int64_t n) {
  for (int64_t i = 0; i < n; ++i, src += 2) {
    uint32_t raw = uint32_t(src[0]) | uint32_t(src[1]) << 8;
    uint32_t& colour = seen[raw];
    if (colour == not_seen) convert_pixels<2>(c, src, &colour, 1);
    out[i] = colour;
  }
}

// palette: the 256 colours of 8-bit pixels.
Converter make_converter(const PixelFormat& f, const PaletteEntry* palette) {
  Converter c;
  c.bytes = f.bytes;
  if (f.bytes == 1) {
    for (int i = 0; i < 256; ++i)
      c.palette[i] = uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 | palette[i].blue;
  } else {
    c.r = make_channel(f.red_mask);
    c.g = make_channel(f.green_mask);
    c.b = make_channel(f.blue_mask);
  }
  return c;
}

// True when both convert every pixel alike.
bool same_colours(const Converter& a, const Converter& b) {
  if (a.bytes != b.bytes) return false;
  if (a.bytes == 1) return a.palette == b.palette;
  auto same = [](const Channel& x, const Channel& y) { return x.shift == y.shift && x.index_mask == y.index_mask; };
  return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b);
}

// ---- what a window shows ----

// Columns [x0, x1) of one row; empty when x0 >= x1.
struct Span {
  int32_t x0 = 0;
  int32_t x1 = 0;
  bool empty() const { return x0 >= x1; }
};

Span unite(Span a, Span b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::max(a.x1, b.x1)};
}

// The last stretch drawn onto a screen, and a copy of the source rows it
// read: the same stretch again writes only the rows whose source changed.
struct StretchMemo {
  bool valid = false;
  bool drawn = false;  // drawn again since the last present
  Surface surface = no_surface;
  Rect src;
  Rect dst;
  Converter conv;
  std::vector<int32_t> column_map;  // per clipped destination column: its source column less src.left
  std::vector<uint32_t> line;       // a source row converted
  std::vector<uint32_t> seen;       // 16-bit pixels: the colour of each value, or not_seen
  std::vector<uint8_t> rows;        // the source rectangle's rows as last drawn
};

// What a window shows: the picture being composed and the one last shown.
// The compose buffer is not cleared at a present. A row keeps the last
// picture's pixels (`stale`) until a draw covers them, or the next present
// clears what no draw covered, so a picture drawn the same way every frame
// is not cleared and drawn again whole. The rows written since a present are
// copied to the shown picture at the next one; the others are equal already.
struct Screen {
  window::Window id = window::no_window;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> compose;
  std::vector<Span> drawn;       // per row: hull of the columns drawn since the last present
  std::vector<Span> stale;       // per row: columns that may still hold an earlier picture
  std::vector<uint8_t> written;  // per row: may differ from the shown picture
  StretchMemo memo;
  headless::Picture shown;
};

struct Fake {
  headless::State st;
  std::vector<DisplayMode> modes = default_modes();
  bool open_fails = false;
  bool gamma_supported = true;
  bool lost_pending = false;
  GammaRamp ramp_in_effect = straight_ramp();
  SurfaceStore surfaces;
  std::vector<Screen> screens;
};

Fake fake;

SurfaceBuffer* find_surface(Surface s) { return surfaces_find(fake.surfaces, s); }

bool window_alive(window::Window w) {
  const window::headless::WindowState* s = window::headless::state(w);
  return s && s->alive;
}

void free_surface(SurfaceBuffer& rec) {
  surfaces_release(fake.surfaces, rec);
  fake.st.live_surfaces = fake.surfaces.live;
}

// The window's screen, sized to its client area now (a new size starts black).
Screen* screen_for(window::Window w) {
  if (!window_alive(w)) return nullptr;
  auto it = std::find_if(fake.screens.begin(), fake.screens.end(), [w](const Screen& s) { return s.id == w; });
  Screen* s = it != fake.screens.end() ? &*it : &fake.screens.emplace_back();
  s->id = w;
  Rect client = window::headless::state(w)->rect;
  int32_t cw = std::max(rect_width(client), 0), ch = std::max(rect_height(client), 0);
  if (cw != s->width || ch != s->height || s->compose.size() != size_t(cw) * ch) {
    s->width = cw;
    s->height = ch;
    s->compose.assign(size_t(cw) * ch, 0);
    s->drawn.assign(size_t(ch), Span{});
    s->stale.assign(size_t(ch), Span{});
    s->written.assign(size_t(ch), 1);
    s->memo.valid = false;
  }
  return s;
}

void clear_columns(Screen& s, int64_t y, int32_t x0, int32_t x1) {
  if (x0 >= x1) return;
  uint32_t* row = s.compose.data() + y * s.width;
  std::fill(row + x0, row + x1, 0u);
  s.written[y] = 1;
}

// Row y is about to be drawn over columns [x0, x1), x0 < x1: what is left
// of an earlier picture elsewhere on the row turns black.
void cover(Screen& s, int64_t y, int32_t x0, int32_t x1) {
  Span& old = s.stale[y];
  if (!old.empty()) {
    clear_columns(s, y, old.x0, std::min(old.x1, x0));
    clear_columns(s, y, std::max(old.x0, x1), old.x1);
    old = {};
  }
  s.drawn[y] = unite(s.drawn[y], {x0, x1});
}

// The picture composed so far is dropped: the screen is black again.
void discard_drawing(Screen& s) {
  for (int32_t y = 0; y < s.height; ++y) {
    s.stale[y] = unite(s.stale[y], s.drawn[y]);
    s.drawn[y] = {};
  }
  s.memo.valid = false;
}

void show_screen(Screen& s, bool vsync) {
  for (int32_t y = 0; y < s.height; ++y) {
    clear_columns(s, y, s.stale[y].x0, s.stale[y].x1);
    s.stale[y] = s.drawn[y];
    s.drawn[y] = {};
  }
  // A stretch not drawn again may have been cleared or drawn over since.
  if (!s.memo.drawn) s.memo.valid = false;
  s.memo.drawn = false;

  if (s.shown.width != s.width || s.shown.height != s.height || s.shown.pixels.size() != s.compose.size()) {
    s.shown.pixels = s.compose;
  } else {
    for (int32_t y = 0; y < s.height; ++y)
      if (s.written[y])
        std::memcpy(s.shown.pixels.data() + size_t(y) * s.width, s.compose.data() + size_t(y) * s.width,
                    size_t(s.width) * 4);
  }
  std::fill(s.written.begin(), s.written.end(), 0);
  s.shown.width = s.width;
  s.shown.height = s.height;
  ++s.shown.presents;
  ++fake.st.presents;
  fake.st.last_vsync = vsync;
}

// Copies a w x h picture one to one onto the screen at (x, y), clipped.
void draw_1to1(Screen& s, const uint8_t* base, int32_t pitch, int32_t w, int32_t h, const Converter& conv,
               int32_t x, int32_t y) {
  int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + w, s.width);
  int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t(y) + h, s.height);
  if (x0 >= x1 || y0 >= y1) return;
  s.memo.valid = false;  // it may draw over the stretch's rows
  for (int64_t dy = y0; dy < y1; ++dy) {
    cover(s, dy, static_cast<int32_t>(x0), static_cast<int32_t>(x1));
    s.written[dy] = 1;
    const uint8_t* src = base + (dy - y) * pitch + (x0 - x) * conv.bytes;
    convert_pixels(conv, src, s.compose.data() + dy * s.width + x0, x1 - x0);
  }
}

Result fake_modes(std::vector<DisplayMode>* out) {
  *out = fake.modes;
  return ok;
}

Result fake_current_mode(DisplayMode* out) {
  if (fake.st.mode_switched) {
    *out = fake.st.mode;
    return ok;
  }
  return window::desktop_mode(out);
}

Result fake_set_mode(int32_t w, int32_t h, uint32_t bytes, uint32_t refresh) {
  if (!fake.st.open) return err_generic;
  for (const DisplayMode& m : fake.modes) {
    if (m.width == w && m.height == h && m.format.bytes == bytes && (refresh == 0 || m.refresh == refresh)) {
      fake.st.mode = m;
      fake.st.mode_switched = true;
      ++fake.st.set_mode_calls;
      return ok;
    }
  }
  return err_generic;
}

Result fake_restore_mode() {
  fake.st.mode_switched = false;
  ++fake.st.restore_mode_calls;
  return ok;
}

void fake_close() {
  if (!fake.st.open) return;
  for (SurfaceBuffer& rec : fake.surfaces.surfaces)
    if (rec.alive) free_surface(rec);
  fake.ramp_in_effect = straight_ramp();
  fake.st.open = false;
  fake.st.window = window::no_window;
}

Result fake_open(window::Window w, window::Form form) {
  if (fake.open_fails || !window_alive(w)) return err_generic;
  if (fake.st.open) fake_close();
  fake.st.open = true;
  fake.st.window = w;
  fake.st.form = form;
  return ok;
}

Result fake_create_surface(int32_t w, int32_t h, const PixelFormat& format, int32_t pitch, Surface* out) {
  if (!fake.st.open || !surfaces_add(fake.surfaces, w, h, format, pitch, out)) return err_generic;
  fake.st.live_surfaces = fake.surfaces.live;
  return ok;
}

void fake_release_surface(Surface s) {
  if (SurfaceBuffer* rec = find_surface(s)) free_surface(*rec);
}

Result fake_lock(Surface s, Locked* out) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec) return err_generic;
  if (fake.lost_pending) {
    fake.lost_pending = false;
    return err_surface_lost;
  }
  *out = surfaces_lock(*rec);
  return ok;
}

void fake_unlock(Surface s) {
  if (SurfaceBuffer* rec = find_surface(s)) surfaces_unlock(*rec);
}

Result fake_fill_black(Surface s, const Rect& r) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec) return err_generic;
  surfaces_fill_black(*rec, r);
  return ok;
}

Result fake_present_1to1(Surface s, int32_t x, int32_t y) {
  SurfaceBuffer* rec = find_surface(s);
  Screen* screen = fake.st.open ? screen_for(fake.st.window) : nullptr;
  if (!rec || !screen) return err_generic;
  draw_1to1(*screen, rec->pixels.data(), rec->pitch, rec->width, rec->height,
            make_converter(rec->format, fake.st.palette.data()), x, y);
  return ok;
}

Result fake_present_stretch(Surface s, const Rect& src, const Rect& dst) {
  SurfaceBuffer* rec = find_surface(s);
  Screen* screen = fake.st.open ? screen_for(fake.st.window) : nullptr;
  if (!rec || !screen) return err_generic;
  if (rect_empty(src) || src.left < 0 || src.top < 0 || src.right > rec->width || src.bottom > rec->height)
    return err_generic;
  if (rect_empty(dst)) return ok;
  int64_t dw = int64_t(dst.right) - dst.left, dh = int64_t(dst.bottom) - dst.top;
  int64_t x0 = std::max<int64_t>(dst.left, 0), x1 = std::min<int64_t>(dst.right, screen->width);
  int64_t y0 = std::max<int64_t>(dst.top, 0), y1 = std::min<int64_t>(dst.bottom, screen->height);
  if (x0 >= x1 || y0 >= y1) return ok;
  Converter conv = make_converter(rec->format, fake.st.palette.data());
  StretchMemo& memo = screen->memo;
  const bool again = memo.valid && memo.surface == s && memo.src == src && memo.dst == dst &&
                     same_colours(memo.conv, conv);
  const size_t row_bytes = size_t(rect_width(src)) * conv.bytes;
  if (!again) {
    memo.valid = true;
    memo.surface = s;
    memo.src = src;
    memo.dst = dst;
    memo.conv = conv;
    // Nearest neighbour: destination pixel d samples source src + (d - dst) * sw / dw.
    memo.column_map.resize(size_t(x1 - x0));
    for (int64_t dx = x0; dx < x1; ++dx)
      memo.column_map[dx - x0] = static_cast<int32_t>((dx - dst.left) * rect_width(src) / dw);
    memo.line.resize(size_t(rect_width(src)));
    if (conv.bytes == 2) memo.seen.assign(size_t(1) << 16, not_seen);
    memo.rows.assign(row_bytes * rect_height(src), 0);
  }
  memo.drawn = true;
  // Rows that sample the same source row are copies of the first of them; a
  // source row unchanged since the same stretch last drew it is there already.
  int64_t last_sy = -1;
  const uint32_t* last_out = nullptr;
  bool row_there = false;
  for (int64_t dy = y0; dy < y1; ++dy) {
    int64_t sy = src.top + (dy - dst.top) * rect_height(src) / dh;
    uint32_t* out = screen->compose.data() + dy * screen->width;
    cover(*screen, dy, static_cast<int32_t>(x0), static_cast<int32_t>(x1));
    if (sy != last_sy) {
      const uint8_t* row = rec->pixels.data() + sy * rec->pitch;
      uint8_t* kept = memo.rows.data() + size_t(sy - src.top) * row_bytes;
      const uint8_t* used = row + size_t(src.left) * conv.bytes;
      row_there = again && std::memcmp(kept, used, row_bytes) == 0;
      if (!row_there) {
        std::memcpy(kept, used, row_bytes);
        // Each source pixel converted once, then spread over its columns.
        if (conv.bytes == 2)
          convert_pixels16(conv, memo.seen, used, memo.line.data(), rect_width(src));
        else
          convert_pixels(conv, used, memo.line.data(), rect_width(src));
        const int32_t* columns = memo.column_map.data();
        const uint32_t* line = memo.line.data();
        for (int64_t i = 0; i < x1 - x0; ++i) out[x0 + i] = line[columns[i]];
      }
      last_sy = sy;
      last_out = out;
    } else if (!row_there) {
      std::memcpy(out + x0, last_out + x0, size_t(x1 - x0) * 4);
    }
    if (!row_there) screen->written[dy] = 1;
  }
  return ok;
}

Result fake_present(bool vsync) {
  Screen* screen = fake.st.open ? screen_for(fake.st.window) : nullptr;
  if (!screen) return err_generic;
  show_screen(*screen, vsync);
  return ok;
}

Result fake_paint_image(window::Window w, const Image& image, int32_t x, int32_t y) {
  Screen* screen = screen_for(w);
  if (!screen) return err_generic;
  discard_drawing(*screen);
  draw_1to1(*screen, image.base, image.pitch, image.width, image.height,
            make_converter(image.format, image.palette ? image.palette : fake.st.palette.data()), x, y);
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

bool view(Surface s, Locked* out) {
  SurfaceBuffer* rec = find_surface(s);
  if (!rec || !out) return false;
  *out = surfaces_view(*rec);
  return true;
}

bool is_locked(Surface s) {
  SurfaceBuffer* rec = find_surface(s);
  return rec && rec->locked;
}

const Picture* shown(window::Window w) {
  for (const Screen& s : fake.screens)
    if (s.id == w) return s.shown.presents ? &s.shown : nullptr;
  return nullptr;
}

void reset() { fake = Fake{}; }

}  // namespace headless

}  // namespace plat::display
