#include "src/machine/hiscore.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "src/hex_digit.h"
#include "src/machine/cpu_table.h"
#include "src/machine/standin.h"
#include "src/osd.h"

void (*cpu_memory_switch_hook)(int cpu) = nullptr;

namespace {

constexpr const char* database_name = "hiscore.dat";
constexpr int line_piece = 47;  // longer lines are read as several lines

struct HiscoreState {
  std::vector<HiscoreRange> ranges;
  std::string system;  // names the score file
  int hiscore_loaded = 0;
};

HiscoreState hiscore;  // the module's only mutable state

// A run of hexadecimal digits (the low 32 bits of it) and the character that
// ends it, which is skipped; at the end of the line every field reads 0.
uint32_t hex_field(const char*& p) {
  uint32_t value = 0;
  for (int d; (d = hex_digit(*p)) >= 0; ++p)
    value = value << 4 | static_cast<uint32_t>(d);
  if (*p)
    ++p;
  return value;
}

bool names_system(const char* line, std::string_view name) {
  return std::strncmp(line, name.data(), name.size()) == 0 && line[name.size()] == ':';
}

// A range line: its first ':' is followed by a hexadecimal digit.
bool is_range_line(const char* line) {
  const char* colon = std::strchr(line, ':');
  return colon && hex_digit(colon[1]) >= 0;
}

// Bytes CPU cpu can address; 0 for a CPU the machine lacks.
uint64_t address_space_of(uint32_t cpu) {
  if (cpu >= static_cast<uint32_t>(cpu_table.cpu_total) || cpu >= MAX_CPU)
    return 0;
  int bits = cpu_slot_row(static_cast<int>(cpu)).addr_bits;
  return bits <= 0 ? 0 : uint64_t{1} << (bits < 32 ? bits : 32);
}

enum ReadState { LOOKING, BEFORE_RANGE, AFTER_RANGE };

// Reads the ranges of one block; false when the block asks for more bytes
// than the list may hold.
bool read_block(FakeFileHandle* file, std::string_view name) {
  char line[line_piece + 1];
  ReadState state = LOOKING;
  int64_t bytes = 0;
  while (osd_handle_line(line, sizeof line, file)) {
    if (state == LOOKING) {
      if (names_system(line, name))
        state = BEFORE_RANGE;
      continue;
    }
    if (!is_range_line(line)) {
      if (state == AFTER_RANGE)
        return true;
      continue;
    }
    state = AFTER_RANGE;
    const char* p = line;
    uint32_t cpu = hex_field(p), address = hex_field(p), length = hex_field(p);
    uint32_t first = hex_field(p), last = hex_field(p);
    if (length == 0 || length > address_space_of(cpu))
      continue;
    bytes += length;
    if (bytes > hiscore_max_bytes)
      return false;
    hiscore.ranges.push_back({static_cast<int>(cpu), address, static_cast<int>(length), static_cast<int>(first),
                              static_cast<int>(last)});
  }
  return true;
}

void switch_memory_to(int cpu) {
  if (cpu_memory_switch_hook)
    cpu_memory_switch_hook(cpu);
}

}  // namespace

int cpu_peek_byte(int cpu, uint32_t address) {
  if (cpu < 0 || cpu >= cpu_table.cpu_total || cpu >= MAX_CPU || !cpu_slot_row(cpu).read_byte)
    return 0;
  int current = slice_cpu_index();
  switch_memory_to(cpu);
  int value = cpu_slot_row(cpu).read_byte(address);
  if (current != cpu)
    switch_memory_to(current);
  return value;
}

void cpu_poke_byte(int cpu, uint32_t address, int value) {
  if (cpu < 0 || cpu >= cpu_table.cpu_total || cpu >= MAX_CPU || !cpu_slot_row(cpu).write_byte)
    return;
  int current = slice_cpu_index();
  switch_memory_to(cpu);
  cpu_slot_row(cpu).write_byte(address, value & 0xff);
  if (current != cpu)
    switch_memory_to(current);
}

// The four main-loop entries also note their call in the stand-in recorder:
// the main loop's tests read the order of its steps there.

void hiscore_read_definitions(const char* system_name) {
  standin_call("hiscore_read_definitions");
  hiscore.ranges.clear();
  hiscore.system = system_name ? system_name : "";
  FakeFileHandle* file = osd_fopen(nullptr, database_name, FK_SCORE_DEFS, 0);
  if (!file)
    return;
  if (!read_block(file, hiscore.system))
    hiscore.ranges.clear();
  osd_handle_close(file);
}

void hiscore_mark_memory() {
  standin_call("hiscore_mark_memory");
  hiscore.hiscore_loaded = 0;
  for (const HiscoreRange& r : hiscore.ranges) {
    cpu_poke_byte(r.cpu_number, r.address, ~r.first);
    cpu_poke_byte(r.cpu_number, r.address + static_cast<uint32_t>(r.length) - 1, ~r.last);
  }
}

int hiscore_memory_ready() {
  for (const HiscoreRange& r : hiscore.ranges) {
    if (cpu_peek_byte(r.cpu_number, r.address) != r.first ||
        cpu_peek_byte(r.cpu_number, r.address + static_cast<uint32_t>(r.length) - 1) != r.last)
      return 0;
  }
  return 1;
}

void hiscore_restore() {
  FakeFileHandle* file = osd_fopen(hiscore.system.c_str(), nullptr, FK_SCORES, 0);
  hiscore.hiscore_loaded = 1;
  if (!file)
    return;
  for (const HiscoreRange& r : hiscore.ranges) {
    std::vector<uint8_t> bytes(static_cast<size_t>(r.length));
    // a short file loads what it holds and leaves the rest as the game set it
    int got = osd_handle_read(file, bytes.data(), r.length);
    for (int i = 0; i < got; ++i)
      cpu_poke_byte(r.cpu_number, r.address + static_cast<uint32_t>(i), bytes[static_cast<size_t>(i)]);
  }
  osd_handle_close(file);
}

void hiscore_store() {
  FakeFileHandle* file = osd_fopen(hiscore.system.c_str(), nullptr, FK_SCORES, 1);
  if (!file)
    return;
  for (const HiscoreRange& r : hiscore.ranges) {
    std::vector<uint8_t> bytes(static_cast<size_t>(r.length));
    for (int i = 0; i < r.length; ++i)
      bytes[static_cast<size_t>(i)] =
          static_cast<uint8_t>(cpu_peek_byte(r.cpu_number, r.address + static_cast<uint32_t>(i)));
    osd_handle_write(file, bytes.data(), r.length);
  }
  osd_handle_close(file);
}

void hiscore_poll() {
  standin_call("hiscore_poll");
  if (!hiscore.ranges.empty() && !hiscore.hiscore_loaded && hiscore_memory_ready())
    hiscore_restore();
}

void hiscore_finish() {
  standin_call("hiscore_finish");
  if (hiscore.hiscore_loaded)
    hiscore_store();
  hiscore.ranges.clear();
  // a second finish before the next reset (a restart asked for, then the end
  // of the run) must not write an empty score file over the saved one
  hiscore.hiscore_loaded = 0;
}

const std::vector<HiscoreRange>& hiscore_ranges() { return hiscore.ranges; }

int hiscore_scores_loaded() { return hiscore.hiscore_loaded; }
