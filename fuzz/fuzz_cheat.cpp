// The cheat file reader on any file, for the system "coleco" with two fake
// CPUs of 64 KB (CPU 2 and up are missing). Every cheat read is then switched
// on (conflicts refused) and applied for a few frames, with the watches
// hidden; the first and the last are appended to a second cheat file, which
// is read back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/ui/cheat.h"
#include "tests/support/fake_cpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  static const bool in_scratch = chdir(fuzz::scratch().c_str()) == 0;
  if (!in_scratch)
    std::abort();
  static MachineSetup setup = [] {
    MachineSetup s{};
    s.frame_rate = 60.0f;
    return s;
  }();
  static const SystemDriver system = [] {
    SystemDriver d{};
    d.name = "coleco";
    return d;
  }();
  Machine->config = &setup;
  Machine->system = &system;
  cpu_table.cpu_total = 2;
  cpu_table.cpu_slots[0].intf = cpu_table.cpu_slots[1].intf = &testsupport::fake_cpu_row;
  fuzz::write_file(fuzz::scratch_path("cheat.dat"), data, size);
  std::remove(fuzz::scratch_path("saved.dat").c_str());

  cheat_state_reset();
  cheat_state.cheat_file = "cheat.dat";
  cheats_begin_run();
  cheat_state.watches_shown = 0;
  for (int i = 0; i < cheat_state.cheat_count; ++i)
    cheat_set_active(i, 1);
  for (int frame = 0; frame < 4; ++frame)
    cheat_apply_frame(nullptr);
  cheat_state.cheat_file = "saved.dat;cheat.dat";
  // Each save is synced to the disk: the first cheat and the last one only,
  // so that the runs stay quick.
  if (cheat_state.cheat_count > 0) {
    cheats_append_to_file(0);
    cheats_append_to_file(cheat_state.cheat_count - 1);
  }
  cheats_end_run();
  cheat_state.cheat_file = "saved.dat";
  cheats_begin_run();
  cheats_end_run();

  cpu_table.cpu_slots[0].intf = cpu_table.cpu_slots[1].intf = nullptr;
  cpu_table.cpu_total = 0;
  return 0;
}
