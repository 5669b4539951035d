#include "src/host/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/host/frontend.h"
#include "src/host/options.h"
#include "src/host/platform/ascii.h"
#include "src/host/platform/fs.h"
#include "src/host/rc.h"
#include "src/host/safefile.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/machine/term_text.h"
#include "src/osd.h"

ConfigState config_state;

void config_state_reset() { config_state = ConfigState{}; }

int take_bare_argument(char* word) {
  if (!config_state.bare_word_taken) {
    config_state.game_name = word;
    config_state.bare_word_taken = true;
    return 0;
  }
  if (run_options.cmdline_images_used >= max_cmdline_images) {
    std::fputs("error: too many image names specified!\n", stderr);
    return -1;
  }
  return 0;
}

int name_fuzziness(const char* typed, const char* description) {
  int count = 0;
  bool previous_matched = true;
  while (*typed) {
    if (!*description) {
      count += static_cast<int>(std::strlen(typed));
      break;
    }
    bool matched = plat::ascii_lower(*typed) == plat::ascii_lower(*description);
    if (matched)
      ++typed;
    // Each run of skipped description characters counts once.
    if (!matched && previous_matched)
      ++count;
    previous_matched = matched;
    ++description;
  }
  return count;
}

namespace {

const char* description_of(const SystemDriver& system) {
  return system.description ? system.description : "";
}

}  // namespace

void list_fuzzy_matches(const SystemDriver* const* list) {
  constexpr int kept = 10;
  // Ordered from the largest distance (first) to the smallest (last).
  struct Match {
    int distance;
    int index;  // -1: none
  } matches[kept];
  for (Match& m : matches) m = {9999, -1};

  for (int i = 0; list[i]; ++i) {
    int d = name_fuzziness(config_state.game_name, description_of(*list[i]));
    if (d >= matches[0].distance)
      continue;
    matches[0] = {d, i};
    for (int j = 0; j + 1 < kept && matches[j + 1].distance > d; ++j) {
      Match m = matches[j];
      matches[j] = matches[j + 1];
      matches[j + 1] = m;
    }
  }
  for (const Match& m : matches)
    if (m.index >= 0)
      std::fprintf(stderr, "%-10s%s\n", list[m.index]->name, description_of(*list[m.index]));
}

void list_fuzzy_matches() { list_fuzzy_matches(system_list); }

namespace {

// The index of the system game_name names; no match ends the process with the
// closest names and status 1.
int choose_system() {
  int count = 0;
  for (; system_list[count]; ++count)
    if (plat::equal_ignoring_case(system_list[count]->name, config_state.game_name))
      return count;
  if (std::strcmp(config_state.game_name, "random") == 0 && count > 0) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    int game = std::rand() % count;
    std::fprintf(stderr, "Running %s (%s) [press return]\n", system_list[game]->name,
                 description_of(*system_list[game]));
    std::getchar();
    return game;
  }
  term_printf(stderr, "game \"%s\" not supported\n", config_state.game_name);
  std::fputs("the name fuzzy matches the following supported games:\n", stderr);
  list_fuzzy_matches();
  std::exit(1);
}

// A CRC database path; a path too long for its text is cut to fit.
void set_crc_path(char (&path)[crc_path_size], const char* system_name) {
  std::snprintf(path, sizeof path, "%s/%s.crc", host_options.CRC_directory ? host_options.CRC_directory : "",
                system_name);
}

}  // namespace

int parse_ini_for_driver(const char* name, const SystemDriver* system) {
  char file_name[256];
  if (system) {
    if (system->parent && system->parent->name && system->parent->name[0]) {
      int result = parse_ini_for_driver(nullptr, system->parent);
      if (result != 0)
        return result;
    }
    std::snprintf(file_name, sizeof file_name, "%s.ini", system->name);
    name = file_name;
  }
  if (entry_state.verbose_switch)
    std::fprintf(stderr, "trying to parse %s\n", name);
  // A missing file is the usual case and says nothing; one that is there but
  // cannot be read is named, since its settings silently do not apply. Only
  // a regular file is opened: a pipe would block the start until something
  // wrote to it.
  const char* why = nullptr;
  FILE* f = file_open_regular(name, "r", &why);
  if (!f) {
    if (why)
      std::fprintf(stderr, "warning: couldn't read file: %s (%s)\n", name, why);
    return 0;
  }
  int result = 0;
  if (rc_parse_stream(config_state.rc, f, name, 1, 1) != 0) {
    if (entry_state.verbose_switch)
      std::fprintf(stderr, "problem parsing %s\n", name);
    result = 1;
  }
  std::fclose(f);
  return result;
}

int configure_and_select_game(int argc, char** argv) {
  config_state.game_name = nullptr;
  config_state.bare_word_taken = false;
  run_options_reset();
  run_options.always_one = 1;

  if (config_state.rc)
    rc_delete(config_state.rc);  // a second configuration (tests) replaces the first
  config_state.rc = rc_new();
  if (!config_state.rc) {
    std::fputs("error on rc creation\n", stderr);
    std::exit(1);
  }
  if (rc_register_option(config_state.rc, root_options) != 0) {
    std::fputs("error on registering opts\n", stderr);
    std::exit(1);
  }
  // The command line comes first so that its readconfig decides whether any
  // configuration file is read; its priority keeps it above the files anyway.
  if (rc_parse_commadline(config_state.rc, argc, argv, 2, take_bare_argument) != 0) {
    std::fputs("error while parsing cmdline\n", stderr);
    std::exit(1);
  }
  if (host_options.readconfig && parse_ini_for_driver("plen.ini", nullptr) != 0)
    std::exit(1);

  if (host_options.createconfig) {
    // A configuration that was not written must not look as if it had been.
    if (rc_file_emit(config_state.rc, "plen.ini", 0) != 0) {
      std::fprintf(stderr, "error: couldn't write file: plen.ini (%s)\n", file_write_fault());
      std::exit(1);
    }
    std::exit(0);
  }
  if (host_options.showconfig) {
    rc_stream_emit(config_state.rc, stdout, " Tobu running parameters");
    std::exit(0);
  }
  if (host_options.showusage) {
    std::fputs("Usage: tobu [game] [options]\nOptions:\n", stdout);
    rc_print_usage(config_state.rc, stdout);
    std::exit(0);
  }

  set_rom_sample_paths(host_options.biospath, host_options.samplepath);
  set_software_paths(host_options.softwarepath);

  if (const int code = run_frontend_command(config_state.game_name); code != RUN_GAME_CODE)
    std::exit(code == FRONTEND_FAILED ? 1 : 0);

  int game = choose_system();
  const SystemDriver* system = system_list[game];
  if ((system->config->video_flags & VIDEO_VECTOR_DISPLAY) &&
      parse_ini_for_driver("vector.ini", nullptr) != 0)
    std::exit(1);
  if (host_options.readconfig && parse_ini_for_driver(nullptr, system) != 0)
    std::exit(1);

  set_crc_path(run_options.crc_file_path, system->name);
  if (system->parent && system->parent->name)
    set_crc_path(run_options.parent_crc_file_path, system->parent->name);
  else
    run_options.parent_crc_file_path[0] = '\0';

  if (run_options.debugger_pixels_across == 0)
    run_options.debugger_pixels_across = 640;
  if (run_options.debugger_pixels_down == 0)
    run_options.debugger_pixels_down = 480;
  if (!host_options.sound)
    run_options.samplerate = 0;
  return game;
}
