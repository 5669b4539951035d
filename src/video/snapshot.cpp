/*
 * Saves a screen bitmap as a PNG under a file name not yet taken. The visible part is first
 * copied, with pixels doubled where the video flags call for it, and the copy goes to the PNG
 * writer; vector displays skip the copy. The name counter lives in snapshot_state and carries on
 * between snapshots until reset.
 */
#include "src/video/snapshot.h"

#include <cstdio>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/video/png.h"

SnapshotState snapshot_state;

void snapshot_state_reset() { snapshot_state = SnapshotState{}; }

namespace {

uint32_t video_flags() { return Machine->config ? Machine->config->video_flags : 0; }

// Each source pixel is repeated xm times across and ym times down: with xm 2, output columns 6 and
// 7 both read in[3].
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

void snapshot_to_file(Bitmap* bitmap) {
  const char* system = Machine->system->name;
  char name[32];
  std::snprintf(name, sizeof name, "%.8s", system);
  while (osd_set_exists(name, FK_SNAPSHOT)) {
    // Four letters plus the counter, so "abcdef" at counter 0 gives "abcd0000".
    std::snprintf(name, sizeof name, "%.4s%04d", system, snapshot_state.snapshot_counter);
    snapshot_state.snapshot_counter += 1;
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
  // Both edges are inclusive: 0 to 319 makes 320.
  int w = game.max_x - game.min_x + 1;
  int h = game.max_y - game.min_y + 1;
  int xm = flags & VIDEO_PIXEL_WIDE ? 2 : 1;
  int ym = flags & VIDEO_PIXEL_TALL ? 2 : 1;
  bool transpose = Machine->orientation & ORIENT_TRANSPOSE;
  Bitmap* copy = transpose ? osd_alloc_bitmap(ym * h, xm * w, bitmap->depth)
                           : osd_alloc_bitmap(xm * w, ym * h, bitmap->depth);
  if (!copy)
    return;
  // The copy's sides are already swapped, so the factors must follow: w 288 with xm 2 gives 576
  // rows, and row 575 reads source row 287.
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
