#include "src/machine/machine.h"

namespace {

MachineState the_machine;  // zero at program start

}  // namespace

MachineState* Machine = &the_machine;
