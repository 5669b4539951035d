// The SDL backend of the sound output: not written yet. It says so rather
// than pretending to play.
#include "host/platform/audio_backend.h"

namespace plat::audio {
namespace {

Result sdl_open(uint32_t, uint32_t, uint32_t) { return err_unavailable; }
uint32_t sdl_play_cursor() { return 0; }
Result sdl_lock(uint32_t, uint32_t, Parts*) { return err_unavailable; }
void sdl_unlock() {}
void sdl_set_volume(int32_t) {}
void sdl_close() {}

}  // namespace

const Ops sdl_ops = {
    .open = sdl_open,
    .play_cursor = sdl_play_cursor,
    .lock = sdl_lock,
    .unlock = sdl_unlock,
    .set_volume_centibels = sdl_set_volume,
    .close = sdl_close,
};

}  // namespace plat::audio
