// The host services the core, devices, chips and systems call. The host layer
// (host/) implements them; nothing below the host includes a host header, only
// this one.
#pragma once

#include <cstdint>

struct FakeFileHandle;

// A bitmap the host allocates for the core: rows of width pixels at depth 8,
// 15, 16 or 32 bits (15 and 16 store 2 bytes a pixel). line[y] is pixel 0 of
// row y; rows -16 to height + 15 exist, each with 16 spare pixels either side.
struct Bitmap {
  int32_t width;
  int32_t height;
  int32_t depth;
  void* base;   // the one allocation behind every row
  void** line;  // row pointers; line[-16] .. line[height + 15] are valid
};

// What a file is for; it decides where osd_fopen looks and how it opens.
enum FileKind {
  FK_ROM = 1,
  FK_SAMPLE,
  FK_NVRAM,
  FK_SCORES,
  FK_SCORE_DEFS,
  FK_SETTINGS,
  FK_INPUT_LOG,
  FK_SAVED_STATE,
  FK_ARTWORK,
  FK_MEMCARD,
  FK_SNAPSHOT,
  FK_DATAFILE,
  FK_CHEAT,
  FK_LANGUAGE,
  FK_IMAGE_READ,
  FK_IMAGE_UPDATE,
};

// One image named on the command line: an allocated copy of its name and its
// device type (1-12).
struct CmdlineImage {
  char* name;
  int type;
};

constexpr int max_cmdline_images = 32;  // images the command line may name

// The run options the host fills from its option tables and the core reads.
// One instance, zeroed at the start of the configuration road.
struct RunOptions {
  FakeFileHandle* input_log_writer;  // input log being recorded (stays null here)
  FakeFileHandle* input_log_reader;  // input log being played back (stays null here)
  FakeFileHandle* language;          // UI language file (stays null here)
  int32_t debug;                     // debugger on
  int32_t cheat;                     // cheat engine on
  int32_t quiet_host;                // no console: prompts and device console output suppressed
  int32_t samplerate;                // Hz; 0 = sound off
  int32_t samples;                   // load sample sets
  int32_t always_one;                // set to 1 at start-up
  int32_t resamplefilter;            // filter when resampling
  int32_t bpp;                       // 0 (automatic), 8, 15, 16 or 32
  int32_t beam_area_width;           // vector screen width; 0 = automatic
  int32_t beam_area_height;          // vector screen height; 0 = automatic
  int32_t debugger_pixels_across;    // debugger bitmap width
  int32_t debugger_pixels_down;      // debugger bitmap height
  int32_t norotate;                  // ignore the system's own orientation
  int32_t ror;                       // rotate clockwise
  int32_t rol;                       // rotate anti-clockwise
  int32_t flipx;                     // mirror x (orientation bit 1)
  int32_t flipy;                     // mirror y (orientation bit 2)
  int32_t beam;                      // vector beam width, 16.16 fixed point
  float flicker;                     // vector flicker, a whole number 0-255
  int32_t translucency;              // translucent vectors
  int32_t antialias;                 // antialiased vectors
  int32_t artwork;                   // load artwork
  int32_t state_slot;                // low byte: name of a state to load at start, 0 = none
  int32_t image_no_retry;            // image lookup makes no extension retries
  CmdlineImage cmdline_images[max_cmdline_images];  // images named on the command line, in order
  int32_t cmdline_images_used;       // used entries of cmdline_images, 0-32
};

extern RunOptions run_options;

// The one diagnostic sink: printf-style, written to "error.log" only while the
// option log is on; returns what the formatted write returned, 0 when off.
int log_to_error_file(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Around a machine run: window and input devices up (0 = success), and down.
int osd_startup();
void osd_shutdown();

// Files: the handle of a system's (or set's) file of a kind, or null when it
// cannot be found or opened as asked (write: 0 read, 1 write; the image kinds
// take an image open mode instead). Closing frees the handle.
FakeFileHandle* osd_fopen(const char* game, const char* filename, int kind, int write);
void osd_handle_close(FakeFileHandle* handle);

// Bitmaps: a zeroed bitmap, or null (unknown depth, or no memory); release
// takes null too.
Bitmap* osd_alloc_bitmap(int width, int height, int depth);
void osd_release_bitmap(Bitmap* bitmap);

// The display around a machine run: opened for frames of a size, depth, rate,
// video flags and orientation (0 ok, 1 failure), and closed again.
int osd_open_display(int width, int height, int depth, int fps, uint32_t video_flags, int orientation);
void osd_end_display();
// The visible area in screen-bitmap coordinates has moved.
void osd_visible_rect_moved(int min_x, int max_x, int min_y, int max_y);
// An inclusive rectangle of the screen bitmap has changed (dirty tracking).
void osd_dirty_rect(int x1, int y1, int x2, int y2);
// 1 when the host will not show the current frame, else 0.
int osd_frame_dropped();
// One finished frame: lights, pacing, display, hot keys, events and input.
void osd_present_frame(Bitmap* bitmap, Bitmap* debug_bitmap, uint32_t led_bits);
