// The key/value file reader on any file: first as a CRC database (the
// lookups of an image's line, under the system and its clone), then through
// every getter in the sections and keys that the seed writer uses (see
// fuzz_support.h), strings and arrays of all three widths, short and long.
#include <cstdint>
#include <cstdlib>

#include "src/devices/device.h"
#include "src/devices/image.h"
#include "src/devices/kvfile.h"
#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  static const std::string path = fuzz::scratch_path("coleco.crc");
  fuzz::write_file(path, data, size);

  for (const fuzz::DatabaseLookup& lookup : fuzz::database_lookups) {
    ImageRecord record{};
    record.crc = lookup.crc;
    crc_database_lookup(path.c_str(), &record, lookup.section);
    for (char* field : record.info)
      std::free(field);
  }

  KvFile* file = kvfile_open_read(path.c_str());
  if (!file)
    return 0;
  char text[fuzz::kv_text_size];
  uint8_t bytes[fuzz::kv_long_count];
  uint16_t words[fuzz::kv_long_count];
  uint32_t longs[fuzz::kv_long_count];
  for (const fuzz::KvSection& s : fuzz::kv_sections) {
    kvfile_string_value(file, s.name, s.index, "name", text, sizeof text);
    kvfile_u8_values(file, s.name, s.index, "bytes", bytes, fuzz::kv_short_count);
    kvfile_u16_values(file, s.name, s.index, "words", words, fuzz::kv_long_count);
    kvfile_u32_values(file, s.name, s.index, "longs", longs, fuzz::kv_long_count);
    kvfile_u8_values(file, s.name, s.index, "table", bytes, fuzz::kv_long_count);
  }
  kvfile_close(file);
  return 0;
}
