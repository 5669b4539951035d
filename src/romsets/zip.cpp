// Zip archive reader: end record search, central directory walk, stored and
// raw-deflate members, and the two-slot cache of recently used archives.
#include "src/romsets/zip.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/machine/term_text.h"
#include "src/osd.h"

namespace {

const char* const hint_filesystem = "Your filesystem seems to be corrupt, please check it";
const char* const hint_corrupt = "The zipfile seems to be corrupt, please check it";
const char* const hint_format = "The format of this zipfile is not supported, please recompress it";
const char* const hint_empty = "The zipfile is empty: it holds no files";

// end of central directory: "PK\5\6", then fields up to the comment length at 20
constexpr uint32_t end_record_size = 22;
constexpr uint32_t first_window = 1024;
// central directory header: 46 bytes, then name, extra field and comment
constexpr uint32_t dir_header_size = 46;
// local file header: 30 bytes, its own name and extra lengths at 26 and 28
constexpr uint32_t local_header_size = 30;

constexpr uint32_t inflate_chunk = 16384;  // input read per step; one byte more for the dummy

// A member's uncompressed size is trusted only this far before its buffer is
// allocated. Deflate cannot expand beyond about 1032:1 (a 258-byte match per
// two bits), so a larger claim is corrupt whatever the data holds. Above that,
// 64 MB: the largest files this system takes from archives are ROM and
// cartridge dumps and samples, far smaller, and the handles that carry members
// count their length in 32-bit signed integers.
constexpr uint64_t deflate_max_ratio = 1032;
constexpr uint64_t deflate_slack = 1024;
constexpr uint64_t member_size_cap = 64u << 20;

struct ZipState {
  ZipArchive* mru[2] = {};  // most recent first
  // Archives whose fault has been shown. One lookup tries an archive under
  // several names (by name and by CRC, for the set and its parents), so each
  // broken one is shown once; the log keeps every failing step.
  std::vector<std::string> reported_paths;
};

ZipState zip_state;  // reset by archive_mru_clear

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void report_corrupt(const char* step, const char* path) { archive_report_error(step, hint_corrupt, path); }

// Searches the file's tail for the end record, doubling the window up to the
// whole file; on a hit copies from the signature to the end of the file.
bool find_end_record(ZipArchive* zip) {
  // 64 bits: doubling past 2 GB must reach the file's length, not wrap to 0
  uint64_t window = first_window;
  for (;;) {
    if (window > zip->length)
      window = zip->length;
    if (std::fseek(zip->file, static_cast<long>(zip->length - window), SEEK_SET) != 0)
      return false;
    uint8_t* tail = static_cast<uint8_t*>(std::malloc(window));
    if (!tail)
      return false;
    if (std::fread(tail, 1, window, zip->file) != window) {
      std::free(tail);
      return false;
    }
    // the last signature wins: scanning down from the last place a whole record fits
    for (int64_t at = static_cast<int64_t>(window) - end_record_size; at >= 0; --at) {
      if (tail[at] == 0x50 && tail[at + 1] == 0x4b && tail[at + 2] == 0x05 && tail[at + 3] == 0x06) {
        uint32_t copy_length = static_cast<uint32_t>(window - static_cast<uint64_t>(at));
        zip->end_record = static_cast<uint8_t*>(std::malloc(copy_length));
        if (!zip->end_record) {
          std::free(tail);
          return false;
        }
        std::memcpy(zip->end_record, tail + at, copy_length);
        zip->end_record_length = copy_length;
        std::free(tail);
        return true;
      }
    }
    std::free(tail);
    if (window >= zip->length)
      return false;
    window *= 2;
    log_to_error_file("Retry reading of zip ecd for %d bytes\n", static_cast<int>(window));
  }
}

void decode_end_record(ZipArchive* zip) {
  const uint8_t* p = zip->end_record;
  zip->end_signature = read_u32(p);
  zip->this_disk = read_u16(p + 4);
  zip->directory_disk = read_u16(p + 6);
  zip->disk_entries = read_u16(p + 8);
  zip->total_entries = read_u16(p + 10);
  zip->directory_size = read_u32(p + 12);
  zip->directory_offset = read_u32(p + 16);
  zip->comment_length = read_u16(p + 20);
  // a comment cut short by the end of the file keeps only the bytes present
  uint32_t present = zip->end_record_length - end_record_size;
  if (zip->comment_length > present)
    zip->comment_length = static_cast<uint16_t>(present);
  zip->comment = p + end_record_size;
}

// The entry name's part after its last '/' equals name, ignoring case.
bool base_name_matches(const char* entry_name, const char* name) {
  const char* slash = std::strrchr(entry_name, '/');
  const char* base = slash ? slash + 1 : entry_name;
  for (; *base && *name; ++base, ++name) {
    if (std::toupper(static_cast<unsigned char>(*base)) != std::toupper(static_cast<unsigned char>(*name)))
      return false;
  }
  return *base == *name;
}

bool crc_text_matches(const ArchiveDirEntry* entry, const char* name) {
  if (entry->crc == 0)
    return false;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", entry->crc);
  return std::strcmp(text, name) == 0;
}

// Whether the member's uncompressed size can be true: the compressed data
// must fit in the file, a stored member can hold no more than the file, a
// deflated one no more than deflate can expand to.
bool member_size_plausible(const ZipArchive* zip, const ArchiveDirEntry* entry) {
  if (entry->compressed_size > zip->length)
    return false;
  // a method this reader cannot decode bounds nothing: the read refuses it as unsupported
  if (entry->method != 0 && entry->method != 8)
    return true;
  uint64_t most = entry->method == 8
                      ? static_cast<uint64_t>(entry->compressed_size) * deflate_max_ratio + deflate_slack
                      : zip->length;
  return entry->uncompressed_size <= most;
}

// The member's data, from the stream's position after archive_seek_member_data,
// must lie inside the file.
bool member_data_fits(const ZipArchive* zip, const ArchiveDirEntry* entry) {
  long position = std::ftell(zip->file);
  return position >= 0 && static_cast<uint64_t>(position) + entry->compressed_size <= zip->length;
}

// A member's size claims checked before a buffer is allocated for it: 0, or
// -3 for a claim the archive cannot hold, -2 for one over the cap (reported).
int member_size_check(ZipArchive* zip, const ArchiveDirEntry* entry) {
  if (!member_size_plausible(zip, entry)) {
    report_corrupt("Uncompressed size larger than the archive can hold", zip->path);
    return -3;
  }
  // a size the data can hold is no fault of the archive: the member is too large to load
  if (entry->uncompressed_size > member_size_cap) {
    char hint[300];
    std::snprintf(hint, sizeof hint, "The file %s in it is too large to load (%u bytes, at most %u)", entry->name,
                  static_cast<unsigned>(entry->uncompressed_size), static_cast<unsigned>(member_size_cap));
    archive_report_error("Uncompressed size over the 64 MB limit", hint, zip->path);
    return -2;
  }
  return 0;
}

// The member as it came out of the archive, against the CRC the directory
// records for it: a stored member's bytes are never checked by anything
// else, and a damaged deflate stream can still decode to the right length.
bool member_crc_matches(ZipArchive* zip, const ArchiveDirEntry* entry, const uint8_t* data) {
  uint32_t crc = static_cast<uint32_t>(crc32(0L, data, entry->uncompressed_size));
  if (crc == entry->crc)
    return true;
  char step[300];
  std::snprintf(step, sizeof step, "Data of %s fails its CRC check (%08x, the directory records %08x)", entry->name,
                crc, entry->crc);
  report_corrupt(step, zip->path);
  return false;
}

// The entry whose base name is member, else the one whose CRC is crc (when
// not 0); the stream is closed either way.
const ArchiveDirEntry* find_member_by_name_or_crc(ZipArchive*& zip, const char* zip_path, const char* member,
                                                  uint32_t crc) {
  while (const ArchiveDirEntry* entry = archive_next_entry(zip)) {
    if (base_name_matches(entry->name, member)) {
      archive_file_close(zip);
      return entry;
    }
  }
  archive_file_close(zip);
  zip = archive_mru_get(zip_path);  // rewinds it
  if (!zip || crc == 0)
    return nullptr;
  while (const ArchiveDirEntry* entry = archive_next_entry(zip)) {
    if (entry->crc == crc) {
      archive_file_close(zip);
      return entry;
    }
  }
  archive_file_close(zip);
  return nullptr;
}

int mru_slot_of(const ZipArchive* zip) {
  for (int slot = 0; slot < 2; ++slot) {
    if (zip_state.mru[slot] && zip_state.mru[slot] == zip)
      return slot;
  }
  return -1;
}

}  // namespace

