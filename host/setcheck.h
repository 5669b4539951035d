// The set checks (-verifyroms, -vset, -verifysets, -verifysamples: the ROM
// sets of the systems matching a pattern audited against the ROM path) and
// the ROM identification (-romident, -isknown: the owners of the CRCs of a
// file, a zip archive or a folder's files).
//
// Not built yet: each says so in one line on standard error, prints nothing
// on standard output (no verdict that could pass for a real one) and returns
// 1, nothing shown.
#pragma once

#include "host/listings.h"

// frontend_verify_code bits.
constexpr int SETCHECK_ROMS = 1;        // audit each set's ROMs
constexpr int SETCHECK_SAMPLES = 2;     // sample sets
constexpr int SETCHECK_EVERY_SET = 4;   // a status line for good sets too
constexpr int SETCHECK_NO_DETAILS = 8;  // no per-ROM lines

// frontend_ident_code values.
constexpr int IDENT_REPORT = 1;   // the owners of each file
constexpr int IDENT_VERDICT = 2;  // one verdict for the whole path

// The check: 0 all good, 1 nothing found, 2 bad sets found. The
// identification: 0 once a path was looked at.
int verify_sets(DriverList list, const char* pattern, int code);
int identify_roms(DriverList list, const char* path, int code);
