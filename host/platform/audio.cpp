/*
 * Plays the part of a sound device with a ring buffer in memory that tests can read. A caller
 * opens the ring, locks a span, writes through the returned pointers and unlocks. Time does not
 * move by itself: the play cursor changes only when a test sets or advances it, or when the ring
 * is opened or closed.
 */
#include "host/platform/audio.h"

#include <algorithm>
#include <vector>

#include "host/platform/backend.h"

namespace plat::audio {
namespace {

struct Fake {
  headless::State st;
  std::vector<uint8_t> ring;
  bool open_fails = false;
};

Fake fake;

}  // namespace

Result open(uint32_t rate, uint32_t channels, uint32_t ring_bytes) {
  if (!plat::headless()) return err_unavailable;
  uint32_t frame_bytes = channels * 2;
  // Bad arguments are refused before close(), so a ring already open survives them; a forced
  // failure comes after it and leaves none open.
  if (rate < min_rate || rate > max_rate || channels < 1 || channels > 2 || ring_bytes == 0 ||
      ring_bytes > max_ring_bytes || ring_bytes % frame_bytes != 0)
    return err_generic;
  close();
  if (fake.open_fails) return err_generic;
  fake.ring.assign(ring_bytes, 0);  // silence in signed 16-bit PCM
  fake.st.open = true;
  fake.st.rate = rate;
  fake.st.channels = channels;
  fake.st.ring_bytes = ring_bytes;
  fake.st.play_cursor = 0;
  fake.st.locked = false;
  ++fake.st.opens;
  return ok;
}

uint32_t play_cursor() {
  if (!plat::headless()) return 0;
  return fake.st.open ? fake.st.play_cursor : 0;
}

Result lock(uint32_t pos, uint32_t n, Parts* out) {
  if (!plat::headless()) return err_unavailable;
  uint32_t size = fake.st.ring_bytes;
  if (!out || !fake.st.open || pos >= size || n > size) return err_generic;
  // A span past the end wraps. With a ring of 1000 bytes, pos 900 and n 300 give 100 bytes at 900
  // and 200 at the start.
  uint32_t first = std::min(n, size - pos);
  *out = {};
  out->ptr1 = fake.ring.data() + pos;
  out->len1 = first;
  if (first < n) {
    out->ptr2 = fake.ring.data();
    out->len2 = n - first;
  }
  fake.st.locked = true;
  return ok;
}

void unlock() {
  if (!plat::headless()) return;
  fake.st.locked = false;
}

void set_volume_centibels(int32_t v) {
  if (!plat::headless()) return;
  fake.st.volume = std::clamp(v, volume_min, volume_max);
  ++fake.st.volume_calls;
}

void close() {
  if (!plat::headless() || !fake.st.open) return;
  // Swapping with an empty vector releases the memory, which clear() need not do.
  std::vector<uint8_t>().swap(fake.ring);
  fake.st.open = false;
  fake.st.ring_bytes = 0;
  fake.st.play_cursor = 0;
  fake.st.locked = false;
  ++fake.st.closes;
}

namespace headless {

const State& state() { return fake.st; }
std::span<const uint8_t> ring() { return fake.ring; }

void set_play_cursor(uint32_t pos) {
  if (fake.st.ring_bytes) fake.st.play_cursor = pos % fake.st.ring_bytes;
}

void advance_play_cursor(uint32_t bytes) {
  // The sum is 64-bit so that a large step cannot overflow before the modulo.
  if (fake.st.ring_bytes)
    fake.st.play_cursor = static_cast<uint32_t>((uint64_t(fake.st.play_cursor) + bytes) % fake.st.ring_bytes);
}

void set_open_fails(bool fails) { fake.open_fails = fails; }
void reset() { fake = Fake{}; }

}  // namespace headless

}  // namespace plat::audio
