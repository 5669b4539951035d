#include "src/machine/regions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/video/png.h"
#include "src/video/tilemap.h"

int screen_mirror_x = 0;
int screen_mirror_y = 0;
uint32_t coin_counters[4];
int coin_last_state[4];
int coin_lockout[4];
int snapshot_counter = 0;

namespace {

constexpr int coin_slots = 4;

RegionSlot* find_region(int n) {
  if (n >= 0 && n < MAX_REGIONS)
    return &Machine->regions[n];
  for (RegionSlot& slot : Machine->regions)
    if (slot.base && slot.type == static_cast<uint32_t>(n))
      return &slot;
  return nullptr;
}

uint32_t video_flags() { return Machine->config ? Machine->config->video_flags : 0; }

// Mirrors an inclusive span against an axis of the given length.
void mirror_span(int32_t& lo, int32_t& hi, int length) {
  int32_t new_lo = length - 1 - hi;
  hi = length - 1 - lo;
  lo = new_lo;
}

// The visible area moved by the present mirrors, from the configuration's default.
void viewport_from_mirrors() {
  const MachineSetup& config = *Machine->config;
  Rect r = config.default_visible_rect;
  if (screen_mirror_x)
    mirror_span(r.min_x, r.max_x, config.screen_width);
  if (screen_mirror_y)
    mirror_span(r.min_y, r.max_y, config.screen_height);
  viewport_change(r.min_x, r.max_x, r.min_y, r.max_y);
}

void mirror_changed() {
  mark_frame_for_redraw();
  tilelayer_set_flip(nullptr, (screen_mirror_x & TLFLIP_X) | (screen_mirror_y & TLFLIP_Y));
  viewport_from_mirrors();
}

template <typename Pixel>
void copy_scaled(Bitmap* dst, const Bitmap* src, int x0, int y0, int xm, int ym) {
  for (int i = 0; i < dst->height; ++i) {
    const Pixel* in = static_cast<const Pixel*>(src->line[y0 + i / ym]) + x0;
    Pixel* out = static_cast<Pixel*>(dst->line[i]);
    for (int j = 0; j < dst->width; ++j)
      out[j] = in[j / xm];
  }
}

}  // namespace

uint8_t* region_base(int n) {
  RegionSlot* slot = find_region(n);
  return slot ? slot->base : nullptr;
}

uint32_t region_size(int n) {
  RegionSlot* slot = find_region(n);
  return slot && slot->base ? slot->length : 0;
}

RegionSlot* region_slot_alloc(int n, uint32_t length, uint32_t flags) {
  RegionSlot* slot = nullptr;
  if (n >= 0 && n < MAX_REGIONS) {
    slot = &Machine->regions[n];
    std::free(slot->base);  // a slot given again replaces its memory
    slot->base = nullptr;
  } else {
    for (RegionSlot& s : Machine->regions) {
      if (!s.base) {
        slot = &s;
        break;
      }
    }
    if (!slot)
      return nullptr;
    slot->type = static_cast<uint32_t>(n);
    slot->flags = flags;
  }
  slot->length = length;
  slot->base = static_cast<uint8_t*>(std::calloc(length ? length : 1, 1));
  return slot->base ? slot : nullptr;
}

int region_alloc(int n, uint32_t length, uint32_t flags) { return region_slot_alloc(n, length, flags) ? 0 : 1; }

void region_release(int n) {
  RegionSlot* slot = find_region(n);
  if (!slot)
    return;
  std::free(slot->base);
  std::memset(slot, 0, sizeof *slot);
}

void viewport_change(int min_x, int max_x, int min_y, int max_y) {
  Machine->visible_rect = {min_x, max_x, min_y, max_y};
  const Bitmap* screen = Machine->screen_bitmap;
  Rect r;
  if (video_flags() & VIDEO_VECTOR_DISPLAY) {
    r = {0, screen->width - 1, 0, screen->height - 1};
  } else {
    r = Machine->visible_rect;
    int orientation = Machine->orientation;
    if (orientation & ORIENT_TRANSPOSE)
      r = {r.min_y, r.max_y, r.min_x, r.max_x};
    if (orientation & ORIENT_MIRROR_X)
      mirror_span(r.min_x, r.max_x, screen->width);
    if (orientation & ORIENT_MIRROR_Y)
      mirror_span(r.min_y, r.max_y, screen->height);
  }
  osd_visible_rect_moved(r.min_x, r.max_x, r.min_y, r.max_y);
  Machine->screen_visible_rect = r;
}

