// ROM loading from a set on any file: the ColecoVision's ROM list loaded from
// a biospath that holds the input as the set's archive ("coleco.zip"), then
// as the loose BIOS file ("coleco/coleco.rom"). The file layer, its archive
// cache and the regions start afresh for every load, so no run depends on
// the one before.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/romsets/roms.h"
#include "src/romsets/zip.h"
#include "src/systems/coleco.h"

namespace {

void load_set(const std::string& biospath) {
  file_layer_reset();
  archive_mru_clear();
  set_rom_sample_paths(biospath.c_str(), nullptr);
  Machine->system = &coleco;
  Machine->config = coleco.config;
  Machine->sample_rate = 44100;
  run_options.quiet_host = 1;  // a report of warnings asks for no key
  readroms();
  for (RegionSlot& slot : Machine->regions) {
    std::free(slot.base);
    slot = RegionSlot{};
  }
  archive_mru_clear();
  file_layer_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  static const std::string biospath = fuzz::scratch_path("bios");
  std::filesystem::remove_all(biospath);
  fuzz::write_file(biospath + "/coleco.zip", data, size);
  load_set(biospath);

  std::filesystem::remove_all(biospath);
  fuzz::write_file(biospath + "/coleco/coleco.rom", data, size);
  load_set(biospath);
  return 0;
}
