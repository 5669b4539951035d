#include "src/host/sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/host/entry.h"
#include "src/host/options.h"
#include "src/host/platform/audio.h"
#include "src/machine/machine.h"
#include "src/osd.h"

namespace {

constexpr int adjust_limit = 16;   // samples a frame, either way
constexpr int within_settle = 10;  // frames within the marks that keep the correction
constexpr int counters_kept_from = 100;  // the push that discards the start-up's counts
constexpr int32_t volume_silent = plat::audio::volume_min;

struct HostSound {
  int rate = 0;  // 0: sound off, nothing open
  int channels = 1;
  int block_align = 2;  // bytes per sample frame
  bool stream = false;  // the platform ring is open
  uint32_t ring_bytes = 0;
  uint32_t low_mark = 0;
  uint32_t high_mark = 0;
  uint32_t write_pos = 0;
  double samples_per_frame = 0;
  double fraction = 0;  // carried into the next count, in [0, 1)
  int next_frame_samples = 0;
  int sample_adjust = 0;  // -16..16
  int below_run = 0;      // frames in a row below the low mark
  int within_run = 0;
  int above_run = 0;
  int overflows = 0;   // writes that ran past the play cursor
  int underflows = 0;  // frames dropped by a failed lock
  int updates = 0;     // pushes so far, up to the 100th
  std::FILE* wav = nullptr;
  uint32_t wav_data_bytes = 0;
};

HostSound hs;  // the stream's only mutable state; the attenuation is host_options.volume

// WAV file: "RIFF", u32 36 + data bytes, "WAVE", "fmt ", u32 16, u16 1 (PCM),
// u16 channels, u32 rate, u32 bytes per second, u16 block alignment, u16 16
// bits, "data", u32 data bytes, then the samples; little-endian throughout.
constexpr int wav_header_bytes = 44;
constexpr uint32_t wav_data_max = 0xFFFFFFFFu - (wav_header_bytes - 8);  // the RIFF size is 32 bits

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xffff);
  put16(p + 2, v >> 16);
}

void wav_header(uint8_t* h, int channels, int rate, uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, data_bytes + wav_header_bytes - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);
  put16(h + 22, uint32_t(channels));
  put32(h + 24, uint32_t(rate));
  put32(h + 28, uint32_t(rate) * uint32_t(channels) * 2);
  put16(h + 32, uint32_t(channels) * 2);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data_bytes);
}

void wav_open(const char* path) {
  hs.wav = std::fopen(path, "wb");
  if (!hs.wav) {
    std::fprintf(stderr, "PLEN_AUDIO_OUT: cannot create %s\n", path);
    return;
  }
  uint8_t h[wav_header_bytes];
  wav_header(h, hs.channels, hs.rate, 0);
  std::fwrite(h, 1, sizeof h, hs.wav);
  hs.wav_data_bytes = 0;
}

// Samples are written as the host's 16-bit values; the WAV wants them
// little-endian, which every host this builds for is.
void wav_append(const int16_t* samples, uint32_t bytes) {
  if (bytes > wav_data_max - hs.wav_data_bytes)
    bytes = (wav_data_max - hs.wav_data_bytes) / uint32_t(hs.block_align) * uint32_t(hs.block_align);
  hs.wav_data_bytes += uint32_t(std::fwrite(samples, 1, bytes, hs.wav));
}

void wav_close() {
  uint8_t h[wav_header_bytes];
  wav_header(h, hs.channels, hs.rate, hs.wav_data_bytes);
  std::fseek(hs.wav, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, hs.wav);
  std::fclose(hs.wav);
  hs.wav = nullptr;
}

// The texts of the start-up steps that can fail, in the steps' order.
const char* open_failure_text(plat::audio::OpenStep step) {
  switch (step) {
    case plat::audio::OpenStep::start: return "Error creating DirectSound: %08x\n";
    case plat::audio::OpenStep::format: return "Error setting primary format: %08x\n";
    case plat::audio::OpenStep::ring: return "Error creating DirectSound buffer: %08x\n";
    case plat::audio::OpenStep::play: return "Error playing: %08x\n";
  }
  return "Error creating DirectSound: %08x\n";
}

// A failure leaves the stream closed: the program goes on silent.
void stream_start() {
  hs.ring_bytes = sound_stream_buffer_bytes(hs.rate, hs.channels, Machine->config->frame_rate);
  hs.low_mark = hs.ring_bytes / 5;
  hs.high_mark = 2 * hs.ring_bytes / 5;
  plat::audio::Opened got;
  plat::Result r = plat::audio::open(uint32_t(hs.rate), uint32_t(hs.channels), hs.ring_bytes, &got);
  // The format is read back before the ring is made; a ring size refused
  // before the device was asked has none to show.
  if (entry_state.verbose_switch && got.rate != 0)
    std::fprintf(stderr, "Primary buffer: %d Hz, %d bits, %d channels\n", int(got.rate), int(got.bits),
                 int(got.channels));
  if (r != plat::ok) {
    std::fprintf(stderr, open_failure_text(got.failed), r);
    if (*plat::audio::last_error())
      std::fprintf(stderr, "Sound device: %s\n", plat::audio::last_error());
    return;
  }
  hs.stream = true;
}

