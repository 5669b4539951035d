// The configuration road: from the command line to a chosen system. Registers
// the option tables, reads the command line and "plen.ini", carries out the
// configuration commands, gives the front end its turn, picks the system by
// name (any case), at "random", or prints the ten closest descriptions and
// ends with status 1; then reads "vector.ini" (vector systems) and the
// system's chain of ini files, oldest ancestor first. Every outcome other than
// a chosen system ends the process.
#pragma once

struct SystemDriver;

int configure_and_select_game(int argc, char** argv);  // index of the chosen system
int take_bare_argument(char* word);                    // bare-word callback of the parser
// One configuration file (name), or with a system record the chain of its
// files "<name>.ini" from its oldest named ancestor down; 0, or 1 after a
// parse failure. A file that cannot be opened is skipped.
int parse_ini_for_driver(const char* name, const SystemDriver* system);
// The fuzzy distance of a typed name to a description; lower is closer.
int name_fuzziness(const char* typed, const char* description);
void list_fuzzy_matches();  // the ten closest systems to game_name, on standard error
// The same over another null-terminated list of systems.
void list_fuzzy_matches(const SystemDriver* const* list);

struct rc_struct;
// The configuration's only mutable state.
struct ConfigState {
  const char* game_name = nullptr;  // the first bare word, or null
  rc_struct* rc = nullptr;          // the parser state, kept for the whole run
  bool bare_word_taken = false;
};
extern ConfigState config_state;
void config_state_reset();  // as the program starts: no bare word, no parser (nothing freed)
