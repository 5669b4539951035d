// Sample sets: the recorded sounds a driver names, one RIFF WAVE file each,
// looked up through the host's sample path (the set's own folder or zip,
// then a shared set). The mixer plays them on its channels.
//
// A name list ends with a null entry. A first name "*<set>" names the shared
// set that files the system's own set lacks are looked for in; the files
// proper follow it. An empty name keeps its place with no sample.
//
// WAVE files: "RIFF", the 32-bit length, "WAVE", then chunks of a 4-byte tag
// and a 32-bit length, all little-endian. Only mono PCM of 8 bits (unsigned,
// stored here signed) or 16 bits (signed) is taken. A file that is cut,
// whose chunks run past its end or past the RIFF length, or that is of
// another format, gives no sample.
#pragma once

#include <cstdint>

#include "src/machine/regions.h"  // the set record and sample_bank_free

struct FakeFileHandle;

// One allocation: this header, then length bytes of data.
struct SampleRecord {
  uint32_t length;      // bytes of sample data
  uint32_t rate;        // Hz
  uint32_t resolution;  // 8 or 16 bits
  uint32_t reserved;    // keeps the data 16 bytes in
};
static_assert(sizeof(SampleRecord) == 16);

// 8-bit signed samples, or 16-bit signed little-endian ones.
inline int8_t* sample_data(SampleRecord* s) { return reinterpret_cast<int8_t*>(s + 1); }
inline const int8_t* sample_data(const SampleRecord* s) { return reinterpret_cast<const int8_t*>(s + 1); }

// A set's entry i: null when its file was absent, unreadable or not acceptable.
inline SampleRecord* sample_at(const SampleSet* set, int i) { return static_cast<SampleRecord*>(set->samples[i]); }

// Null when the samples option is off, the list is empty or nothing could
// be allocated; else a set of one entry a name.
SampleSet* sample_bank_load(const char* const* names, const char* set_name);

SampleRecord* riff_wave_decode(FakeFileHandle* file);  // null when the file is not taken; free with std::free
