// The WAV reader on any file: from a memory image (a zip member) and from a
// plain stream, every byte of a sample it takes read back, so that a length
// it believed past the file shows at once; then as a file of a sample set,
// looked up through the sample path, on its own and behind a shared set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/machine/run_options.h"
#include "src/sound/samples.h"

namespace {

// A sum of every data byte: the sanitizer sees each read.
volatile uint32_t checksum = 0;

void use(SampleRecord* sample) {
  if (!sample)
    return;
  const int8_t* data = sample_data(sample);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < sample->length; ++i)
    sum += static_cast<uint8_t>(data[i]);
  checksum = sum + sample->rate + sample->resolution;
  std::free(sample);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  // The handle only reads: the cast lends it the fuzzer's bytes.
  FakeFileHandle memory{};
  memory.data = const_cast<uint8_t*>(data);
  memory.length = static_cast<int32_t>(size);
  memory.kind = 1;
  use(riff_wave_decode(&memory));

  FakeFileHandle stream{};
  stream.file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
  if (stream.file) {
    use(riff_wave_decode(&stream));
    std::fclose(stream.file);
  }

  static const bool paths_set = [] {
    set_rom_sample_paths(fuzz::scratch().c_str(), fuzz::scratch().c_str());
    return true;
  }();
  (void)paths_set;
  run_options.samples = 1;
  fuzz::write_file(fuzz::scratch_path("fuzzset/fuzzed.wav"), data, size);
  static const char* const names[] = {"*fuzzset", "fuzzed.wav", "", "absent.wav", nullptr};
  SampleSet* set = sample_bank_load(names, "ownset");
  if (set) {
    for (int i = 0; i < set->count; ++i)
      if (SampleRecord* s = sample_at(set, i))
        checksum = s->length ? static_cast<uint8_t>(sample_data(s)[s->length - 1]) : 0u;
    sample_bank_free(set);
  }
  return 0;
}
