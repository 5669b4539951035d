// Handles of the files the host opens for the rest of the program.
#pragma once

#include <cstdint>
#include <cstdio>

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
};

// The directory lists of the file layer, from the biospath, samplepath and
// softwarepath texts. Not built yet: stand-ins that keep no list.
void set_rom_sample_paths(const char* biospath, const char* samplepath);
void set_software_paths(const char* softwarepath);
