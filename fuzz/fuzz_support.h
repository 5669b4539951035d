// What the fuzz targets and the seed writer share: a scratch folder of the
// process's own, whole-file writes into it, a state-save layout and the
// key/value sections that both sides use, and a small zip archive builder for
// the seeds.
//
// Readers log through the error log: the targets switch it on so that the
// formatting of every log line runs on fuzzed data too (fuzz/run.sh throws
// the output away).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/input/inputports.h"
#include "src/machine/state.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// A folder made at the first call, removed at exit; each process has its own,
// so targets run side by side never see each other's files.
inline const std::string& scratch() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "plen-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  // Registered once dir is complete, so that it runs before dir is destroyed.
  static const bool removed_at_exit = std::atexit([] { std::filesystem::remove_all(dir); }) == 0;
  (void)removed_at_exit;
  return dir;
}

inline std::string scratch_path(const std::string& name) { return scratch() + "/" + name; }

// Replaces the file with the bytes; aborts when it cannot (the run would
// test nothing).
inline void write_file(const std::string& path, const void* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

inline void write_file(const std::string& path, const Bytes& bytes) { write_file(path, bytes.data(), bytes.size()); }

inline uint32_t crc_of(const void* data, size_t size) {
  return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// ---- the type-walk layout of the state target ----

// Items of every type, two tags (the machine's and one CPU's) and several
// instances, so that a load walks each copy path, also those of the types
// the machine's own layout does not use.
struct StateItems {
  uint8_t u8[5];
  int8_t i8[3];
  uint16_t u16[4];
  int16_t i16[2];
  uint32_t u32[3];
  int32_t i32[2];
  int number;
  double real[2];
  uint8_t cpu_registers[16];
};

inline StateItems state_items;

inline void state_layout_register() {
  state_registry_tag_set(0);
  state_item_u8("memory", 0, "ram", state_items.u8, 5);
  state_item_i8("memory", 0, "signed", state_items.i8, 3);
  state_item_u16("sound", 1, "tone", state_items.u16, 4);
  state_item_i16("sound", 1, "level", state_items.i16, 2);
  state_item_u32("timer", 0, "count", state_items.u32, 3);
  state_item_i32("timer", 24, "delta", state_items.i32, 2);
  state_item_int("video", 0, "mode", &state_items.number);
  state_item_double("video", 2, "rate", state_items.real, 2);
  state_registry_tag_set(1);
  state_item_u8("z80", 0, "registers", state_items.cpu_registers, 16);
  state_registry_tag_set(0);
}

// ---- the key/value files of the kvfile target ----

// The database lines looked up: the BIOS's CRC under the system and its clone.
struct DatabaseLookup {
  uint32_t crc;
  const char* section;
};
constexpr DatabaseLookup database_lookups[] = {{0x3aa93ef3, "coleco"}, {0x39bb16fc, "colecoa"}};

// Sections in file order (reading only goes forward), each with the keys
// "name" (a string), "bytes", "words", "longs" and "table" (arrays; "table"
// long enough to be written in rows).
struct KvSection {
  const char* name;
  int index;
};
constexpr KvSection kv_sections[] = {{"settings", 0}, {"counters", 2}, {"Settings", 3}};
constexpr int kv_text_size = 64;
constexpr int kv_short_count = 5;
constexpr int kv_long_count = 40;

// ---- the port list of the settings-file target ----

// A row of every kind whose handling reads past the row itself: analog pairs,
// an impulse, a flip-flop, a 4-way stick, a switch with its settings, a key
// of its own. The system is named "fuzz".
inline const InputPortDef portconfig_ports[] = {
    {0, 0, PORT_START, nullptr},
    {0x01, 0x01, IPT_BUTTON_1, IP_NAME_FROM_TABLE},
    {0x02, 0x00, IPT_BUTTON_2 | IPF_FLIPFLOP, "Flip"},
    {0x04, 0x00, (IPT_BUTTON_1 + 2) | IPF_IMPULSE | (3 << 8), "Pulse"},
    {0x08, 0x08, IPT_STICK_UP | IPF_NO_DIAGONALS, IP_NAME_FROM_TABLE},
    {0x30, 0x10, IPT_DIP_NAME, "Lives"},
    {0x10, 0x10, IPT_DIP_SETTING, "3"},
    {0x20, 0x20, IPT_DIP_SETTING, "5"},
    {0x40, 0x40, IPT_TILT_SWITCH, "Key"},
    {IC_KEY_A, IC_JOY1_BUTTON1, IPT_CONTINUATION, nullptr},
    {0, 0, PORT_START, nullptr},
    {0xff, 0x80, IPT_PADDLE, "Paddle"},
    {0x10, 0xf0, ipt_analog_params(50, 4), nullptr},
    {0, 0, PORT_START, nullptr},
    {0xff, 0x00, IPT_PEDAL | IPF_PLAYER2, "Pedal"},
    {0x00, 0xff, ipt_analog_params(100, 8), nullptr},
    {0, 0, IPT_TERMINATOR, nullptr},
};

// ---- zip archives, for the seeds ----

struct ZipMember {
  std::string name;
  Bytes data;
  bool deflate;
  std::optional<uint32_t> recorded_crc = {};  // what the headers say, when not the data's own CRC
};

inline void put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(Bytes& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

inline Bytes raw_deflate(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Local headers with their data, the central directory and its end record,
// as the zip tool lays them out (version 20, MS-DOS host, no extra fields).
inline Bytes zip_archive(const std::vector<ZipMember>& members, const std::string& comment = "") {
  Bytes out, directory;
  for (const ZipMember& m : members) {
    Bytes stored = m.deflate ? raw_deflate(m.data) : m.data;
    uint32_t offset = static_cast<uint32_t>(out.size());
    uint32_t crc = m.recorded_crc.value_or(crc_of(m.data.data(), m.data.size()));
    auto common = [&](Bytes& b) {
      put16(b, 20);  // version needed
      put16(b, 0);   // flags
      put16(b, m.deflate ? 8 : 0);
      put16(b, 0x6000);  // time
      put16(b, 0x2b21);  // date
      put32(b, crc);
      put32(b, static_cast<uint32_t>(stored.size()));
      put32(b, static_cast<uint32_t>(m.data.size()));
      put16(b, static_cast<uint32_t>(m.name.size()));
      put16(b, 0);  // extra field
    };
    put32(out, 0x04034b50);
    common(out);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), stored.begin(), stored.end());
    put32(directory, 0x02014b50);
    put16(directory, 20);  // made by
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory.insert(directory.end(), m.name.begin(), m.name.end());
  }
  uint32_t directory_offset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(members.size()));
  put16(out, static_cast<uint32_t>(members.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, static_cast<uint32_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

}  // namespace fuzz