void archive_report_error(const char* step, const char* hint, const char* zip_path) {
  bool shown = false;
  for (const std::string& path : zip_state.reported_paths)
    shown = shown || path == zip_path;
  if (!shown) {
    term_printf(stdout, "Error in zipfile %s\n%s\n", zip_path, hint);
    zip_state.reported_paths.emplace_back(zip_path);
  }
  log_to_error_file("Error in zipfile %s: %s\n", zip_path, step);
}

ZipArchive* archive_open(const char* path) {
  ZipArchive* zip = static_cast<ZipArchive*>(std::calloc(1, sizeof(ZipArchive)));
  if (!zip)
    return nullptr;
  auto fail = [zip, path](const char* step, const char* hint) -> ZipArchive* {
    if (step)
      archive_report_error(step, hint, path);
    archive_close(zip);
    return nullptr;
  };

  zip->file = osd_open_regular(path, "rb");
  if (!zip->file)
    return fail("Opening for reading", hint_filesystem);
  if (std::fseek(zip->file, 0, SEEK_END) != 0)
    return fail("Seeking to end", hint_filesystem);
  long length = std::ftell(zip->file);
  // zip offsets are 32-bit: a longer file cannot be read as one
  if (length < 0 || static_cast<unsigned long>(length) > UINT32_MAX)
    return fail("Get file size", hint_filesystem);
  zip->length = static_cast<uint32_t>(length);
  if (zip->length == 0)
    return fail("Empty file", hint_corrupt);

  if (!find_end_record(zip))
    return fail("Reading ECD (end of central directory)", hint_corrupt);
  decode_end_record(zip);
  if (zip->this_disk != zip->directory_disk || zip->disk_entries != zip->total_entries)
    return fail("Cannot span disks", hint_format);
  // no entries: the archive is empty, not of a format to recompress (the log keeps the step)
  if (zip->total_entries == 0)
    return fail("Cannot span disks", hint_empty);

  // the directory must lie inside the file before anything is allocated for it
  if (zip->directory_offset > zip->length)
    return fail("Seeking to central directory", hint_corrupt);
  if (zip->directory_size > zip->length - zip->directory_offset)
    return fail("Reading central directory", hint_corrupt);
  if (std::fseek(zip->file, static_cast<long>(zip->directory_offset), SEEK_SET) != 0)
    return fail("Seeking to central directory", hint_corrupt);
  zip->directory = static_cast<uint8_t*>(std::malloc(zip->directory_size ? zip->directory_size : 1));
  if (!zip->directory)
    return fail(nullptr, nullptr);
  if (std::fread(zip->directory, 1, zip->directory_size, zip->file) != zip->directory_size)
    return fail("Reading central directory", hint_corrupt);

  zip->cursor = 0;
  zip->entry.name = nullptr;
  size_t path_length = std::strlen(path);
  zip->path = static_cast<char*>(std::malloc(path_length + 1));
  if (!zip->path)
    return fail(nullptr, nullptr);
  std::memcpy(zip->path, path, path_length + 1);
  return zip;
}

