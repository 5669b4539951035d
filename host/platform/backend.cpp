/*
 * Keeps the process-wide backend choice and the count of presented frames. The first query reads
 * the environment and stores the answer, which set_backend can replace at any time.
 */
#include "host/platform/backend.h"

#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

struct BackendState {
  bool chosen = false;
  bool from_environment = false;
  Backend which = Backend::sdl;
  uint32_t frames = 0;
};

BackendState state;

}  // namespace

Backend backend() {
  if (!state.chosen) {
    const char* env = std::getenv("PLEN_PLATFORM");
    state.which = (env && std::strcmp(env, "headless") == 0) ? Backend::headless : Backend::sdl;
    state.chosen = true;
    state.from_environment = true;
  }
  return state.which;
}

void set_backend(Backend which) {
  state.which = which;
  state.chosen = true;
  state.from_environment = false;
}

void backend_choose_again() { state.chosen = false; }

bool program_run() {
  // The query comes first because from_environment is settled only once a choice has been made.
  backend();
  return state.from_environment;
}

void note_frame_presented() { ++state.frames; }
uint32_t frames_presented() { return state.frames; }
void reset_frames_presented() { state.frames = 0; }

}  // namespace plat
