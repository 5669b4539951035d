// The program's option tables: every option of the command line and the
// configuration files, reached from one root table that the configuration
// road registers once. Rows drive parsing, usage, showconfig and createconfig
// alike. Plain values land in host_options below (or in run_options); the
// resolution, debug_resolution, bpp, beam, flicker and device options go
// through their handlers, which refuse bad values and record the row's
// priority when they accept one. The log and verbose options store into
// log_switch and verbose_switch (host/entry.h).
#pragma once

#include "src/devices/device.h"
#include "src/host/rc.h"
#include "src/machine/run_options.h"

extern OptionRow root_options[];  // links to the four host groups, then the core, device and configuration groups

// The host's own option values: what the rows above point at, as the options
// left them.
struct HostOptions {
  // Frontend Related: codes read by the front-end commands; 0 = not asked for.
  int frontend_show_help;    // help, h, ?
  int frontend_list_code;    // list family, lmr, wrongorientation, wrongfps, vsam, ...
  int frontend_verify_code;  // verifyroms 1, vset 5, verifysamples 6, verifysets 13
  int frontend_ident_code;   // romident 1, isknown 2
  int frontend_sort_code;    // sortname 1, sortdriver 2
  int frontend_show_clones;  // clones: list clones too (default 1)

  // Windows path and directory options: allocated texts; path lists are ";"-separated.
  char* biospath;            // BIOS and ROM set directories
  char* softwarepath;        // software image directories
  char* CRC_directory;       // where the "%s.crc" databases are
  char* samplepath;          // sample set directories
  char* cfg_directory;       // settings files
  char* nvram_directory;     // non-volatile memory files
  char* memcard_directory;   // memory card files
  char* input_directory;     // input logs
  char* hiscore_directory;   // high-score files
  char* state_directory;     // saved states
  char* artwork_directory;   // artwork pictures
  char* snapshot_directory;  // screenshots
  char* cheat_file;          // ";"-separated cheat file names
  char* history_file;        // history data file
  char* tobuinfo_file;       // information data file

  // Windows video options.
  int autoframeskip;             // skip frames to keep speed
  int frameskip;                 // fixed frameskip 0-12 (autoframeskip off)
  int waitvsync;                 // wait for vertical blank before flipping
  int triplebuffer;              // triple buffering in full screen
  int window;                    // run in a window, else full screen
  int ddraw;                     // draw through the display surfaces, else GDI
  int hwstretch;                 // let the display hardware stretch
  char* resolution;              // the resolution text, read only by the listings
  int resolution_width;          // from resolution; 0 = auto
  int resolution_height;         // from resolution; 0 = auto
  int resolution_depth;          // from resolution: 0 (auto), 8, 16, 24 or 32
  int refresh;                   // monitor refresh rate to ask for; 0 = any
  int scanlines;                 // black scan lines between rows
  int switchres;                 // switch display modes to fit
  int switchbpp;                 // switch colour depths to fit
  int maximize;                  // start maximized
  int keepaspect;                // keep the aspect ratio when sizing
  int matchrefresh;              // pick a mode matching the frame rate
  int syncrefresh;               // pace only by the monitor refresh
  int dirty;                     // redraw only changed areas
  int throttle;                  // hold the system's frame rate
  float full_screen_brightness;  // gamma ramp brightness, 0.0-4.0
  int frames_to_run;             // stop after this many frames; 0 = run on

  // Input device options.
  int hotrod;    // HotRod keyboard layout
  int hotrodse;  // HotRod SE keyboard layout
  int mouse;     // read mice
  int joystick;  // read joysticks

  // Core options kept by the host (the rest go straight into run_options).
  char* debug_resolution;  // the debug_resolution text, read only by the listings
  float gamma;             // gamma correction 0.5-2.0
  int sound;               // 0: the whole run is silent
  int volume;              // attenuation in dB, -32 to 0

  // Configuration options.
  int createconfig;  // write "plen.ini" and stop
  int showconfig;    // print the settings and stop
  int showusage;     // print the usage and stop
  int readconfig;    // read the configuration files (default 1)

  // The option's own values behind the beam and flicker handlers: the
  // listings show and re-read these, while run_options gets the converted
  // forms.
  float beam_width;
  float flicker_percent;
  // One text per device option, so that a written configuration names each
  // image under its own device only and reads back as the same images.
  char* device_image_texts[DEVICE_TYPE_COUNT - 1];
};
extern HostOptions host_options;

// Every value as at program start (0, null, clones 1). The texts are the
// option parser's (rc_free_text frees them); this only lets go of them.
void host_options_reset();
