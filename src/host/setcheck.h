// The set checks (-verifyroms, -vset, -verifysets, -verifysamples: the ROM
// sets of the systems matching a pattern audited against the ROM path, with a
// status line per set and a count at the end) and the ROM identification
// (-romident, -isknown: the owners of the CRC-32 of a file, of each member of
// a zip archive or of each file of a folder, or one verdict for the path).
//
// Reports go to standard output, the set check's progress counter to
// standard error. A zip member is identified only once its data has been read
// and found to have the CRC its archive records; a damaged one gets the zip
// reader's report and no line of its own. Folder entries are taken in name
// order; only regular files are read.
#pragma once

#include "src/host/listings.h"

// host_options.frontend_verify_code bits.
constexpr int SETCHECK_ROMS = 1;        // audit each set's ROMs
constexpr int SETCHECK_SAMPLES = 2;     // sample sets (none are audited: no set gets a status)
constexpr int SETCHECK_EVERY_SET = 4;   // a status line for good sets too
constexpr int SETCHECK_NO_DETAILS = 8;  // no per-ROM lines

// host_options.frontend_ident_code values.
constexpr int IDENT_REPORT = 1;   // the owners of each file
constexpr int IDENT_VERDICT = 2;  // one verdict for the whole path

// ident_summary: what an identification run found so far.
constexpr int IDENT_NOTHING = 0;
constexpr int IDENT_ALL_MATCHED = 1;
constexpr int IDENT_NONE_MATCHED = 2;
constexpr int IDENT_SOME_MATCHED = 3;

// The check: 0 every found set good or best available, 1 no set found or
// none matches the pattern, 2 bad sets found.
int verify_sets(DriverList list, const char* pattern, int code);
// The identification of a file, zip archive or folder path against the
// list's ROMs: 0 once the path was looked at.
int identify_roms(DriverList list, const char* path, int code);

// The printer the audit gets when its per-ROM lines are not wanted.
int discard_verify_output(const char* format, ...);

void setcheck_state_reset();  // as the program starts: no identification run
