#include "src/machine/machine.h"

namespace {

MachineState the_machine;  // zero at program start
const SystemDriver* no_systems[] = {nullptr};  // the system list until the wiring hands it in

}  // namespace

MachineState* Machine = &the_machine;

RunState run_state;

const SystemDriver** system_list = no_systems;

void mark_frame_for_redraw() { run_state.full_refresh_pending = 1; }
