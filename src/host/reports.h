// The driver list reports for maintainers of the list: sets whose own ROMs
// are all missing, screens that look rotated, suspect frame rates, every ROM
// checksum, checksums shared under other names, clones that disagree with
// their parent, ROM sizes and CPU types by year. Each walks the whole list in
// its present order (no name pattern, no clone filter), prints to standard
// output and returns 0; -lmr also counts its progress on standard error.
// A main set is a system whose parent is none or the placeholder record.
#pragma once

#include "src/host/listings.h"
#include "src/romsets/audit.h"

// -lmr: a line for each set whose own ROMs are all missing from the ROM path
// (all_absent answers 1; the audit's test unless a test brings its own), the
// header before the first line of the run; after each system the progress in
// percent on standard error.
using OwnRomsTest = int (*)(const SystemDriver* system);
int report_missing_own_roms(DriverList list, OwnRomsTest all_absent = own_roms_all_absent);
struct ReportsState {
  int lmr_header_pending = 1;  // 1 until -lmr has printed its header
};
extern ReportsState reports_state;  // the reports' only mutable state
void reports_state_reset();          // as the program starts: the -lmr header due
int report_wrong_orientation(DriverList list);  // -wrongorientation
int report_wrong_fps(DriverList list);          // -wrongfps
int report_crcs(DriverList list);               // -listcrc
int report_duplicate_crcs(DriverList list);     // -listdupcrc
int report_wrong_merges(DriverList list);       // -listwrongmerge
int report_rom_sizes(DriverList list);          // -listromsize
int report_cpus_by_year(DriverList list);       // -listcpu
