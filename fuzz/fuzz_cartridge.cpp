// Cartridge images on any file: the input attached as the ColecoVision's
// cartridge and the devices started as at machine start, which finds the
// image through the software path, checksums it, reads its line from the
// CRC database and loads it into the cartridge space. Devices, images, the
// file layer and the region start afresh for every input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/devices/device.h"
#include "fuzz/fuzz_support.h"
#include "src/host/config.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/regions.h"
#include "src/systems/coleco.h"

namespace {

constexpr int cpu_region = 0x81;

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
  fuzz::write_file(software + "/coleco/cart.rom", data, size);
  char line[64];
  int length = std::snprintf(line, sizeof line, "[coleco]\n%08x=Fuzzed Cartridge|1982|Coleco\n",
                             fuzz::crc_of(data, size));
  fuzz::write_file(database, line, static_cast<size_t>(length));
  std::snprintf(crc_file_path, sizeof crc_file_path, "%s", database.c_str());
  parent_crc_file_path[0] = '\0';

  file_layer_reset();
  set_software_paths(software.c_str());
  Machine->system = &coleco;
  run_options.quiet_host = 1;
  if (region_alloc(cpu_region, 0x10000, 0) != 0)
    std::abort();
  register_device(DEVICE_TYPE_CARTRIDGE, "cart");  // found by the device's extension
  init_devices(&coleco);

  devices_release_all();
  clear_images();
  region_release(cpu_region);
  file_layer_reset();
  Machine->system = nullptr;
  return 0;
}
