// ROM set audit: every file of a system's ROM list looked up in the ROM path
// (its length and CRC-32 asked of the host, by name or, inside zip archives,
// by CRC; in the system's own set, then in its parents' sets) and classified,
// without starting a machine. The front end's set checks print the lines of
// the files that are not good; -lmr asks whether a clone's own files are all
// absent. The sample audit looks for each sample file a system names in the
// sample path, in the system's set and then in the shared set it names.
//
// The rows live in one buffer, allocated on first use and reused by every
// audit for the rest of the run (or until audit_state_reset); those handed
// out are valid until the next.
#pragma once

#include <cstdint>

struct RomModule;
struct SystemDriver;

// Status of one audited file: exactly one bit.
constexpr int ROMSTAT_GOOD = 1;             // length and CRC match
constexpr int ROMSTAT_NEEDS_REDUMP = 2;     // found; its CRC is the complement of the expected one
constexpr int ROMSTAT_NOT_FOUND = 4;        // not found; a good dump is known
constexpr int ROMSTAT_NO_DUMP_MISSING = 8;  // not found; expected CRC 0 (no good dump known)
constexpr int ROMSTAT_BAD_CHECKSUM = 16;    // right length, wrong CRC
constexpr int ROMSTAT_OUT_OF_MEMORY = 32;   // while reading (never assigned by the build)
constexpr int ROMSTAT_BAD_LENGTH = 64;      // found with another length (whatever its CRC)
constexpr int ROMSTAT_NO_DUMP_FOUND = 128;  // right length; expected CRC 0

// rom_inventory_print's result: the set's verdict.
constexpr int AUDIT_GOOD = 0;
constexpr int AUDIT_SET_NOT_FOUND = 1;
constexpr int AUDIT_BAD = 2;             // a file with a known dump is missing, or has a wrong length or CRC
constexpr int AUDIT_BEST_AVAILABLE = 4;  // only files without a good dump, or needing a redump, differ

constexpr int rom_inventory_rows = 100;  // rows reserved at first use; a larger set gets more
constexpr int rom_row_name_size = 20;

struct RomInventoryRow {
  char name[rom_row_name_size];  // the list's file name, cut to fit
  const RomModule* entry;        // its ROM_LOAD entry (the whole name for the report)
  int64_t expected_length;       // its chunks' lengths summed (the load and its ROM_CONTINUEs)
  int64_t length;                // found; 0 when not found
  uint32_t expected_crc;         // 0: no good dump known
  uint32_t crc;                  // found; the expected CRC before the lookup, so a zip member is matched by it
  int status;                    // a ROMSTAT_ bit
};

using AuditPrinter = int (*)(const char* format, ...);

// The rows of a driver's files in list order: their count; 0 when the row
// buffer cannot be had or neither the set nor its parent's set is in the ROM
// path; -1 when the driver has no ROM list or the list names no file.
int rom_inventory_build(const SystemDriver* driver, RomInventoryRow** out_rows);
int rom_inventory_build(int driver_index, RomInventoryRow** out_rows);  // index into system_list
// One line through print for each file that is not good, in list order, then
// the verdict (AUDIT_*); a driver without ROM files is AUDIT_GOOD.
int rom_inventory_print(const SystemDriver* driver, AuditPrinter print);
int rom_inventory_print(int driver_index, AuditPrinter print);
// 1 when none of a system's own files is in the ROM path (files it shares
// with its parent by CRC do not count); a main set: 1 when its set is absent.
int own_roms_all_absent(const SystemDriver* driver);
int own_roms_all_absent(int driver_index);

void audit_state_reset();  // releases the row buffer; no sample build recorded

// 1 when crc is the CRC of one of the list's ROM_LOAD entries.
int rom_list_holds_crc(const RomModule* list, uint32_t crc);

// The sample audit: a build makes one row per named sample file (empty
// names and the shared set's name aside) and answers the count, 0 for a
// system without samples, or -1 when none of its files is found (the set is
// not there); the print lists the missing ones and gives 1 (set not found),
// 0 (no samples, or all found) or 2 (some missing).
struct SampleInventoryRow {
  char name[rom_row_name_size];
  int found;  // 1 when present
};
int sample_inventory_build(const SystemDriver* driver, SampleInventoryRow** out_rows);
int sample_inventory_build(int driver_index, SampleInventoryRow** out_rows);
int sample_inventory_print(const SystemDriver* driver, AuditPrinter print);
int sample_inventory_print(int driver_index, AuditPrinter print);
