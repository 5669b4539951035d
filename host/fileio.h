// Handles of the files the host opens for the rest of the program.
#pragma once

#include <cstdint>
#include <cstdio>

// A plain file, or a file held in memory (a zip member unpacked, say).
struct FakeFileHandle {
  FILE* file;      // plain file, or null
  uint8_t* data;   // memory image, or null; belongs to the handle
  uint32_t length;
  uint32_t offset;
  uint32_t crc;
};

// The directory lists of the file layer, from the biospath, samplepath and
// softwarepath texts. Not built yet: stand-ins that keep no list.
void set_rom_sample_paths(const char* biospath, const char* samplepath);
void set_software_paths(const char* softwarepath);
