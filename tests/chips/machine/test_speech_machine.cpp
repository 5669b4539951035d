// The speech chip on a test machine of ours, run through the real run
// sequence, main loop, mixer and host sound, headless: a sample set
// "votrax" made here (8- and 16-bit phonemes, one missing, one stereo that
// is refused), phonemes written at set frames, and the host's output
// captured through PLEN_AUDIO_OUT. Each phoneme must arrive at its rate
// (8000 Hz plus 256 a step of intonation) and volume (230 plus 800/255 a
// step), and STOP must cut the phoneme playing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/chips/speech.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/host/options.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/memory/memory.h"
#include "src/sound/mixer.h"
#include "tests/support/test_machine.h"
#include "tests/support/wav.h"

namespace {

using testsupport::make_wav;
using testsupport::WavSpec;

constexpr int A1 = 5, M = 12, N = 13, S = 31;
constexpr int RATE = 8000;  // the machine's: intonation 0 plays one to one

struct Board {
  int frame = 0;
  bool started = false;
  std::vector<int> busy;  // at frames 8 and 14
};
Board board;

void machine_start() {
  if (board.started)
    return;
  board.started = true;
  speech_start(mixdown_take_channel(mixdown_level_spec(100, MIXDOWN_PAN_CENTRE, 0)));
}

void frame_end() {
  switch (++board.frame) {
    case 5: speech_write(A1); break;
    case 8:
    case 14: board.busy.push_back(speech_busy()); break;
    case 15: speech_write(M); break;
    case 20: speech_write(N); break;
    case 22: speech_write(S); break;
    case 25: speech_write(0xC0 | A1); break;
    case 28: speech_write(0xFF); break;
    default: break;
  }
}

class SpeechMachine : public testsupport::TestMachine {
 protected:
  SpeechMachine() : TestMachine("tests/chips/machine", "speech", "Speech Test Machine") {}
  void SetUp() override {
    TestMachine::SetUp();
    globals.keep(speech_state);
    board = Board{};
    z80(1000000, testsupport::all_ram_read, testsupport::all_ram_write, nullptr, nullptr);  // the CPU runs NOPs
    setup.total_colors = 2;
    setup.colortable_length = 2;
    setup.machine_start_cb = machine_start;
    setup.video_eof_cb = frame_end;
    host_options.frames_to_run = 40;
    skip_start_screens();
    run_options.samplerate = RATE;
    run_options.samples = 1;
    entry_state.log_switch = 1;  // the log goes to standard error: there is no file

    put("A1", make_wav(spec8(800, 0x80 + 40)));
    WavSpec m;
    m.bits = 16;
    for (int i = 0; i < 400; ++i) testsupport::wav_put16(m.data, 1000);
    put("M", make_wav(m));
    WavSpec stereo = spec8(200, 0x80 + 50);
    stereo.channels = 2;
    put("S", make_wav(stereo));
    put("STOP", make_wav(spec8(100, 0x80 - 20)));
    set_rom_sample_paths(folder.c_str(), folder.c_str());
    audio = folder + "/out.wav";
    setenv("PLEN_AUDIO_OUT", audio.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PLEN_AUDIO_OUT");
    speech_stop();
    file_layer_reset();
  }
  static WavSpec spec8(int count, int value) {
    WavSpec w;
    w.data.assign(static_cast<size_t>(count), static_cast<uint8_t>(value));
    return w;
  }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder + "/votrax");
    std::ofstream(folder + "/votrax/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string audio;
};

struct ValueRun {
  int value;
  int length;
};

// The output as runs of equal non-zero values.
std::vector<ValueRun> runs_of(const std::vector<int16_t>& samples) {
  std::vector<ValueRun> runs;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0)
      continue;
    if (i > 0 && samples[i - 1] == samples[i] && !runs.empty())
      ++runs.back().length;
    else
      runs.push_back({samples[i], 1});
  }
  return runs;
}

TEST_F(SpeechMachine, PhonemesArriveAtTheirRatesAndVolumes) {
  ASSERT_EQ(run(), 0) << out << err;
  std::ifstream in(audio, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const testsupport::Wav wav = testsupport::parse_wav(bytes);
  ASSERT_EQ(wav.error, "");
  EXPECT_EQ(wav.rate, uint32_t{RATE});
  ASSERT_EQ(wav.channels, 1);

  // The mixer's factor of a channel at level 100: volume x 256 / 100.
  const int at0 = 230 * 256 / 100;  // 588
  const int at3 = 239 * 256 / 100;  // 611: 230 + 2400 / 255
  const std::vector<ValueRun> runs = runs_of(wav.samples);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].value, 40 * at0) << "A1, 8-bit";
  EXPECT_EQ(runs[0].length, 800) << "one to one at 8000 Hz";
  EXPECT_EQ(runs[1].value, 1000 * at0 / 256) << "M, 16-bit";
  EXPECT_EQ(runs[1].length, 400);
  EXPECT_EQ(runs[2].value, 40 * at3) << "A1 at intonation 3";
  EXPECT_NEAR(runs[2].length, 3 * RATE / 60, 2) << "until STOP three frames later";
  EXPECT_EQ(runs[3].value, -20 * at3) << "STOP's own sample at intonation 3";
  EXPECT_NEAR(runs[3].length, 100 * RATE / (RATE + 3 * 256), 1) << "at 8768 Hz";
  // N is missing and S is stereo: both are silent.

  EXPECT_EQ(board.busy, (std::vector<int>{1, 0}));
  std::vector<std::string> said;
  for (size_t at = err.find("Speech : "); at != std::string::npos; at = err.find("Speech : ", at + 1))
    said.push_back(err.substr(at, err.find('\n', at) - at));
  EXPECT_EQ(said, (std::vector<std::string>{"Speech : A1 at intonation 0", "Speech : M at intonation 0",
                                            "Speech : N at intonation 0", "Speech : S at intonation 0",
                                            "Speech : A1 at intonation 3", "Speech : STOP at intonation 3"}));
}

TEST_F(SpeechMachine, WithoutTheSampleSetTheRunGoesOnSilent) {
  std::filesystem::remove_all(folder + "/votrax");
  ASSERT_EQ(run(), 0) << out << err;
  std::ifstream in(audio, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const testsupport::Wav wav = testsupport::parse_wav(bytes);
  ASSERT_EQ(wav.error, "");
  EXPECT_GT(wav.samples.size(), 30u * RATE / 60);
  EXPECT_TRUE(runs_of(wav.samples).empty());
  EXPECT_NE(err.find("Speech : STOP at intonation 3"), std::string::npos);
}

}  // namespace
