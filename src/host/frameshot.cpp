/*
 * Holds a single request, parsed from the environment by whichever of the present or run-end calls
 * comes first. A presented frame whose count equals the requested one is cropped to its visible
 * area, copied and written. The request is disarmed before that write, so a failure is reported
 * once and not retried, and the run-end call reports only a request that is still armed.
 */
#include "src/host/frameshot.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/host/fileio.h"
#include "src/host/safefile.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/video/png.h"

namespace {

struct FrameShot {
  bool settled = false;  // the variable has been read
  bool armed = false;    // a valid request waits for its frame
  int frame = 0;
  std::string path;
};

FrameShot shot;

// Marks the request settled before any early return, so an absent or malformed value is neither
// read nor reported again on later frames.
void settle() {
  shot = FrameShot{};
  shot.settled = true;
  const char* value = std::getenv("PLEN_FRAME_SHOT");
  if (!value || !*value)
    return;
  const char* colon = std::strchr(value, ':');
  bool digits = colon && colon != value;
  // Checks the characters before the first colon because strtol alone would accept a sign or
  // leading spaces: "+5:a.png" is refused here.
  for (const char* c = value; digits && c < colon; ++c)
    digits = *c >= '0' && *c <= '9';
  long frame = 0;
  if (digits) {
    // strtol sets errno only on failure, so it is cleared first. Where long has 64 bits,
    // 2147483648 converts without ERANGE and the comparison refuses it.
    errno = 0;
    frame = std::strtol(value, nullptr, 10);
    digits = errno != ERANGE && frame <= INT32_MAX;
  }
  if (!digits || !colon[1]) {
    std::fprintf(stderr, "PLEN_FRAME_SHOT: expected <frame>:<file.png>, got \"%s\"\n", value);
    return;
  }
  shot.frame = static_cast<int>(frame);
  shot.path = colon + 1;
  shot.armed = true;
}

// The visible area in the bitmap's own (screen) coordinates, cut to the
// bitmap; false when nothing of it lies inside.
bool visible_area(const Bitmap* bitmap, Rect* area) {
  Rect r = Machine->screen_visible_rect;
  if (r.min_x < 0) r.min_x = 0;
  if (r.min_y < 0) r.min_y = 0;
  if (r.max_x > bitmap->width - 1) r.max_x = bitmap->width - 1;
  if (r.max_y > bitmap->height - 1) r.max_y = bitmap->height - 1;
  *area = r;
  return r.min_x <= r.max_x && r.min_y <= r.max_y;
}

bool write_shot(const Bitmap* bitmap) {
  Rect area;
  if (!visible_area(bitmap, &area))
    return false;
  // Both bounds are inclusive: columns 8 to 247 make a width of 240.
  int width = area.max_x - area.min_x + 1, height = area.max_y - area.min_y + 1;
  Bitmap* copy = osd_alloc_bitmap(width, height, bitmap->depth);
  if (!copy)
    return false;
  // Depths other than 8 and 32 are copied as two bytes a pixel.
  size_t pixel_bytes = bitmap->depth == 8 ? 1 : bitmap->depth == 32 ? 4 : 2;
  for (int y = 0; y < height; ++y)
    std::memcpy(copy->line[y], static_cast<const uint8_t*>(bitmap->line[area.min_y + y]) + area.min_x * pixel_bytes,
                width * pixel_bytes);
  bool ok = false;
  // the caller's line names the shot's fault
  if (FakeFileHandle* file = file_write_open(shot.path.c_str(), FILE_WRITE_QUIET)) {
    ok = pngfile_store_bitmap(file, copy) == 1;
    if (ok)
      ok = file_write_close(file) == 0;
    else
      file_write_discard(file);
    std::free(file);
  }
  osd_release_bitmap(copy);
  return ok;
}

}  // namespace

void frame_shot_on_present(Bitmap* bitmap, int frames_presented) {
  if (!shot.settled)
    settle();
  if (!shot.armed || frames_presented != shot.frame || !bitmap)
    return;
  shot.armed = false;
  if (!write_shot(bitmap))
    std::fprintf(stderr, "PLEN_FRAME_SHOT: could not write frame %d to %s\n", shot.frame, shot.path.c_str());
}

void frame_shot_run_end(int frames_presented) {
  if (!shot.settled)
    settle();
  if (shot.armed)
    std::fprintf(stderr, "PLEN_FRAME_SHOT: the run ended after %d frames, before frame %d: %s was not written\n",
                 frames_presented, shot.frame, shot.path.c_str());
  shot.armed = false;
}

void frame_shot_reset() { shot = FrameShot{}; }
