// Sample sets and the WAV reader: the files the reader takes and the
// damaged, cut, huge and foreign ones it refuses, read from memory images and
// from streams; the unsigned-to-signed turn of 8-bit data; and sets loaded
// through the host's sample path, with the shared set, empty names, refused
// files and the samples option.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/host/fileio.h"
#include "src/machine/run_options.h"
#include "src/sound/samples.h"
#include "tests/support/globals_guard.h"
#include "tests/support/wav.h"

namespace {

using testsupport::make_wav;
using testsupport::WavSpec;
using Bytes = std::vector<uint8_t>;

// The same bytes read through a memory image (a zip member) and through a
// plain stream; both must agree.
struct Decoded {
  // Both records belong to the caller, who releases them with std::free. Null means the reader
  // refused the bytes; stream is also null when no temporary file could be opened.
  SampleRecord* memory;
  SampleRecord* stream;
};

Decoded decode_both(const Bytes& bytes) {
  // the handle only reads: the cast lends it the test's bytes
  FakeFileHandle memory{};
  // A memory image is described by data, length and kind 1. The stream handle below sets file
  // instead and leaves kind at zero.
  memory.data = const_cast<uint8_t*>(bytes.data());
  memory.length = static_cast<int32_t>(bytes.size());
  memory.kind = 1;
  Decoded d{riff_wave_decode(&memory), nullptr};
  FakeFileHandle stream{};
  stream.file = std::tmpfile();
  if (stream.file) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream.file);
    // Writing leaves the position at the end of the file, so without this the reader would start
    // there and find nothing.
    std::rewind(stream.file);
    d.stream = riff_wave_decode(&stream);
    std::fclose(stream.file);
  }
  return d;
}

// Takes the bytes by value, so the caller's file stays intact and one good file can serve many
// cases. Bytes at to at + 3 must exist. The low byte goes first: 0x7FFFFFF0 is stored as F0 FF FF
// 7F.
Bytes with_le32_at(Bytes b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  return b;
}

// Sets only the data; the other fields keep the WavSpec defaults, which the cases below expect to
// give 8000 Hz and 8 bits.
WavSpec mono8(Bytes data) {
  WavSpec w;
  w.data = std::move(data);
  return w;
}

TEST(WaveReader, TakesMonoPcmOfEightAndSixteenBits) {
  struct Case {
    const char* name;
    WavSpec spec;
    uint32_t rate, bits;
    std::vector<int> values;  // 8-bit signed, or 16-bit
  };
  // Three little-endian values: 34 12 is 0x1234, 00 80 is -32768 and FF FF is -1.
  WavSpec sixteen = mono8({0x34, 0x12, 0x00, 0x80, 0xFF, 0xFF});
  sixteen.bits = 16;
  sixteen.rate = 22050;
  WavSpec chunks_around = mono8({0x80, 0x81});
  chunks_around.before_fmt = {{"LIST", Bytes(10, 'x')}};
  chunks_around.before_data = {{"fact", Bytes(4, 0)}, {"junk", Bytes(6, 1)}};
  WavSpec long_fmt = mono8({0x7F});
  long_fmt.fmt_extra = 2;  // the extension size of a longer format record
  // Stored 8-bit data is unsigned around 0x80 and comes back signed, each byte less 128: 0x80
  // gives 0, 0x00 gives -128, 0xFF gives 127. The empty data chunk is a valid file and gives a
  // record of length 0, not null.
  const Case cases[] = {
      {"8-bit, silence at 0x80", mono8({0x80, 0x00, 0xFF, 0x81}), 8000, 8, {0, -128, 127, 1}},
      {"16-bit little-endian", sixteen, 22050, 16, {0x1234, -32768, -1}},
      {"chunks before fmt and data are skipped", chunks_around, 8000, 8, {0, 1}},
      {"a longer fmt chunk", long_fmt, 8000, 8, {-1}},
      {"no data at all", mono8({}), 8000, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = decode_both(make_wav(c.spec));
    for (SampleRecord* s : {d.memory, d.stream}) {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->rate, c.rate);
      EXPECT_EQ(s->resolution, c.bits);
      // The length counts bytes, not samples: three 16-bit values make 3 * 16 / 8 = 6.
      EXPECT_EQ(s->length, c.values.size() * c.bits / 8);
      std::vector<int> got;
      const int8_t* data = sample_data(s);
      for (size_t i = 0; i < c.values.size(); ++i)
        got.push_back(c.bits == 8 ? data[i] : reinterpret_cast<const int16_t*>(data)[i]);
      EXPECT_EQ(got, c.values);
      std::free(s);
    }
  }
}

