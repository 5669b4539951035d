// The host's file layer: where every file of the emulation is looked for and
// how it is opened (osd_fopen and the probes of src/osd.h).
//
// ROMs, samples and software images are searched through ";"-separated
// directory lists, as loose files, in folders named after the system or the
// file's extension, and inside zip archives; the other kinds live at fixed
// places built from the directory options. Every existence test of a lookup
// goes through a most-recently-used cache of status queries, sized when the
// lists are first set: 6 entries per ROM directory plus 6. A path this layer
// creates or writes is dropped from the cache at once, so the next lookup sees
// the file. Paths are built in 260-byte buffers; a path that does not fit is
// refused, never cut.
#pragma once

#include <cstdint>
#include <cstdio>

#include "src/host/platform/fs.h"

// What osd_fopen hands out: a plain stream (kind 0), a whole file loaded
// into memory (kind 1) or a zip member unpacked into memory (kind 2). The
// memory kinds read from data at offset; reads that pass the end set eof.
struct FakeFileHandle {
  FILE* file;      // kind 0: the open stream
  uint8_t* data;   // kinds 1 and 2: the image, owned by the handle
  int32_t offset;  // read position in data
  int32_t length;  // bytes in data
  int32_t kind;
  uint32_t crc;    // CRC-32 of data for the directory-list lookups, else 0
  int32_t eof;
  char* replaces;    // a replacing write (src/host/safefile.h): the file it replaces when closed whole (malloc'd)
  char* named;       // a replacing write: the name it was asked for, for its report (malloc'd)
  int write_flags;   // a replacing write: FileWriteFlags
  int write_error;   // a replacing write: errno of the first write that fell short, else 0
};

constexpr int file_path_size = 260;  // bytes of every path buffer, terminator included

// The directory lists, from the biospath and samplepath texts (the first call
// also creates the status cache) and from the softwarepath text. Null = ".".
void set_rom_sample_paths(const char* biospath, const char* samplepath);
void set_software_paths(const char* softwarepath);

// Splits text (null = ".") at ";" into the pieces of a fresh copy, skipping
// empty pieces: returns the copy (old_copy reallocated), the pieces in
// *array (reallocated) and their number in *count.
char* decompose(char* old_copy, int* count, const char* text, char*** array);

// The status query through the cache: 0 and *out filled when the path exists,
// else non-zero. Misses are remembered too.
int stat_memo(const char* path, plat::fs::Stat* out);

// Loads a regular file whole: 0 with its length and CRC-32 (and the malloc'd
// bytes in *buffer when buffer is given, else freed), or -1.
int load_whole_file(const char* path, uint8_t** buffer, int32_t* length, uint32_t* crc);

// One step of the directory-list lookups on dir[/sub1][/sub2]/file (sub1, sub2
// may be null; the folder must exist): with zip, member of the archive named
// like the path with its extension replaced by ".zip" (kind 2); else with
// load_whole, the file in memory (kind 1); else the file opened with mode, an
// ImageOpenMode (kind 0; modes 1 and 3 create a missing file). 1 when the
// handle now holds the file, else 0.
int try_open_in_dir(FakeFileHandle* handle, const char* dir, const char* sub1, const char* sub2,
                    const char* file, const char* member, int load_whole, int zip, int mode);

// Ends a replacing write (file_write_close) and lets the next lookups see
// the file: 0 when it was replaced whole, else -1 (reported).
int replacing_write_finish(FakeFileHandle* handle);

// Tests: forgets the lists, the cache and the set-existence memory, as at start.
void file_layer_reset();
