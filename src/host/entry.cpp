/*
 * Keeps the values that last as long as the program and brackets a machine run with the host's
 * start-up and shutdown. Log texts pass through one function, which writes to the error log once
 * it is open and to standard error before that. A recorded run failure overrides the run's own
 * status when the exit status is asked for.
 */
#include "src/host/entry.h"

#include <cstdarg>

#include "src/host/frameshot.h"
#include "src/host/input.h"
#include "src/host/window.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/input.h"
#include "src/host/platform/signals.h"
#include "src/machine/run_options.h"
#include "src/machine/term_text.h"
#include "src/osd.h"

EntryState entry_state;

void entry_state_reset() { entry_state = EntryState{}; }

int error_log_open() {
  entry_state.error_log = std::fopen("error.log", "w");
  return entry_state.error_log ? 0 : -1;
}

void error_log_close() {
  if (entry_state.error_log) {
    std::fclose(entry_state.error_log);
    // Cleared so that a second close does nothing and later texts go to standard error.
    entry_state.error_log = nullptr;
  }
}

int process_start() {
  plat::signals::install();
  return plat::input::program_script_check() == plat::ok ? 0 : 1;
}

void host_run_failed() { entry_state.run_failed = true; }
int host_exit_status(int run_status) { return entry_state.run_failed ? 1 : run_status; }

int log_to_error_file(const char* format, ...) {
  if (!entry_state.log_switch)
    return 0;
  va_list args;
  va_start(args, format);
  int written;
  if (entry_state.error_log) {
    written = std::vfprintf(entry_state.error_log, format, args);
  } else {
    // Texts logged while the options are still being read, before the file
    // exists, are not lost: each goes to standard error behind its own notice.
    std::fputs("oops no log file yet\n", stderr);
    written = term_vprintf(stderr, format, args);
  }
  va_end(args);
  return written;
}

int osd_startup() {
  int result = window_startup();
  // When the window fails, its code is passed on and no input device is opened.
  if (result != 0)
    return result;
  return dinput_open_all();
}

void osd_shutdown() {
  frame_shot_run_end(static_cast<int>(plat::frames_presented()));
  dinput_close_all();
  osd_keyboard_lights(0);
}
