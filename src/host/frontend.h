// The front-end commands: the options of the "Frontend Related" group select
// one command that prints something about the compiled-in systems (listings,
// reports, set checks, ROM identification, the manual, the device table, the
// software folders) and then the program ends. run_frontend_command runs after
// every option is read: help first, then the sort of the driver list, then at
// most one command; a listing wins over a set check, a set check over an
// identification. Without a command it hands back RUN_GAME_CODE and the named
// system runs (chosen from the sorted list).
//
// Listings go to standard output, progress counters to standard error.
#pragma once

#include <string>

struct SystemDriver;

constexpr int RUN_GAME_CODE = 1234;  // no command was selected: run the system
constexpr int FRONTEND_FAILED = 1235;  // the command could not read what it was given: the program ends with status 1

// host_options.frontend_list_code values, one per listing.
enum FrontendCommand : int {
  FRONTEND_LIST = 1,                   // short list of names
  FRONTEND_LIST_INFO = 2,              // -listinfo records
  FRONTEND_LIST_FULL = 3,              // name and title
  FRONTEND_LIST_SAMPLE_DIRS = 4,       // header only: no shared sample sets
  FRONTEND_LIST_ROMS = 5,              // the ROM list of one system
  FRONTEND_LIST_SAMPLES = 6,           // one system's samples: none in this build
  FRONTEND_LIST_MISSING_ROMS = 7,      // reports (host/reports.h) ...
  FRONTEND_LIST_DETAILS = 8,           // CPUs and sound chips
  FRONTEND_GAMELIST = 9,               // framed status table
  FRONTEND_LIST_GAMES = 10,            // year, maker and title
  FRONTEND_LIST_CLONES = 11,           // clones and their parents
  FRONTEND_WRONG_ORIENTATION = 12,
  FRONTEND_WRONG_FPS = 13,
  FRONTEND_LIST_CRC = 14,
  FRONTEND_LIST_DUP_CRC = 15,
  FRONTEND_LIST_WRONG_MERGE = 16,
  FRONTEND_LIST_ROM_SIZE = 17,
  FRONTEND_LIST_CPU = 18,              // ... up to here
  FRONTEND_LIST_SOURCE_FILE = 19,      // name and source path
  FRONTEND_LIST_TEXT = 20,             // the manual (host/docs.h)
  FRONTEND_LIST_DEVICES = 21,          // the device table
  FRONTEND_CREATE_DIR = 22,            // the software folders
};

// RUN_GAME_CODE when no command was selected; otherwise the command ran and
// the result is 0 (done), 1 (nothing to show) or 2 (bad sets found). The
// caller ends the program with status 0 for any of those.
int run_frontend_command(const char* game_name);
// The same over another null-terminated driver list (tests); the sort
// reorders that list.
int run_frontend_command(const SystemDriver** list, const char* game_name);

// 0 when the two names match: only the first 8 characters count, "?" stands
// for any one character and for the end of the other name, "*" for the rest,
// an empty name matches everything; letter case is ignored. Symmetric; the
// sign of a non-match is that of the case-insensitive comparison.
int pattern8_match(const char* a, const char* b);

// Sort comparators over driver list entries: byte-wise and case-sensitive.
int compare_by_description(const SystemDriver* const* a, const SystemDriver* const* b);
int compare_by_name(const SystemDriver* const* a, const SystemDriver* const* b);

// A clone's parent is a real system; the placeholder parent counts as none.
bool system_is_clone(const SystemDriver& system);
// The clone filter of the catalogue listings and the manual's table.
bool shown_by_clone_filter(const SystemDriver& system, int show_clones);

// A system's title: the description cut at " (", a leading "The " dropped
// (moved; the listings print ", The" after the title).
struct SystemTitle {
  std::string text;
  bool moved = false;
  const char* variant = nullptr;  // the full description from its first "(", or null
};
SystemTitle system_title(const char* description);
