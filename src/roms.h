// ROM lists: the entries a driver's rom_list is made of, and the region loader
// of machine preparation. Each entry is four fields {kind or file name, offset,
// length word, crc or value}; the first holds a small kind number or, for a
// file load, the address of the file name (any value above ROM_COPY). The
// loader is not built yet: readroms is a stand-in that loads nothing.
#pragma once

#include <cstdint>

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

// The length word of a length: mantissa in bits 0-7, exponent e in bits 8-10
// (length = mantissa << 4e); lengths that do not fit give 0.
constexpr uint32_t rom_length_word(uint32_t length) {
  for (uint32_t e = 0; e < 8; ++e)
    if ((length >> (4 * e)) < 256 && ((length >> (4 * e)) << (4 * e)) == length)
      return (e << 8) | (length >> (4 * e));
  return 0;
}
static_assert(rom_length_word(0x2000) == 0x220 && rom_length_word(0x80) == 0x80);

constexpr RomModule rom_region(uint32_t length, uint32_t type, uint32_t flags) {
  return {ROM_REGION, flags, length, type};
}
inline RomModule rom_load(const char* name, uint32_t offset, uint32_t length, uint32_t crc) {
  return {reinterpret_cast<uintptr_t>(name), offset, rom_length_word(length), crc};
}
constexpr RomModule rom_end() { return {ROM_TERMINATOR, 0, 0, 0}; }

// The file name of a load entry, or null for the other kinds.
inline const char* rom_file_name(const RomModule& entry) {
  return entry.kind_or_name > ROM_COPY ? reinterpret_cast<const char*>(entry.kind_or_name) : nullptr;
}

int readroms();  // 0 ok, 1 failure: the running system's regions and files
