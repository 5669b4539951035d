// The saved-state reader on any file, loaded twice.
//
// First into the ColecoVision's own layout: the machine started as the run
// sequence starts it registers its items (the CPU, its interrupt lines, the
// RAM, the video chip and its memory, the palette, the sound chip), and the
// input is loaded into them as the main loop loads a state, from the state
// folder before the first slice (a plain stream); after the first frame the
// same bytes are loaded again from a memory image (a zip member). Every
// accepted load runs the chips' after-load code, and the frame after it is
// run, drawn and mixed from what was loaded.
//
// Then into the type-walk layout of fuzz_support.h, whose items are of every
// type the registry knows, from a stream and from a memory image.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/coleco_machine.h"
#include "fuzz/fuzz_support.h"
#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/host/options.h"
#include "src/machine/cpu_table.h"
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

void type_walk_load(const std::string& path, const uint8_t* data, size_t size) {
  state_registry_clear();
  fuzz::state_layout_register();
  state_hook_after_load(count_load);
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
}

const uint8_t* input = nullptr;
size_t input_size = 0;

// As the main loop copies the items: the machine's, then CPU 0's with its
// context switched in, and back out.
void load_from_memory(int frame) {
  if (frame != 1)
    return;
  FakeFileHandle memory{};
  memory.data = const_cast<uint8_t*>(input);  // read only
  memory.length = static_cast<int32_t>(input_size);
  memory.kind = 2;
  if (state_load_open(&memory) != 0)
    return;
  state_registry_tag_set(0);
  state_load_copy_items();
  cpu_activate(0);
  cpu_table.cpu_slots[0].intf->set_opcode_base(slice_cpu_pc_address());
  state_registry_tag_set(1);
  state_load_copy_items();
  cpu_deactivate(0);
  cpu_table.active_cpu = -1;
  state_registry_tag_set(0);
  state_load_end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  static std::string folder = fuzz::scratch_path("sta");
  static const fuzz::ColecoRun run = [] {
    fuzz::ColecoRun r;
    r.biospath = fuzz::scratch_path("bios");
    fuzz::write_file(r.biospath + "/coleco.rom", fuzz::stand_in_bios());
    r.frames = 2;
    r.on_frame = load_from_memory;
    return r;
  }();
  fuzz::write_file(folder + "/coleco-1.sta", data, size);
  host_options.state_directory = folder.data();
  input = data;
  input_size = size;
  machine_state_request(STATE_REQUEST_LOAD, '1');
  fuzz::coleco_run(run);

  type_walk_load(folder + "/coleco-1.sta", data, size);
  return 0;
}
