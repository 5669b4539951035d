// End-to-end runs of the real program's sound on SDL: plen on the SDL
// backend with SDL's disk audio driver, which writes what the device plays
// to a file. The demo cartridge sounds a tone on channel 0 while fire 1 (Left
// Ctrl) is held, here through a private X server (Xvfb, xdotool) into the
// program's window: the file holds that tone, at its frequency, without a
// gap or a replayed stretch of the ring once the queue has settled, at the
// volume the option asked for. Without a usable sound device the run goes
// on silent after one line and its reason. And, headless, what -verbose
// reports.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/wav.h"
#include "tests/support/startup_keys.h"
#include "tests/support/x_server.h"
#include "tests/support/x_startup.h"

namespace {

namespace fs = std::filesystem;

// The demo's channel 0 tone: period 214 of the SN76496 at the ColecoVision's
// clock, clock / (32 x period).
constexpr double chip_clock = 3579545;
constexpr double tone_hz = chip_clock / (32 * 214);

// At 32000 Hz a callback of 512 frames is 16 ms, the disk driver's own wait
// between callbacks, so the device keeps close to real time. The ring is
// 23552 bytes (the size rule at 60 frames per second).
constexpr int rate = 32000;
constexpr size_t callback_samples = 512;
constexpr size_t ring_samples = 23552 / 2;

std::vector<int16_t> samples_of(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// The longest run of one value, and the longest run of samples equal to the
// ones a ring earlier (the device playing the ring again, not refilled).
size_t longest_still_run(const std::vector<int16_t>& s, size_t from, size_t to) {
  size_t longest = 0, run = 0;
  for (size_t i = from + 1; i < to; ++i) longest = std::max(longest, run = s[i] == s[i - 1] ? run + 1 : 0);
  return longest + 1;
}

size_t longest_replay(const std::vector<int16_t>& s, size_t from, size_t to) {
  size_t longest = 0, run = 0;
  for (size_t i = std::max(from, ring_samples); i < to; ++i)
    longest = std::max(longest, run = s[i] == s[i - ring_samples] ? run + 1 : 0);
  return longest;
}

// The frequency of a square-ish tone from its crossings of its middle level.
double frequency(const std::vector<int16_t>& s, size_t from, size_t to) {
  auto [low, high] = std::minmax_element(s.begin() + long(from), s.begin() + long(to));
  const int middle = (*low + *high) / 2;
  size_t crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += (s[i - 1] < middle) != (s[i] < middle);
  return crossings / 2.0 / (double(to - from) / rate);
}

int peak_to_peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  auto [low, high] = std::minmax_element(s.begin() + long(from), s.begin() + long(to));
  return *high - *low;
}

class SoundE2e : public testing::Test {
 protected:
  void SetUp() override { fs::copy_file(PLEN_DEMO_DIR "/demo.rom", dir.path / "demo.rom"); }
  void TearDown() override { testsupport::end_if_running(run); }

