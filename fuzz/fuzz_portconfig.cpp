// The input settings files on any bytes: the first two bytes (big-endian)
// say how many of the rest are the "default" file; what follows them is the
// system's own file. Each input loads both into a fresh machine (the port
// list of fuzz_support.h), runs the port updates on whatever rows the load
// left, and saves again, so the writers see the loaded rows too.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/host/options.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/input/portconfig.h"
#include "src/machine/machine.h"
#include "src/run/wiring.h"

namespace {


MachineSetup fuzz_setup;
SystemDriver fuzz_driver;

void set_up_once() {
  static bool done = false;
  if (done)
    return;
  done = true;
  wiring_install();
  static std::string folder = fuzz::scratch();
  host_options.cfg_directory = folder.data();
  fuzz_setup.frame_rate = 60.0f;
  fuzz_setup.vblank_duration = 2500;
  fuzz_driver.name = "fuzz";
  Machine->config = &fuzz_setup;
  Machine->system = &fuzz_driver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  set_up_once();
  size_t split = size >= 2 ? size_t{data[0]} << 8 | data[1] : 0;
  const uint8_t* rest = data + (size >= 2 ? 2 : size);
  size_t rest_size = size >= 2 ? size - 2 : 0;
  if (split > rest_size)
    split = rest_size;
  fuzz::write_file(fuzz::scratch_path("default.cfg"), rest, split);
  fuzz::write_file(fuzz::scratch_path("fuzz.cfg"), rest + split, rest_size - split);

  if (code_init() != 0)
    return 0;
  Machine->input_ports = port_rows_expand(fuzz::portconfig_ports);
  Machine->input_ports_default = port_rows_expand(fuzz::portconfig_ports);
  if (Machine->input_ports && Machine->input_ports_default) {
    port_config_load();
    for (int frame = 0; frame < 3; ++frame) {
      port_values_refresh();
      port_values_after_vblank();
      for (int port = 0; port < MAX_INPUT_PORTS; ++port)
        port_value_get(port);
    }
    for (const InputPort* row = Machine->input_ports; row->type != IPT_TERMINATOR; ++row) {
      char text[64];
      combo_label(port_row_active_combo(row), text, sizeof text);
      port_row_title(row);
    }
    port_config_save();
  }
  port_rows_free(Machine->input_ports);
  port_rows_free(Machine->input_ports_default);
  Machine->input_ports = Machine->input_ports_default = nullptr;
  input_codes_free();
  return 0;
}
