/*
 * Turns the running system's ROM list into filled memory regions. Regions are first allocated,
 * pre-filled and loaded in list order; once all are loaded they are complemented and byte-swapped
 * by type, and then the collected report decides the result. The steps share one static
 * RomLoadState, whose region base, region length and file must be set before a chunk is read. File
 * problems only add report lines and counts, while a list error ends the load at once, with no
 * post-processing and no report. The list iterators near the end serve both the file count and the
 * -listroms text.
 */
#include "src/machine/run_options.h"
#include "src/romsets/roms.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/machine/cpu_table.h"
#include "src/input/inputcodes.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/regions.h"

namespace {

constexpr int region_type_count = 162;        // headers remembered for types 0-161
constexpr uint32_t random_fill_above = 0x400000;  // larger regions start with random bytes
// Room kept at the end of the report for its closing verdict line, so that a
// report cut short still says whether the machine can run.
constexpr size_t verdict_room = 64;

// Its read buffer and report text alone take 68 KB, which stays off the stack this way. Being
// shared, it allows no second load to begin inside a running one.
RomLoadState load_state;  // the one load in progress

// A first field of 0 ends the list just as the terminator does, so a zeroed entry stops the walks
// below.
bool is_list_end(const RomModule* e) { return e->kind_or_name == ROM_TERMINATOR || e->kind_or_name == 0; }
bool ends_region(const RomModule* e) { return e->kind_or_name == ROM_REGION || is_list_end(e); }
bool is_file(const RomModule* e) { return e->kind_or_name > ROM_COPY; }

uint8_t random_byte() { return static_cast<uint8_t>(std::rand()); }

// Appends to the report without passing limit bytes (terminator included);
// what does not fit is cut.
void report_vappend(RomLoadState& s, size_t limit, const char* format, va_list args) {
  size_t used = std::strlen(s.report);
  // The sizes are unsigned, so limit - used must not drop below zero. With one byte left only the
  // terminator would fit, and nothing is added.
  if (used + 1 >= limit)
    return;
  std::vsnprintf(s.report + used, limit - used, format, args);
}

__attribute__((format(printf, 2, 3))) void report_line(RomLoadState& s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report_vappend(s, sizeof s.report - verdict_room, format, args);
  va_end(args);
}

// Writes into the bytes report_line leaves free. The longer of the two verdicts takes 59
// characters and a terminator, so a new text must stay under 64 characters to survive a full
// report.
void report_verdict(RomLoadState& s, const char* text) {
  size_t used = std::strlen(s.report);
  std::snprintf(s.report + used, sizeof s.report - used, "%s", text);
}

// The fields of a chunk's length word.
struct ChunkShape {
  uint64_t length;
  uint32_t group;  // bytes written side by side, 1-16
  uint32_t skip;   // bytes left untouched after each group
  bool reverse;
  uint32_t shift;
  uint8_t mask;    // bits of each destination byte the chunk supplies
};

// A word with no fields set means single bytes, no skip and mask 0xff. As an example, rom_group(2)
// stores 1 and reads back as group 2, and rom_bits(4, 4) gives width 4 and shift 4, hence mask
// 0x0f << 4 = 0xf0.
ChunkShape chunk_shape(uint32_t word) {
  ChunkShape c;
  c.length = rom_decoded_length(word);
  c.group = ((word >> 12) & 15) + 1;
  c.skip = (word >> 16) & 15;
  c.reverse = (word >> 20) & 1;
  uint32_t width = (word >> 21) & 7;
  // Three bits cannot hold 8, so rom_bits(8, 0) stores 0 and full width is restored here.
  if (width == 0)
    width = 8;
  c.shift = (word >> 24) & 7;
  c.mask = static_cast<uint8_t>(((1u << width) - 1) << c.shift);
  return c;
}

// First hit by name in the system's set and up its parents, then the same
// chain by the CRC text, which finds a zip member stored under another name.
FakeFileHandle* open_rom_file(const char* name, uint32_t crc) {
  const SystemDriver* system = Machine->system;
  // The whole chain is tried by name before any CRC, so a parent's file of the right name wins
  // over a renamed one in the system's own set, even if its contents turn out wrong.
  for (const SystemDriver* d = system; d; d = d->parent)
    if (FakeFileHandle* h = osd_fopen(d->name, name, FK_ROM, 0))
      return h;
  char crc_text[9];
  // Zero-padded to eight digits: 0x1a2b becomes 00001a2b, which with the terminator fills the nine
  // bytes.
  std::snprintf(crc_text, sizeof crc_text, "%08x", crc);
  for (const SystemDriver* d = system; d; d = d->parent)
    if (FakeFileHandle* h = osd_fopen(d->name, crc_text, FK_ROM, 0))
      return h;
  return nullptr;
}

constexpr int file_fault_size = 400;

// Why the set or a parent holds name but it could not be read, if it does.
bool rom_fault_of(const char* name, char* reason, int size) {
  // Asked only after opening has failed. The nearest set that reports a fault supplies the reason,
  // which the caller reads only when this returns true.
  for (const SystemDriver* d = Machine->system; d; d = d->parent)
    if (d->name && osd_rom_fault(d->name, name, reason, size) == 1)
      return true;
  return false;
}

void close_file(RomLoadState& s) {
  if (s.file) {
    romload_trace("Closing ROM file\n");
    osd_handle_close(s.file);
  }
  s.file = nullptr;
}

void rewind_file(RomLoadState& s) {
  if (s.file)
    osd_handle_seek(s.file, 0, 0);
}

// One pass over a file: the ROM_LOAD or ROM_RELOAD at e and the ROM_CONTINUE
// entries behind it. e ends on the entry after the pass; false on a list error.
bool load_pass(RomLoadState& s, const RomModule*& e, uint32_t& inherited, uint64_t& expected) {
  // The file position runs on from chunk to chunk, so each ROM_CONTINUE takes up where the chunk
  // before it stopped reading.
  do {
    RomModule chunk = *e;
    // Bits 12-26 are replaced while the chunk keeps its own length. After a load with rom_skip(1),
    // an inheriting ROM_CONTINUE also skips one byte per group. The change is made on a copy, as
    // the list is const.
    if (chunk.length & ROMLEN_INHERIT)
      chunk.length = (chunk.length & ~ROMLEN_FIELDS) | inherited;
    else
      inherited = chunk.length & ROMLEN_FIELDS;
    expected += rom_decoded_length(chunk.length);
    // Only -1, a list error, ends the pass. A short read returns less than the chunk's length and
    // the next chunk is still tried; the length check reports the file.
    if (rom_chunk_load(s, chunk) < 0)
      return false;
    ++e;
  } while (e->kind_or_name == ROM_CONTINUE);
  return true;
}

// Length and CRC are judged separately, so one file can add two lines and two warnings. Neither
// counts as an error, so a file that was found cannot make the load fail by its contents.
void verify_file(RomLoadState& s, const char* name, uint64_t expected_length, uint32_t expected_crc) {
  uint32_t length = static_cast<uint32_t>(osd_handle_length(s.file));
  uint32_t crc = osd_handle_crc(s.file);
  romload_trace("Verifying length (%X) and CRC (%08X)\n", static_cast<unsigned>(expected_length), expected_crc);
  if (expected_length != length) {
    report_line(s, "%-12s WRONG LENGTH (expected: %08x found: %08x)\n", name,
                static_cast<unsigned>(expected_length), length);
    ++s.warnings;
  }
  if (expected_crc != crc) {
    // Zero is tested first, so a file without a known dump is not taken for one needing a redump
    // when its CRC is ffffffff. For the complement case, an expected 12345678 matches a found
    // edcba987.
    if (expected_crc == 0)
      report_line(s, "%-12s NO GOOD DUMP KNOWN\n", name);
    else if (expected_crc == ~crc)
      report_line(s, "%-12s ROM NEEDS REDUMP\n", name);
    else
      report_line(s, "%-12s WRONG CRC (expected: %08x found: %08x)\n", name, expected_crc, crc);
    ++s.warnings;
  }
  if (expected_length == length && expected_crc == crc)
    romload_trace("Verify succeeded\n");
}

// A ROM_LOAD with its chunks and reloads: the entry after them, or null on a
// list error (the file closed).
const RomModule* load_file(RomLoadState& s, const RomModule* load, uint32_t& inherited) {
  const char* name = rom_file_name(*load);
  uint32_t expected_crc = load->crc_or_value;
  ++s.files_opened;
  s.file_name = name;
  s.file = nullptr;
  // A nonzero answer leaves the file unopened, and it is then treated like a missing one.
  if (osd_show_loading_message(name) == 0) {
    romload_trace("Opening ROM file: %s\n", name);
    s.file = open_rom_file(name, expected_crc);
  }
  if (!s.file) {
    // The optional flag is tested before the CRC, so an optional file with no known dump is
    // reported as optional. Only the last branch raises the error count that fails the load.
    if (load->length & ROMLEN_MAY_SKIP) {
      report_line(s, "OPTIONAL %-12s NOT FOUND\n", name);
      ++s.warnings;
    } else if (expected_crc == 0) {
      report_line(s, "%-12s NOT FOUND (NO GOOD DUMP KNOWN)\n", name);
      ++s.warnings;
    } else {
      // something that is there but cannot be read says why: "not found" alone would send the user looking
      char reason[file_fault_size];
      if (rom_fault_of(name, reason, sizeof reason))
        report_line(s, "%-12s NOT FOUND (%s)\n", name, reason);
      else
        report_line(s, "%-12s NOT FOUND\n", name);
      ++s.errors;
    }
  }

  const RomModule* e = load;
  uint64_t expected_length = 0;
  // Runs without a file too: the chunks then get random bytes, and their entries are still checked
  // for list errors.
  bool ok = load_pass(s, e, inherited, expected_length);
  if (ok && s.file)
    verify_file(s, name, expected_length, expected_crc);
  // A ROM_RELOAD reads the same file again from its first byte, so the position goes back before
  // the first reload and after each one.
  rewind_file(s);
  while (ok && e->kind_or_name == ROM_RELOAD) {
    // The sum is needed only as an argument here; the file was verified against the ROM_LOAD pass
    // alone.
    expected_length = 0;
    ok = load_pass(s, e, inherited, expected_length);
    rewind_file(s);
  }
  close_file(s);
  return ok ? e : nullptr;
}

// Sets the bytes that no file, fill or copy will write. An explicit fill value, in bits 8-15 of
// the flags, wins over the size rule; without one, 0x400000 bytes are still zeroed and 0x400001
// become random.
void fill_new_region(uint8_t* base, uint32_t length, uint32_t flags) {
  if (flags & RF_FILL_ON_ALLOC)
    std::memset(base, static_cast<int>((flags >> 8) & 0xff), length);
  else if (length <= random_fill_above)
    std::memset(base, 0, length);
  else
    for (uint32_t i = 0; i < length; ++i)
      base[i] = random_byte();
}

// The data bus of a CPU core as the region's width (bytes) and byte order.
// Every core of the table so far (Dummy, Z80) has an 8-bit little-endian bus.
void cpu_bus_layout(uint32_t cpu, int& width, bool& big_endian) {
  // For a number outside the table both arguments keep the caller's values, which come from the
  // region header's flags.
  if (cpu < CPU_INTF_ROWS) {
    width = 1;
    big_endian = false;
  }
}

}  // namespace

