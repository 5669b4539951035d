#include "src/host/platform/backend_sdl.h"

#include <SDL.h>

#include "src/host/platform/audio_backend.h"
#include "src/host/platform/backend_records.h"
#include "src/host/platform/clock_backend.h"
#include "src/host/platform/console_backend.h"
#include "src/host/platform/display_backend.h"
#include "src/host/platform/input_backend.h"
#include "src/host/platform/window_backend.h"

namespace plat {
namespace {

constexpr BackendSet sdl_set = {&audio::sdl_ops, &clock::sdl_ops,  &console::sdl_ops,
                                &display::sdl_ops, &input::sdl_ops, &window::sdl_ops};

}  // namespace

// Our SIGINT and SIGTERM handlers (plat::signals) end the run; SDL's own would
// turn them into a quit event that nobody reads while no window exists.
void sdl_prepare() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

void sdl_backends_register() {
  sdl_prepare();
  register_sdl_backends(sdl_set);
}

}  // namespace plat
