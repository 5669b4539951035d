// Private to the console service: the record each backend fills in. Same
// contracts as the public calls of console.h.
#pragma once

#include <cstdint>

namespace plat::console {

struct Ops {
  bool (*key_waiting_consume)();
  uint32_t (*leds_read)();
  void (*leds_set)(uint32_t bits);
};

extern const Ops headless_ops;
extern const Ops sdl_ops;  // plen_platform_sdl

}  // namespace plat::console
