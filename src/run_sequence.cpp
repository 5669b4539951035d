#include "src/run_sequence.h"

#include <cstdio>

#include "src/osd.h"

// No machine can be brought up in this build yet: the host is started and
// stopped so its services are exercised, and the run reports a failed start.
int emulate_system(int) {
  if (osd_startup() != 0) {
    std::fputs("Unable to initialize system\n", stdout);
    return 1;
  }
  osd_shutdown();
  std::fputs("no machine can run in this build yet\n", stdout);
  return 1;
}