ArchiveDirEntry* archive_next_entry(ZipArchive* zip) {
  if (zip->cursor >= zip->directory_size)
    return nullptr;
  const uint64_t left = zip->directory_size - zip->cursor;
  const uint8_t* p = zip->directory + zip->cursor;
  if (left < dir_header_size || dir_header_size + read_u16(p + 28) > left) {
    report_corrupt("Invalid filename length in directory", zip->path);
    return nullptr;
  }
  ArchiveDirEntry& e = zip->entry;
  e.signature = read_u32(p);
  e.version_made_by = p[4];
  e.host_made_by = p[5];
  e.version_needed = p[6];
  e.host_needed = p[7];
  e.flags = read_u16(p + 8);
  e.method = read_u16(p + 10);
  e.time = read_u16(p + 12);
  e.date = read_u16(p + 14);
  e.crc = read_u32(p + 16);
  e.compressed_size = read_u32(p + 20);
  e.uncompressed_size = read_u32(p + 24);
  e.name_length = read_u16(p + 28);
  e.extra_length = read_u16(p + 30);
  e.comment_length = read_u16(p + 32);
  e.disk_number_start = read_u16(p + 34);
  e.internal_attributes = read_u16(p + 36);
  e.external_attributes = read_u32(p + 38);
  e.local_header_offset = read_u32(p + 42);

  std::free(e.name);
  e.name = static_cast<char*>(std::malloc(e.name_length + 1u));
  if (!e.name)
    return nullptr;
  std::memcpy(e.name, p + dir_header_size, e.name_length);
  e.name[e.name_length] = '\0';

  // past the directory's end when extra or comment overrun it: the walk ends there
  uint64_t next = zip->cursor + uint64_t{dir_header_size} + e.name_length + e.extra_length + e.comment_length;
  zip->cursor = next > zip->directory_size ? zip->directory_size : static_cast<uint32_t>(next);
  return &e;
}