// Any non-zero argument means on; setting the flag it already has does nothing.
static void set_mirror_flag(int& mirror, int on) {
  int flag = on ? -1 : 0;
  if (flag == mirror)
    return;
  mirror = flag;
  mirror_changed();
}

void set_screen_mirror_x(int on) { set_mirror_flag(screen_mirror_x, on); }
void set_screen_mirror_y(int on) { set_mirror_flag(screen_mirror_y, on); }

void set_screen_mirror(int on) {
  set_screen_mirror_x(on);
  set_screen_mirror_y(on);
}

Bitmap* bitmap_new_oriented(int width, int height, int depth) {
  if (Machine->orientation & ORIENT_TRANSPOSE)
    return osd_alloc_bitmap(height, width, depth);
  return osd_alloc_bitmap(width, height, depth);
}

Bitmap* screen_bitmap_new(int width, int height) {
  return bitmap_new_oriented(width, height, Machine->screen_bitmap->depth);
}

void bitmap_delete(Bitmap* bitmap) { osd_release_bitmap(bitmap); }

void coin_pulse_count(int counter, int state) {
  if (counter < 0 || counter >= coin_slots)
    return;
  if (state && !coin_last_state[counter])
    coin_counters[counter] += 1;
  coin_last_state[counter] = state;
}

void coin_slot_lock(int counter, int state) {
  if (counter >= 0 && counter < coin_slots)
    coin_lockout[counter] = state;
}

void coin_slot_lock_all(int state) {
  for (int& lock : coin_lockout)
    lock = state;
}

void snapshot_to_file(Bitmap* bitmap) {
  const char* system = Machine->system->name;
  char name[32];
  std::snprintf(name, sizeof name, "%.8s", system);
  while (osd_set_exists(name, FK_SNAPSHOT)) {
    std::snprintf(name, sizeof name, "%.4s%04d", system, snapshot_counter);
    snapshot_counter += 1;
  }
  FakeFileHandle* file = osd_fopen(system, name, FK_SNAPSHOT, 1);
  if (!file)
    return;
  snapshot_store_image(file, bitmap);
  osd_handle_close(file);
}

void snapshot_store_image(FakeFileHandle* file, Bitmap* bitmap) {
  uint32_t flags = video_flags();
  if (flags & VIDEO_VECTOR_DISPLAY) {
    pngfile_store_bitmap(file, bitmap);
    return;
  }
  const Rect& game = Machine->visible_rect;
  int w = game.max_x - game.min_x + 1;
  int h = game.max_y - game.min_y + 1;
  int xm = flags & VIDEO_PIXEL_WIDE ? 2 : 1;
  int ym = flags & VIDEO_PIXEL_TALL ? 2 : 1;
  bool transpose = Machine->orientation & ORIENT_TRANSPOSE;
  Bitmap* copy = transpose ? osd_alloc_bitmap(ym * h, xm * w, bitmap->depth)
                           : osd_alloc_bitmap(xm * w, ym * h, bitmap->depth);
  if (!copy)
    return;
  if (transpose) {
    int t = xm;
    xm = ym;
    ym = t;
  }
  const Rect& screen = Machine->screen_visible_rect;
  switch (bitmap->depth) {
    case 8: copy_scaled<uint8_t>(copy, bitmap, screen.min_x, screen.min_y, xm, ym); break;
    case 15:
    case 16: copy_scaled<uint16_t>(copy, bitmap, screen.min_x, screen.min_y, xm, ym); break;
    case 32: copy_scaled<uint32_t>(copy, bitmap, screen.min_x, screen.min_y, xm, ym); break;
    default: log_to_error_file("Unknown color depth\n"); break;
  }
  pngfile_store_bitmap(file, copy);
  osd_release_bitmap(copy);
}

void sample_bank_free(SampleSet* set) {
  if (!set)
    return;
  for (int i = 0; i < set->count; ++i)
    std::free(set->samples[i]);
  std::free(set);
}
