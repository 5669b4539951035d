// The ROM identification (-romident, -isknown) on any file, through the
// front end's command as the program runs it: the input as a loose file, as
// a zip archive, and both of them in a folder with a subfolder (which is
// passed over), each identified against the system list with the owners'
// report and with the one verdict.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/host/frontend.h"
#include "src/host/options.h"
#include "src/host/setcheck.h"
#include "src/romsets/zip.h"

namespace {

void identify(const std::string& path) {
  for (int code : {IDENT_REPORT, IDENT_VERDICT}) {
    host_options.frontend_ident_code = code;
    run_frontend_command(path.c_str());
  }
  host_options.frontend_ident_code = 0;
  archive_mru_clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  static const std::string folder = fuzz::scratch_path("ident");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/sub");
  fuzz::write_file(folder + "/sub/passed-over.rom", data, size);
  fuzz::write_file(folder + "/game.rom", data, size);
  fuzz::write_file(folder + "/set.zip", data, size);
  identify(folder + "/game.rom");
  identify(folder + "/set.zip");
  identify(folder);
  return 0;
}
