// The program's option tables: every option of the command line and the
// configuration files, reached from one root table that the configuration
// road registers once. Rows drive parsing, usage, showconfig and createconfig
// alike. Plain values land in the globals below (or in run_options); the
// resolution, debug_resolution, bpp, beam, flicker and device options go
// through their handlers, which refuse bad values and record the row's
// priority when they accept one. The log and verbose options store into
// log_switch and verbose_switch (host/entry.h).
#pragma once

#include "src/host/rc.h"
#include "src/machine/run_options.h"

extern OptionRow root_options[];  // links to the four host groups, then the core, device and configuration groups

// Frontend Related: codes read by the front-end commands; 0 = not asked for.
extern int frontend_show_help;    // help, h, ?
extern int frontend_list_code;    // list family, lmr, wrongorientation, wrongfps, vsam, ...
extern int frontend_verify_code;  // verifyroms 1, vset 5, verifysamples 6, verifysets 13
extern int frontend_ident_code;   // romident 1, isknown 2
extern int frontend_sort_code;    // sortname 1, sortdriver 2
extern int frontend_show_clones;  // clones: list clones too (default 1)

// Windows path and directory options: allocated texts; path lists are ";"-separated.
extern char* opt_biospath;            // BIOS and ROM set directories
extern char* opt_softwarepath;        // software image directories
extern char* opt_CRC_directory;       // where the "%s.crc" databases are
extern char* opt_samplepath;          // sample set directories
extern char* opt_cfg_directory;       // settings files
extern char* opt_nvram_directory;     // non-volatile memory files
extern char* opt_memcard_directory;   // memory card files
extern char* opt_input_directory;     // input logs
extern char* opt_hiscore_directory;   // high-score files
extern char* opt_state_directory;     // saved states
extern char* opt_artwork_directory;   // artwork pictures
extern char* opt_snapshot_directory;  // screenshots
extern char* opt_cheat_file;          // ";"-separated cheat file names
extern char* opt_history_file;        // history data file
extern char* opt_tobuinfo_file;       // information data file

// Windows video options.
extern int opt_autoframeskip;              // skip frames to keep speed
extern int opt_frameskip;                  // fixed frameskip 0-12 (autoframeskip off)
extern int opt_waitvsync;                  // wait for vertical blank before flipping
extern int opt_triplebuffer;               // triple buffering in full screen
extern int opt_window;                     // run in a window, else full screen
extern int opt_ddraw;                      // draw through the display surfaces, else GDI
extern int opt_hwstretch;                  // let the display hardware stretch
extern char* opt_resolution;               // the resolution text, read only by the listings
extern int resolution_width;               // from resolution; 0 = auto
extern int resolution_height;              // from resolution; 0 = auto
extern int resolution_depth;               // from resolution: 0 (auto), 8, 16, 24 or 32
extern int opt_refresh;                    // monitor refresh rate to ask for; 0 = any
extern int opt_scanlines;                  // black scan lines between rows
extern int opt_switchres;                  // switch display modes to fit
extern int opt_switchbpp;                  // switch colour depths to fit
extern int opt_maximize;                   // start maximized
extern int opt_keepaspect;                 // keep the aspect ratio when sizing
extern int opt_matchrefresh;               // pick a mode matching the frame rate
extern int opt_syncrefresh;                // pace only by the monitor refresh
extern int opt_dirty;                      // redraw only changed areas
extern int opt_throttle;                   // hold the system's frame rate
extern float opt_full_screen_brightness;  // gamma ramp brightness, 0.0-4.0
extern int opt_frames_to_run;              // stop after this many frames; 0 = run on

// Input device options.
extern int opt_hotrod;    // HotRod keyboard layout
extern int opt_hotrodse;  // HotRod SE keyboard layout
extern int opt_mouse;     // read mice
extern int opt_joystick;  // read joysticks

// Core options kept by the host (the rest go straight into run_options).
extern char* opt_debug_resolution;  // the debug_resolution text, read only by the listings
extern float opt_gamma;             // gamma correction 0.5-2.0
extern int opt_sound;               // 0: the whole run is silent
extern int opt_volume;              // attenuation in dB, -32 to 0

// Configuration options.
extern int opt_createconfig;  // write "plen.ini" and stop
extern int opt_showconfig;    // print the settings and stop
extern int opt_showusage;     // print the usage and stop
extern int opt_readconfig;    // read the configuration files (default 1)
