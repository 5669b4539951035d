// ROM set audit: the rows of one driver's files and the lines of those that
// are not good.
#include "src/romsets/audit.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/romsets/roms.h"

namespace {

struct AuditState {
  // Reserved once for rom_inventory_rows and grown for a larger set, so no
  // set overruns it and none is audited only in part.
  std::vector<RomInventoryRow> rows;
  const SystemDriver* sample_audit_driver = nullptr;  // the driver of the last sample build
  std::vector<SampleInventoryRow> sample_rows;         // its rows, valid until the next build
};

// The row pointers given out by the build functions point into this one object, so copy what must
// outlive the next build of the same kind or a reset.
AuditState audit;

// Walks to the list's null end instead of indexing directly, so an index past the end gives null
// and reads nothing beyond the terminator.
const SystemDriver* listed_driver(int index) {
  if (index < 0)
    return nullptr;
  for (int i = 0; system_list[i]; ++i)
    if (i == index)
      return system_list[i];
  return nullptr;
}

// The name is tested first because osd_set_exists takes a null name as a request to go on after
// its last hit.
bool set_present(const SystemDriver* driver) {
  return driver && driver->name && osd_set_exists(driver->name, FK_ROM) != 0;
}

bool real_parent(const SystemDriver* driver) {
  return driver->parent && !(driver->parent->flags & SYSFLAG_PLACEHOLDER);
}

// The order of the tests decides the status. Length comes before CRC, so a file of the wrong size
// is ROMSTAT_BAD_LENGTH even when no good dump is known. The zero test comes before the complement
// test, so a file with CRC ffffffff and expected CRC 0 is ROMSTAT_NO_DUMP_FOUND, not
// ROMSTAT_NEEDS_REDUMP.
int status_of(const RomInventoryRow& row, bool found) {
  if (!found)
    return row.expected_crc != 0 ? ROMSTAT_NOT_FOUND : ROMSTAT_NO_DUMP_MISSING;
  if (row.length != row.expected_length)
    return ROMSTAT_BAD_LENGTH;
  if (row.crc == row.expected_crc)
    return ROMSTAT_GOOD;
  if (row.expected_crc == 0)
    return ROMSTAT_NO_DUMP_FOUND;
  // A list marks a dump to be redone by storing the complement of its CRC: a file with CRC
  // 12345678 matches an expected edcba987.
  if (row.expected_crc == ~row.crc)
    return ROMSTAT_NEEDS_REDUMP;
  return ROMSTAT_BAD_CHECKSUM;
}

// The file looked up in the driver's set, then in each parent's in turn.
RomInventoryRow audit_file(const SystemDriver* driver, const RomModule* file) {
  RomInventoryRow row{};
  const char* name = rom_file_name(*file);
  // At most size - 1 bytes are copied into the zeroed row, so the name stays terminated even when
  // it is cut.
  std::memcpy(row.name, name, strnlen(name, sizeof row.name - 1));
  row.entry = file;
  row.expected_length = static_cast<int64_t>(romlist_file_size(file));
  row.expected_crc = file->crc_or_value;
  // A file that is never found keeps the expected CRC here and a length of 0.
  row.crc = row.expected_crc;
  bool found = false;
  // The first set that yields the file ends the search, even if its length or CRC then proves
  // wrong.
  for (const SystemDriver* set = driver; set && !found; set = set->parent) {
    unsigned int length = 0;
    // Set again for each set, because the CRC passed in lets a zip member be found under another
    // name and the call may overwrite it.
    unsigned int crc = row.expected_crc;
    if (set->name && osd_fchecksum(set->name, name, &length, &crc) == 0) {
      found = true;
      row.length = length;
      row.crc = crc;
    }
  }
  row.status = status_of(row, found);
  return row;
}

// Prefers the list entry's name, since the copy in the row may have been shortened.
const char* full_name(const RomInventoryRow& row) { return row.entry ? rom_file_name(*row.entry) : row.name; }

void print_row(const char* set, const RomInventoryRow& row, AuditPrinter print) {
  const char* file = full_name(row);
  const long long expected = row.expected_length;
  switch (row.status) {
    case ROMSTAT_NEEDS_REDUMP:
      print("%-8s: %-12s %7lld bytes ROM NEEDS REDUMP\n", set, file, expected);
      break;
    case ROMSTAT_NOT_FOUND:
      print("%-8s: %-12s %7lld bytes %08x NOT FOUND\n", set, file, expected, row.expected_crc);
      break;
    case ROMSTAT_NO_DUMP_MISSING:
      print("%-8s: %-12s %7lld bytes NOT FOUND - NO GOOD DUMP KNOWN\n", set, file, expected);
      break;
    case ROMSTAT_BAD_CHECKSUM:
      print("%-8s: %-12s %7lld bytes %08x INCORRECT CHECKSUM: %08x\n", set, file, expected, row.expected_crc,
            row.crc);
      break;
    case ROMSTAT_OUT_OF_MEMORY:
      print("Out of memory reading ROM %s\n", file);
      break;
    case ROMSTAT_BAD_LENGTH:
      print("%-8s: %-12s %7lld bytes %08x INCORRECT LENGTH: %8lld\n", set, file, expected, row.expected_crc,
            static_cast<long long>(row.length));
      break;
    case ROMSTAT_NO_DUMP_FOUND:
      print("%-8s: %-12s %7lld bytes NO GOOD DUMP KNOWN\n", set, file, expected);
      break;
    default:
      break;
  }
}

}  // namespace

