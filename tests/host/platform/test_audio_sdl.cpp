// The SDL sound output through SDL's disk driver, which writes what the
// callback hands it to a file: the ring plays from its start, round and round
// (stale bytes again when nobody refills them), with the volume's gain, and
// the play cursor follows. A driver that cannot be used fails the open at the
// step it stopped at, with SDL's reason, and leaves nothing open.
#include "src/host/platform/audio.h"

#include "src/host/platform/backend.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace pa = plat::audio;

constexpr uint32_t rate = 32000;  // 512 frames a callback: 1024 bytes of mono
constexpr uint32_t ring_bytes = 3000;  // not a whole number of callbacks: they wrap inside one
constexpr uint32_t ring_samples = ring_bytes / 2;

class SdlAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::sdl);
    file = fs::temp_directory_path() / ("plen_disk_audio_" + std::to_string(::getpid()) + ".raw");
    fs::remove(file);
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
      if (const char* v = std::getenv(name)) saved.push_back({name, v});
    use_driver("disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // ms between callbacks: the file grows fast
  }
  void TearDown() override {
    pa::close();
    fs::remove(file);
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) unsetenv(name);
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  }
  static void use_driver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }

  // Waits until the driver has written at least bytes (or ten seconds went).
  void wait_for_file(uintmax_t bytes) const {
    for (int i = 0; i < 2000; ++i) {
      std::error_code ec;
      if (fs::file_size(file, ec) >= bytes && !ec) return;
      usleep(5000);
    }
  }

  std::vector<int16_t> played() const {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  fs::path file;
  std::vector<std::pair<std::string, std::string>> saved;
};

// Sample i of the test ring: never 0, both signs, each position its own value.
int16_t pattern(uint32_t i) { return int16_t((i % 2 ? -1 : 1) * int(1000 + 8 * i)); }

// The ring is filled with the pattern at once after the open, under the lock
// (which holds the callback off), so what played before it is silence and
// what played after is the pattern from where the cursor stood, in order,
// round the ring several times, with the gain of the volume set then.
TEST_F(SdlAudio, TheRingPlaysRoundAndRoundFromTheCursorWithTheVolumesGain) {
  struct Case {
    int32_t volume;
    double gain;
  };
  const Case cases[] = {{0, 1.0}, {-600, 0.50119}, {-3200, 0.025119}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume);
    fs::remove(file);
    pa::Opened got;
    ASSERT_EQ(pa::open(rate, 1, ring_bytes, &got), plat::ok) << pa::last_error();
    EXPECT_STREQ(pa::last_error(), "");
    EXPECT_EQ(got.rate, rate);
    EXPECT_EQ(got.bits, 16u);
    EXPECT_EQ(got.channels, 1u);

    pa::Parts parts;
    ASSERT_EQ(pa::lock(0, ring_bytes, &parts), plat::ok);
    ASSERT_EQ(parts.len1, ring_bytes);
    EXPECT_EQ(parts.ptr2, nullptr);
    for (uint32_t i = 0; i < ring_samples; ++i) {
      int16_t s = pattern(i);
      std::memcpy(parts.ptr1 + 2 * i, &s, 2);
    }
    const uint32_t cursor_then = pa::play_cursor();
    pa::set_volume_centibels(c.volume);
    pa::unlock();
    EXPECT_EQ(cursor_then % 2, 0u);

    // Four times round the ring after where the pattern began, however
    // many times round the silence went before the lock.
    std::vector<int16_t> out;
    size_t first = 0;
    for (int i = 0; i < 2000; ++i) {
      out = played();
      first = size_t(std::find_if(out.begin(), out.end(), [](int16_t s) { return s != 0; }) - out.begin());
      if (out.size() > first + 4 * ring_samples) break;
      usleep(5000);
    }
    const uint32_t cursor_later = pa::play_cursor();
    pa::close();
    EXPECT_EQ(pa::play_cursor(), 0u) << "closed";

    out = played();
    ASSERT_GT(out.size(), first + 4 * ring_samples) << "the ring played four times round";
    // The pattern starts where the cursor stood and goes on round the ring
    // in order. SDL's own silence is passed over: on a loaded machine its
    // audio thread may write a buffer of silence without asking the callback
    // (before the first call, or when it falls behind), which moves no
    // cursor. The pattern itself is never 0, even at the least gain.
    EXPECT_NE(cursor_later, cursor_then) << "the cursor moves as the ring plays";
    int wrong = 0;
    uint32_t k = cursor_then / 2;
    for (size_t j = first; j < out.size(); ++j) {
      if (out[j] == 0)
        continue;
      const double want = pattern(k++ % ring_samples) * c.gain;
      if (std::abs(out[j] - want) > 1.0 && ++wrong <= 3)
        ADD_FAILURE() << "sample " << j << ": " << out[j] << " instead of " << want;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(k - cursor_then / 2, 4 * ring_samples) << "the pattern played four times round";
  }
}

