// A CP/M machine just big enough for the Z80 instruction exercisers, for the
// tests and the bench: 64 KB of RAM through the memory system, the program
// at 0x0100, a HALT at 0x0000 (the warm boot ends the run), and at 0x0005 a
// jump to a BDOS stub at 0xFF00 (OUT (0),A; RET) whose port write prints:
// function 2 the character in E, function 9 the string at DE up to '$'. The
// jump's operand, the word at 0x0006, is the top of memory, where the
// program puts its stack.
//
// An exerciser runs its groups from a table of pointers that ends with 0;
// select_group leaves one group in it, so each group can run on its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/cpu/z80/z80.h"
#include "src/memory/memory.h"

namespace cpm {

constexpr uint16_t PROGRAM = 0x0100;
constexpr uint16_t BDOS_STUB = 0xFF00;
constexpr size_t PROGRAM_MAX = 0xE000;  // leaves the stack its room below the stub

inline uint8_t* ram = nullptr;
inline std::string output;  // what the program printed, CRs dropped

inline void print(uint8_t c) {
  if (c != '\r')  // the exercisers end their lines with LF, CR
    output += static_cast<char>(c);
}

inline void bdos_w(uint32_t, int) {
  unsigned function = z80_register_peek(Z80_BC) & 0xFF;
  uint16_t de = static_cast<uint16_t>(z80_register_peek(Z80_DE));
  if (function == 2) {
    print(static_cast<uint8_t>(de));
  } else if (function == 9) {
    for (uint32_t n = 0; n < 0x10000 && ram[de] != '$'; ++n, ++de) print(ram[de]);
  }
}
inline int no_port_r(uint32_t) { return 0xFF; }

constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;
constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;
inline const ReadMapRow readmem[] = {MEMPORT_READ_START(MEM8), {0x0000, 0xFFFF, HANDLER_RAM}, MEMPORT_END()};
inline const WriteMapRow writemem[] = {
    MEMPORT_WRITE_START(MEM8), {0x0000, 0xFFFF, HANDLER_RAM, nullptr, nullptr}, MEMPORT_END<WriteMapRow>()};
inline const ReadMapRow readport[] = {MEMPORT_READ_START(IO8), {0x0000, 0xFFFF, map_fn(no_port_r)},
                                      MEMPORT_END()};
inline const ReadMapRow writeport[] = {MEMPORT_WRITE_START<ReadMapRow>(IO8), {0x0000, 0xFFFF, map_fn(bdos_w)},
                                       MEMPORT_END()};

// The exercisers' folder: a sibling of the repository.
inline std::string data_dir(const std::string& source_dir) { return source_dir + "/../shared/testdata/z80"; }

// A whole file; false when it cannot be read or is longer than limit.
inline bool read_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= limit)
    bytes.insert(bytes.end(), buffer, buffer + n);
  bool ok = !std::ferror(f) && bytes.size() <= limit;
  std::fclose(f);
  return ok;
}

// The program, the warm boot and the BDOS in a cleared memory; a program
// longer than PROGRAM_MAX is cut there.
inline void install(uint8_t* memory, const std::vector<uint8_t>& program) {
  ram = memory;
  output.clear();
  std::memset(ram, 0, 0x10000);
  std::memcpy(ram + PROGRAM, program.data(), program.size() < PROGRAM_MAX ? program.size() : PROGRAM_MAX);
  ram[0x0000] = 0x76;  // HALT
  const uint8_t jump[] = {0xC3, BDOS_STUB & 0xFF, BDOS_STUB >> 8};
  std::memcpy(ram + 0x0005, jump, sizeof jump);
  const uint8_t stub[] = {0xD3, 0x00, 0xC9};  // OUT (0),A; RET
  std::memcpy(ram + BDOS_STUB, stub, sizeof stub);
}

// The group table: the operand of "ld hl,tests" right before the loop
// "ld a,(hl); inc hl; or (hl); jp z,done"; -1 when the program has none.
inline int group_table(const uint8_t* memory) {
  const uint8_t loop[] = {0x7E, 0x23, 0xB6, 0xCA};
  for (uint32_t a = PROGRAM; a + 3 + sizeof loop <= 0x10000; ++a) {
    if (memory[a] == 0x21 && std::memcmp(memory + a + 3, loop, sizeof loop) == 0)
      return memory[a + 1] | memory[a + 2] << 8;
  }
  return -1;
}

inline int group_count(const uint8_t* memory, int table) {
  int n = 0;
  for (uint32_t a = static_cast<uint32_t>(table); a + 1 < 0x10000 && (memory[a] | memory[a + 1]); a += 2) ++n;
  return n;
}

// Group n (from 1) alone: its entry first, then the end of the table.
// False, and memory untouched, when there is no table or group n would lie
// past the end of memory.
inline bool select_group(uint8_t* memory, int table, int n) {
  if (table < 0 || n < 1 || table + 2 * (n > 2 ? n : 2) > 0x10000)
    return false;
  uint8_t* entry = memory + table;
  std::memmove(entry, entry + 2 * (n - 1), 2);
  entry[2] = entry[3] = 0;
  return true;
}

}  // namespace cpm
