// The osd_ services of src/osd.h for the lower layers' tests (see
// osd_stub.h). Handles are the file layer's own record and operations, so
// that a test's handle made from a stream or over bytes in memory (kinds 1
// and 2) reads and closes here as it does in the program; the stub itself
// opens only streams.
#include "tests/support/osd_stub.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/host/fileio.h"
#include "src/machine/machine.h"
#include "src/osd.h"

EntryState entry_state;
OsdStubState osd_stub;

void osd_stub_reset() { osd_stub = OsdStubState{}; }

int log_to_error_file(const char* format, ...) {
  if (!entry_state.log_switch)
    return 0;
  // as the host does before "error.log" exists: the line behind a notice
  std::fputs("oops no log file yet\n", stderr);
  va_list args;
  va_start(args, format);
  int written = std::vfprintf(stderr, format, args);
  va_end(args);
  return written;
}

// The stub's log has no file: there is nothing to close.
void error_log_close() {}

int osd_startup() { return 0; }
void osd_shutdown() {}

// Files: "<folder>/<filename>" (or "<folder>/<game>" when no file name is
// given) as a plain stream, read or written whole.
FakeFileHandle* osd_fopen(const char* game, const char* filename, int kind, int write) {
  const char* name = filename ? filename : game;
  if (!osd_stub.folder[0] || !name || kind == osd_stub.refused_kind)
    return nullptr;
  char path[sizeof osd_stub.folder + 256];
  if (std::snprintf(path, sizeof path, "%s/%s", osd_stub.folder, name) >= static_cast<int>(sizeof path))
    return nullptr;
  const char* mode = write ? "wb" : "rb";
  if (kind == FK_IMAGE_READ || kind == FK_IMAGE_UPDATE) {
    static constexpr const char* image_modes[] = {"rb", "wb", "r+b", "r+b"};
    mode = write >= 0 && write <= 3 ? image_modes[write] : "rb";
  }
  FILE* f = std::fopen(path, mode);
  if (!f && (kind == FK_IMAGE_READ || kind == FK_IMAGE_UPDATE) && write == IMG_ACCESS_UPDATE_OR_CREATE)
    f = std::fopen(path, "w+b");
  if (!f)
    return nullptr;
  auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
  if (!h) {
    std::fclose(f);
    return nullptr;
  }
  h->file = f;
  return h;
}

int osd_set_exists(const char*, int) { return 0; }
int osd_fchecksum(const char*, const char*, unsigned int*, unsigned int*) { return -1; }
int osd_image_fault(const char*, const char*, char*, int) { return 0; }
int osd_show_loading_message(const char*) { return 0; }

// Handles: the host's own operations (src/host/handle.cpp, built into this
// library). The stub opens only plain streams, never a replacing write, so
// finishing one is closing it.
int replacing_write_finish(FakeFileHandle* h) { return std::fclose(h->file) == 0 ? 0 : -1; }

// Bitmaps: the host's own allocation (src/host/bitmap.cpp, built into this
// library), so the tests draw into the layout the program draws into.

// Pens: each colour's pen is its index; the debugger's pens follow.
int osd_setup_colors(int count, const uint8_t* rgb, uint32_t* pens, int modifiable, const uint8_t*,
                     uint32_t* debug_pens) {
  osd_stub.modifiable = modifiable;
  for (int k = 0; k < count && k < 65536; ++k) {
    pens[k] = static_cast<uint32_t>(k);
    std::memcpy(osd_stub.pen_rgb[k], rgb + 3 * k, 3);
  }
  if (debug_pens)
    for (int i = 0; i < 16; ++i)
      debug_pens[i] = static_cast<uint32_t>(i);
  return 0;
}
void osd_modify_pen(int pen, uint8_t r, uint8_t g, uint8_t b) {
  if (!osd_stub.modifiable || pen < 0 || pen >= 65536)
    return;
  osd_stub.pen_rgb[pen][0] = r;
  osd_stub.pen_rgb[pen][1] = g;
  osd_stub.pen_rgb[pen][2] = b;
}
void osd_query_pen_rgb(int pen, uint8_t* r, uint8_t* g, uint8_t* b) {
  const uint8_t* c = pen >= 0 && pen < 65536 ? osd_stub.pen_rgb[pen] : osd_stub.pen_rgb[0];
  *r = c[0];
  *g = c[1];
  *b = c[2];
}
void osd_display_gamma_level_set(float) {}
float osd_display_gamma_level() { return 1.0f; }
void osd_display_brightness_level_set(int) {}
int osd_display_brightness_level() { return 100; }

