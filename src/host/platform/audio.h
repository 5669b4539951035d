// Sound output: one looping ring of 16-bit signed PCM that the device plays
// over and over, written by the caller just behind the play cursor.
//
// open() makes a silent ring of ring_bytes and starts playing it from byte 0.
// The device replays stale bytes when the caller falls behind, as a looping
// hardware buffer does. lock(pos, n) hands out the n bytes from pos as one
// part, or two when they wrap past the end (the second from byte 0); the
// caller writes them and unlocks. Volume is in hundredths of a decibel,
// -10000 (silence) to 0 (full), clamped; a new ring plays at full volume.
// Sizes are bounded before anything is allocated: rate min_rate..max_rate,
// 1 or 2 channels, a ring of 1 to max_ring_bytes that holds whole sample
// frames (channels x 2 bytes); others are refused with err_generic.
//
// open() goes through the steps of a looping hardware buffer: start the sound
// service, set the device's format, make the ring, play it. A failure says
// which step stopped it (Opened::failed) and last_error() gives the reason in
// words; nothing stays open. A machine with no usable sound device (no sound
// card, or a driver name that names nothing usable) fails with err_no_device.
//
// SDL backend: SDL's audio subsystem and one device opened at the asked
// rate, 16-bit, 1 or 2 channels, no changes allowed (SDL converts), 512
// sample frames per callback up to 48000 Hz and 1024 above. The callback
// copies from the ring at the play cursor and moves the cursor on, modulo the
// ring; the volume is a gain of 10^(v/2000) applied there (0 at -10000). The
// cursor, lock() and the volume take SDL's device lock, so the cursor moves
// by whole callbacks (512 frames are 11.6 ms at 44100 Hz). SDL_AUDIODRIVER
// chooses the driver ("disk" writes what plays to SDL_DISKAUDIOFILE).
//
// Headless backend: nothing plays; the test moves the play cursor and reads
// the ring, the format and the volume.
#pragma once

#include <cstdint>
#include <span>

#include "src/host/platform/result.h"

namespace plat::audio {

constexpr uint32_t min_rate = 1000;
constexpr uint32_t max_rate = 384000;
constexpr uint32_t max_ring_bytes = 16u << 20;
constexpr int32_t volume_min = -10000;  // silence
constexpr int32_t volume_max = 0;
constexpr Result err_no_device = 0x88780078;  // no sound device can be opened

// The steps of open(), in order.
enum class OpenStep { start, format, ring, play };

struct Opened {
  OpenStep failed = OpenStep::start;  // where a failed open stopped
  // The format the device took, read back once it is set (0 before).
  uint32_t rate = 0;
  uint32_t bits = 0;
  uint32_t channels = 0;
};

struct Parts {
  uint8_t* ptr1 = nullptr;
  uint32_t len1 = 0;
  uint8_t* ptr2 = nullptr;  // null unless the range wraps
  uint32_t len2 = 0;
};

// An open ring is closed first; opened (may be null) tells how it went.
Result open(uint32_t rate, uint32_t channels, uint32_t ring_bytes, Opened* opened = nullptr);
uint32_t play_cursor();                        // byte offset in the ring; 0 when closed
Result lock(uint32_t pos, uint32_t n, Parts* out);  // pos < ring size, n <= ring size
void unlock();
void set_volume_centibels(int32_t v);
void close();
const char* last_error();  // why the last open failed, in words; "" after a good one

namespace headless {

struct State {
  bool open = false;
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint32_t ring_bytes = 0;
  uint32_t play_cursor = 0;
  bool locked = false;
  int32_t volume = volume_max;  // the last volume set, clamped
  uint32_t volume_calls = 0;
  uint32_t opens = 0;           // successful opens
  uint32_t closes = 0;          // closes of an open ring
};

const State& state();
std::span<const uint8_t> ring();          // the ring's bytes; empty when closed
void set_play_cursor(uint32_t pos);       // taken modulo the ring size
void advance_play_cursor(uint32_t bytes); // wraps at the ring's end
void set_open_fails(bool fails, OpenStep at = OpenStep::start);  // the next opens fail at that step
void set_lock_fails(bool fails);          // as a lost buffer: every lock fails
void reset();

}  // namespace headless

}  // namespace plat::audio
