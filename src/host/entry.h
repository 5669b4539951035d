// Program entry state: the error log behind log_to_error_file, the log and
// verbose switches (the values of the options log and verbose), and the
// host's start-up and shutdown around a machine run (declared in src/osd.h).
#pragma once

#include <cstdio>

// The entry's only mutable state.
struct EntryState {
  int log_switch = 0;         // option log: write "error.log"
  int verbose_switch = 0;     // option verbose: extra one-line reports
  FILE* error_log = nullptr;  // null until main opens "error.log"
  bool run_failed = false;    // see host_run_failed
};
extern EntryState entry_state;
void entry_state_reset();  // as the program starts: both switches off, no log (nothing closed)

// Creates "error.log" in the current directory, truncating it; 0, or -1 with
// errno set when it cannot be opened.
int error_log_open();
void error_log_close();

// Before anything else runs: SIGINT and SIGTERM end the run the normal way,
// and a headless run's input script is read (1, with its line printed, when
// it cannot be used).
int process_start();

// A failure that ends the run without the run sequence taking it as one (a
// start-up screen that no key can answer): the program's status becomes 1.
void host_run_failed();
int host_exit_status(int run_status);  // 1 after host_run_failed, else run_status