void audit_state_reset() { audit = AuditState{}; }

// Answers the number of rows, 0 when the set is absent or memory runs out, and -1 when the driver
// has no files to audit.
int rom_inventory_build(const SystemDriver* driver, RomInventoryRow** out_rows) {
  try {
    audit.rows.reserve(rom_inventory_rows);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  audit.rows.clear();
  if (out_rows)
    *out_rows = audit.rows.data();
  if (!driver || !romlist_region_head(driver))
    return -1;
  // a clone is audited when only its parent's set is there: it may hold every file
  if (!set_present(driver) && !(real_parent(driver) && set_present(driver->parent)))
    return 0;
  try {
    romlist_each_file(romlist_region_head(driver),
                      [&](const RomModule& file) { audit.rows.push_back(audit_file(driver, &file)); });
  } catch (const std::bad_alloc&) {
    audit.rows.clear();
    if (out_rows)
      *out_rows = audit.rows.data();
    return 0;
  }
  // Taken again because adding rows beyond the reserved space moves the vector's storage.
  if (out_rows)
    *out_rows = audit.rows.data();
  return audit.rows.empty() ? -1 : static_cast<int>(audit.rows.size());
}

int rom_inventory_build(int driver_index, RomInventoryRow** out_rows) {
  return rom_inventory_build(listed_driver(driver_index), out_rows);
}

int rom_inventory_print(const SystemDriver* driver, AuditPrinter print) {
  RomInventoryRow* found = nullptr;
  int count = rom_inventory_build(driver, &found);
  if (count == 0)
    return AUDIT_SET_NOT_FOUND;
  // No files to audit counts as good, which also covers a null driver.
  if (count < 0)
    return AUDIT_GOOD;
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    print_row(driver->name, found[i], print);
    // Statuses are gathered as bits, so the ROMSTAT values tested below must not overlap. The
    // worst group wins: one missing file with a known CRC makes the set AUDIT_BAD, whatever the
    // other rows say.
    seen |= found[i].status;
  }
  if (seen & (ROMSTAT_NOT_FOUND | ROMSTAT_BAD_CHECKSUM | ROMSTAT_OUT_OF_MEMORY | ROMSTAT_BAD_LENGTH))
    return AUDIT_BAD;
  if (seen & (ROMSTAT_NEEDS_REDUMP | ROMSTAT_NO_DUMP_MISSING | ROMSTAT_NO_DUMP_FOUND))
    return AUDIT_BEST_AVAILABLE;
  return AUDIT_GOOD;
}

int rom_inventory_print(int driver_index, AuditPrinter print) {
  return rom_inventory_print(listed_driver(driver_index), print);
}