void archive_close(ZipArchive* zip) {
  if (!zip)
    return;
  std::free(zip->entry.name);
  std::free(zip->directory);
  std::free(zip->end_record);
  std::free(zip->path);
  if (zip->file)
    std::fclose(zip->file);
  std::free(zip);
}

void archive_rewind(ZipArchive* zip) { zip->cursor = 0; }

int archive_file_close(ZipArchive* zip) {
  if (!zip->file)
    return 0;
  int result = std::fclose(zip->file);
  zip->file = nullptr;
  return result;
}

int archive_seek_member_data(ZipArchive* zip, const ArchiveDirEntry* entry) {
  if (!zip->file) {
    zip->file = osd_open_regular(zip->path, "rb");
    if (!zip->file)
      return -1;
  }
  const uint64_t header = entry->local_header_offset;
  if (header > zip->length || std::fseek(zip->file, static_cast<long>(header), SEEK_SET) != 0) {
    report_corrupt("Seeking to header", zip->path);
    return -1;
  }
  uint8_t local[local_header_size];
  if (header + local_header_size > zip->length || std::fread(local, 1, local_header_size, zip->file) != local_header_size) {
    report_corrupt("Reading header", zip->path);
    return -1;
  }
  const uint64_t data = header + local_header_size + read_u16(local + 26) + read_u16(local + 28);
  if (data > zip->length || std::fseek(zip->file, static_cast<long>(data), SEEK_SET) != 0) {
    report_corrupt("Seeking to compressed data", zip->path);
    return -1;
  }
  return 0;
}

int archive_inflate_member(FILE* file, uint32_t compressed_size, uint8_t* out_buffer, uint32_t out_size) {
  z_stream stream{};
  stream.next_out = out_buffer;
  stream.avail_out = out_size;
  int err = inflateInit2(&stream, -MAX_WBITS);  // raw deflate: no zlib header or trailer
  if (err != Z_OK) {
    log_to_error_file("inflateInit error: %d\n", err);
    return -1;
  }
  uint8_t* input = static_cast<uint8_t*>(std::malloc(inflate_chunk + 1));
  if (!input) {
    inflateEnd(&stream);
    return -1;
  }
  uint32_t left = compressed_size;
  for (;;) {
    if (left == 0) {
      log_to_error_file("inflate error: compressed size too small\n");
      break;
    }
    uint32_t count = left < inflate_chunk ? left : inflate_chunk;
    if (std::fread(input, 1, count, file) != count)
      break;
    left -= count;
    stream.next_in = input;
    stream.avail_in = count;
    if (left == 0) {
      // zlib may need one byte past the stream's end to finish it
      input[count] = 0;
      stream.avail_in = count + 1;
    }
    err = inflate(&stream, Z_NO_FLUSH);
    if (err == Z_STREAM_END) {
      std::free(input);
      err = inflateEnd(&stream);
      if (err != Z_OK) {
        log_to_error_file("inflateEnd error: %d\n", err);
        return -1;
      }
      if (stream.avail_out != 0 || left != 0) {
        log_to_error_file("zip size mismatch. %i\n", static_cast<int>(left));
        return -1;
      }
      return 0;
    }
    if (err != Z_OK) {
      log_to_error_file("inflate error: %d\n", err);
      break;
    }
  }
  std::free(input);
  inflateEnd(&stream);
  return -1;
}

int archive_read_stored_member(ZipArchive* zip, const ArchiveDirEntry* entry, uint8_t* out_buffer) {
  if (entry->compressed_size != entry->uncompressed_size) {
    report_corrupt("Wrong uncompressed size in store compression", zip->path);
    return -3;
  }
  if (archive_seek_member_data(zip, entry) != 0)
    return -1;
  if (!member_data_fits(zip, entry) ||
      std::fread(out_buffer, 1, entry->compressed_size, zip->file) != entry->compressed_size) {
    report_corrupt("Reading compressed data", zip->path);
    return -1;
  }
  return 0;
}

namespace {

int read_member_data(ZipArchive* zip, const ArchiveDirEntry* entry, uint8_t* out_buffer) {
  if (entry->method == 0)
    return archive_read_stored_member(zip, entry, out_buffer);
  if (entry->method != 8) {
    archive_report_error("Compression method unsupported", hint_format, zip->path);
    return -2;
  }
  if (entry->version_needed > 20) {
    archive_report_error("Version too new", hint_format, zip->path);
    return -2;
  }
  if (entry->host_needed != 0) {
    archive_report_error("OS not supported", hint_format, zip->path);
    return -2;
  }
  if (entry->disk_number_start != zip->this_disk) {
    archive_report_error("Cannot span disks", hint_format, zip->path);
    return -2;
  }
  if (archive_seek_member_data(zip, entry) != 0)
    return -1;
  if (!member_data_fits(zip, entry) ||
      archive_inflate_member(zip->file, entry->compressed_size, out_buffer, entry->uncompressed_size) != 0) {
    report_corrupt("Inflating compressed data", zip->path);
    return -3;
  }
  return 0;
}

}  // namespace

