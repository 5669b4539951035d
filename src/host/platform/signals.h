// Quit signals: SIGINT and SIGTERM ask the run to end the way a closed
// window does, so that non-volatile memory and settings are saved.
//
// install() sets the handlers once, before any SDL subsystem starts; the
// SDL backends' registration tells SDL to install none of its own (SDL would
// turn the signals into a quit event that nobody reads while no window
// exists). The handler only sets a flag; the window pump and every wait loop
// read it. The flag stays set: the run is ending, and a second signal while
// it does ends the process at once (the default action).
//
// The same for both backends.
#pragma once

namespace plat::signals {

void install();          // SIGINT and SIGTERM handlers
bool quit_requested();   // a quit signal has arrived since install (or reset)

namespace headless {

void request_quit();     // as if a signal had arrived
void reset();            // flag cleared, handlers removed

}  // namespace headless

}  // namespace plat::signals