TEST(WaveReader, RefusesDamagedCutHugeAndForeignFiles) {
  const Bytes good = make_wav(mono8({1, 2, 3, 4}));
  // offsets in a plain file: RIFF length at 4, fmt length at 16, fields from
  // 20, data tag at 36 and its length at 40
  WavSpec stereo = mono8({1, 2, 3, 4});
  stereo.channels = 2;
  WavSpec float32 = mono8({1, 2, 3, 4});
  float32.format = 3;
  WavSpec adpcm = mono8({1, 2, 3, 4});
  adpcm.format = 2;
  WavSpec twelve = mono8({1, 2, 3, 4});
  twelve.bits = 12;
  WavSpec twenty_four = mono8({1, 2, 3});
  twenty_four.bits = 24;
  WavSpec no_data = mono8({});
  Bytes only_fmt = make_wav(no_data);
  // With no data the file ends in that 8-byte header, its tag and a zero length, so the cut leaves
  // the fmt chunk last.
  only_fmt.resize(only_fmt.size() - 8);  // the data chunk's header gone
  WavSpec long_chunk = mono8({1});
  long_chunk.before_fmt = {{"LIST", Bytes(4, 0)}};
  // The LIST chunk starts at 12, right after the WAVE tag, so its length is at 16. This one is
  // still positive as a signed 32-bit number, but adding the payload's offset, 20, passes the
  // signed limit.
  const Bytes long_chunk_bytes = with_le32_at(make_wav(long_chunk), 16, 0x7FFFFFF0);
  // In 32 bits, 20 + 0xFFFFFFF8 wraps to 12, the start of this same chunk: a reader that trusted
  // the sum would walk it again and again.
  const Bytes wrapping_chunk = with_le32_at(make_wav(long_chunk), 16, 0xFFFFFFF8);

  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The good file is a 44-byte header and 4 data bytes, so the cuts at 3, 6, 10, 28 and 42 each
  // stop inside a different field, and a data length of 5 is one too many. A RIFF length of 12
  // covers bytes 8 to 19, the WAVE tag and the LIST header, and so ends before fmt.
  const Case cases[] = {
      {"empty", {}},
      {"cut inside the RIFF tag", Bytes(good.begin(), good.begin() + 3)},
      {"cut inside the RIFF length", Bytes(good.begin(), good.begin() + 6)},
      {"cut inside the WAVE tag", Bytes(good.begin(), good.begin() + 10)},
      {"cut inside the fmt fields", Bytes(good.begin(), good.begin() + 28)},
      {"cut inside the data chunk's header", Bytes(good.begin(), good.begin() + 42)},
      {"cut inside the data", Bytes(good.begin(), good.end() - 1)},
      {"not RIFF", [&] { Bytes b = good; b[3] = 'X'; return b; }()},
      {"RIFF but not WAVE", [&] { Bytes b = good; b[8] = 'A'; b[9] = 'V'; b[10] = 'I'; b[11] = ' '; return b; }()},
      {"stereo", make_wav(stereo)},
      {"floating point", make_wav(float32)},
      {"compressed", make_wav(adpcm)},
      {"12 bits", make_wav(twelve)},
      {"24 bits", make_wav(twenty_four)},
      {"fmt chunk shorter than its fields", with_le32_at(good, 16, 8)},
      {"no fmt chunk before the RIFF length ends", with_le32_at(make_wav(long_chunk), 4, 12)},
      {"no data chunk", only_fmt},
      {"a data length past the file", with_le32_at(good, 40, 5)},
      {"a huge data length", with_le32_at(good, 40, 0xFFFFFFF0)},
      {"a huge chunk before fmt", long_chunk_bytes},
      {"a chunk length that wraps a 32-bit sum", wrapping_chunk},
      {"text", [] { std::string t = "RIFF is a container format, not a sound\n"; return Bytes(t.begin(), t.end()); }()},
  };
  for (const Case& c : cases) {
    Decoded d = decode_both(c.bytes);
    EXPECT_EQ(d.memory, nullptr) << c.name << " (memory image)";
    EXPECT_EQ(d.stream, nullptr) << c.name << " (stream)";
    // Freeing null does nothing; this matters only when a file was wrongly accepted and the
    // expectation above has failed.
    std::free(d.memory);
    std::free(d.stream);
  }
  EXPECT_EQ(riff_wave_decode(nullptr), nullptr);
}

