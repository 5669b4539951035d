// The input settings from run to run with the real program: a first run
// writes the system's settings file and "default" into the settings folder;
// a key assignment changed in the file's records is what the next run's
// keypad follows; and with the file there the legal notice is not shown, so
// the start-up screens take fewer keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e_cartridge.h"
#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;
using png_check::Rgb;

constexpr int keypad_idle = testsupport::cart_keypad_idle;
constexpr int keypad_3 = testsupport::cart_keypad_3;

constexpr int shot_frame = 60;  // presented frames: well into the machine's run either way

using testsupport::cart_keypad_shown;

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Where each port record's sequence starts (its u16 count), in file order:
// the default rows, then the running rows.
std::vector<size_t> sequence_offsets(const std::vector<uint8_t>& file) {
  std::vector<size_t> at;
  size_t pos = 12;
  const uint32_t rows = get32(file, 8);
  for (uint32_t i = 0; i < 2 * rows && pos + 10 <= file.size(); ++i) {
    at.push_back(pos + 8);
    pos += 10 + 4 * (size_t{file[pos + 8]} << 8 | file[pos + 9]);
  }
  return at;
}

struct SettingsRun {
  testsupport::RunResult result;
  png_check::Decoded shot;
  bool shot_written = false;
};

class PortConfigE2e : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path / "cfg");
    const std::vector<uint8_t> rom = png_check::read_file(COLECO_E2E_ROM);
    ASSERT_GT(rom.size(), 2u);
    testsupport::write_file(dir.path / "e2e.rom", std::string(rom.begin(), rom.end()));
  }

  SettingsRun run(const std::string& keys) {
    testsupport::write_file(dir.path / "keys.txt", keys);
    const fs::path shot = dir.path / "shot.png";
    fs::remove(shot);
    SettingsRun r;
    r.result = testsupport::run_program(
        "/usr/bin/timeout",
        {"60", PLEN_EXE, "coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart", "e2e.rom",
         "-frames_to_run", "5", "-nothrottle", "-cfg_directory", "cfg"},
        dir.path,
        {"PLEN_PLATFORM=headless", "COLUMNS", "PLEN_INPUT_SCRIPT=" + (dir.path / "keys.txt").string(),
         "PLEN_FRAME_SHOT=" + std::to_string(shot_frame) + ":" + shot.string()});
    r.shot_written = fs::exists(shot);
    if (r.shot_written)
      r.shot = png_check::decode(png_check::read_file(shot.string()));
    return r;
  }

  fs::path settings() const { return dir.path / "cfg" / "coleco.cfg"; }

  testsupport::TempDir dir;
};

TEST_F(PortConfigE2e, AnAssignmentChangedInTheFileIsWhatTheNextRunsKeypadFollows) {
  // The first run answers the legal notice and holds 3, which pad 1's 3 has.
  const SettingsRun first = run(testsupport::after_startup("20 3 down\n"));
  ASSERT_EQ(first.result.status, 0) << first.result.out << first.result.err;
  ASSERT_TRUE(first.shot_written);
  EXPECT_EQ(cart_keypad_shown(first.shot), keypad_3);
  const std::string head = testsupport::read_file(settings()).substr(0, 8);
  EXPECT_EQ(head, std::string("TOBUCFG\x08", 8));
  EXPECT_EQ(testsupport::read_file(dir.path / "cfg" / "default.cfg").substr(0, 8), std::string("TOBUDEF\x07", 8));

  // Pad 1's "3" is the fifth row of the first port (after its port start);
  // its running row's sequence, key 3 (code 29), becomes Q (code 16).
  std::vector<uint8_t> file = png_check::read_file(settings().string());
  const std::vector<size_t> sequences = sequence_offsets(file);
  const uint32_t rows = get32(file, 8);
  ASSERT_EQ(sequences.size(), 2u * rows);
  const size_t three = sequences[rows + 4];
  ASSERT_EQ(file[three + 1], 1) << "one code";
  ASSERT_EQ(get32(file, three + 2), 0x10000000u | 29) << "key 3 as stored";
  put32(file, three + 2, 0x10000000u | 16);
  testsupport::write_file(settings(), std::string(file.begin(), file.end()));

  // With the file there the notice is not shown: the fewer keys take the
  // runs to the machine (the notice would wait for O and K until the timeout).
  struct Case {
    const char* name;
    const char* key;
    int keypad;
  };
  const Case cases[] = {
      {"the new key", "Q", keypad_3},
      {"the old key", "3", keypad_idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsRun r = run(std::string(testsupport::startup_keys_settings_kept) + "30 " + c.key + " down\n");
    ASSERT_EQ(r.result.status, 0) << r.result.out << r.result.err;
    ASSERT_TRUE(r.shot_written);
    ASSERT_EQ(r.shot.error, "");
    EXPECT_EQ(cart_keypad_shown(r.shot), c.keypad);
  }
}

}  // namespace
