/*
 * Picks the set of service records the platform layer calls through, and counts presented frames.
 * The first query finds no active set and goes to choose(), which reads the environment; later
 * queries use the stored pointer. Registering SDL after an environment choice, or calling
 * backend_choose_again(), clears that pointer, so the next query decides again.
 */
#include "src/host/platform/backend.h"

#include <cstdlib>
#include <cstring>

#include "src/host/platform/audio_backend.h"
#include "src/host/platform/backend_records.h"
#include "src/host/platform/clock_backend.h"
#include "src/host/platform/console_backend.h"
#include "src/host/platform/display_backend.h"
#include "src/host/platform/input_backend.h"
#include "src/host/platform/window_backend.h"

namespace plat {

namespace detail {
const BackendSet* active = nullptr;
}  // namespace detail

namespace {

// Filled by position, so the order must match BackendSet's fields.
constexpr BackendSet headless_set = {&audio::headless_ops, &clock::headless_ops,   &console::headless_ops,
                                     &display::headless_ops, &input::headless_ops, &window::headless_ops};

struct BackendState {
  const BackendSet* sdl = nullptr;  // null until the SDL library registers
  bool from_environment = false;
  Backend which = Backend::headless;
  uint32_t frames = 0;
};

BackendState state;

void use(Backend which) {
  state.which = (which == Backend::sdl && state.sdl) ? Backend::sdl : Backend::headless;
  detail::active = state.which == Backend::sdl ? state.sdl : &headless_set;
}

}  // namespace

const BackendSet& detail::choose() {
  const char* env = std::getenv("PLEN_PLATFORM");
  // An unset variable asks for SDL too; use() turns that into headless while no SDL set is
  // registered.
  use((env && std::strcmp(env, "headless") == 0) ? Backend::headless : Backend::sdl);
  state.from_environment = true;
  return *active;
}

void register_sdl_backends(const BackendSet& sdl) {
  state.sdl = &sdl;
  // A choice the environment made without SDL is made again with it.
  if (detail::active && state.from_environment) detail::active = nullptr;
}

Backend backend() {
  // Called for its side effect: a pending choice must be made before which is read.
  backends();
  return state.which;
}

void set_backend(Backend which) {
  use(which);
  // With the flag cleared, a later SDL registration leaves this choice standing.
  state.from_environment = false;
}

void backend_choose_again() { detail::active = nullptr; }

bool program_run() {
  backends();
  return state.from_environment;
}

void note_frame_presented() { ++state.frames; }
uint32_t frames_presented() { return state.frames; }
void reset_frames_presented() { state.frames = 0; }

}  // namespace plat