int osd_open_display(int, int, int, int, uint32_t, int) { return 0; }
void osd_end_display() {}
void osd_visible_rect_moved(int, int, int, int) {}
void osd_dirty_rect(int, int, int, int) {}
int osd_frame_dropped() { return osd_stub.frame_dropped; }
void osd_present_frame(Bitmap*, Bitmap*, uint32_t) {}
void osd_take_snapshot(Bitmap*) {}
void osd_freeze(int) {}
void osd_show_debugger(int) {}

namespace {

int next_sound_count() {
  double x = osd_stub.sound_fraction + osd_stub.sound_samples_per_frame;
  int n = static_cast<int>(x);
  osd_stub.sound_fraction = x - n;
  osd_stub.sound_next_samples = n;
  return n;
}

}  // namespace

int osd_sound_open(int stereo) {
  osd_stub.sound_rate = Machine->sample_rate > 0 ? Machine->sample_rate : 0;
  osd_stub.sound_channels = stereo ? 2 : 1;
  const double fps = Machine->config->frame_rate;
  osd_stub.sound_samples_per_frame = fps > 0 ? osd_stub.sound_rate / fps : 0;
  osd_stub.sound_fraction = 0;
  osd_stub.sound_frame_values = 0;
  return next_sound_count();
}
int osd_sound_frame_push(const int16_t* samples) {
  if (osd_stub.sound_rate != 0) {
    constexpr int room = static_cast<int>(sizeof osd_stub.sound_frame / sizeof osd_stub.sound_frame[0]);
    int values = osd_stub.sound_next_samples * osd_stub.sound_channels;
    osd_stub.sound_frame_values = values < room ? values : room;
    std::memcpy(osd_stub.sound_frame, samples, sizeof(int16_t) * static_cast<size_t>(osd_stub.sound_frame_values));
  }
  return next_sound_count();
}
void osd_sound_close() { osd_stub.sound_rate = 0; }
void osd_attenuation_set(int) {}
int osd_attenuation() { return 0; }
void osd_sound_gate(int) {}

// Input: no devices, so no items and nothing pressed.
const HostCodeInfo* osd_keyboard_items() { return nullptr; }
const HostCodeInfo* osd_stick_items() { return nullptr; }
int osd_key_code_pressed(uint32_t) { return 0; }
void osd_key_queries_begin() {}
void osd_key_queries_end() {}
uint32_t osd_key_answers_epoch() { return 0; }
int osd_joy_code_pressed(uint32_t) { return 0; }
void osd_stick_axes(int, int* x, int* y) { *x = *y = 0; }
void osd_mouse_delta(int, int* dx, int* dy) { *dx = *dy = 0; }
int osd_key_wait_begin() { return 1; }
int osd_quit_pending() { return 0; }
int osd_key_wait_idle() { return 1; }
uint32_t osd_clock_ms() { return 0; }
void osd_hotrod_remap(DefaultInputRow*) {}
int osd_read_typed_char(int) { return 0; }
int osd_axis_setup_required() { return 0; }
void osd_axis_setup_open() {}
void osd_axis_setup_record() {}
void osd_axis_setup_close() {}
const char* osd_axis_setup_hint() { return nullptr; }

// Folders: none to list.
const char* folder_current() { return "./"; }
void folder_enter(const char*) {}
DirListing* folder_open(const char*, const char*) { return nullptr; }
int folder_next_name(DirListing*, char* buffer, std::size_t size, int*) {
  if (buffer && size)
    buffer[0] = '\0';
  return 0;
}
void folder_close(DirListing*) {}
int drive_count() { return 0; }
const char* drive_name(int) { return ""; }
void drive_change(const char*) {}

int osd_pick_file_native(int, char*) { return 0; }