  std::vector<std::string> args(const std::vector<std::string>& extra) const {
    std::vector<std::string> a = {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart", "demo.rom"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // The program in a window on the X server, SDL's disk audio driver writing
  // what the device plays to disk, past its ROM report's prompt (answered on
  // the console) and its start-up screens (typed into the window, the legal
  // notice every time); audio_out names the stream's own copy, or unsets it.
  void start_in_window(const testsupport::XServer& x, const fs::path& disk, const std::vector<std::string>& extra,
                       const std::string& audio_out, std::string* window) {
    std::vector<std::string> a = {"-window"};
    a.insert(a.end(), extra.begin(), extra.end());
    testsupport::forget_saved_settings(dir.path);
    run = testsupport::spawn_program(
        PLEN_EXE, args(a), dir.path,
        {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
         "SDL_DISKAUDIOFILE=" + disk.string(), "SDL_DISKAUDIODELAY", audio_out, "PLEN_PLATFORM", "PLEN_INPUT_SCRIPT",
         "PLEN_FRAME_SHOT", "COLUMNS",
         testsupport::x11_leak_check_env()},
        testsupport::StdinKind::pipe);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(testsupport::wait_for_output(run, "Press any key", 20000)) << testsupport::read_file(run.out_path);
    ASSERT_EQ(write(run.input, "\n", 1), 1);
    *window = testsupport::wait_for_window(x, run);
    ASSERT_NE(*window, "") << "no window on screen; " << testsupport::read_file(run.err_path);
    const std::string problem = testsupport::answer_startup_screens(x, *window);
    ASSERT_EQ(problem, "") << testsupport::read_file(run.err_path);
  }

  testsupport::TempDir dir;
  testsupport::Spawned run;
};

// Fire 1 held from the machine's first frames: after the start (the ring's
// silence, the queue brought down from the full ring it starts as) the tone
// plays unbroken for seconds, at -12 dB of what the stream was given.
TEST_F(SoundE2e, TheFireToneReachesTheDeviceWholeAtTheOptionsVolume) {
  testsupport::XServer x;
  if (!x.running()) GTEST_SKIP() << "no X server, the real-window sound run skipped: " << x.problem();
  if (testsupport::find_on_path("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed, the sound run skipped";
  const fs::path disk = dir.path / "disk.raw", given = dir.path / "given.wav";
  std::string window;
  ASSERT_NO_FATAL_FAILURE(start_in_window(x, disk, {"-samplerate", std::to_string(rate), "-volume", "-12", "-verbose"},
                                          "PLEN_AUDIO_OUT=" + given.string(), &window));
  ASSERT_EQ(x.tool("xdotool", {"keydown", "Control_L"}).status, 0);

  // Until the device has played the tone for 12 seconds.
  size_t start = 0;
  bool long_enough = false;
  for (int i = 0; i < 600 && !long_enough && !testsupport::has_ended(run); ++i) {
    usleep(100000);
    const std::vector<int16_t> s = samples_of(testsupport::read_file(disk));
    for (start = 0; start < s.size() && s[start] == 0;) ++start;
    long_enough = s.size() > start + 12 * rate;
  }
  kill(run.pid, SIGINT);
  testsupport::RunResult r = testsupport::finish_program(run, 20000);
  x.tool("xdotool", {"keyup", "Control_L"});
  ASSERT_TRUE(long_enough) << "the tone never played 12 seconds; " << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Primary buffer: 32000 Hz, 16 bits, 1 channels\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;

  const std::vector<int16_t> played = samples_of(testsupport::read_file(disk));
  // From the second second of the tone to the twelfth; the end of the run,
  // which may play past what was queued, is left out.
  const size_t from = start + rate, to = start + 12 * rate;
  ASSERT_GE(played.size(), to);
  EXPECT_NEAR(frequency(played, from, to), tone_hz, tone_hz / 100);
  EXPECT_LE(longest_still_run(played, from, to), callback_samples) << "a gap in the tone";
  EXPECT_LE(longest_replay(played, from, to), callback_samples) << "the ring played again, not refilled";

  // The device's copy at the option's volume: -12 dB is a gain of 0.251.
  const testsupport::Wav w = testsupport::parse_wav(
      [&] { std::string f = testsupport::read_file(given); return std::vector<uint8_t>(f.begin(), f.end()); }());
  ASSERT_EQ(w.error, "");
  ASSERT_EQ(w.rate, uint32_t(rate));
  size_t given_start = 0;
  while (given_start < w.samples.size() && w.samples[given_start] == 0) ++given_start;
  ASSERT_GE(w.samples.size(), given_start + 3 * rate);
  const double gain = double(peak_to_peak(played, from, to)) /
                      peak_to_peak(w.samples, given_start + rate, given_start + 3 * rate);
  EXPECT_NEAR(gain, std::pow(10.0, -12 / 20.0), 0.01);
}

// No driver of that name, a disk file that cannot be made, or ALSA with no
// device it knows (its configuration an empty file, so on any machine): the
// start says so in one line, SDL's reason on the next, and nothing of the
// sound library's own complaints; the run goes on to its end, silent. In a
// window, so that its start-up screens can be answered.
TEST_F(SoundE2e, WithoutAUsableDeviceTheRunIsSilentAfterOneLineAndItsReason) {
  testsupport::XServer x;
  if (!x.running()) GTEST_SKIP() << "no X server, the real-window sound runs skipped: " << x.problem();
  if (testsupport::find_on_path("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed, the sound runs skipped";
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string lines;
  };
  const std::string alsa_config = (dir.path / "empty-alsa.conf").string();
  testsupport::write_file(alsa_config, "");
  const Case cases[] = {
      {"no such driver", {"SDL_AUDIODRIVER=nosuchdriver"},
       "Error creating DirectSound: 88780078\nSound device: Audio target 'nosuchdriver' not available\n"},
      {"the disk file in no folder",
       {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent/folder/disk.raw"},
       "Error setting primary format: 88780078\nSound device: Couldn't open /nonexistent/folder/disk.raw\n"},
      {"ALSA without a device", {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + alsa_config},
       "Error setting primary format: 88780078\nSound device: ALSA: Couldn't open audio device: No such file or "
       "directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "PLEN_PLATFORM",
                                    "PLEN_INPUT_SCRIPT", "PLEN_FRAME_SHOT", "COLUMNS",
                                    "PLEN_AUDIO_OUT=" + (dir.path / "given.wav").string(),
                                    testsupport::x11_leak_check_env()};
    env.insert(env.end(), c.env.begin(), c.env.end());
    // stdin at its end answers the ROM report's prompt
    testsupport::forget_saved_settings(dir.path);
    run = testsupport::spawn_program(PLEN_EXE, args({"-window", "-frames_to_run", "30", "-nothrottle"}), dir.path, env,
                                     testsupport::StdinKind::dev_null);
    ASSERT_GT(run.pid, 0);
    const std::string window = testsupport::wait_for_window(x, run);
    ASSERT_NE(window, "") << "no window on screen; " << testsupport::read_file(run.err_path);
    const std::string problem = testsupport::answer_startup_screens(x, window);
    ASSERT_EQ(problem, "") << testsupport::read_file(run.err_path);
    testsupport::RunResult r = testsupport::finish_program(run, 20000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.lines);
    // The stream was still given its frames: the counts went on.
    std::string f = testsupport::read_file(dir.path / "given.wav");
    const testsupport::Wav w = testsupport::parse_wav(std::vector<uint8_t>(f.begin(), f.end()));
    EXPECT_EQ(w.error, "");
    EXPECT_GT(w.samples.size(), size_t(30 * 735));
  }
}

// The headless device never plays its ring, so the writes go round it over
// its cursor: with -verbose the run says what it opened and, at its end,
// what it counted; without it, neither.
TEST_F(SoundE2e, VerboseRunsReportTheFormatAndTheCountsAtTheClose) {
  for (bool verbose : {true, false}) {
    SCOPED_TRACE(verbose ? "-verbose" : "quiet");
    std::vector<std::string> a = {"60", PLEN_EXE};
    for (const std::string& s : args({"-frames_to_run", "200", "-nothrottle"})) a.push_back(s);
    if (verbose) a.push_back("-verbose");
    // The start-up screens answered by script.
    testsupport::write_file(dir.path / "keys.txt", testsupport::startup_keys);
    testsupport::RunResult r = testsupport::run_program(
        "/usr/bin/timeout", a, dir.path,
        {"PLEN_PLATFORM=headless", "PLEN_INPUT_SCRIPT=" + (dir.path / "keys.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t primary = r.err.find("Primary buffer: 44100 Hz, 16 bits, 1 channels\n");
    const size_t counts = r.err.find("Sound buffer: overflows=");
    if (!verbose) {
      EXPECT_EQ(primary, std::string::npos) << r.err;
      EXPECT_EQ(counts, std::string::npos) << r.err;
      continue;
    }
    ASSERT_NE(primary, std::string::npos) << r.err;
    ASSERT_NE(counts, std::string::npos) << r.err;
    EXPECT_LT(primary, counts);
    int overflows = -1, underflows = -1;
    EXPECT_EQ(std::sscanf(r.err.c_str() + counts, "Sound buffer: overflows=%d underflows=%d\n", &overflows,
                          &underflows),
              2);
    EXPECT_GT(overflows, 0);
    EXPECT_EQ(underflows, 0);
  }
}

// The on-screen adjusters while the demo runs in a window, fire 1's tone
// playing: the tilde key opens them on Volume, ten Left steps take it to
// -10 dB (a gain of 0.316 in what the device plays); two Down steps reach
// Brightness, four Left steps 80 %; one more Down reaches Gamma, ten Right
// steps 1.50. The window shows each colour c of the demo as
// pow(c / 255, 1 / gamma) x brightness x 255, truncated. Keys are held long
// enough for a frame to read them, and let go before the repeat starts.
TEST_F(SoundE2e, TheAdjustersChangeTheVolumeTheBrightnessAndTheGammaWhileTheDemoRuns) {
  testsupport::XServer x;
  if (!x.running()) GTEST_SKIP() << "no X server, the real-window adjuster run skipped: " << x.problem();
  for (const char* tool : {"xdotool", "xwd"})
    if (testsupport::find_on_path(tool).empty()) GTEST_SKIP() << tool << " is not installed, the adjuster run skipped";
  const fs::path disk = dir.path / "disk.raw";
  std::string window;
  ASSERT_NO_FATAL_FAILURE(
      start_in_window(x, disk, {"-nohwstretch", "-samplerate", std::to_string(rate)}, "PLEN_AUDIO_OUT", &window));
  const auto tap = [&](const char* key, int times) {
    for (int i = 0; i < times; ++i) {
      x.tool("xdotool", {"keydown", key});
      usleep(150000);
      x.tool("xdotool", {"keyup", key});
      usleep(150000);
    }
  };
  // The device's samples once it has played the tone for that long.
  const auto tone_for = [&](double seconds, size_t* start) {
    std::vector<int16_t> s;
    for (int i = 0; i < 300 && !testsupport::has_ended(run); ++i) {
      usleep(100000);
      s = samples_of(testsupport::read_file(disk));
      for (*start = 0; *start < s.size() && s[*start] == 0;) ++*start;
      if (s.size() > *start + size_t(seconds * rate)) return s;
    }
    return std::vector<int16_t>{};
  };
  ASSERT_EQ(x.tool("xdotool", {"keydown", "Control_L"}).status, 0);
  size_t start = 0;
  const std::vector<int16_t> before = tone_for(2, &start);
  ASSERT_FALSE(before.empty()) << "the tone never played 2 seconds";
  const int full = peak_to_peak(before, start + rate, start + 2 * rate);
  const testsupport::Capture plain = testsupport::capture_window(x, window);
  ASSERT_EQ(plain.error, "");

  tap("grave", 1);
  tap("Left", 10);
  const size_t changed_at = samples_of(testsupport::read_file(disk)).size();
  std::vector<int16_t> after;
  for (int i = 0; i < 100 && after.size() < changed_at + 2 * rate; ++i) {
    usleep(100000);
    after = samples_of(testsupport::read_file(disk));
  }
  ASSERT_GE(after.size(), changed_at + 2 * rate) << "the device stopped playing";
  const double gain = double(peak_to_peak(after, changed_at + rate, changed_at + 2 * rate)) / full;
  EXPECT_NEAR(gain, std::pow(10.0, -10 / 20.0), 0.02);

  // Each colour of the plain picture, as the window must show it now; the
  // UI's box at the bottom is drawn in pens of its own.
  const auto shown_as = [](testsupport::Rgb8 c, double gamma, double brightness) {
    const auto level = [&](uint8_t v) {
      return static_cast<uint8_t>(std::pow(v / 255.0, 1.0 / gamma) * brightness * 255.0);
    };
    return testsupport::Rgb8{level(c.r), level(c.g), level(c.b)};
  };
  const testsupport::Rgb8 backdrop{0x54, 0x55, 0xED};  // the demo's dark blue
  const auto count_of = [](const testsupport::Capture& c, testsupport::Rgb8 colour) {
    return std::count(c.pixels.begin(), c.pixels.end(), colour);
  };
  // Within one level of each channel: the program's brightness is a float
  // product of the percentage, which may fall just below it.
  const auto count_near = [](const testsupport::Capture& c, testsupport::Rgb8 colour) {
    const auto near = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= 1; };
    return std::count_if(c.pixels.begin(), c.pixels.end(), [&](testsupport::Rgb8 p) {
      return near(p.r, colour.r) && near(p.g, colour.g) && near(p.b, colour.b);
    });
  };
  ASSERT_GT(count_of(plain, backdrop), 10000) << "the plain picture shows the backdrop";
  const auto wait_for_colour = [&](testsupport::Rgb8 colour) {
    testsupport::Capture c;
    for (int i = 0; i < 100; ++i) {
      c = testsupport::capture_window(x, window);
      if (c.error.empty() && count_near(c, colour) > 10000) break;
      usleep(50000);
    }
    return c;
  };
  struct Step {
    const char* name;
    const char* select;  // keys to the adjuster
    int selects;
    const char* key;
    int steps;
    double gamma, brightness;
  };
  const Step steps[] = {
      {"brightness 80 %", "Down", 2, "Left", 4, 1.0, 0.8},
      {"gamma 1.50 at 80 %", "Down", 1, "Right", 10, 1.5, 0.8},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    tap(step.select, step.selects);
    tap(step.key, step.steps);
    const testsupport::Rgb8 want = shown_as(backdrop, step.gamma, step.brightness);
    const testsupport::Capture c = wait_for_colour(want);
    EXPECT_GT(count_near(c, want), 10000) << "the backdrop as " << want;
    EXPECT_EQ(count_of(c, backdrop), 0) << "the backdrop still as it was";
  }

  x.tool("xdotool", {"keyup", "Control_L"});
  kill(run.pid, SIGINT);
  testsupport::RunResult r = testsupport::finish_program(run, 20000);
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
