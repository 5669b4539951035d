// The CPU interface, as machine preparation meets it. Not built yet: a
// stand-in that sets up no CPU.
#pragma once

void cpu_setup_all();  // the configured CPUs and their timers