int own_roms_all_absent(const SystemDriver* driver) {
  if (!driver)
    return 0;
  // the placeholder parent is a parent here: an empty set folder still lacks its files
  if (!driver->parent)
    return set_present(driver) ? 0 : 1;
  RomInventoryRow* found = nullptr;
  int count = rom_inventory_build(driver, &found);
  if (count == 0)
    return 1;
  if (count < 0)
    return 0;
  // Files whose expected CRC is also in the parent's list are not counted as the clone's own,
  // since the audit can find them in the parent's set. With ten files present or missing, eight of
  // them shared and the other two ROMSTAT_NOT_FOUND, own_present stays 0 and the answer is 1.
  const RomModule* parent_list = romlist_region_head(driver->parent);
  int own_present = 0;
  for (int i = 0; i < count; ++i)
    if (found[i].status != ROMSTAT_NOT_FOUND && !rom_list_holds_crc(parent_list, found[i].expected_crc))
      ++own_present;
  return own_present == 0 ? 1 : 0;
}

int own_roms_all_absent(int driver_index) { return own_roms_all_absent(listed_driver(driver_index)); }

// Compares the CRCs written in the list and opens no file.
int rom_list_holds_crc(const RomModule* list, uint32_t crc) {
  bool held = false;
  romlist_each_file(list, [&](const RomModule& file) { held = held || file.crc_or_value == crc; });
  return held ? 1 : 0;
}

// Answers the number of rows, -1 when samples are listed but none was found, and 0 when none are
// listed or memory runs out. The pointer stays null unless the rows were completed.
int sample_inventory_build(const SystemDriver* driver, SampleInventoryRow** out_rows) {
  audit.sample_audit_driver = driver;
  audit.sample_rows.clear();
  if (out_rows)
    *out_rows = nullptr;
  if (!driver || !driver->sample_names || !driver->sample_names[0])
    return 0;
  const char* const* names = driver->sample_names;
  const char* shared = nullptr;
  // A first name starting with a star gives the shared sample set, not a sample: "*abc" sets
  // shared to "abc" and moves names on to the next entry.
  if (names[0][0] == '*')
    shared = *names++ + 1;
  int found = 0;
  try {
    for (; *names; ++names) {
      // An empty name gets no row, so row numbers can differ from positions in the driver's list.
      if (!**names)
        continue;
      SampleInventoryRow row{};
      // a longer name is shortened in its row, never written past it
      std::snprintf(row.name, sizeof row.name, "%s", *names);
      // Opened only to learn whether the sample exists. The driver's own set is tried before the
      // shared one, and the handle is closed at once.
      FakeFileHandle* f = osd_fopen(driver->name, *names, FK_SAMPLE, 0);
      if (!f && shared)
        f = osd_fopen(shared, *names, FK_SAMPLE, 0);
      if (f) {
        row.found = 1;
        ++found;
        osd_handle_close(f);
      }
      audit.sample_rows.push_back(row);
    }
  } catch (const std::bad_alloc&) {
    audit.sample_rows.clear();
    return 0;
  }
  if (out_rows)
    *out_rows = audit.sample_rows.data();
  const int count = static_cast<int>(audit.sample_rows.size());
  // With three rows, none found gives -1 and one found gives 3. A list holding only the shared
  // set's name gives 0.
  return count > 0 && found == 0 ? -1 : count;
}

int sample_inventory_build(int driver_index, SampleInventoryRow** out_rows) {
  return sample_inventory_build(listed_driver(driver_index), out_rows);
}

int sample_inventory_print(const SystemDriver* driver, AuditPrinter print) {
  SampleInventoryRow* samples = nullptr;
  int count = sample_inventory_build(driver, &samples);
  // The results are 0 for nothing missing or nothing listed, 1 for no sample found at all, which
  // prints no lines, and 2 for some missing, each printed.
  if (count < 0)
    return 1;
  if (count == 0)
    return 0;
  int missing = 0;
  for (int i = 0; i < count; ++i) {
    if (!samples[i].found) {
      print("%-8s: %s NOT FOUND\n", audit.sample_audit_driver ? audit.sample_audit_driver->name : "", samples[i].name);
      ++missing;
    }
  }
  return missing ? 2 : 0;
}

int sample_inventory_print(int driver_index, AuditPrinter print) {
  return sample_inventory_print(listed_driver(driver_index), print);
}
