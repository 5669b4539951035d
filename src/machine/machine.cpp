#include "src/machine/machine.h"

namespace {

MachineState the_machine;  // zero at program start

}  // namespace

MachineState* Machine = &the_machine;

RunState run_state;

void mark_frame_for_redraw() { run_state.full_refresh_pending = 1; }
