/*
 * Each report ignores its driver list and passes its own option name to a shared helper, whose
 * result it returns.
 */
#include "host/reports.h"

#include <cstdio>

namespace {

// The result is a constant, so it stays 1 even if the write to standard error fails.
int not_built(const char* option) {
  std::fprintf(stderr, "%s: this report is not available in this build\n", option);
  return 1;
}

}  // namespace

int report_missing_own_roms(DriverList) { return not_built("-lmr"); }
int report_wrong_orientation(DriverList) { return not_built("-wrongorientation"); }
int report_wrong_fps(DriverList) { return not_built("-wrongfps"); }
int report_crcs(DriverList) { return not_built("-listcrc"); }
int report_duplicate_crcs(DriverList) { return not_built("-listdupcrc"); }
int report_wrong_merges(DriverList) { return not_built("-listwrongmerge"); }
int report_rom_sizes(DriverList) { return not_built("-listromsize"); }
int report_cpus_by_year(DriverList) { return not_built("-listcpu"); }
