// Private to the sound output service: the record each backend fills in.
// Same contracts as the public calls of audio.h; open() is handed sizes that
// are already known to be in bounds and a report to fill in.
#pragma once

#include "src/host/platform/audio.h"

namespace plat::audio {

struct Ops {
  Result (*open)(uint32_t rate, uint32_t channels, uint32_t ring_bytes, Opened* opened);
  uint32_t (*play_cursor)();
  Result (*lock)(uint32_t pos, uint32_t n, Parts* out);
  void (*unlock)();
  void (*set_volume_centibels)(int32_t v);
  void (*close)();
  const char* (*last_error)();
};

// The n bytes of a ring from pos, as one part or, past the end, two (the
// second from byte 0); pos < size and n <= size.
inline Parts ring_parts(uint8_t* ring, uint32_t size, uint32_t pos, uint32_t n) {
  Parts parts;
  parts.ptr1 = ring + pos;
  parts.len1 = n < size - pos ? n : size - pos;
  if (parts.len1 < n) {
    parts.ptr2 = ring;
    parts.len2 = n - parts.len1;
  }
  return parts;
}

extern const Ops headless_ops;
extern const Ops sdl_ops;  // plen_platform_sdl

}  // namespace plat::audio
