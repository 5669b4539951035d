// ROM lists and region loading. A driver's rom_list is a sequence of region
// blocks (a ROM_REGION entry and the entries that fill it) ended by
// ROM_TERMINATOR. Each entry is four fields {kind or file name, offset,
// length word, crc or value}; the first holds a small kind number or, for a
// file load, the address of the file name (any value above ROM_COPY). An
// entry whose first field is 0 is no valid entry: it ends the list.
//
// readroms allocates and fills one region per header, loads each file (by
// name, then by its CRC as "%08x", in the system's set and then its parents'
// sets), checks length and CRC, post-processes the regions (complement, byte
// order) and prints a report of missing or bad files. Missing and bad files
// never stop loading; only missing required files make it fail. Bytes a
// missing file would have supplied are pseudo-random (rand). List errors are
// printed on standard output and make it fail at once.
#pragma once

#include <cstdint>

struct FakeFileHandle;
struct SystemDriver;

struct RomModule {
  uintptr_t kind_or_name;  // ROM_REGION .. ROM_COPY, or the address of a file name
  uint32_t offset;         // region: flags
  uint32_t length;         // region: length in bytes; otherwise a length word
  uint32_t crc_or_value;   // region: region type; load: expected CRC-32 (0 = no good dump)
};

constexpr uintptr_t ROM_REGION = 1;
constexpr uintptr_t ROM_TERMINATOR = 2;
constexpr uintptr_t ROM_RELOAD = 3;
constexpr uintptr_t ROM_CONTINUE = 4;
constexpr uintptr_t ROM_FILL = 5;
constexpr uintptr_t ROM_COPY = 6;

// Length word: mantissa in bits 0-7, exponent e in bits 8-10 (length =
// mantissa << 4e; the 11-bit pattern 0x7ff means 0), then the fields below.
constexpr uint32_t ROMLEN_ZERO = 0x7ff;
constexpr uint32_t ROMLEN_MAY_SKIP = 0x800;       // the file is optional
constexpr uint32_t ROMLEN_REVERSE = 1u << 20;     // a group's bytes go last to first
constexpr uint32_t ROMLEN_INHERIT = 1u << 27;     // bits 12-26 from the region's last own chunk
constexpr uint32_t ROMLEN_FIELDS = 0x07fff000;    // bits 12-26: group, skip, reverse, width, shift
constexpr uint32_t rom_group(uint32_t bytes) { return ((bytes - 1) & 15) << 12; }  // 1-16 side by side
constexpr uint32_t rom_skip(uint32_t bytes) { return (bytes & 15) << 16; }         // untouched after a group
// Each written value is width bits (1-8) shifted left by shift.
constexpr uint32_t rom_bits(uint32_t width, uint32_t shift) { return (width & 7) << 21 | (shift & 7) << 24; }

// The length word of a length (the low 11 bits); lengths that do not fit give 0.
constexpr uint32_t rom_length_word(uint32_t length) {
  for (uint32_t e = 0; e < 8; ++e)
    if ((length >> (4 * e)) < 256 && ((length >> (4 * e)) << (4 * e)) == length)
      return (e << 8) | (length >> (4 * e));
  return 0;
}
static_assert(rom_length_word(0x2000) == 0x220 && rom_length_word(0x80) == 0x80);

// The length a length word stands for (64 bits: 255 << 28 does not fit 32).
constexpr uint64_t rom_decoded_length(uint32_t word) {
  if ((word & ROMLEN_ZERO) == ROMLEN_ZERO)
    return 0;
  return uint64_t{word & 0xff} << (4 * ((word >> 8) & 7));
}
static_assert(rom_decoded_length(0x220) == 0x2000 && rom_decoded_length(0x7ff) == 0);

