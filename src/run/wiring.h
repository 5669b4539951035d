// The upward wiring. The layers below the run sequence name rows and hooks
// that the layers above them implement: the system list, the CPU table's rows (the Dummy CPU,
// the Z80), the sound chip table's PSG row, the UI's pop-up and debugger, the
// run sequence's frame refresh and the frame calls of the UI's own loops, and
// the main loop's frame position and reset line for the input ports, the
// memory switch of the CPU byte access, the mixer levels of the input settings
// file. wiring_install fills them all in; it is the one
// place that knows both ends. The program calls it once at start-up, before
// the options are read and any run starts (src/host/main.cpp); a test calls it in
// its set-up. A run does not fill them in again, so that a test can put a row
// or a hook of its own in place for a run.
#pragma once

void wiring_install();
