#include "src/sound/samples.h"

#include <cstdlib>
#include <cstring>

#include "src/machine/run_options.h"
#include "src/osd.h"

namespace {

// Reads of a file whose size is known, with the bytes consumed counted, so
// that no length the file states can take a read or a seek past its end.
struct WaveReader {
  FakeFileHandle* file;
  int64_t size;      // the file's length
  int64_t consumed;  // from the file start

  bool read(void* into, int64_t count) {
    if (count < 0 || count > size - consumed)
      return false;
    const int got = osd_handle_read(file, into, static_cast<int>(count));
    consumed += got < 0 ? 0 : got;
    return got == count;
  }
  bool skip(int64_t count) {
    if (count < 0 || count > size - consumed)
      return false;
    if (count && osd_handle_seek(file, static_cast<int>(count), 1) != 0)
      return false;
    consumed += count;
    return true;
  }
  bool u16(uint32_t* value) {
    uint8_t b[2];
    if (!read(b, 2))
      return false;
    *value = b[0] | uint32_t{b[1]} << 8;
    return true;
  }
  bool u32(uint32_t* value) {
    uint8_t b[4];
    if (!read(b, 4))
      return false;
    *value = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return true;
  }
  bool tag(char out[4]) { return read(out, 4); }
};

// Skips chunks up to the one tagged want; its length in *length. Gives up
// once the count reaches the RIFF length.
bool find_chunk(WaveReader& r, const char* want, uint32_t riff_length, uint32_t* length) {
  for (;;) {
    char tag[4];
    if (!r.tag(tag) || !r.u32(length))
      return false;
    if (std::memcmp(tag, want, 4) == 0)
      return true;
    if (!r.skip(*length))
      return false;
    if (r.consumed >= riff_length)
      return false;
  }
}

}  // namespace

SampleRecord* riff_wave_decode(FakeFileHandle* file) {
  if (!file)
    return nullptr;
  WaveReader r{file, osd_handle_length(file), 0};
  char tag[4];
  uint32_t riff_length = 0;
  if (!r.tag(tag) || std::memcmp(tag, "RIFF", 4) != 0)
    return nullptr;
  if (!r.u32(&riff_length))
    return nullptr;
  if (!r.tag(tag) || std::memcmp(tag, "WAVE", 4) != 0)
    return nullptr;

  uint32_t length = 0;
  if (!find_chunk(r, "fmt ", riff_length, &length))
    return nullptr;
  uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  if (length < 16 || !r.u16(&format) || format != 1)  // PCM
    return nullptr;
  if (!r.u16(&channels) || channels != 1)  // mono
    return nullptr;
  if (!r.u32(&rate) || !r.skip(6))  // byte rate and block align follow from the rest
    return nullptr;
  if (!r.u16(&bits) || (bits != 8 && bits != 16))
    return nullptr;
  if (!r.skip(int64_t{length} - 16))
    return nullptr;

  if (!find_chunk(r, "data", riff_length, &length))
    return nullptr;
  // the length is checked against the file before anything is allocated
  if (int64_t{length} > r.size - r.consumed)
    return nullptr;
  auto* sample = static_cast<SampleRecord*>(std::malloc(sizeof(SampleRecord) + length));
  if (!sample)
    return nullptr;
  sample->length = length;
  sample->rate = rate;
  sample->resolution = bits;
  sample->reserved = 0;
  int8_t* data = sample_data(sample);
  if (!r.read(data, length)) {
    std::free(sample);
    return nullptr;
  }
  if (bits == 8)
    for (uint32_t i = 0; i < length; ++i)
      data[i] = static_cast<int8_t>(static_cast<uint8_t>(data[i]) ^ 0x80);  // unsigned to signed
  return sample;
}

SampleSet* sample_bank_load(const char* const* names, const char* set_name) {
  if (!run_options.samples || !names || !names[0])
    return nullptr;
  const char* shared = nullptr;
  if (names[0][0] == '*') {
    shared = names[0] + 1;
    ++names;
  }
  int count = 0;
  while (names[count])
    ++count;
  if (count == 0)
    return nullptr;
  auto* set = static_cast<SampleSet*>(std::malloc(sizeof(SampleSet) + sizeof(void*) * count));
  if (!set)
    return nullptr;
  set->count = count;
  for (int i = 0; i < count; ++i)
    set->samples[i] = nullptr;
  for (int i = 0; i < count; ++i) {
    if (!names[i][0])
      continue;
    FakeFileHandle* f = osd_fopen(set_name, names[i], FK_SAMPLE, 0);
    if (!f && shared)
      f = osd_fopen(shared, names[i], FK_SAMPLE, 0);
    if (f) {
      set->samples[i] = riff_wave_decode(f);
      osd_handle_close(f);
    }
  }
  return set;
}