// Entry builders; extra holds ROMLEN_* fields and those of rom_group, rom_skip
// and rom_bits.
constexpr RomModule rom_region(uint32_t length, uint32_t type, uint32_t flags) {
  return {ROM_REGION, flags, length, type};
}
inline RomModule rom_load(const char* name, uint32_t offset, uint32_t length, uint32_t crc, uint32_t extra = 0) {
  return {reinterpret_cast<uintptr_t>(name), offset, rom_length_word(length) | extra, crc};
}
constexpr RomModule rom_reload(uint32_t offset, uint32_t length, uint32_t extra = 0) {
  return {ROM_RELOAD, offset, rom_length_word(length) | extra, 0};
}
constexpr RomModule rom_continue(uint32_t offset, uint32_t length, uint32_t extra = 0) {
  return {ROM_CONTINUE, offset, rom_length_word(length) | extra, 0};
}
constexpr RomModule rom_fill(uint32_t offset, uint32_t length, uint8_t value) {
  return {ROM_FILL, offset, rom_length_word(length), value};
}
// Copies length bytes from source_offset of the region of source_type (0-31 a
// slot, else a type; bits 24-31 of the length word) to offset.
constexpr RomModule rom_copy(uint32_t source_type, uint32_t source_offset, uint32_t offset, uint32_t length) {
  return {ROM_COPY, offset, rom_length_word(length) | (source_type & 0xff) << 24, source_offset};
}
constexpr RomModule rom_end() { return {ROM_TERMINATOR, 0, 0, 0}; }

// The file name of a load entry, or null for the other kinds.
inline const char* rom_file_name(const RomModule& entry) {
  return entry.kind_or_name > ROM_COPY ? reinterpret_cast<const char*>(entry.kind_or_name) : nullptr;
}

constexpr int rom_report_size = 4096;    // report text, terminator included
constexpr int rom_read_buffer_size = 65536;  // staging of interleaved reads

// The working record of one load, cleared at the start of every load.
struct RomLoadState {
  int warnings;            // problems that still let the machine run
  int errors;              // required files missing
  int files_opened;        // files begun so far (progress display)
  int files_total;         // ROM_LOAD entries of the whole list
  FakeFileHandle* file;    // file being loaded; null when none or not found
  const char* file_name;   // name of the file whose chunks are loading (error texts)
  uint8_t* region_base;    // region being filled
  uint32_t region_length;
  char report[rom_report_size];  // report lines, always terminated
  uint8_t read_buffer[rom_read_buffer_size];
};

int readroms();  // 0 ok, 1 failure: the running system's regions and files
// 0 when every region was allocated and loaded and no required file is
// missing (or the user did not abandon at the prompt); 1 otherwise, the
// failure text already printed.
int load_rom_regions(const RomModule* list);
// The entries behind a ROM_REGION: 1 when they ended at the next region or
// the list's end, 0 on a list error.
int load_region_entries(RomLoadState& state, const RomModule* entry);
// One chunk into the current region: bytes placed, 0 after a short read of
// an interleaved piece, -1 on a list error (nothing written).
int rom_chunk_load(RomLoadState& state, const RomModule& chunk);
int region_copy_step(RomLoadState& state, const RomModule& entry);  // 1 done, 0 list error
// Complement and byte order of the current region, from its header (and, for
// a CPU's region, from that CPU's data bus).
void region_finish_load(RomLoadState& state, const RomModule& region);
// Prints the report (and waits for a key when it holds only warnings): 1 when
// the machine cannot run (its regions are freed) or the user abandoned with
// Ctrl+C, else 0.
int missing_rom_report(RomLoadState& state);

// List iterators; each returns null where the named entry does not exist.
const RomModule* romlist_region_head(const SystemDriver* driver);    // the driver's rom_list
const RomModule* romlist_region_after(const RomModule* region);      // next ROM_REGION
const RomModule* romlist_file_head(const RomModule* region);         // first ROM_LOAD of the region
const RomModule* romlist_file_after(const RomModule* file);          // next ROM_LOAD of the region
const RomModule* romlist_chunk_head(const RomModule* file);          // the entry itself, when a ROM_LOAD
const RomModule* romlist_chunk_after(const RomModule* chunk);        // a ROM_CONTINUE right behind
uint64_t romlist_file_size(const RomModule* file);                   // its bytes, continuations included

// Every file entry of a list (from its first region header), region by
// region, in list order.
template <typename Visit>
void romlist_each_file(const RomModule* list, Visit visit) {
  for (const RomModule* region = list; region; region = romlist_region_after(region))
    for (const RomModule* file = romlist_file_head(region); file; file = romlist_file_after(file))
      visit(*file);
}

// The -listroms text of a list under the system name as typed (nothing for a
// null list or the name "nes").
void rom_requirements_print(const RomModule* list, const char* name);

// Trace of the loader's steps; the texts are kept for debugging and discarded.
void romload_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