// Discards the text, but callers still evaluate the arguments, so these must stay valid and free
// of needed side effects.
void romload_trace(const char*, ...) {}

// Without a system the list is null: no region is loaded and the empty report gives 0.
int readroms() { return load_rom_regions(Machine->system ? Machine->system->rom_list : nullptr); }

int load_rom_regions(const RomModule* list) {
  RomLoadState& s = load_state;
  std::memset(&s, 0, sizeof s);
  const RomModule* headers[region_type_count] = {};
  // Counted before loading starts, so the total includes files of regions that are skipped below
  // when sound is off.
  for (const RomModule* region = list; region; region = romlist_region_after(region))
    for (const RomModule* file = romlist_file_head(region); file; file = romlist_file_after(file))
      ++s.files_total;

  for (const RomModule* region = list; region && !is_list_end(region); region = romlist_region_after(region)) {
    if (region->kind_or_name != ROM_REGION) {
      std::printf("Error: missing ROM_REGION header\n");
      return 1;
    }
    uint32_t flags = region->offset;
    uint32_t length = region->length;
    uint32_t type = region->crc_or_value;
    romload_trace("Processing region %02X (length=%X)\n", type, length);
    // No slot is allocated and no header is remembered, so the later pass leaves this type alone
    // as well.
    if ((flags & RF_SKIP_WITHOUT_SOUND) && Machine->sample_rate == 0)
      continue;
    RegionSlot* slot = region_slot_alloc(static_cast<int>(type), length, flags);
    if (!slot) {
      std::printf("Error: unable to allocate memory for region %d\n", type);
      return 1;
    }
    romload_trace("Allocated %X bytes @ %08X\n", length,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(slot->base)));
    fill_new_region(slot->base, length, flags);
    s.region_base = slot->base;
    s.region_length = length;
    if (!load_region_entries(s, region + 1))
      return 1;
    // When two regions share a type, the later header decides the post-processing. Types from 162
    // up are loaded but not post-processed.
    if (type < region_type_count)
      headers[type] = region;
  }

  // By type, not in list order.
  for (int type = 0; type < region_type_count; ++type) {
    if (!headers[type])
      continue;
    // After the loading loop these fields still describe the last region loaded, so they are set
    // again for each type.
    s.region_base = region_base(type);
    s.region_length = region_size(type);
    region_finish_load(s, *headers[type]);
  }
  return missing_rom_report(s);
}

