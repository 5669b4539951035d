// The input script reader on any file. Each load replaces the script the
// last one left, so no run depends on the one before.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/host/platform/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_path("keys.txt");
  fuzz::write_file(path, data, size);
  plat::input::load_script(path.c_str());
  return 0;
}
