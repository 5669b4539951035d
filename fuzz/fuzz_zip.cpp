// The zip reader on any file: the directory walk with every member's data
// checked against its CRC (as the ROM identification does), then every member
// loaded by name and by its CRC text and asked for its length and CRC, from
// the directory and after the data check, as the file layer does for a ROM
// set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/romsets/zip.h"

namespace {

constexpr int max_members = 32;  // enough to reach every path; keeps a run quick

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  static const std::string path = fuzz::scratch_path("set.zip");
  fuzz::write_file(path, data, size);

  std::vector<std::string> names;
  std::vector<uint32_t> crcs;
  if (ZipArchive* zip = archive_open(path.c_str())) {
    while (const ArchiveDirEntry* entry = archive_next_entry(zip)) {
      if (static_cast<int>(names.size()) == max_members)
        break;
      names.emplace_back(entry->name);
      crcs.push_back(entry->crc);
      archive_check_member(zip, entry);
    }
    archive_close(zip);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    char crc_text[9];
    std::snprintf(crc_text, sizeof crc_text, "%08x", crcs[i]);
    for (const char* member : {names[i].c_str(), static_cast<const char*>(crc_text)}) {
      uint8_t* buffer = nullptr;
      uint32_t length = 0;
      if (load_zipped_file(path.c_str(), member, &buffer, &length) == 0)
        std::free(buffer);
    }
    uint32_t length = 0, crc = crcs[i];
    archive_member_crc(path.c_str(), names[i].c_str(), &length, &crc);
    crc = crcs[i];
    archive_member_crc_checked(path.c_str(), names[i].c_str(), &length, &crc);
  }
  // A name no member has: the lookup falls back to the CRC.
  if (!crcs.empty()) {
    uint32_t length = 0, crc = crcs.back();
    archive_member_crc(path.c_str(), "no such member", &length, &crc);
  }
  // The cache keeps archives open by path: the next input reuses the path.
  archive_mru_clear();
  return 0;
}
