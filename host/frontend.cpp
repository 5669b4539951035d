#include "host/frontend.h"

#include <cstdio>

int run_frontend_command(const char* game_name) {
  if (game_name)
    return RUN_GAME_CODE;
  std::fputs("Usage:  PLEN <system> <device> <software> <options>\n\n"
             "        PLEN -showusage    for a brief list of options\n",
             stdout);
  return 0;
}
