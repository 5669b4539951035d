// The run options: what the core reads of the program's options. The host
// fills the one record from its option tables and its configuration road at
// run start; the layers below read it (the run sequence and the device layer
// also write the few fields that are theirs: the defaults of the beam area,
// cheat off for systems without ROMs, the images named on the command line).
#pragma once

#include <cstdint>

struct FakeFileHandle;

// One image named on the command line: an allocated copy of its name and its
// device type (1-12).
struct CmdlineImage {
  char* name;
  int type;
};

constexpr int max_cmdline_images = 32;  // images the command line may name
constexpr int crc_path_size = 256;      // bytes of each CRC database path, terminator included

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
  // The CRC database files ("<CRC_directory>/<name>.crc") of the chosen
  // system and of its parent ("" when none), which the image lookup reads.
  char crc_file_path[crc_path_size];
  char parent_crc_file_path[crc_path_size];
};

extern RunOptions run_options;

// All zeros, as at the start of the configuration road.
void run_options_reset();
