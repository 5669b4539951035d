// The SDL backend of the sound output: a looping ring played by SDL's audio
// callback. The callback runs on SDL's audio thread; everything it reads (the
// ring, the play cursor, the gain) is touched by the main thread only under
// SDL's device lock, which SDL holds around each callback.
#include "src/host/platform/audio_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "src/host/platform/backend_sdl.h"

namespace plat::audio {
namespace {

constexpr int32_t unity_gain = 1 << 16;

struct Device {
  bool started = false;  // the audio subsystem is ours to quit
  SDL_AudioDeviceID id = 0;
  std::vector<uint8_t> ring;
  uint32_t cursor = 0;          // the next byte the callback plays
  int32_t gain = unity_gain;    // 16.16
  bool locked = false;          // lock() holds the device lock
  std::string error;
};

Device dev;

// Copies the ring from the cursor on, as many times round as the callback
// asks for: bytes not refilled since the last time round play again.
void SDLCALL play(void*, Uint8* out, int len) {
  const uint32_t size = uint32_t(dev.ring.size());
  if (size == 0) {
    std::memset(out, 0, size_t(len));
    return;
  }
  uint32_t at = dev.cursor;
  uint8_t* to = out;
  for (uint32_t left = uint32_t(len); left > 0;) {
    uint32_t n = std::min(left, size - at);
    std::memcpy(to, dev.ring.data() + at, n);
    to += n;
    left -= n;
    at = at + n == size ? 0 : at + n;
  }
  dev.cursor = at;
  if (dev.gain != unity_gain) {
    // The ring holds whole 16-bit frames and SDL asks for whole frames.
    for (int i = 0; i + 1 < len; i += 2) {
      int16_t s;
      std::memcpy(&s, out + i, 2);
      s = int16_t((int32_t(s) * dev.gain + (1 << 15)) >> 16);  // rounded
      std::memcpy(out + i, &s, 2);
    }
  }
}

void sdl_close() {
  if (dev.id != 0) {
    if (dev.locked) SDL_UnlockAudioDevice(dev.id);
    SDL_PauseAudioDevice(dev.id, 1);
    SDL_CloseAudioDevice(dev.id);
  }
  if (dev.started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::string error = std::move(dev.error);
  dev = Device{};
  dev.error = std::move(error);
}

Result fail(OpenStep step, Opened* opened, const char* why) {
  dev.error = why;
  sdl_close();
  opened->failed = step;
  return err_no_device;
}

// The sound libraries under SDL (ALSA's among them) print complaints of
// their own on standard error while a driver is tried and opened; the reason
// that matters comes back through SDL_GetError. Meanwhile their output goes
// to /dev/null.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0) return;
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && ::dup2(quiet, 2) < 0) {
      ::close(saved_);
      saved_ = -1;
    }
    ::close(quiet);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

Result sdl_open(uint32_t rate, uint32_t channels, uint32_t ring_bytes, Opened* opened) {
  QuietStderr quiet;
  sdl_close();
  dev.error.clear();
  sdl_prepare();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(OpenStep::start, opened, SDL_GetError());
  dev.started = true;

  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = int(rate);
  want.format = AUDIO_S16SYS;
  want.channels = Uint8(channels);
  want.samples = rate <= 48000 ? 512 : 1024;
  want.callback = play;
  // With no changes allowed SDL converts to whatever the device plays, and
  // have is what was asked for. The device starts paused.
  dev.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev.id == 0) return fail(OpenStep::format, opened, SDL_GetError());
  opened->rate = uint32_t(have.freq);
  opened->bits = SDL_AUDIO_BITSIZE(have.format);
  opened->channels = have.channels;

  try {
    dev.ring.assign(ring_bytes, 0);  // silence in signed 16-bit PCM
  } catch (const std::bad_alloc&) {
    return fail(OpenStep::ring, opened, "no memory for the sound ring");
  }
  SDL_PauseAudioDevice(dev.id, 0);
  return ok;
}

uint32_t sdl_play_cursor() {
  if (dev.id == 0) return 0;
  if (dev.locked) return dev.cursor;  // the lock is already ours
  SDL_LockAudioDevice(dev.id);
  uint32_t at = dev.cursor;
  SDL_UnlockAudioDevice(dev.id);
  return at;
}

Result sdl_lock(uint32_t pos, uint32_t n, Parts* out) {
  const uint32_t size = uint32_t(dev.ring.size());
  if (dev.id == 0 || dev.locked || pos >= size || n > size) return err_generic;
  SDL_LockAudioDevice(dev.id);
  dev.locked = true;
  *out = ring_parts(dev.ring.data(), size, pos, n);
  return ok;
}

void sdl_unlock() {
  if (!dev.locked) return;
  dev.locked = false;
  SDL_UnlockAudioDevice(dev.id);
}

void sdl_set_volume(int32_t v) {
  if (dev.id == 0) return;  // a new ring starts at full volume
  int32_t gain = v <= volume_min ? 0 : int32_t(std::lround(std::pow(10.0, v / 2000.0) * unity_gain));
  if (!dev.locked) SDL_LockAudioDevice(dev.id);
  dev.gain = gain;
  if (!dev.locked) SDL_UnlockAudioDevice(dev.id);
}

}  // namespace

const Ops sdl_ops = {
    .open = sdl_open,
    .play_cursor = sdl_play_cursor,
    .lock = sdl_lock,
    .unlock = sdl_unlock,
    .set_volume_centibels = sdl_set_volume,
    .close = sdl_close,
    .last_error = [] { return dev.error.c_str(); },
};

}  // namespace plat::audio
