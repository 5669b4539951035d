// The history and information file reader on any file: the input is written
// as the history file and, cut in two, as the information file, indexed
// afresh, and the text asked for each listed system and a clone of the first
// into a roomy buffer and a small one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/machine/machine.h"
#include "src/run/wiring.h"
#include "src/ui/datafile.h"

namespace {

std::string temp_path(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "." + std::to_string(getpid());
}

const std::string history_path = temp_path("fuzz_history.dat");
const std::string info_path = temp_path("fuzz_tobuinfo.dat");

void write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return;
  if (size)
    std::fwrite(data, 1, size, f);
  std::fclose(f);
}

volatile size_t text_bytes;  // where the texts' lengths go, so that they are made

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write(history_path, data, size);
  write(info_path, data + size / 2, size - size / 2);
  datafile_state.history_filename = history_path.c_str();
  datafile_state.tobuinfo_filename = info_path.c_str();
  datafile_indexes_free();
  wiring_install();  // the system list
  SystemDriver clone = *system_list[0];
  clone.parent = system_list[0];
  static char roomy[16384];
  char small[24];
  size_t shown = 0;
  for (int i = 0; system_list[i]; ++i) {
    driver_history_text(system_list[i], roomy, sizeof roomy);
    shown += std::char_traits<char>::length(roomy);
  }
  // the second call reads through the kept indexes
  driver_history_text(&clone, roomy, sizeof roomy);
  driver_history_text(&clone, small, sizeof small);
  shown += std::char_traits<char>::length(roomy) + std::char_traits<char>::length(small);
  text_bytes = shown;
  return 0;
}
