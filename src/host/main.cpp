// The program's entry: options and system choice, the run, and the way out.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "src/host/config.h"
#include "src/host/entry.h"
#include "src/host/options.h"
#include "src/host/platform/backend_sdl.h"
#include "src/host/window.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/run/wiring.h"
#include "src/ui/cheat.h"
#include "src/ui/datafile.h"

int main(int argc, char** argv) {
  plat::sdl_backends_register();  // first: the backend is chosen at the first platform call
  wiring_install();
  if (process_start() != 0)
    return 1;
  // Read before the run, so that the lights can be put back at the end whatever the emulation does
  // with them.
  uint32_t leds_at_start = read_keyboard_leds();

  int game = configure_and_select_game(argc, argv);
  // Each file name is handed over only when set; otherwise the module keeps the name it has.
  if (host_options.history_file)
    datafile_state.history_filename = host_options.history_file;
  if (host_options.tobuinfo_file)
    datafile_state.tobuinfo_filename = host_options.tobuinfo_file;
  if (host_options.cheat_file)
    cheat_state.cheat_file = host_options.cheat_file;

  if (entry_state.log_switch && error_log_open() != 0) {
    std::perror("unable to open log file\n");
    std::exit(1);
  }

  // Both are 0 when the resolution is "auto".
  run_options.beam_area_width = host_options.resolution_width;
  run_options.beam_area_height = host_options.resolution_height;

  int status = emulate_system(game);

  error_log_close();
  // These handles stay open for the whole run and are closed only after it; a null one was not
  // opened.
  if (run_options.input_log_reader)
    osd_handle_close(run_options.input_log_reader);
  if (run_options.input_log_writer)
    osd_handle_close(run_options.input_log_writer);
  if (run_options.language)
    osd_handle_close(run_options.language);

  osd_keyboard_lights(leds_at_start);
  // The run's status is translated into the process's exit code by host_exit_status.
  std::exit(host_exit_status(status));
}
