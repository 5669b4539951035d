// End-to-end runs of the real program on the ColecoVision: the free BIOS
// that demo/ builds, the test cartridge of tests/roms/coleco (or the demo
// cartridge, or none), the headless platform with scripted keys and a frame
// shot; checked by exit status, error log and the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e_cartridge.h"
#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"
#include "tests/support/wav.h"

namespace {

namespace fs = std::filesystem;
using png_check::Rgb;
using testsupport::bits_shown;

// The video chip's colours the pictures use.
constexpr Rgb dark_red{0xD4, 0x52, 0x4D};     // 6
constexpr Rgb dark_blue{0x54, 0x55, 0xED};    // 4
constexpr Rgb medium_green{0x21, 0xC8, 0x42}; // 2
constexpr Rgb light_yellow{0xE6, 0xCE, 0x80}; // 11
constexpr Rgb white{0xFF, 0xFF, 0xFF};        // 15

constexpr int screen_w = 256, screen_h = 192;

// The shot's frame. The count the test cartridge shows there, worked out
// from the machine's timing (3579545 / 60 = 59659 cycles a frame; the
// vertical blank of frame k comes 2500 us, 8949 cycles, before the frame's
// end, at (k + 1) x 59659 - 8949: 50710, 110369, 170028, 229687, 289346...):
// - the BIOS reaches the cartridge after about 234,600 cycles, nearly all
//   of them the clearing of the 16 KB of video memory (57 cycles for each
//   four bytes);
// - the cartridge's set-up takes about 28,000 more, so it starts waiting
//   for a frame flag near cycle 262,000, between the vertical blanks of
//   frames 3 and 4 and well clear of both;
// - it sees the flag of frame 4 and turns the frame interrupt on with the
//   flag read, so the NMIs come at the vertical blanks of frames 5, 6, ...;
// - the frame drawn at a vertical blank is drawn before that blank's NMI is
//   taken, so the frame shot at count F (the frame drawn at the vertical
//   blank of frame F) shows the NMIs of frames 5 to F - 1: F - 5 of them.
constexpr int shot_frame = 40;
constexpr int nmis_at_shot = shot_frame - 5;

// Keypad mode, nothing held: no key code (0x0F), fire 2 up (bit 6), bits 4
// and 5 high, bit 7 low. Key 3 held: its code 0x0C.
constexpr int keypad_idle = 0x7F;
constexpr int keypad_3 = 0x7C;

// What the test cartridge draws: row 4, columns 8-23, the count's 16 bits,
// most significant first (white 1, dark red 0); row 8, columns 12-19, the
// keypad byte, bit 7 first (light yellow 1, medium green 0); the backdrop
// everywhere else. Cells are 8 x 8 and solid.
std::vector<Rgb> e2e_picture(int count, int keypad) {
  std::vector<Rgb> picture(screen_w * screen_h, dark_blue);
  auto cell = [&](int row, int column, Rgb colour) {
    for (int y = row * 8; y < row * 8 + 8; ++y)
      for (int x = column * 8; x < column * 8 + 8; ++x)
        picture[y * screen_w + x] = colour;
  };
  for (int bit = 0; bit < 16; ++bit)
    cell(4, 8 + bit, (count >> (15 - bit)) & 1 ? white : dark_red);
  for (int bit = 0; bit < 8; ++bit)
    cell(8, 12 + bit, (keypad >> (7 - bit)) & 1 ? light_yellow : medium_green);
  return picture;
}

struct ColecoRun {
  testsupport::RunResult result;
  std::string log;          // error.log
  bool shot_written = false;
  png_check::Decoded shot;
  std::vector<uint8_t> wav;  // the sound the run made (PLEN_AUDIO_OUT)
};

class ColecoE2e : public testing::Test {
 protected:
  testsupport::TempDir dir;

