// The driver list reports for maintainers of the list: sets whose own ROMs
// are all missing, screens that look rotated, suspect frame rates, every ROM
// checksum, checksums shared under other names, clones that disagree with
// their parent, ROM sizes and CPU types by year. Each walks the whole list
// (no pattern, no clone filter).
//
// Not built yet: each report says so in one line on standard error, prints
// nothing on standard output (no output that could pass for a finding) and
// returns 1, nothing shown.
#pragma once

#include "host/listings.h"

int report_missing_own_roms(DriverList list);   // -lmr
int report_wrong_orientation(DriverList list);  // -wrongorientation
int report_wrong_fps(DriverList list);          // -wrongfps
int report_crcs(DriverList list);               // -listcrc
int report_duplicate_crcs(DriverList list);     // -listdupcrc
int report_wrong_merges(DriverList list);       // -listwrongmerge
int report_rom_sizes(DriverList list);          // -listromsize
int report_cpus_by_year(DriverList list);       // -listcpu
