// The high-score readers on any file: the input is both "hiscore.dat" and the
// system's score file. A fake CPU of 64 KB (the tests' fake CPU 0) serves
// the ranges; the "game" then writes every range's first and last byte, so
// the poll loads the score file over them, and the finish writes it back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/host/options.h"
#include "src/machine/cpu_table.h"
#include "src/machine/hiscore.h"
#include "tests/support/fake_cpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  // the database is looked up in the current folder, the score file in the
  // high-score folder: both are the scratch folder
  static const bool in_scratch = chdir(fuzz::scratch().c_str()) == 0;
  if (!in_scratch)
    std::abort();
  static std::string folder = fuzz::scratch();
  host_options.hiscore_directory = folder.data();
  fuzz::write_file(fuzz::scratch_path("hiscore.dat"), data, size);
  fuzz::write_file(fuzz::scratch_path("coleco.hi"), data, size);

  cpu_table.cpu_total = 1;
  cpu_table.cpu_slots[0].intf = &testsupport::fake_cpu_row;
  hiscore_read_definitions("coleco");
  hiscore_mark_memory();
  hiscore_poll();
  for (const HiscoreRange& r : hiscore_ranges()) {
    cpu_poke_byte(r.cpu_number, r.address, r.first);
    cpu_poke_byte(r.cpu_number, r.address + static_cast<uint32_t>(r.length) - 1, r.last);
  }
  hiscore_poll();
  hiscore_finish();
  cpu_table.cpu_slots[0].intf = nullptr;
  cpu_table.cpu_total = 0;
  return 0;
}
