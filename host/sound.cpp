#include "host/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform/audio.h"
#include "src/machine/machine.h"
#include "src/osd.h"

namespace {

struct HostSound {
  int rate = 0;  // 0: sound off, nothing open
  int channels = 1;
  int block_align = 2;  // bytes per sample frame
  bool device = false;  // the platform ring is open
  uint32_t ring_bytes = 0;
  uint32_t write_pos = 0;
  double samples_per_frame = 0;
  double fraction = 0;  // carried into the next count, in [0, 1)
  int next_frame_samples = 0;
  std::FILE* wav = nullptr;
  uint32_t wav_data_bytes = 0;
};

HostSound hs;  // the stream's only mutable state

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

void ring_write(const int16_t* samples, uint32_t bytes) {
  plat::audio::Parts parts;
  if (bytes == 0 || bytes > hs.ring_bytes || plat::audio::lock(hs.write_pos, bytes, &parts) != plat::ok)
    return;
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
  hs.next_frame_samples = n;
  return n;
}

}  // namespace

uint32_t sound_stream_buffer_bytes(int rate, int channels, double frames_per_second) {
  if (rate <= 0 || frames_per_second <= 0)
    return 0;
  uint64_t q = 131072ull * uint64_t(rate) / 44100;
  uint32_t b = uint32_t(q * uint32_t(channels * 2) / 4) * 30;
  return uint32_t(b / frames_per_second) & ~1023u;
}

int osd_sound_open(int stereo) {
  osd_sound_close();
  hs = HostSound{};
  hs.rate = Machine->sample_rate > 0 ? Machine->sample_rate : 0;
  hs.channels = stereo ? 2 : 1;
  hs.block_align = hs.channels * 2;
  const double fps = Machine->config->frame_rate;
  if (hs.rate != 0) {
    hs.ring_bytes = sound_stream_buffer_bytes(hs.rate, hs.channels, fps);
    plat::Result r = plat::audio::open(uint32_t(hs.rate), uint32_t(hs.channels), hs.ring_bytes);
    hs.device = r == plat::ok;
    // A backend without sound output runs silent without a word.
    if (r != plat::ok && r != plat::err_unavailable)
      std::fprintf(stderr, "Error creating DirectSound: %08x\n", r);
    if (const char* path = std::getenv("PLEN_AUDIO_OUT"); path && *path)
      wav_open(path);
  }
  hs.samples_per_frame = fps > 0 ? hs.rate / fps : 0;
  hs.fraction = 0;
  return next_count();
}

int osd_sound_frame_push(const int16_t* samples) {
  if (hs.rate != 0 && hs.next_frame_samples > 0) {
    uint32_t bytes = uint32_t(hs.block_align) * uint32_t(hs.next_frame_samples);
    if (hs.device)
      ring_write(samples, bytes);
    if (hs.wav)
      wav_append(samples, bytes);
  }
  return next_count();
}

void osd_sound_close() {
  if (hs.device) {
    plat::audio::close();
    hs.device = false;
  }
  if (hs.wav)
    wav_close();
}
