// Reads back the WAV files the program writes (PLEN_AUDIO_OUT): a RIFF
// "WAVE" file whose chunks each have a 4-byte tag and a little-endian 32-bit
// size, padded to an even length; "fmt " (format 1 is PCM) and "data" are the
// ones used here. Every read is checked against the file's size, so a short
// or broken file gives a fault text instead of reading past it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

struct Wav {
  std::string error;     // empty when the file is a whole 16-bit PCM WAV
  uint32_t riff_size = 0;  // the RIFF header's size field
  uint32_t fmt_size = 0;   // the "fmt " chunk's size field
  uint16_t format = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t byte_rate = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
  size_t data_offset = 0;  // of the "data" chunk's tag
  uint32_t data_size = 0;  // its size field
  std::vector<int16_t> samples;  // interleaved, as stored
};

inline uint16_t wav_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t wav_le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

inline Wav parse_wav(const std::vector<uint8_t>& file) {
  Wav w;
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0) {
    w.error = "not a RIFF WAVE file";
    return w;
  }
  w.riff_size = wav_le32(&file[4]);
  bool have_fmt = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint8_t* tag = &file[at];
    const uint32_t size = wav_le32(&file[at + 4]);
    const size_t body = at + 8;
    if (size > file.size() - body) {
      w.error = std::string(reinterpret_cast<const char*>(tag), 4) + " chunk runs past the end of the file";
      return w;
    }
    if (std::memcmp(tag, "fmt ", 4) == 0) {
      if (size < 16) {
        w.error = "fmt chunk too short";
        return w;
      }
      w.fmt_size = size;
      w.format = wav_le16(&file[body]);
      w.channels = wav_le16(&file[body + 2]);
      w.rate = wav_le32(&file[body + 4]);
      w.byte_rate = wav_le32(&file[body + 8]);
      w.block_align = wav_le16(&file[body + 12]);
      w.bits = wav_le16(&file[body + 14]);
      have_fmt = true;
    } else if (std::memcmp(tag, "data", 4) == 0) {
      if (!have_fmt) {
        w.error = "data before fmt";
        return w;
      }
      if (w.format != 1 || w.bits != 16) {
        w.error = "not 16-bit PCM";
        return w;
      }
      w.data_offset = at;
      w.data_size = size;
      for (size_t i = body; i + 1 < body + size; i += 2) w.samples.push_back(static_cast<int16_t>(wav_le16(&file[i])));
      return w;
    }
    at = body + size + (size & 1);
  }
  w.error = have_fmt ? "no data chunk" : "no fmt chunk";
  return w;
}

// Builds a WAV file for a reader to take: "RIFF", the length of the rest,
// "WAVE", the chunks given before "fmt ", a 16-byte "fmt " chunk (plus
// fmt_extra bytes), the chunks given between, then "data". Fields a case
// needs wrong are set wrong in the record.
struct WavChunk {
  std::string tag;
  std::vector<uint8_t> body;
};
struct WavSpec {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 8;
  std::vector<uint8_t> data;
  std::vector<WavChunk> before_fmt, before_data;
  uint32_t fmt_extra = 0;
};

inline void wav_put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void wav_put32(std::vector<uint8_t>& out, uint32_t v) {
  wav_put16(out, v & 0xFFFF);
  wav_put16(out, v >> 16);
}
inline void wav_put_chunk(std::vector<uint8_t>& out, const WavChunk& c) {
  out.insert(out.end(), c.tag.begin(), c.tag.end());
  wav_put32(out, static_cast<uint32_t>(c.body.size()));
  out.insert(out.end(), c.body.begin(), c.body.end());
}

inline std::vector<uint8_t> make_wav(const WavSpec& w) {
  std::vector<uint8_t> fmt;
  wav_put16(fmt, w.format);
  wav_put16(fmt, w.channels);
  wav_put32(fmt, w.rate);
  wav_put32(fmt, w.rate * w.channels * w.bits / 8);
  wav_put16(fmt, static_cast<uint32_t>(w.channels * w.bits / 8));
  wav_put16(fmt, w.bits);
  fmt.resize(fmt.size() + w.fmt_extra);
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  for (const WavChunk& c : w.before_fmt) wav_put_chunk(body, c);
  wav_put_chunk(body, {"fmt ", fmt});
  for (const WavChunk& c : w.before_data) wav_put_chunk(body, c);
  wav_put_chunk(body, {"data", w.data});
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  wav_put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace testsupport
