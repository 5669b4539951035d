// End-to-end runs of the real program in full screen through the display
// surfaces: plen on the SDL backend on a private X server of 640 x 480 (Xvfb,
// no window manager), with the free BIOS and the demo cartridge, its
// start-up screens typed into (xdotool). The screen read back (xwd) is
// compared with the headless frame shot of the machine, placed as the
// surfaces place it: stretched (nearest neighbour, the visible area and its
// one-pixel black frame over the whole 4:3 display), or at a whole multiple,
// centred, with black scan lines.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/headless_shot.h"
#include "tests/support/startup_keys.h"
#include "tests/support/x_server.h"
#include "tests/support/x_startup.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Capture;
using testsupport::Rgb8;

constexpr int screen_w = 256, screen_h = 192;
constexpr int display_w = 640, display_h = 480;

struct Shot {
  std::vector<Rgb8> pixels;
  Rgb8 at(int x, int y) const { return pixels[size_t(y) * screen_w + x]; }
};

// A colour as a 16-bit (5-6-5) display shows it: the top bits of each
// channel, widened again by repeating them.
Rgb8 through_565(Rgb8 c) {
  auto widen = [](uint8_t v, int bits) {
    uint32_t top = v >> (8 - bits);
    return static_cast<uint8_t>((top << (8 - bits)) | (top >> (2 * bits - 8)));
  };
  return {widen(c.r, 5), widen(c.g, 6), widen(c.b, 5)};
}

enum class Path { stretched, doubled_with_scan_lines };

class DisplayE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::real_window_runs_unavailable(x); !why.empty())
      GTEST_SKIP() << why << ", full-screen runs skipped";
    fs::copy_file(PLEN_DEMO_DIR "/demo.rom", dir.path / "demo.rom");
  }
  void TearDown() override {
    testsupport::end_if_running(run);
  }

  std::vector<std::string> args() const {
    return {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart", "demo.rom"};
  }

  // The machine's frame of a headless run with no keys held.
  Shot headless_shot(int frame) {
    png_check::Decoded d = testsupport::headless_frame_shot(dir.path, args(), testsupport::startup_keys, frame);
    Shot s;
    if (d.width != screen_w || d.height != screen_h) {
      ADD_FAILURE() << "frame shot " << d.width << " x " << d.height << " " << d.error;
      s.pixels.resize(screen_w * screen_h);
      return s;
    }
    for (const png_check::Rgb& p : d.pixels) s.pixels.push_back({p.r, p.g, p.b});
    return s;
  }

  // The rows the demo changes from frame to frame (its moving stars), from
  // frames of a headless run: the window's frame is not known, so these are
  // left out of the comparison.
  std::vector<bool> moving_rows(const Shot& reference) {
    std::vector<bool> moving(screen_h, false);
    for (int frame : {61, 90, 150}) {
      Shot other = headless_shot(frame);
      for (int y = 0; y < screen_h; ++y)
        for (int x = 0; x < screen_w; ++x) moving[y] = moving[y] || other.at(x, y) != reference.at(x, y);
    }
    return moving;
  }

  // The full-screen run past its start-up screens; the X id of its window.
  std::string start(const std::vector<std::string>& options) {
    std::vector<std::string> a = args();
    a.insert(a.end(), options.begin(), options.end());
    testsupport::forget_saved_settings(dir.path);
    run = testsupport::spawn_program(PLEN_EXE, a, dir.path,
                                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                      "PLEN_PLATFORM", "PLEN_INPUT_SCRIPT", "PLEN_FRAME_SHOT", "COLUMNS",
                                      testsupport::x11_leak_check_env()},
                                     testsupport::StdinKind::dev_null);  // at its end: the prompt's answer
    if (run.pid <= 0) return "";
    std::string window = testsupport::wait_for_window(x, run);
    if (window.empty()) return "";
    std::string problem = testsupport::answer_startup_screens(x, window);
    EXPECT_EQ(problem, "") << testsupport::read_file(run.err_path);
    return problem.empty() ? window : "";
  }

  testsupport::XServer x{display_w, display_h};
  testsupport::TempDir dir;
  testsupport::Spawned run;
};

// The colours a display pixel may take, and whether it is compared at all:
// a stretched pixel may show any source pixel it covers (where exactly
// nearest neighbour rounds is the renderer's own), and a pixel showing a
// moving row is left out.
struct Expected {
  bool compared = true;
  std::vector<Rgb8> any_of;
};

