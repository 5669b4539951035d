// The headless backend of the sound output: a ring in memory that nothing
// plays; the test moves the play cursor and reads the ring.
#include "src/host/platform/audio.h"

#include <vector>

#include "src/host/platform/audio_backend.h"

namespace plat::audio {
namespace {

// Opening and closing leave the failure switches alone, so a failure that was set lasts until it
// is changed or reset.
struct Fake {
  headless::State st;
  std::vector<uint8_t> ring;
  bool open_fails = false;
  OpenStep fails_at = OpenStep::start;
  bool lock_fails = false;
  const char* error = "";
};

Fake fake;

void fake_close() {
  if (!fake.st.open) return;
  // Swapping with an empty vector frees the storage, which clear() would keep. Rate, channels,
  // volume and the counters stay readable after the close.
  std::vector<uint8_t>().swap(fake.ring);
  fake.st.open = false;
  fake.st.ring_bytes = 0;
  fake.st.play_cursor = 0;
  fake.st.locked = false;
  ++fake.st.closes;
}

// The old ring is gone even when the new open fails. opened is written without a null check, so
// the caller must pass a report.
Result fake_open(uint32_t rate, uint32_t channels, uint32_t ring_bytes, Opened* opened) {
  fake_close();
  fake.error = "";
  // Past the format step the device has taken the format asked for.
  if (!fake.open_fails || fake.fails_at > OpenStep::format) *opened = {OpenStep::start, rate, 16, channels};
  if (fake.open_fails) {
    opened->failed = fake.fails_at;
    fake.error = "the headless sound device was told to fail";
    return err_generic;
  }
  fake.ring.assign(ring_bytes, 0);  // silence in signed 16-bit PCM
  fake.st.open = true;
  fake.st.rate = rate;
  fake.st.channels = channels;
  fake.st.ring_bytes = ring_bytes;
  fake.st.play_cursor = 0;
  fake.st.locked = false;
  fake.st.volume = volume_max;
  ++fake.st.opens;
  return ok;
}

uint32_t fake_play_cursor() { return fake.st.open ? fake.st.play_cursor : 0; }

Result fake_lock(uint32_t pos, uint32_t n, Parts* out) {
  uint32_t size = fake.st.ring_bytes;
  // pos < size keeps size - pos in ring_parts from wrapping below zero. With size 8, pos 6 and n
  // 4, the parts are 2 bytes at 6 and 2 at 0.
  if (!fake.st.open || fake.lock_fails || pos >= size || n > size) return err_generic;
  *out = ring_parts(fake.ring.data(), size, pos, n);
  fake.st.locked = true;
  return ok;
}

void fake_unlock() { fake.st.locked = false; }

void fake_set_volume(int32_t v) {
  fake.st.volume = v;
  ++fake.st.volume_calls;
}

}  // namespace

const Ops headless_ops = {
    .open = fake_open,
    .play_cursor = fake_play_cursor,
    .lock = fake_lock,
    .unlock = fake_unlock,
    .set_volume_centibels = fake_set_volume,
    .close = fake_close,
    .last_error = [] { return fake.error; },
};

namespace headless {

const State& state() { return fake.st; }
// The span dangles once a close, an open or a reset drops the storage.
std::span<const uint8_t> ring() { return fake.ring; }

void set_play_cursor(uint32_t pos) {
  if (fake.st.ring_bytes) fake.st.play_cursor = pos % fake.st.ring_bytes;
}

void advance_play_cursor(uint32_t bytes) {
  // The sum is 64-bit because a 32-bit one would wrap first: ring 12, cursor 8 and bytes
  // 4294967292 give 8, not 4.
  if (fake.st.ring_bytes)
    fake.st.play_cursor = static_cast<uint32_t>((uint64_t(fake.st.play_cursor) + bytes) % fake.st.ring_bytes);
}

void set_open_fails(bool fails, OpenStep at) {
  fake.open_fails = fails;
  fake.fails_at = at;
}
void set_lock_fails(bool fails) { fake.lock_fails = fails; }
void reset() { fake = Fake{}; }

}  // namespace headless

}  // namespace plat::audio
