// The saved-state reader on any file, as the main loop loads a state: open
// and check, then each tag's items copied in, from a plain stream (a loose
// file) and from a memory image (a zip member). The registry is built afresh
// for every input, so no run depends on the one before.
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/machine/state.h"

namespace {

// An after-load function, so that an accepted load runs that step too.
int loads_finished = 0;
void count_load() { ++loads_finished; }

void load_from(FakeFileHandle* file) {
  if (state_load_open(file) != 0)
    return;
  for (int tag : {0, 1}) {
    state_registry_tag_set(tag);
    state_load_copy_items();
  }
  state_registry_tag_set(0);
  state_load_end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  state_registry_clear();
  fuzz::state_layout_register();
  state_hook_after_load(count_load);

  static const std::string path = fuzz::scratch_path("1.sta");
  fuzz::write_file(path, data, size);
  FakeFileHandle stream{};
  stream.file = std::fopen(path.c_str(), "rb");
  if (stream.file) {
    load_from(&stream);
    std::fclose(stream.file);
  }

  FakeFileHandle memory{};
  memory.data = const_cast<uint8_t*>(data);  // read only
  memory.length = static_cast<int32_t>(size);
  memory.kind = 2;
  load_from(&memory);

  state_registry_clear();
  return 0;
}
