// The SDL backends (library plen_platform_sdl). The program calls
// sdl_backends_register() first thing, before any platform call, so that
// the backend choice (backend.h) can pick SDL; a binary that never calls it
// does not link SDL at all.
#pragma once

namespace plat {

void sdl_backends_register();  // also tells SDL to install no signal handlers
void sdl_prepare();            // SDL backends: before every SDL subsystem start

}  // namespace plat