  // Puts a cartridge image into the run folder (the software path).
  void add_cartridge(const std::string& name, std::vector<uint8_t> bytes) {
    std::ofstream out(dir.path / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // keys: the input script, its frames counted from the machine's first
  // frame; before it the ROM report's prompt (the free BIOS is not the
  // checksum the ROM list knows) and the start-up screens are answered, the
  // legal notice every time (no input settings are kept from a run before).
  // The frame count to run starts after the first emulated second, so every
  // run goes on past the shot's frame.
  ColecoRun run(const std::vector<std::string>& extra, const std::string& keys = "",
                int shot_at = shot_frame) {
    testsupport::write_file(dir.path / "keys.txt", testsupport::after_startup(keys));
    fs::remove_all(dir.path / "cfg");
    std::vector<std::string> args = {"60", PLEN_EXE, "coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".",
                                     "-frames_to_run", "5", "-nothrottle", "-log"};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::path shot = dir.path / "shot.png";
    fs::path sound = dir.path / "sound.wav";
    fs::remove(shot);  // nothing of an earlier run in the same folder counts
    fs::remove(sound);
    fs::remove(dir.path / "error.log");
    // Through timeout(1): a run that does not end fails instead of hanging
    // the suite.
    ColecoRun r;
    r.result = testsupport::run_program(
        "/usr/bin/timeout", args, dir.path,
        {"PLEN_PLATFORM=headless", "COLUMNS", "PLEN_INPUT_SCRIPT=" + (dir.path / "keys.txt").string(),
         "PLEN_FRAME_SHOT=" + std::to_string(shot_at + testsupport::startup_frames) + ":" + shot.string(),
         "PLEN_AUDIO_OUT=" + sound.string()});
    r.log = testsupport::read_file(dir.path / "error.log");
    r.shot_written = fs::exists(shot);
    if (r.shot_written)
      r.shot = png_check::decode(png_check::read_file(shot.string()));
    if (fs::exists(sound))
      r.wav = png_check::read_file(sound.string());
    return r;
  }

  // Compares a shot with the picture it must be; a mismatch keeps the shot
  // beside the test as <name>.png.
  void expect_picture(const ColecoRun& r, const std::vector<Rgb>& expected, const std::string& name) {
    ASSERT_TRUE(r.shot_written) << r.result.out << r.result.err;
    ASSERT_EQ(r.shot.error, "");
    ASSERT_EQ(r.shot.width, uint32_t{screen_w});
    ASSERT_EQ(r.shot.height, uint32_t{screen_h});
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      if (r.shot.pixels[i] != expected[i] && wrong++ == 0)
        first = i;
    if (wrong == 0)
      return;
    fs::copy_file(dir.path / "shot.png", fs::current_path() / (name + ".png"),
                  fs::copy_options::overwrite_existing);
    ADD_FAILURE() << wrong << " pixels differ; first at x " << first % screen_w << ", y " << first / screen_w
                  << ": " << r.shot.pixels[first] << " instead of " << expected[first] << " (shot kept as "
                  << name << ".png)";
  }
};

std::vector<uint8_t> e2e_cartridge() {
  std::vector<uint8_t> rom = png_check::read_file(COLECO_E2E_ROM);
  EXPECT_GT(rom.size(), 2u) << COLECO_E2E_ROM;
  return rom;
}

TEST_F(ColecoE2e, CountsEveryFrameInterruptAndShowsTheKeypad) {
  add_cartridge("e2e.rom", e2e_cartridge());
  // Key 3 of pad 1 (the 3 key) from frame 20 to the end.
  ColecoRun r = run({"-cart", "e2e.rom"}, "20 3 down\n");
  EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  EXPECT_NE(r.result.out.find("coleco.rom   WRONG CRC"), std::string::npos) << r.result.out;
  EXPECT_NE(r.log.find("Coleco - Image verify PASS"), std::string::npos) << r.log;
  ASSERT_TRUE(r.shot_written) << r.result.out << r.result.err;
  ASSERT_EQ(r.shot.error, "");
  EXPECT_EQ(bits_shown(r.shot, 4, 8, 16, white, dark_red), nmis_at_shot);
  EXPECT_EQ(bits_shown(r.shot, 8, 12, 8, light_yellow, medium_green), keypad_3);
  expect_picture(r, e2e_picture(nmis_at_shot, keypad_3), "coleco_e2e_keypad");
}

// With the handler's status read patched out, the line stays high after the
// first NMI (frame 5): the vertical blanks after it set the frame flag again
// but do not raise the line, so no NMI follows and the count stays at 1.
TEST_F(ColecoE2e, ALineLeftHighGivesNoFurtherNmi) {
  std::vector<uint8_t> rom = e2e_cartridge();
  ASSERT_GT(rom.size(), 0x25u);
  ASSERT_EQ(rom[0x24], 1) << "the status-read switch of the test cartridge";
  rom[0x24] = 0;
  add_cartridge("high.rom", rom);
  ColecoRun r = run({"-cart", "high.rom"});
  EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  expect_picture(r, e2e_picture(1, keypad_idle), "coleco_e2e_line_high");
}

// Both byte orders of the header start the cartridge; anything else stops
// the machine before it runs.
TEST_F(ColecoE2e, CartridgeHeaderDecidesWhetherTheMachineStarts) {
  struct Case {
    const char* name;
    uint8_t first, second;
    bool starts;
  };
  const Case cases[] = {
      {"AA 55", 0xAA, 0x55, true},
      {"55 AA", 0x55, 0xAA, true},
      {"AA AA", 0xAA, 0xAA, false},
      {"55 55", 0x55, 0x55, false},
      {"00 00", 0x00, 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> rom = e2e_cartridge();
    rom[0] = c.first;
    rom[1] = c.second;
    add_cartridge("header.rom", rom);
    ColecoRun r = run({"-cart", "header.rom"});
    if (c.starts) {
      EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
      expect_picture(r, e2e_picture(nmis_at_shot, keypad_idle), "coleco_e2e_header");
    } else {
      EXPECT_NE(r.result.status, 0) << r.result.out << r.result.err;
      EXPECT_NE(r.result.status, 124) << "timed out";
      EXPECT_NE(r.log.find("Coleco - Image verify FAIL"), std::string::npos) << r.log;
      EXPECT_FALSE(r.shot_written);
    }
  }
}

// With no cartridge the BIOS shows its message: white text on the dark
// blue backdrop, on text rows 10 and 13 only.
TEST_F(ColecoE2e, NoCartridgeShowsTheBiosMessage) {
  ColecoRun r = run({});
  EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  EXPECT_NE(r.log.find("Coleco - warning: no cartridge specified!"), std::string::npos) << r.log;
  ASSERT_TRUE(r.shot_written) << r.result.out << r.result.err;
  ASSERT_EQ(r.shot.error, "");
  int text = 0, misplaced = 0, other = 0;
  for (int y = 0; y < screen_h; ++y)
    for (int x = 0; x < screen_w; ++x) {
      Rgb c = r.shot.at(x, y);
      if (c == white) {
        ++text;
        misplaced += y / 8 != 10 && y / 8 != 13;
      } else if (c != dark_blue) {
        ++other;
      }
    }
  EXPECT_GT(text, 100);
  EXPECT_EQ(misplaced, 0);
  EXPECT_EQ(other, 0);
}

// The demo cartridge boots on the free BIOS and draws its title: the top
// left block of the "P" (cell row 2, column 5) is white, its gap to the
// right and below is the dark blue band.
TEST_F(ColecoE2e, DemoCartridgeDrawsItsTitle) {
  add_cartridge("demo.rom", png_check::read_file(PLEN_DEMO_DIR "/demo.rom"));
  ColecoRun r = run({"-cart", "demo.rom"});
  EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  ASSERT_TRUE(r.shot_written) << r.result.out << r.result.err;
  ASSERT_EQ(r.shot.error, "");
  EXPECT_EQ(r.shot.at(5 * 8, 2 * 8), white);
  EXPECT_EQ(r.shot.at(5 * 8 + 6, 2 * 8 + 6), white);
  EXPECT_EQ(r.shot.at(5 * 8 + 7, 2 * 8), dark_blue);
  EXPECT_EQ(r.shot.at(5 * 8, 2 * 8 + 7), dark_blue);
}

// The demo with key 7 of pad 1, the stick's right and fire 1 held from frame
// 20. Its NMIs start near frame 10 (the set-up fills 12 KB of patterns and
// colours after the BIOS's 16 KB), so the NMIs of frames 20 to 39, twenty of
// them, read the keys before the shot: the ball, 48 at the start, is 40 to
// the right; it shows light red for fire 1; the big sign (cell rows 13-19,
// columns 13-17) is the 7 of the glyph table; tone channel 0 plays the C
// of period 214: 3579545 / (32 x 214) = 522.7 Hz.
TEST_F(ColecoE2e, DemoCartridgeMovesTheBallShowsTheKeyAndPlaysTheFireTone) {
  add_cartridge("demo.rom", png_check::read_file(PLEN_DEMO_DIR "/demo.rom"));
  ColecoRun r = run({"-cart", "demo.rom"}, "20 7 down\n20 Right down\n20 Left Ctrl down\n");
  EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  ASSERT_TRUE(r.shot_written) << r.result.out << r.result.err;
  ASSERT_EQ(r.shot.error, "");

  constexpr Rgb light_red{0xFF, 0x79, 0x78};  // 9
  int ball_left = -1;
  for (int x = 0; x < screen_w && ball_left < 0; ++x)
    if (r.shot.at(x, 128) == light_red)  // the ball's widest line: 119 + 1 + 8
      ball_left = x;
  EXPECT_EQ(ball_left, 48 + 2 * 20);

  const uint8_t seven[7] = {0x7C, 0x04, 0x08, 0x10, 0x20, 0x20, 0x20};  // bits 6-2
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 5; ++column) {
      bool block = seven[row] & (0x40 >> column);
      EXPECT_EQ(r.shot.at((13 + column) * 8, (13 + row) * 8), block ? white : dark_blue)
          << "sign row " << row << ", column " << column;
    }

  // 16-bit mono WAV: the last half second, its crossings of the middle level.
  ASSERT_FALSE(r.wav.empty()) << "no sound written";
  const testsupport::Wav w = testsupport::parse_wav(r.wav);
  ASSERT_EQ(w.error, "");
  ASSERT_EQ(w.channels, 1) << "mono";
  const uint32_t rate = w.rate;
  const std::vector<int> samples(w.samples.begin(), w.samples.end());
  ASSERT_GT(samples.size(), size_t{rate});
  std::vector<int> tail(samples.end() - rate / 2, samples.end());
  auto [low, high] = std::minmax_element(tail.begin(), tail.end());
  ASSERT_GT(*high - *low, 1000) << "silent";
  int middle = (*low + *high) / 2, crossings = 0;
  for (size_t i = 1; i < tail.size(); ++i)
    crossings += (tail[i - 1] < middle) != (tail[i] < middle);
  EXPECT_NEAR(crossings, 522.7, 3);  // two a period over half a second: 2 x 522.7 / 2
}

// F11 shows the speed text over the picture in the UI's pens. What it
// changes must be the UI's own white and black, as the display shows them:
// a written picture takes every pen's colour from the pen, not only the
// game's pens.
TEST_F(ColecoE2e, TheSpeedTextIsWrittenInTheUisWhiteOnBlack) {
  add_cartridge("demo.rom", png_check::read_file(PLEN_DEMO_DIR "/demo.rom"));
  ColecoRun plain = run({"-cart", "demo.rom"});
  ColecoRun speed = run({"-cart", "demo.rom"}, "20 F11 down\n21 F11 up\n");
  ASSERT_TRUE(plain.shot_written && speed.shot_written) << speed.result.out << speed.result.err;
  ASSERT_EQ(plain.shot.pixels.size(), speed.shot.pixels.size());
  constexpr Rgb black{0, 0, 0};
  int whites = 0, others = 0;
  for (size_t i = 0; i < plain.shot.pixels.size(); ++i) {
    const Rgb& p = speed.shot.pixels[i];
    if (p == plain.shot.pixels[i])
      continue;
    if (p == white)
      ++whites;
    else if (!(p == black))
      ++others;
  }
  EXPECT_GT(whites, 20) << "the speed text's letters";
  EXPECT_EQ(others, 0) << "only the UI's white and black change";
}

}  // namespace

namespace {

// P pauses the machine: frames keep being presented, showing the count it
// stopped at; Shift+P lets it run one frame and pause again, once per
// press; P alone lets it go on. (The frame shot writes the frame's own
// colours, not the dimmed ones the display shows meanwhile.)
TEST_F(ColecoE2e, PauseHoldsTheMachineAndShiftPauseStepsOneFrame) {
  add_cartridge("e2e.rom", e2e_cartridge());
  const std::vector<std::string> args = {"-cart", "e2e.rom", "-frames_to_run", "60"};
  const std::string pause = "70 P down\n72 P up\n";
  const ColecoRun paused = run(args, pause, 90);
  ASSERT_TRUE(paused.shot_written) << paused.result.out << paused.result.err;
  const int stopped_at = bits_shown(paused.shot, 4, 8, 16, white, dark_red);
  ASSERT_GT(stopped_at, 60) << "no count on the paused frame";
  EXPECT_LT(stopped_at, 90 - 5) << "paused only at the shot";

  struct Case {
    const char* name;
    std::string keys;
    int count;  // shown at the shot
  };
  const Case cases[] = {
      {"still paused later", pause, stopped_at},
      {"one step", pause + "80 Left Shift down\n81 P down\n83 P up\n84 Left Shift up\n", stopped_at + 1},
      {"two steps", pause + "80 Left Shift down\n81 P down\n83 P up\n85 P down\n87 P up\n88 Left Shift up\n",
       stopped_at + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColecoRun r = run(args, c.keys, 110);
    EXPECT_EQ(r.result.status, 0) << r.result.out << r.result.err;
    expect_picture(r, e2e_picture(c.count, keypad_idle), "coleco_e2e_pause_steps");
  }
  // Resumed, the count goes on from where it stopped.
  const ColecoRun resumed = run(args, pause + "95 P down\n97 P up\n", 110);
  ASSERT_TRUE(resumed.shot_written);
  const int later = bits_shown(resumed.shot, 4, 8, 16, white, dark_red);
  EXPECT_GT(later, stopped_at);
  EXPECT_LT(later, stopped_at + 110 - 90);
}

// Shift+F7 then A saves the demo's state in position a; a later run moves
// the ball, then F7 and A load it back. The same number of frames after the
// save and after the load, past the pop-ups, the pictures are the same: the
// ball is where it was saved. The saving run held fire 1, so the state
// holds the sounding tone: the loading run, silent before, plays it until
// the demo's next frame turns it off.
TEST_F(ColecoE2e, AStateLoadedBringsBackThePictureAndTheToneOfTheSave) {
  add_cartridge("demo.rom", png_check::read_file(PLEN_DEMO_DIR "/demo.rom"));
  fs::create_directory(dir.path / "sta");  // the state folder, as a user's set-up has it
  const std::vector<std::string> args = {"-cart", "demo.rom", "-frames_to_run", "300"};
  constexpr int after = 200;  // presented frames from the F7 press to the shot
  const ColecoRun saving = run(args,
                               "10 Left Ctrl down\n30 Left Shift down\n31 F7 down\n34 A down\n"
                               "36 F7 up\n36 Left Shift up\n36 A up\n36 Left Ctrl up\n",
                               31 + after);
  ASSERT_TRUE(saving.shot_written) << saving.result.out << saving.result.err;
  EXPECT_EQ(saving.result.status, 0) << saving.result.out << saving.result.err;
  const ColecoRun moved = run(args, "5 Right down\n25 Right up\n", 61 + after);
  const ColecoRun loading = run(args, "5 Right down\n25 Right up\n61 F7 down\n64 A down\n66 F7 up\n66 A up\n",
                                61 + after);
  ASSERT_TRUE(moved.shot_written && loading.shot_written) << loading.result.out << loading.result.err;
  EXPECT_EQ(loading.result.status, 0) << loading.result.out << loading.result.err;
  EXPECT_NE(moved.shot.pixels, saving.shot.pixels) << "the ball did not move";
  expect_picture(loading, saving.shot.pixels, "coleco_e2e_state_loaded");

  // The loading run's only sound is the loaded tone.
  ASSERT_FALSE(loading.wav.empty());
  const testsupport::Wav w = testsupport::parse_wav(loading.wav);
  ASSERT_EQ(w.error, "");
  size_t first = 0, last = 0;
  for (size_t i = 0; i < w.samples.size(); ++i)
    if (w.samples[i] != w.samples[0]) {
      if (!first)
        first = i;
      last = i;
    }
  ASSERT_GT(first, 0u) << "silent after the load";
  const size_t frame = w.rate / 60;
  EXPECT_GT(last - first, frame / 2) << "no more than a click";
  EXPECT_LT(last - first, 3 * frame) << "the tone went on past the demo's next frames";
  const auto [low, high] = std::minmax_element(w.samples.begin() + first, w.samples.begin() + last + 1);
  const int middle = (*low + *high) / 2;
  int crossings = 0;
  for (size_t i = first + 1; i <= last; ++i)
    crossings += (w.samples[i - 1] < middle) != (w.samples[i] < middle);
  const double hz = crossings / 2.0 / (static_cast<double>(last - first) / w.rate);
  EXPECT_NEAR(hz, 522.7, 60) << "the demo's C";
}

}  // namespace
