// Zip archive reader: single-disk archives with stored (method 0) or
// deflated (method 8) members. The host's file layer loads set members
// through load_zipped_file and asks for their length and CRC through
// archive_member_crc_checked; whole archives are walked with archive_open,
// archive_next_entry and archive_close. Every member read is checked against
// the CRC-32 its directory entry records: one whose data differs is a corrupt
// member, never passed on. Failures print "Error in zipfile <path>" and a
// hint on standard output, once per archive (until archive_mru_clear), and
// log the step every time.
#pragma once

#include <cstdint>
#include <cstdio>

// The decoded current entry of an archive's central directory.
struct ArchiveDirEntry {
  uint32_t signature;
  uint8_t version_made_by;
  uint8_t host_made_by;
  uint8_t version_needed;
  uint8_t host_needed;
  uint16_t flags;
  uint16_t method;
  uint16_t time;
  uint16_t date;
  uint32_t crc;
  uint32_t compressed_size;
  uint32_t uncompressed_size;
  uint16_t name_length;
  uint16_t extra_length;
  uint16_t comment_length;
  uint16_t disk_number_start;
  uint16_t internal_attributes;
  uint32_t external_attributes;
  uint32_t local_header_offset;
  char* name;  // zero-terminated copy, replaced at every step
};

// One open archive: its end record and whole central directory in memory.
struct ZipArchive {
  char* path;
  FILE* file;          // null while closed between loads; reopened on demand
  uint32_t length;     // file length in bytes
  uint8_t* end_record; // bytes from the end record's signature to the end of the file
  uint32_t end_record_length;
  uint32_t end_signature;
  uint16_t this_disk;
  uint16_t directory_disk;
  uint16_t disk_entries;
  uint16_t total_entries;
  uint32_t directory_size;
  uint32_t directory_offset;
  uint16_t comment_length;
  const uint8_t* comment;  // points into end_record
  uint8_t* directory;
  uint32_t cursor;         // offset in directory of the next entry
  ArchiveDirEntry entry;
};

ZipArchive* archive_open(const char* path);          // null on failure (reported)
ArchiveDirEntry* archive_next_entry(ZipArchive* zip);  // null at the end or on a bad entry
void archive_close(ZipArchive* zip);
void archive_rewind(ZipArchive* zip);                // back to the first entry
int archive_file_close(ZipArchive* zip);             // closes the stream only
int archive_seek_member_data(ZipArchive* zip, const ArchiveDirEntry* entry);  // 0, or -1
// out_buffer holds uncompressed_size bytes: 0, -1 read or seek failure, -2
// unsupported member, -3 corrupt member (data whose CRC-32 is not the one the
// directory records included).
int archive_read_member(ZipArchive* zip, const ArchiveDirEntry* entry, uint8_t* out_buffer);
// Reads the entry's member into a scratch buffer after the size checks of
// load_zipped_file and discards it: 0 when its data is whole and has the CRC
// the directory records, else archive_read_member's failure (-2 also for a
// member over the size cap), reported.
int archive_check_member(ZipArchive* zip, const ArchiveDirEntry* entry);
int archive_read_stored_member(ZipArchive* zip, const ArchiveDirEntry* entry, uint8_t* out_buffer);
int archive_inflate_member(FILE* file, uint32_t compressed_size, uint8_t* out_buffer, uint32_t out_size);
void archive_report_error(const char* step, const char* hint, const char* zip_path);

// The two most recently used archives stay open records.
ZipArchive* archive_mru_get(const char* path);  // cached (rewound) or newly opened; null on failure
void archive_mru_drop(ZipArchive* zip);         // closes it and clears its slot
void archive_mru_clear();                       // closes both cached archives, forgets the faults shown

// Loads the member whose base name matches without regard to case, or whose
// CRC in "%08x" form equals member, into a new malloc'd buffer the caller
// owns: 0; zip_member_absent when the archive reads but holds no such member
// (nothing is reported); else -1. A member claiming more bytes than its
// archive could hold is refused as corrupt, one over 64 MB as too large,
// before anything is allocated.
constexpr int zip_member_absent = -2;
int load_zipped_file(const char* zip_path, const char* member, uint8_t** out_buffer, uint32_t* out_length);
// Length and CRC of the member named member, else of the one whose CRC is
// *crc (when not 0), as the directory records them: 0, or -1.
int archive_member_crc(const char* zip_path, const char* member, uint32_t* out_length, uint32_t* crc);
// The same, only once the member's data has been read and found to have that
// CRC (archive_check_member): a damaged member is reported and gives -1, so
// an audit never counts it as good.
int archive_member_crc_checked(const char* zip_path, const char* member, uint32_t* out_length, uint32_t* crc);
