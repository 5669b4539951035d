// The platform layer's backend choice. Two backends serve every service: SDL2
// (the real window, sound, input and clock) and headless (deterministic fakes
// for tests and benchmarks). PLEN_PLATFORM=headless selects the latter; the
// choice is made once, at the first query, unless a test sets it first.
#pragma once

#include <cstdint>

namespace plat {

enum class Backend { sdl, headless };

Backend backend();               // the backend in use (read from PLEN_PLATFORM on first call)
void set_backend(Backend which); // tests: choose before the first service call
inline bool headless() { return backend() == Backend::headless; }
// True when the environment chose the backend (the program's own run), false
// when a test set it.
bool program_run();
void backend_choose_again();     // tests: the next query reads PLEN_PLATFORM again

// The host counts the frames it has presented; scripted headless input and
// frame shots are keyed on this count (0 before the first frame).
void note_frame_presented();
uint32_t frames_presented();
void reset_frames_presented();   // tests

}  // namespace plat
