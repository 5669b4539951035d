// Cartridge images on any file: the input attached as the ColecoVision's
// cartridge and the machine started as the run sequence starts it, which
// finds the image through the software path, checksums it, reads its line
// from the CRC database and loads it into the cartridge space. A cartridge
// the slot takes is then run for two frames, from the BIOS stand-in's jump
// to its start address: whatever its code does to the video and sound chips
// is drawn and mixed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/coleco_machine.h"
#include "fuzz/fuzz_support.h"
#include "src/devices/device.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"

namespace {

void clear_images() {
  for (int i = 0; i < run_options.cmdline_images_used; ++i)
    std::free(run_options.cmdline_images[i].name);
  std::memset(run_options.cmdline_images, 0, sizeof run_options.cmdline_images);
  run_options.cmdline_images_used = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  static const std::string software = fuzz::scratch_path("software");
  static const std::string database = fuzz::scratch_path("crc/coleco.crc");
  static const fuzz::ColecoRun run = [] {
    fuzz::ColecoRun r;
    r.biospath = fuzz::scratch_path("bios");
    fuzz::write_file(r.biospath + "/coleco.rom", fuzz::stand_in_bios());
    r.softwarepath = software;
    r.frames = 2;
    return r;
  }();
  fuzz::write_file(software + "/coleco/cart.rom", data, size);
  char line[64];
  int length = std::snprintf(line, sizeof line, "[coleco]\n%08x=Fuzzed Cartridge|1982|Coleco\n",
                             fuzz::crc_of(data, size));
  fuzz::write_file(database, line, static_cast<size_t>(length));
  std::snprintf(run_options.crc_file_path, sizeof run_options.crc_file_path, "%s", database.c_str());
  run_options.parent_crc_file_path[0] = '\0';

  register_device(DEVICE_TYPE_CARTRIDGE, "cart");  // found by the device's extension
  fuzz::coleco_run(run);
  clear_images();
  return 0;
}
