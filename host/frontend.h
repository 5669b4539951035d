// The front-end commands: listings, checks and identification, run after the
// options are read. Of the commands only -listroms exists so far; without a
// command, the usage hint is given when no system is named.
#pragma once

constexpr int RUN_GAME_CODE = 1234;  // no command was selected: run the system

// RUN_GAME_CODE when there is nothing for it to do; any other result means a
// command (or the help text) ran and the program ends (status 0 here).
int run_frontend_command(const char* game_name);