int load_region_entries(RomLoadState& s, const RomModule* e) {
  uint32_t inherited = 0;  // bits 12-26 of the region's last chunk without ROMLEN_INHERIT
  while (!ends_region(e)) {
    if (is_file(e)) {
      e = load_file(s, e, inherited);
      if (!e)
        return 0;
      // load_file already returned the entry behind the file's chunks and reloads; falling through
      // to the increment would skip one.
      continue;
    }
    switch (e->kind_or_name) {
      // load_file consumes the continuations and reloads that follow a ROM_LOAD, so one met here
      // has no load directly before it. One placed after a ROM_FILL is rejected as well.
      case ROM_CONTINUE:
        std::printf("Error in RomModule definition: ROM_CONTINUE not preceded by ROM_LOAD\n");
        return 0;
      case ROM_RELOAD:
        std::printf("Error in RomModule definition: ROM_RELOAD not preceded by ROM_LOAD\n");
        return 0;
      case ROM_FILL: {
        uint64_t length = rom_decoded_length(e->length);
        if (e->offset + length > s.region_length) {
          std::printf("Error in RomModule definition: FILL out of memory region space\n");
          return 0;
        }
        if (length == 0) {
          std::printf("Error in RomModule definition: FILL has an invalid length\n");
          return 0;
        }
        std::memset(s.region_base + e->offset, static_cast<int>(e->crc_or_value & 0xff), length);
        break;
      }
      case ROM_COPY:
        if (!region_copy_step(s, *e))
          return 0;
        break;
    }
    ++e;
  }
  return 1;
}