int archive_read_member(ZipArchive* zip, const ArchiveDirEntry* entry, uint8_t* out_buffer) {
  int result = read_member_data(zip, entry, out_buffer);
  if (result == 0 && !member_crc_matches(zip, entry, out_buffer))
    return -3;
  return result;
}

int archive_check_member(ZipArchive* zip, const ArchiveDirEntry* entry) {
  if (int checked = member_size_check(zip, entry); checked != 0)
    return checked;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(entry->uncompressed_size ? entry->uncompressed_size : 1));
  if (!buffer)
    return -1;
  int result = archive_read_member(zip, entry, buffer);
  std::free(buffer);
  return result;
}

ZipArchive* archive_mru_get(const char* path) {
  for (int slot = 0; slot < 2; ++slot) {
    ZipArchive* zip = zip_state.mru[slot];
    if (zip && std::strcmp(zip->path, path) == 0) {
      zip->cursor = 0;
      if (slot == 1) {
        zip_state.mru[1] = zip_state.mru[0];
        zip_state.mru[0] = zip;
      }
      return zip;
    }
  }
  ZipArchive* zip = archive_open(path);
  if (!zip)
    return nullptr;
  archive_close(zip_state.mru[1]);
  zip_state.mru[1] = zip_state.mru[0];
  zip_state.mru[0] = zip;
  return zip;
}

void archive_mru_drop(ZipArchive* zip) {
  int slot = mru_slot_of(zip);
  if (slot >= 0)
    zip_state.mru[slot] = nullptr;
  archive_close(zip);
}

void archive_mru_clear() {
  for (ZipArchive* zip : zip_state.mru)
    archive_close(zip);
  zip_state = ZipState{};  // the shown paths' storage goes too
}

int load_zipped_file(const char* zip_path, const char* member, uint8_t** out_buffer, uint32_t* out_length) {
  ZipArchive* zip = archive_mru_get(zip_path);
  if (!zip)
    return -1;
  while (const ArchiveDirEntry* entry = archive_next_entry(zip)) {
    if (!base_name_matches(entry->name, member) && !crc_text_matches(entry, member))
      continue;
    *out_length = entry->uncompressed_size;
    if (int checked = member_size_check(zip, entry); checked != 0) {
      // a directory that lies about sizes is dropped; a member merely too large is not
      if (checked == -3)
        archive_mru_drop(zip);
      else
        archive_file_close(zip);
      return -1;
    }
    // one byte at least, so an empty member still gets a buffer of its own
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(*out_length ? *out_length : 1));
    if (!buffer) {
      std::printf("load_zipped_file(): Unable to allocate %d bytes of RAM\n", static_cast<int>(*out_length));
      archive_mru_drop(zip);
      return -1;
    }
    if (archive_read_member(zip, entry, buffer) != 0) {
      std::free(buffer);
      archive_mru_drop(zip);
      return -1;
    }
    *out_buffer = buffer;
    archive_file_close(zip);
    return 0;
  }
  // a walk cut short by a bad entry has been reported as the archive's fault
  const bool whole_walk = zip->cursor >= zip->directory_size;
  archive_file_close(zip);
  return whole_walk ? zip_member_absent : -1;
}

namespace {

// The member's length and CRC from the directory; with check, only once its
// data has been found to have that CRC.
int member_crc(const char* zip_path, const char* member, uint32_t* out_length, uint32_t* crc, bool check) {
  ZipArchive* zip = archive_mru_get(zip_path);
  if (!zip)
    return -1;
  const ArchiveDirEntry* found = find_member_by_name_or_crc(zip, zip_path, member, *crc);
  if (!found)
    return -1;
  if (check) {
    int checked = archive_check_member(zip, found);
    archive_file_close(zip);
    if (checked != 0)
      return -1;
  }
  *out_length = found->uncompressed_size;
  *crc = found->crc;
  return 0;
}

}  // namespace

int archive_member_crc(const char* zip_path, const char* member, uint32_t* out_length, uint32_t* crc) {
  return member_crc(zip_path, member, out_length, crc, false);
}

int archive_member_crc_checked(const char* zip_path, const char* member, uint32_t* out_length, uint32_t* crc) {
  return member_crc(zip_path, member, out_length, crc, true);
}
