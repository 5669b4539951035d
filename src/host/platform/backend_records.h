// Private to the platform layer: each service with two backends has one
// record of functions (its <service>_backend.h), and each backend one record
// per service. The services' public functions call through the set chosen
// by backend.cpp; the SDL set comes from the SDL library's registration.
#pragma once

#include "src/host/platform/backend.h"

namespace plat {

namespace audio { struct Ops; }
namespace clock { struct Ops; }
namespace console { struct Ops; }
namespace display { struct Ops; }
namespace input { struct Ops; }
namespace window { struct Ops; }

struct BackendSet {
  const audio::Ops* audio;
  const clock::Ops* clock;
  const console::Ops* console;
  const display::Ops* display;
  const input::Ops* input;
  const window::Ops* window;
};

void register_sdl_backends(const BackendSet& sdl);  // kept by address: a static set

namespace detail {
extern const BackendSet* active;  // null until chosen
const BackendSet& choose();       // the first query's choice, from PLEN_PLATFORM
}  // namespace detail

// The set in use. Inline: the clock's readings are a busy-wait's inner loop.
inline const BackendSet& backends() { return detail::active ? *detail::active : detail::choose(); }

}  // namespace plat