int rom_chunk_load(RomLoadState& s, const RomModule& chunk) {
  const char* name = s.file_name ? s.file_name : "";
  ChunkShape c = chunk_shape(chunk.length);
  int64_t groups = static_cast<int64_t>((c.length + c.group - 1) / c.group);
  romload_trace("Loading ROM data: offs=%X len=%X mask=%02X group=%d skip=%d reverse=%d\n", chunk.offset,
                static_cast<unsigned>(c.length), c.mask, c.group, c.skip, c.reverse);
  if (c.length % c.group != 0) {
    std::printf("Error in RomModule definition: %s length not an even multiple of group size\n", name);
    return -1;
  }
  // The end of the last group, in 64 bits so that no declared length can wrap
  // it back inside the region.
  int64_t end = int64_t{chunk.offset} + groups * c.group + (groups - 1) * c.skip;
  if (end > int64_t{s.region_length}) {
    std::printf("Error in RomModule definition: %s out of memory region space\n", name);
    return -1;
  }
  if (c.length == 0) {
    std::printf("Error in RomModule definition: %s has an invalid length\n", name);
    return -1;
  }
  int length = static_cast<int>(c.length);  // fits: the region's length bounds it
  uint8_t* dest = s.region_base + chunk.offset;

  // Contiguous full bytes in file order need no staging and are read straight into the region.
  // Reversal has no effect on groups of one byte, so those qualify too.
  if (c.mask == 0xff && c.skip == 0 && (c.group == 1 || !c.reverse)) {
    if (!s.file) {
      for (int i = 0; i < length; ++i)
        dest[i] = random_byte();
      return length;
    }
    return osd_handle_read(s.file, dest, length);
  }

  const size_t stride = c.group + c.skip;
  // Rounded down to whole groups so that no group is split between two reads: for groups of 3 the
  // limit is 65535 bytes, not 65536.
  const int piece_limit = (rom_read_buffer_size / c.group) * c.group;
  size_t at = 0;  // offset of the next group from dest
  for (int left = length; left > 0;) {
    int piece = std::min(left, piece_limit);
    romload_trace("  Reading %X bytes into buffer\n", piece);
    if (s.file) {
      if (osd_handle_read(s.file, s.read_buffer, piece) != piece)
        return 0;
    } else {
      for (int i = 0; i < piece; ++i)
        s.read_buffer[i] = random_byte();
    }
    romload_trace("  Copying to %08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(dest + at)));
    const uint8_t* src = s.read_buffer;
    for (int i = 0; i < piece; i += c.group, at += stride) {
      for (uint32_t j = 0; j < c.group; ++j) {
        // With a reversed group of 2, the file bytes AA BB are stored as BB AA.
        uint8_t& d = dest[at + (c.reverse ? c.group - 1 - j : j)];
        uint8_t byte = src[i + j];
        // Bits outside the mask survive, which lets two files supply the halves of one byte. With
        // mask 0xf0 and shift 4, file byte 0x0A over 0x35 gives 0x05 | 0xA0 = 0xA5.
        d = c.mask == 0xff ? byte : static_cast<uint8_t>((d & ~c.mask) | ((byte << c.shift) & c.mask));
      }
    }
    left -= piece;
  }
  romload_trace("  All done\n");
  return length;
}

// Takes the source as it stands at this point in the list, so the source region must be allocated
// and loaded earlier. Complement and byte swap have not run yet; the copied bytes later get those
// of the target region.
int region_copy_step(RomLoadState& s, const RomModule& entry) {
  uint64_t length = rom_decoded_length(entry.length);
  // For a copy, bits 24-31 hold the source type, so the shift and inherit fields that share these
  // bits do not apply.
  uint32_t source_type = entry.length >> 24;
  uint32_t source_offset = entry.crc_or_value;
  if (entry.offset + length > s.region_length) {
    std::printf("Error in RomModule definition: COPY out of target memory region space\n");
    return 0;
  }
  if (length == 0) {
    std::printf("Error in RomModule definition: COPY has an invalid length\n");
    return 0;
  }
  const uint8_t* source = region_base(static_cast<int>(source_type));
  if (!source) {
    std::printf("Error in RomModule definition: COPY from an invalid region\n");
    return 0;
  }
  if (source_offset + length > region_size(static_cast<int>(source_type))) {
    std::printf("Error in RomModule definition: COPY out of source memory region space\n");
    return 0;
  }
  // memmove: a copy inside one region may overlap.
  std::memmove(s.region_base + entry.offset, source + source_offset, length);
  return 1;
}

void region_finish_load(RomLoadState& s, const RomModule& region) {
  uint32_t flags = region.offset;
  uint32_t type = region.crc_or_value;
  int width = 1 << (flags & RF_WIDTH);
  bool big_endian = flags & RF_HIGH_BYTE_FIRST;
  romload_trace("Post-processing region %02X\n", type);
  romload_trace("+ datawidth=%d little=%d\n", width, !big_endian);
  // A CPU's region follows the bus of the core configured in that position rather than its header
  // flags. An empty CPU position or a missing config leaves the flags in force.
  if (type >= REGION_CPU0 && type < REGION_CPU0 + MAX_CPU && Machine->config) {
    int cpu = static_cast<int>(type - REGION_CPU0);
    uint32_t type_word = Machine->config->cpus[cpu].type_word;
    if (cpu_number_of(type_word) != 0) {
      cpu_bus_layout(type_word & 0xff, width, big_endian);
      romload_trace("+ CPU region #%d: datawidth=%d little=%d\n", cpu, width, !big_endian);
    }
  }
  if (!s.region_base)
    return;
  if (flags & RF_INVERTED) {
    romload_trace("+ Inverting region\n");
    for (uint32_t i = 0; i < s.region_length; ++i)
      s.region_base[i] = static_cast<uint8_t>(~s.region_base[i]);
  }
  // Whole groups only: a tail shorter than the width stays as it is.
  if (width > 1 && big_endian) {
    romload_trace("+ Byte swapping region\n");
    // With width 4, the bytes 11 22 33 44 become 44 33 22 11; in a 10-byte region the last two
    // bytes are left alone.
    for (uint32_t i = 0; i + width <= s.region_length; i += width)
      std::reverse(s.region_base + i, s.region_base + i + width);
  }
}

int missing_rom_report(RomLoadState& s) {
  osd_show_loading_message(nullptr);
  if (s.warnings == 0 && s.errors == 0)
    return 0;
  if (s.errors) {
    report_verdict(s, "ERROR: required files are missing, the game cannot be run.\n");
    run_state.failure_text_shown = 1;  // the report says it all: no general failure text follows
  } else
    report_verdict(s, "WARNING: the game might not run correctly.\n");
  std::fputs(s.report, stdout);

  // With errors the result is already settled, so the prompt comes only for warnings, and not when
  // quiet_host is set.
  if (s.errors == 0 && run_options.quiet_host == 0) {
    std::fputs("Press any key to continue\n", stdout);
    std::fflush(stdout);
    // A closed window or a quit signal at the prompt abandons the run, as
    // Ctrl+C does.
    int ending = osd_key_wait_begin();
    while (!ending) {
      uint32_t code = input_code_poll_new_press();
      // Left Ctrl alone does not end the wait; otherwise it would be over before the C of Ctrl+C
      // could be pressed.
      if (code != IC_NONE && code != IC_KEY_LCONTROL)
        break;
      ending = osd_key_wait_idle();
    }
    if (ending || (input_code_down(IC_KEY_LCONTROL) && input_code_down(IC_KEY_C)))
      return 1;
  }
  if (s.errors) {
    // The slots are cleared along with the memory, so none keeps a pointer to a freed region.
    for (RegionSlot& slot : Machine->regions) {
      std::free(slot.base);
      slot = RegionSlot{};
    }
    return 1;
  }
  return 0;
}

const RomModule* romlist_region_head(const SystemDriver* driver) { return driver ? driver->rom_list : nullptr; }

const RomModule* romlist_region_after(const RomModule* region) {
  if (is_list_end(region))
    return nullptr;
  const RomModule* e = region + 1;
  while (!ends_region(e))
    ++e;
  return e->kind_or_name == ROM_REGION ? e : nullptr;
}

const RomModule* romlist_file_head(const RomModule* region) {
  if (is_list_end(region))
    return nullptr;
  const RomModule* e = region + 1;
  while (!ends_region(e) && !is_file(e))
    ++e;
  return is_file(e) ? e : nullptr;
}

// The search starts one entry past its argument and stops at the region's end, so it works from a
// file entry as well as from a header.
const RomModule* romlist_file_after(const RomModule* file) { return romlist_file_head(file); }

const RomModule* romlist_chunk_head(const RomModule* file) { return is_file(file) ? file : nullptr; }

const RomModule* romlist_chunk_after(const RomModule* chunk) {
  const RomModule* next = chunk + 1;
  return next->kind_or_name == ROM_CONTINUE ? next : nullptr;
}

// Reloads read the same bytes again and are not counted: a ROM_LOAD of 0x4000 with a ROM_CONTINUE
// of 0x4000 gives 0x8000, whatever ROM_RELOAD follows.
uint64_t romlist_file_size(const RomModule* file) {
  uint64_t size = 0;
  for (const RomModule* chunk = romlist_chunk_head(file); chunk; chunk = romlist_chunk_after(chunk))
    size += rom_decoded_length(chunk->length);
  return size;
}

void rom_requirements_print(const RomModule* list, const char* name) {
  if (!list || (name && std::strcmp(name, "nes") == 0))
    return;
  std::printf("This is the list of the ROMs required for driver \"%s\".\nName              Size       Checksum\n",
              name ? name : "");
  for (const RomModule* region = list; region; region = romlist_region_after(region)) {
    for (const RomModule* file = romlist_file_head(region); file; file = romlist_file_after(file)) {
      const char* file_name = rom_file_name(*file);
      int bytes = static_cast<int>(romlist_file_size(file));
      if (file->crc_or_value)
        std::printf("%-12s  %7d bytes  %08x\n", file_name, bytes, file->crc_or_value);
      else
        std::printf("%-12s  %7d bytes  NO GOOD DUMP KNOWN\n", file_name, bytes);
    }
  }
}
