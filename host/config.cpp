#include "host/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/entry.h"
#include "host/options.h"
#include "host/rc.h"
#include "src/osd.h"

const char* game_name = nullptr;

namespace {

rc_struct* rc = nullptr;  // the parser state, kept for the whole run
bool bare_word_taken = false;

}  // namespace

int take_bare_argument(char* word) {
  if (!bare_word_taken) {
    game_name = word;
    bare_word_taken = true;
    return 0;
  }
  if (run_options.cmdline_images_used >= max_cmdline_images) {
    std::fputs("error: too many image names specified!\n", stderr);
    return -1;
  }
  return 0;
}

int parse_ini_for_driver(const char* name) {
  if (verbose_switch)
    std::fprintf(stderr, "trying to parse %s\n", name);
  FILE* f = std::fopen(name, "r");
  if (!f)
    return 0;
  int result = 0;
  if (rc_parse_stream(rc, f, name, 1, 1) != 0) {
    if (verbose_switch)
      std::fprintf(stderr, "problem parsing %s\n", name);
    result = 1;
  }
  std::fclose(f);
  return result;
}

int configure_and_select_game(int argc, char** argv) {
  game_name = nullptr;
  bare_word_taken = false;
  std::memset(&run_options, 0, sizeof run_options);
  run_options.always_one = 1;

  rc = rc_new();
  if (!rc) {
    std::fputs("error on rc creation\n", stderr);
    std::exit(1);
  }
  if (rc_register_option(rc, root_options) != 0) {
    std::fputs("error on registering opts\n", stderr);
    std::exit(1);
  }
  // The command line comes first so that its readconfig decides whether any
  // configuration file is read; its priority keeps it above the files anyway.
  if (rc_parse_commadline(rc, argc, argv, 2, take_bare_argument) != 0) {
    std::fputs("error while parsing cmdline\n", stderr);
    std::exit(1);
  }
  if (opt_readconfig && parse_ini_for_driver("plen.ini") != 0)
    std::exit(1);

  if (opt_createconfig) {
    // A configuration that was not written must not look as if it had been.
    if (rc_file_emit(rc, "plen.ini", 0) != 0) {
      std::fputs("error: couldn't write file: plen.ini\n", stderr);
      std::exit(1);
    }
    std::exit(0);
  }
  if (opt_showconfig) {
    rc_stream_emit(rc, stdout, " Tobu running parameters");
    std::exit(0);
  }
  if (opt_showusage) {
    std::fputs("Usage: tobu [game] [options]\nOptions:\n", stdout);
    rc_print_usage(rc, stdout);
    std::exit(0);
  }

  if (!game_name) {
    std::fputs("Usage:  PLEN <system> <device> <software> <options>\n\n"
               "        PLEN -showusage    for a brief list of options\n",
               stdout);
    std::exit(0);
  }

  if (run_options.debugger_pixels_across == 0)
    run_options.debugger_pixels_across = 640;
  if (run_options.debugger_pixels_down == 0)
    run_options.debugger_pixels_down = 480;
  if (!opt_sound)
    run_options.samplerate = 0;
  // The system list arrives with the machine records; until then the named
  // system is handed on as the first entry and the run sequence reports that
  // it cannot bring a machine up.
  return 0;
}