// Bytes queued ahead of the play cursor p; equal positions count as full.
uint32_t fill_at(uint32_t p) {
  return hs.write_pos > p ? hs.write_pos - p : hs.write_pos + hs.ring_bytes - p;
}

// Steers the queue between the marks: each frame below the low mark asks one
// sample more than the last, each above the high mark one fewer, and a run of
// frames within the marks ends the correction. The runs stop counting where
// their answer no longer changes, so a run of any length stays in range.
void steer(uint32_t fill) {
  if (!host_options.throttle) {
    hs.below_run = hs.within_run = hs.above_run = 0;
    hs.sample_adjust = 0;
  } else if (fill < hs.low_mark) {
    hs.below_run = std::min(hs.below_run + 1, adjust_limit);
    hs.within_run = hs.above_run = 0;
    hs.sample_adjust = hs.below_run;
  } else if (fill > hs.high_mark) {
    hs.above_run = std::min(hs.above_run + 1, adjust_limit);
    hs.below_run = hs.within_run = 0;
    hs.sample_adjust = -hs.above_run;
  } else {
    hs.within_run = std::min(hs.within_run + 1, within_settle + 1);
    hs.below_run = hs.above_run = 0;
    if (hs.within_run > within_settle)
      hs.sample_adjust = 0;
  }
}

void ring_write(const int16_t* samples, uint32_t bytes) {
  plat::audio::Parts parts;
  if (plat::audio::lock(hs.write_pos, bytes, &parts) != plat::ok) {
    ++hs.underflows;
    return;
  }
  hs.write_pos = uint32_t((uint64_t(hs.write_pos) + bytes) % hs.ring_bytes);
  const uint8_t* from = reinterpret_cast<const uint8_t*>(samples);
  uint32_t first = bytes < parts.len1 ? bytes : parts.len1;
  std::memcpy(parts.ptr1, from, first);
  if (first != 0 && parts.ptr2) {
    uint32_t second = bytes - first < parts.len2 ? bytes - first : parts.len2;
    std::memcpy(parts.ptr2, from + first, second);
  }
  plat::audio::unlock();
}

int next_count() {
  double x = hs.fraction + hs.samples_per_frame;
  int n = int(x);
  hs.fraction = x - n;
  // A correction never asks for fewer than none.
  hs.next_frame_samples = n + hs.sample_adjust > 0 ? n + hs.sample_adjust : 0;
  return hs.next_frame_samples;
}

}  // namespace

uint32_t sound_stream_buffer_bytes(int rate, int channels, double frames_per_second) {
  if (rate <= 0 || !(frames_per_second > 0))  // a NaN too
    return 0;
  uint64_t q = 131072ull * uint64_t(rate) / 44100;
  uint32_t b = uint32_t(q * uint32_t(channels * 2) / 4) * 30;
  // A frame rate far below 1 would take the size past 32 bits.
  const double bytes = std::min(b / frames_per_second, double(UINT32_MAX));
  return uint32_t(bytes) & ~1023u;
}

int osd_sound_open(int stereo) {
  osd_sound_close();
  hs = HostSound{};
  hs.rate = Machine->sample_rate > 0 ? Machine->sample_rate : 0;
  hs.channels = stereo ? 2 : 1;
  hs.block_align = hs.channels * 2;
  const double fps = Machine->config->frame_rate;
  if (hs.rate != 0) {
    stream_start();
    osd_attenuation_set(host_options.volume);
    if (const char* path = std::getenv("PLEN_AUDIO_OUT"); path && *path)
      wav_open(path);
  }
  hs.samples_per_frame = fps > 0 ? hs.rate / fps : 0;
  hs.fraction = 0;
  return next_count();
}

int osd_sound_frame_push(const int16_t* samples) {
  if (hs.rate != 0) {
    uint32_t bytes = uint32_t(hs.block_align) * uint32_t(hs.next_frame_samples);
    if (hs.stream) {
      uint32_t fill = fill_at(plat::audio::play_cursor());
      steer(fill);
      ring_write(samples, bytes);
      if (fill_at(plat::audio::play_cursor()) < fill)
        ++hs.overflows;
    }
    if (hs.wav && bytes != 0)
      wav_append(samples, bytes);
  }
  if (hs.updates < counters_kept_from && ++hs.updates == counters_kept_from)
    hs.overflows = hs.underflows = 0;
  return next_count();
}

void osd_sound_close() {
  if (hs.rate != 0 && hs.stream) {
    plat::audio::close();
    hs.stream = false;
    if (entry_state.verbose_switch && (hs.overflows != 0 || hs.underflows != 0))
      std::fprintf(stderr, "Sound buffer: overflows=%d underflows=%d\n", hs.overflows, hs.underflows);
  }
  if (hs.wav)
    wav_close();
}

void osd_attenuation_set(int decibels) {
  host_options.volume = decibels > 0 ? 0 : decibels < -32 ? -32 : decibels;
  if (hs.stream)
    plat::audio::set_volume_centibels(host_options.volume * 100);
}

int osd_attenuation() { return host_options.volume; }

void osd_sound_gate(int on) {
  if (hs.stream)
    plat::audio::set_volume_centibels(on ? host_options.volume * 100 : volume_silent);
}