Expected expected_at(int x, int y, Path path, const Shot& shot, const std::vector<bool>& moving) {
  Expected e;
  if (path == Path::doubled_with_scan_lines) {
    const int left = (display_w - 2 * screen_w) / 2, top = (display_h - 2 * screen_h) / 2;
    const int sx = (x - left) / 2, sy = (y - top) / 2;
    const bool inside = x >= left && y >= top && sx < screen_w && sy < screen_h;
    if (inside && moving[sy]) e.compared = false;
    e.any_of.push_back(inside && (y - top) % 2 == 0 ? shot.at(sx, sy) : Rgb8{});
    return e;
  }
  // the blit surface: the visible area inside a one-pixel black frame
  constexpr int surface_w = screen_w + 2, surface_h = screen_h + 2;
  const int u0 = x * surface_w / display_w, u1 = ((x + 1) * surface_w - 1) / display_w;
  const int v0 = y * surface_h / display_h, v1 = ((y + 1) * surface_h - 1) / display_h;
  for (int v : {v0, v1})
    for (int u : {u0, u1}) {
      const bool inside = u >= 1 && v >= 1 && u <= screen_w && v <= screen_h;
      if (inside && moving[v - 1]) e.compared = false;
      e.any_of.push_back(inside ? shot.at(u - 1, v - 1) : Rgb8{});
    }
  return e;
}

// How many display pixels differ from the expected picture; the first few
// reported.
int wrong_pixels(const Capture& c, Path path, const Shot& shot, const std::vector<bool>& moving, bool report) {
  int wrong = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      Expected e = expected_at(x, y, path, shot, moving);
      if (!e.compared) continue;
      bool ok = false;
      for (const Rgb8& want : e.any_of) ok = ok || c.at(x, y) == want;
      if (!ok && ++wrong <= 3 && report)
        ADD_FAILURE() << "display pixel (" << x << ", " << y << "): " << c.at(x, y) << " instead of " << e.any_of[0];
    }
  return wrong;
}

// Full screen by default, stretched; the direct path doubled with scan
// lines; and a 16-bit display showing the 32-bit one's colours through its
// 5-6-5 channels. The display's depth is the mode score's choice: 16 bits
// for the 16-bit bitmap stretched, 8 (the palette's exact colours) for the
// direct path.
TEST_F(DisplayE2e, TheScreenShowsTheFrameWhereAndHowTheSurfacesPlaceIt) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Path path;
    bool five_six_five;
  };
  const Case cases[] = {
      {"default: full screen, stretched", {}, Path::stretched, true},
      {"-nohwstretch -scanlines", {"-nohwstretch", "-scanlines"}, Path::doubled_with_scan_lines, false},
      {"-resolution 640x480x32", {"-resolution", "640x480x32"}, Path::stretched, false},
      {"-resolution 640x480x16", {"-resolution", "640x480x16"}, Path::stretched, true},
  };
  const Shot exact = headless_shot(60);
  const std::vector<bool> moving = moving_rows(exact);
  int still_rows = 0;
  for (bool m : moving) still_rows += !m;
  ASSERT_GT(still_rows, screen_h / 2) << "the demo's picture hardly holds still";
  Shot reduced = exact;
  for (Rgb8& p : reduced.pixels) p = through_565(p);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string window = start(c.options);
    ASSERT_NE(window, "") << "no window on screen; " << testsupport::read_file(run.err_path);
    const Shot& shot = c.five_six_five ? reduced : exact;
    // The first machine frames may come before the demo has drawn: until
    // the capture shows the picture.
    Capture seen;
    bool matched = false;
    for (int i = 0; i < 100 && !matched; ++i) {
      usleep(50000);
      seen = testsupport::capture_window(x, window);
      matched = seen.error.empty() && seen.width == display_w && seen.height == display_h &&
                wrong_pixels(seen, c.path, shot, moving, false) == 0;
    }
    if (!matched) {
      testsupport::write_file(fs::current_path() / "display_e2e.xwd", seen.file);
      ASSERT_EQ(seen.error, "");
      ASSERT_EQ(seen.width, display_w);
      ASSERT_EQ(seen.height, display_h);
      EXPECT_EQ(wrong_pixels(seen, c.path, shot, moving, true), 0) << "its dump kept as display_e2e.xwd";
    }
    kill(run.pid, SIGINT);
    testsupport::RunResult r = testsupport::finish_program(run, 20000);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
}

}  // namespace
