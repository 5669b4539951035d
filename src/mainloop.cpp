#include "src/mainloop.h"

#include "src/cpuintrf.h"
#include "src/machine.h"
#include "src/osd.h"
#include "src/standin.h"
#include "src/state.h"

namespace {

int state_request = 0;         // 0 none, else STATE_REQUEST_*
char state_request_slot = 0;   // the file's one-character name


// Stand-ins until the CPU interface switches contexts: making a CPU active
// for its items switches the memory system to it, copies its context into the
// core and sets the opcode base; after a load its context is copied back out.
void cpu_state_switch_in(int cpu) {
  active_cpu = cpu;
  standin_call("cpu_state_switch_in");
}

void cpu_state_switch_out(int) { standin_call("cpu_state_switch_out"); }

FakeFileHandle* open_state_file(int write) {
  const char name[2] = {state_request_slot, 0};
  const char* system = Machine->system ? Machine->system->name : "";
  return osd_fopen(system, name, FK_SAVED_STATE, write);
}

void save_now() {
  FakeFileHandle* file = open_state_file(1);
  if (!file)
    return;
  state_save_save_begin(file);
  state_registry_tag_set(0);
  state_save_copy_items();
  for (int cpu = 0, n = cpu_configured_count(Machine->config); cpu < n; ++cpu) {
    cpu_state_switch_in(cpu);
    state_registry_tag_set(cpu + 1);
    state_save_copy_items();
  }
  state_save_end();
  osd_handle_close(file);
}

void load_now() {
  FakeFileHandle* file = open_state_file(0);
  if (!file)
    return;
  if (state_load_open(file) == 0) {
    state_registry_tag_set(0);
    state_load_copy_items();
    for (int cpu = 0, n = cpu_configured_count(Machine->config); cpu < n; ++cpu) {
      cpu_state_switch_in(cpu);
      state_registry_tag_set(cpu + 1);
      state_load_copy_items();
      cpu_state_switch_out(cpu);
    }
    state_load_end();
  }
  osd_handle_close(file);
}

}  // namespace

void cpu_main_loop() { standin_call("cpu_main_loop"); }

void machine_state_request(int kind, int slot) {
  state_request = kind;
  state_request_slot = static_cast<char>(slot);
}

void machine_state_request_clear() { state_request = 0; }

void machine_state_request_service() {
  if (state_request == STATE_REQUEST_SAVE)
    save_now();
  else if (state_request == STATE_REQUEST_LOAD)
    load_now();
  state_request = 0;
}
