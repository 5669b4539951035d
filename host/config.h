// The configuration road: from the command line to a chosen system. Registers
// the option tables, reads the command line and "plen.ini", carries out the
// configuration commands and picks the system; every other outcome ends the
// process.
#pragma once

int configure_and_select_game(int argc, char** argv);  // index of the chosen system
int take_bare_argument(char* word);                    // bare-word callback of the parser
int parse_ini_for_driver(const char* name);            // 0, or 1 after a parse failure

extern const char* game_name;  // the first bare word, or null
