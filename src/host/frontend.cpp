/*
 * Turns the parsed option codes into at most one call to a listing, report, set check or
 * identification function and passes its result back. run_frontend_command settles help, the name
 * and the order of the list before it dispatches, so the chosen command sees the list already
 * sorted. The name matching, clone filter and title functions stand apart from that path and keep
 * no state.
 */
#include "src/host/frontend.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "src/devices/banner.h"
#include "src/host/docs.h"
#include "src/host/listings.h"
#include "src/host/options.h"
#include "src/host/reports.h"
#include "src/host/setcheck.h"
#include "src/machine/machine.h"
#include "src/run/listinfo.h"

namespace {

// A name as the pattern compares it: its first 8 characters, "*" spread
// over the rest of them as "?".
struct PatternName {
  // The ninth byte stays zero, so the text is terminated even when all 8 characters are used.
  // Shorter names are padded with zeros, which the position-by-position match relies on.
  char c[9] = {};
  explicit PatternName(const char* text) {
    if (!text || !*text)
      text = "*";
    std::strncpy(c, text, 8);
    // Whatever follows the star is overwritten too: "a*b" becomes "a" and seven "?".
    if (char* star = std::strchr(c, '*'))
      std::fill(star, c + 8, '?');
  }
};

// Functions without a result of their own count as done and give 0. The caller's range check
// admits just the codes listed here, so a new command needs both a case and a place within that
// range.
int run_listing(DriverList list, int code, const char* name) {
  const int clones = host_options.frontend_show_clones;
  switch (code) {
    case FRONTEND_LIST: return list_names(list, name, clones);
    case FRONTEND_LIST_INFO: info_write_list(stdout, list); return 0;
    case FRONTEND_LIST_FULL: return list_full(list, name, clones);
    case FRONTEND_LIST_SAMPLE_DIRS: return list_sample_dirs();
    case FRONTEND_LIST_ROMS: return list_roms_of(list, name);
    case FRONTEND_LIST_SAMPLES: return list_samples_of(list, name);
    case FRONTEND_LIST_MISSING_ROMS: return report_missing_own_roms(list);
    case FRONTEND_LIST_DETAILS: return list_details(list, name, clones);
    case FRONTEND_GAMELIST: return list_status_table(list, name, clones);
    case FRONTEND_LIST_GAMES: return list_games(list, name, clones);
    case FRONTEND_LIST_CLONES: return list_clones(list, name);
    case FRONTEND_WRONG_ORIENTATION: return report_wrong_orientation(list);
    case FRONTEND_WRONG_FPS: return report_wrong_fps(list);
    case FRONTEND_LIST_CRC: return report_crcs(list);
    case FRONTEND_LIST_DUP_CRC: return report_duplicate_crcs(list);
    case FRONTEND_LIST_WRONG_MERGE: return report_wrong_merges(list);
    case FRONTEND_LIST_ROM_SIZE: return report_rom_sizes(list);
    case FRONTEND_LIST_CPU: return report_cpus_by_year(list);
    case FRONTEND_LIST_SOURCE_FILE: return list_source_files(list, name);
    case FRONTEND_LIST_TEXT: write_documentation(list, name, "-listtext", clones); return 0;
    case FRONTEND_LIST_DEVICES: write_documentation(list, name, "-listdevices", clones); return 0;
    case FRONTEND_CREATE_DIR: write_documentation(list, name, "-createdir", clones); return 0;
    default: return RUN_GAME_CODE;
  }
}

}  // namespace

int pattern8_match(const char* a, const char* b) {
  PatternName x(a), y(b);
  for (int i = 0; i < 8; ++i) {
    if (x.c[i] == '?' && y.c[i] != '?')
      x.c[i] = y.c[i];
    if (y.c[i] == '?' && x.c[i] != '?')
      y.c[i] = x.c[i];
  }
  return strcasecmp(x.c, y.c);
}

int compare_by_description(const SystemDriver* const* a, const SystemDriver* const* b) {
  return std::strcmp(text_or_empty((*a)->description), text_or_empty((*b)->description));
}

int compare_by_name(const SystemDriver* const* a, const SystemDriver* const* b) {
  return std::strcmp(text_or_empty((*a)->name), text_or_empty((*b)->name));
}

bool system_is_clone(const SystemDriver& system) {
  return system.parent && !(system.parent->flags & SYSFLAG_PLACEHOLDER);
}

bool shown_by_clone_filter(const SystemDriver& system, int show_clones) {
  return show_clones || !system_is_clone(system);
}

// "The Foo (set 2)" gives the text "Foo", moved set, and the variant "(set 2)".
SystemTitle system_title(const char* description) {
  SystemTitle title;
  description = text_or_empty(description);
  const char* cut = std::strstr(description, " (");
  title.text.assign(description, cut ? static_cast<size_t>(cut - description) : std::strlen(description));
  if (title.text.compare(0, 4, "The ") == 0) {
    title.text.erase(0, 4);
    title.moved = true;
  }
  // Points into the description instead of copying it, so that string must outlive the title. The
  // search needs no space before the bracket: "Foo(x)" keeps its whole text but still has the
  // variant "(x)".
  title.variant = std::strchr(description, '(');
  return title;
}

int run_frontend_command(const SystemDriver** list, const char* game_name) {
  // Only a null name asks for help. An empty name with no command becomes "*" below and ends in
  // RUN_GAME_CODE. A sort code does not count as a command here.
  if (!game_name && !host_options.frontend_show_help && host_options.frontend_list_code == 0 &&
      host_options.frontend_ident_code == 0 && host_options.frontend_verify_code == 0)
    host_options.frontend_show_help = 1;
  if (host_options.frontend_show_help) {
    print_banner_and_usage();
    return 0;
  }
  if (!game_name || !*game_name)
    game_name = "*";

  // The terminating null is not counted, so it stays outside the sorted range and remains last.
  int entries = 0;
  while (list[entries])
    ++entries;
  // The comparators take pointers to list entries and return a three-way result, while std::sort
  // passes the entries and wants a strict less-than.
  auto by = [](int (*compare)(const SystemDriver* const*, const SystemDriver* const*)) {
    return [compare](const SystemDriver* a, const SystemDriver* b) { return compare(&a, &b) < 0; };
  };
  if (host_options.frontend_sort_code == 1)
    std::sort(list, list + entries, by(compare_by_description));
  else if (host_options.frontend_sort_code == 2)
    std::sort(list, list + entries, by(compare_by_name));

  if (host_options.frontend_list_code >= FRONTEND_LIST && host_options.frontend_list_code <= FRONTEND_CREATE_DIR)
    return run_listing(list, host_options.frontend_list_code, game_name);
  if (host_options.frontend_verify_code)
    return verify_sets(list, game_name, host_options.frontend_verify_code);
  if (host_options.frontend_ident_code)
    return identify_roms(list, game_name, host_options.frontend_ident_code);
  return RUN_GAME_CODE;
}

// Any sort reorders the global system_list itself, and that order remains after the call.
int run_frontend_command(const char* game_name) { return run_frontend_command(system_list, game_name); }
