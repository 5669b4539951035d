/*
 * Decides whether a listing, the system itself or the usage text comes next, and tells the caller
 * by its result.
 */
#include "host/frontend.h"

#include <strings.h>

#include <cstdio>

#include "host/options.h"
#include "src/machine/machine.h"
#include "src/romsets/roms.h"

namespace {

constexpr int list_code_roms = 5;  // -listroms

// -listroms: the first system whose short name equals the name, in any case.
int list_roms(const char* name) {
  for (const SystemDriver* const* d = system_list; *d; ++d) {
    if (strcasecmp((*d)->name, name) == 0) {
      rom_requirements_print((*d)->rom_list, name);
      return 0;
    }
  }
  std::printf("Game \"%s\" not supported!\n", name);
  return 1;
}

}  // namespace

int run_frontend_command(const char* game_name) {
  // Without a name the text "*" is looked up literally, as strcasecmp knows no wildcards. A set
  // help flag suppresses the listing.
  if (frontend_list_code == list_code_roms && !frontend_show_help)
    return list_roms(game_name && *game_name ? game_name : "*");
  if (game_name)
    return RUN_GAME_CODE;
  std::fputs("Usage:  PLEN <system> <device> <software> <options>\n\n"
             "        PLEN -showusage    for a brief list of options\n",
             stdout);
  return 0;
}