class SampleSets : public testing::Test {
 protected:
  void SetUp() override {
    // The run options are global to the test program, so they are kept before the test changes
    // them.
    globals.keep(run_options);
    run_options.samples = 1;
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    root = testing::TempDir() + "plen_samples_" + std::to_string(getpid());
    std::filesystem::remove_all(root);
    set_rom_sample_paths(root.c_str(), root.c_str());
  }
  void TearDown() override {
    file_layer_reset();
    std::filesystem::remove_all(root);
  }
  // Creates the set's directory on first use. A failed ASSERT here leaves only this helper, not
  // the test that called it.
  void put(const std::string& set, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(root + "/" + set);
    FILE* f = std::fopen((root + "/" + set + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  testsupport::GlobalsGuard globals;
  std::string root;
};

// The first data byte of each entry, or "-" for a null one.
std::string firsts(const SampleSet* set) {
  // Needs at least one data byte in each loaded sample. Entries are separated by spaces, with one
  // after the last too.
  std::string text;
  for (int i = 0; i < set->count; ++i)
    text += sample_at(set, i) ? std::to_string(sample_data(sample_at(set, i))[0]) + " " : "- ";
  return text;
}

// Each file's byte is 0x80 plus its own number, so the text shows which file filled which entry;
// the shared two.wav would show as 16.
TEST_F(SampleSets, OwnSetFirstThenTheSharedOneAndRefusedFilesLeaveGaps) {
  put("board", "one.wav", make_wav(mono8({0x81})));
  put("board", "two.wav", make_wav(mono8({0x82})));
  put("common", "two.wav", make_wav(mono8({0x90})));  // the own set's wins
  put("common", "three.wav", make_wav(mono8({0x83})));
  WavSpec stereo = mono8({1, 2});
  stereo.channels = 2;
  put("board", "four.wav", make_wav(stereo));
  put("board", "five.wav", Bytes{'R', 'I'});
  // The starred name picks the shared set and takes no entry, so nine names give a count of 8.
  const char* names[] = {"*common", "one.wav", "two.wav", "three.wav", "four.wav", "", "five.wav", "absent.wav",
                         "six.wav", nullptr};
  // Comes last in the list, after the gaps, to show that a refused or absent file neither ends the
  // loading nor shifts later entries.
  put("board", "six.wav", make_wav(mono8({0x86})));
  SampleSet* set = sample_bank_load(names, "board");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->count, 8);
  EXPECT_EQ(firsts(set), "1 2 3 - - - - 6 ");
  sample_bank_free(set);

  // three.wav exists only in the shared set, which this list does not name.
  const char* own_only[] = {"three.wav", "one.wav", nullptr};
  set = sample_bank_load(own_only, "board");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(firsts(set), "- 1 ") << "without a shared set nothing is looked for elsewhere";
  sample_bank_free(set);

  const char* missing_set[] = {"one.wav", nullptr};
  set = sample_bank_load(missing_set, "nothere");
  ASSERT_NE(set, nullptr) << "a set that is not there gives empty entries";
  EXPECT_EQ(firsts(set), "- ");
  sample_bank_free(set);
}

TEST_F(SampleSets, NothingLoadsWithTheOptionOffOrNoNames) {
  // The file is there and loadable, so the null result at the end comes from the option alone.
  put("board", "one.wav", make_wav(mono8({0x81})));
  const char* names[] = {"one.wav", nullptr};
  const char* none[] = {nullptr};
  // A shared set with no sample names after it counts as an empty list.
  const char* shared_only[] = {"*common", nullptr};
  EXPECT_EQ(sample_bank_load(nullptr, "board"), nullptr);
  EXPECT_EQ(sample_bank_load(none, "board"), nullptr);
  EXPECT_EQ(sample_bank_load(shared_only, "board"), nullptr);
  run_options.samples = 0;
  EXPECT_EQ(sample_bank_load(names, "board"), nullptr);
  sample_bank_free(nullptr);
}

}  // namespace