TEST_F(SdlAudio, SilenceAtTheLeastVolumeAndLocksInOneOrTwoParts) {
  ASSERT_EQ(pa::open(rate, 2, 4096, nullptr), plat::ok) << pa::last_error();
  struct Lock {
    uint32_t pos, n;
    uint32_t len1, len2;  // the second part, when any, from byte 0
  };
  const Lock locks[] = {{0, 4096, 4096, 0}, {1000, 96, 96, 0}, {4000, 200, 96, 104}};
  for (const Lock& l : locks) {
    SCOPED_TRACE(testing::Message() << "lock " << l.n << " at " << l.pos);
    pa::Parts p;
    ASSERT_EQ(pa::lock(l.pos, l.n, &p), plat::ok);
    EXPECT_EQ(p.len1, l.len1);
    EXPECT_EQ(p.len2, l.len2);
    EXPECT_EQ(p.ptr2 != nullptr, l.len2 != 0);
    if (p.ptr2) {
      EXPECT_EQ(p.ptr2 + l.pos, p.ptr1) << "the second part is the ring's start";
    }
    std::memset(p.ptr1, 0x55, p.len1);
    if (p.ptr2) std::memset(p.ptr2, 0x55, p.len2);
    pa::unlock();
  }
  pa::Parts p;
  EXPECT_EQ(pa::lock(4096, 1, &p), plat::err_generic) << "past the end";
  EXPECT_EQ(pa::lock(0, 4097, &p), plat::err_generic) << "more than the ring";

  pa::set_volume_centibels(pa::volume_min);
  const uintmax_t before = fs::exists(file) ? fs::file_size(file) : 0;
  wait_for_file(before + 2 * 4096 + 4096);
  pa::close();
  std::vector<int16_t> out = played();
  ASSERT_GT(out.size(), before / 2 + 8192 / 2);
  // A callback that ran before the volume changed may still play the bytes.
  for (size_t j = before / 2 + 2048; j < out.size(); ++j) ASSERT_EQ(out[j], 0) << "sample " << j;
}

// Nothing usable: an unknown driver stops the start, a disk file that cannot
// be made stops the device's open; either way SDL says why and nothing stays
// open, and the next good open works. The dummy driver plays into nothing.
TEST_F(SdlAudio, AnUnusableDriverFailsTheOpenCleanly) {
  struct Case {
    const char* name;
    const char* driver;
    const char* disk_file;  // null: the fixture's
    pa::OpenStep step;
    const char* reason;  // a part of SDL's text
  };
  const Case cases[] = {
      {"no such driver", "nosuchdriver", nullptr, pa::OpenStep::start, "nosuchdriver"},
      {"disk file in no folder", "disk", "/nonexistent/folder/out.raw", pa::OpenStep::format, "/nonexistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_driver(c.driver);
    setenv("SDL_DISKAUDIOFILE", c.disk_file ? c.disk_file : file.c_str(), 1);
    pa::Opened got;
    EXPECT_EQ(pa::open(rate, 1, ring_bytes, &got), pa::err_no_device);
    EXPECT_EQ(got.failed, c.step);
    EXPECT_NE(std::string(pa::last_error()).find(c.reason), std::string::npos) << pa::last_error();
    EXPECT_EQ(pa::play_cursor(), 0u);
    pa::Parts p;
    EXPECT_EQ(pa::lock(0, 2, &p), plat::err_generic);
    pa::set_volume_centibels(-100);  // no ring: nothing to do
    pa::close();

    use_driver("disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    EXPECT_EQ(pa::open(rate, 1, ring_bytes, nullptr), plat::ok) << pa::last_error();
    EXPECT_STREQ(pa::last_error(), "");
    pa::close();
  }

  use_driver("dummy");
  ASSERT_EQ(pa::open(rate, 1, ring_bytes, nullptr), plat::ok) << pa::last_error();
  uint32_t first = pa::play_cursor();
  bool moved = false;
  for (int i = 0; i < 400 && !moved; ++i) {
    usleep(5000);
    moved = pa::play_cursor() != first;
  }
  EXPECT_TRUE(moved) << "the dummy driver consumes the ring";
  pa::close();
}

}  // namespace
