// The platform layer's backend choice. Two backends serve every service that
// talks to the machine: SDL2 (the real window, sound, input and clock) and
// headless (deterministic fakes for tests and benchmarks). Headless is always
// there; SDL lives in its own library (plen_platform_sdl) and is there once
// the program calls plat::sdl_backends_register (backend_sdl.h), so a binary
// that does not link it runs headless only.
//
// With SDL registered, PLEN_PLATFORM=headless selects headless and anything
// else SDL; without it, headless is the only choice. The choice is made once,
// at the first query, unless a test sets it first.
#pragma once

#include <cstdint>

namespace plat {

enum class Backend { sdl, headless };

Backend backend();               // the backend in use (read from PLEN_PLATFORM on first call)
void set_backend(Backend which); // tests: choose before the first service call; sdl unregistered: headless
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
