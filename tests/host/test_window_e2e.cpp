// End-to-end runs of the real program in a real window: plen on the SDL
// backend, on a private X server (Xvfb; openbox for the tests of a window
// manager's frame and maximise), with the free
// BIOS and the demo cartridge. Keys go in through the X server (xdotool), the
// window is read back (xwd) and compared with frame shots of a headless run
// of the same keys; the run is ended by a close request, Esc or SIGINT, and
// ends as a closed window does.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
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
using testsupport::XServer;

constexpr int screen_w = 256, screen_h = 192;

// What the demo draws that the test looks for: the ball (light yellow), the
// stars (white on sprite line 75, magenta on line 155, 16 lines each), the
// big sign (white cells, rows 13-19 and columns 13-17).
constexpr Rgb8 white{255, 255, 255};
constexpr Rgb8 magenta{201, 91, 186};
constexpr Rgb8 light_yellow{230, 206, 128};
constexpr int star1_top = 76, star2_top = 156, star_lines = 16;
constexpr int ball_right_edge = 240;  // the ball's x once the stick has held right long enough

// A picture of the emulated screen: the headless frame shot, or the window's
// picture at its multiple.
struct Screen {
  std::vector<Rgb8> pixels = std::vector<Rgb8>(screen_w * screen_h);
  Rgb8 at(int x, int y) const { return pixels[size_t(y) * screen_w + x]; }
};

// The leftmost column of a colour in a star's lines, -1 when none.
int leftmost(const Screen& s, int top, Rgb8 colour) {
  for (int x = 0; x < screen_w; ++x)
    for (int y = top; y < top + star_lines; ++y)
      if (s.at(x, y) == colour) return x;
  return -1;
}

// The big sign shows the 7 of the glyph table: cell (row, column) of it is
// white where the glyph has a block.
bool shows_seven(const Screen& s) {
  const uint8_t seven[7] = {0x7C, 0x04, 0x08, 0x10, 0x20, 0x20, 0x20};  // bits 6-2
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 5; ++column)
      if ((s.at((13 + column) * 8, (13 + row) * 8) == white) != bool(seven[row] & (0x40 >> column))) return false;
  return true;
}

bool ball_at_right_edge(const Screen& s) {
  return s.at(ball_right_edge + 7, 127) == light_yellow && s.at(ball_right_edge - 1, 127) != light_yellow;
}

// How a window of cw x ch shows the screen: a whole multiple (at most 3)
// centred, black around.
struct Placement {
  int mx = 1, my = 1, x = 0, y = 0;
};

Placement placement(int cw, int ch) {
  Placement p;
  p.mx = std::clamp(cw / screen_w, 1, 3);
  p.my = std::clamp(ch / screen_h, 1, 3);
  p.x = (cw - screen_w * p.mx) / 2;
  p.y = (ch - screen_h * p.my) / 2;
  return p;
}

// The screen read back from the window (one pixel of each multiple), or
// false when the window is too small to hold it.
bool screen_of(const Capture& c, Screen* s) {
  Placement p = placement(c.width, c.height);
  if (p.x < 0 || p.y < 0) return false;
  for (int y = 0; y < screen_h; ++y)
    for (int x = 0; x < screen_w; ++x) s->pixels[size_t(y) * screen_w + x] = c.at(p.x + x * p.mx, p.y + y * p.my);
  return true;
}

class WindowE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::real_window_runs_unavailable(x); !why.empty())
      GTEST_SKIP() << why << ", real-window runs skipped";
    fs::copy_file(PLEN_DEMO_DIR "/demo.rom", dir.path / "demo.rom");
  }
  void TearDown() override {
    for (testsupport::Spawned* s : {&run, &manager}) testsupport::end_if_running(*s);
  }

  std::vector<std::string> args() const {
    return {"coleco", "-biospath", PLEN_DEMO_DIR, "-softwarepath", ".", "-cart", "demo.rom"};
  }

  // The program on the SDL backend in a window, past its ROM report's
  // prompt (answered on the console: no window is on screen yet) and, unless
  // the test answers them, its start-up screens (typed into the window), with
  // the X id of its window. Stretched: the picture stretched to the window
  // and the display, as by default; otherwise at whole multiples.
  void start(const std::vector<std::string>& extra = {}, bool stretched = false, bool answer_screens = true) {
    std::vector<std::string> a = args();
    a.push_back("-window");
    // whole multiples, as the window's own painting makes them, through the surfaces' direct path
    if (!stretched) a.push_back("-nohwstretch");
    a.insert(a.end(), extra.begin(), extra.end());
    testsupport::forget_saved_settings(dir.path);
    run = testsupport::spawn_program(PLEN_EXE, a, dir.path,
                                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                      "PLEN_PLATFORM", "PLEN_INPUT_SCRIPT", "PLEN_FRAME_SHOT", "COLUMNS",
                                      testsupport::x11_leak_check_env()},
                                     testsupport::StdinKind::pipe);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(testsupport::wait_for_output(run, "Press any key", 20000)) << testsupport::read_file(run.out_path);
    ASSERT_EQ(write(run.input, "\n", 1), 1);
    for (int i = 0; i < 200 && window.empty() && !testsupport::has_ended(run); ++i) {
      std::vector<std::string> ids = testsupport::find_windows(x, "^PLEN: ");
      if (ids.size() == 1 && testsupport::capture_window(x, ids[0]).error.empty()) window = ids[0];
      if (window.empty()) usleep(100000);
    }
    ASSERT_NE(window, "") << "no window on screen; " << testsupport::read_file(run.err_path);
    if (!answer_screens) return;
    const std::string problem = testsupport::answer_startup_screens(x, window);
    ASSERT_EQ(problem, "") << testsupport::read_file(run.err_path);
  }

  // Until the window shows star 1 past column 64: the demo moves it one
  // column a frame from 0 at its first frame interrupt, so more than a
  // second has run and the closing line has frames to count.
  void wait_past_first_second() {
    Screen s;
    bool past = false;
    for (int i = 0; i < 300 && !past; ++i) {
      usleep(50000);
      Capture c = testsupport::capture_window(x, window);
      past = c.error.empty() && screen_of(c, &s) && leftmost(s, star1_top, white) >= 64;
    }
    ASSERT_TRUE(past) << "star 1 never got past column 64";
  }

  // The run ended as a closed window ends it: status 0, the closing line.
  void expect_clean_end() {
    testsupport::RunResult r = testsupport::finish_program(run, 20000);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Average FPS: "), std::string::npos) << r.out;
    EXPECT_TRUE(testsupport::find_windows(x, "^PLEN: ").empty());
  }

  // A frame shot of the machine's frame of a headless run of the same keys,
  // held from its frame 20.
  Screen headless_shot(int frame) {
    png_check::Decoded d = testsupport::headless_frame_shot(
        dir.path, args(), testsupport::after_startup("20 Right down\n20 7 down\n"), frame);
    Screen s;
    EXPECT_EQ(d.error, "");
    if (d.width != screen_w || d.height != screen_h) {
      ADD_FAILURE() << "frame shot " << d.width << " x " << d.height;
      return s;
    }
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = {d.pixels[i].r, d.pixels[i].g, d.pixels[i].b};
    return s;
  }

  // openbox with no settings but its own, once it manages the screen.
  void start_manager() {
    for (const char* tool : {"openbox", "wmctrl", "xprop"})
      if (testsupport::find_on_path(tool).empty()) GTEST_SKIP() << tool << " is not installed, window manager runs skipped";
    fs::create_directories(dir.path / "home");
    manager = testsupport::spawn_program(testsupport::find_on_path("openbox"), {"--sm-disable"}, dir.path,
                                         {"DISPLAY=" + x.display(), "HOME=" + (dir.path / "home").string(),
                                          "XDG_CONFIG_HOME=" + (dir.path / "home").string()},
                                         testsupport::StdinKind::dev_null);
    bool managing = false;
    for (int i = 0; i < 200 && !managing && !testsupport::has_ended(manager); ++i) {
      managing = x.tool("wmctrl", {"-m"}).status == 0;
      if (!managing) usleep(100000);
    }
    ASSERT_TRUE(managing) << "openbox never managed the screen; " << testsupport::read_file(manager.err_path);
  }

  XServer x;
  testsupport::TempDir dir;
  testsupport::Spawned run;
  testsupport::Spawned manager;  // a window manager, for the tests that need one
  std::string window;  // X id
};

// The stick held right and keypad 7 held: the window shows the ball at the
// right edge and the 7, in the frame of a headless run of the same keys
// whose stars stand where the window's do (they move every frame: one
// right, one left), at the window's multiple, every pixel.
TEST_F(WindowE2e, WindowShowsTheFrameOfTheKeysHeldUntilClosed) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(x.tool("xdotool", {"keydown", "Right", "keydown", "7"}).status, 0);
  Capture shot;
  Screen seen;
  bool ready = false;
  for (int i = 0; i < 300 && !ready; ++i) {
    usleep(100000);
    shot = testsupport::capture_window(x, window);
    ready = shot.error.empty() && screen_of(shot, &seen) && ball_at_right_edge(seen) && shows_seven(seen);
  }
  x.tool("xdotool", {"keyup", "Right", "keyup", "7"});
  if (!ready) testsupport::write_file(fs::current_path() / "window_e2e.xwd", shot.file);
  ASSERT_TRUE(ready) << "the keys never showed (the last dump kept as window_e2e.xwd); " << shot.error;

  // A headless frame well after the ball stopped tells where the stars were
  // then; the star seen in full in the window says how many frames later
  // the window's picture is.
  constexpr int reference_frame = 300;
  Screen reference = headless_shot(reference_frame);
  int ref1 = leftmost(reference, star1_top, white), ref2 = leftmost(reference, star2_top, magenta);
  ASSERT_TRUE(ref1 >= 0 && ref1 <= 200 && ref2 >= 0 && ref2 <= 200) << "stars at " << ref1 << ", " << ref2;
  int seen1 = leftmost(seen, star1_top, white), seen2 = leftmost(seen, star2_top, magenta);
  int later = seen1 >= 0 && seen1 <= 200 ? seen1 - ref1 : ref2 - seen2;
  Screen expected = headless_shot(reference_frame + (later + 256) % 256);

  Placement p = placement(shot.width, shot.height);
  int wrong = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      int sx = (x - p.x) / p.mx, sy = (y - p.y) / p.my;
      bool inside = x >= p.x && y >= p.y && sx < screen_w && sy < screen_h;
      Rgb8 want = inside ? expected.at(sx, sy) : Rgb8{};
      if (shot.at(x, y) != want && ++wrong <= 3)
        ADD_FAILURE() << "window pixel (" << x << ", " << y << "): " << shot.at(x, y) << " instead of " << want;
    }
  if (wrong) testsupport::write_file(fs::current_path() / "window_e2e.xwd", shot.file);
  EXPECT_EQ(wrong, 0) << "window " << shot.width << " x " << shot.height << " at multiple " << p.mx << " x " << p.my
                      << " (its dump kept as window_e2e.xwd)";
  EXPECT_EQ(p.mx, 3) << "a window at its first size holds the screen three times";

  if (std::string(PLEN_X11_CLOSE).empty()) GTEST_SKIP() << "no X11 client library, ended by Esc instead";
  testsupport::RunResult closed = testsupport::run_program(PLEN_X11_CLOSE, {window}, dir.path,
                                                           {"DISPLAY=" + x.display()});
  ASSERT_EQ(closed.status, 0) << closed.err;
  expect_clean_end();
}

// Keys tapped (down and up at once, as a quick finger does) between two
// reads still answer the start-up screens: O and K for the legal notice, a
// key for each information screen; then the machine's frames move.
TEST_F(WindowE2e, KeysTappedBetweenTwoReadsAnswerTheStartUpScreens) {
  ASSERT_NO_FATAL_FAILURE(start({}, false, false));
  Capture shown = testsupport::next_picture(x, window, Capture{}, true);
  ASSERT_EQ(shown.error, "") << "no legal notice";
  struct Step {
    std::vector<std::string> keys;
    const char* next;
    bool still;
  };
  const Step steps[] = {
      {{"o", "k"}, "the system information", true},
      {{"j"}, "the image information", true},
      {{"l"}, "the machine's frames", false},
  };
  for (const Step& step : steps) {
    for (const std::string& key : step.keys) {
      ASSERT_EQ(x.tool("xdotool", {"key", "--delay", "0", key}).status, 0);
      usleep(100000);
    }
    shown = testsupport::next_picture(x, window, shown, step.still);
    ASSERT_EQ(shown.error, "") << "no " << step.next;
  }
  ASSERT_NO_FATAL_FAILURE(wait_past_first_second());
  ASSERT_EQ(x.tool("xdotool", {"key", "Escape"}).status, 0);
  expect_clean_end();
}

TEST_F(WindowE2e, EscAndSigintEndTheRunAsAClosedWindowDoes) {
  struct Case {
    const char* name;
    bool signal;
  };
  const Case cases[] = {{"Esc", false}, {"SIGINT", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.clear();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(wait_past_first_second());
    // Keys are read once a frame: a tap between two reads would be missed,
    // so Esc is held until the run has ended.
    if (c.signal)
      kill(run.pid, SIGINT);
    else
      ASSERT_EQ(x.tool("xdotool", {"keydown", "Escape"}).status, 0);
    expect_clean_end();
    if (!c.signal) x.tool("xdotool", {"keyup", "Escape"});
  }
}

// Where and how large a window is, as xdotool reads it from the server.
struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << ")";
}

Geometry geometry_of(const XServer& x, const std::string& window) {
  testsupport::RunResult r = x.tool("xdotool", {"getwindowgeometry", "--shell", window});
  auto value = [&](const std::string& key) {
    size_t at = r.out.find(key + "=");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + key.size() + 1);
  };
  return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// Polls until the window holds the wanted size five reads running (a window
// manager may pass through other sizes on the way); the last read.
Geometry settled_at(const XServer& x, const std::string& window, int width, int height) {
  Geometry g;
  for (int i = 0, same = 0; i < 300 && same < 5; ++i) {
    usleep(100000);
    g = geometry_of(x, window);
    same = g.width == width && g.height == height ? same + 1 : 0;
  }
  return g;
}

// The widths of the frame a window manager put round a window: left,
// right, top, bottom; all -1 when it says none.
std::vector<int> frame_extents(const XServer& x, const std::string& window) {
  std::string out = x.tool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}).out;
  std::vector<int> widths(4, -1);
  size_t at = out.find('=');
  for (int& w : widths) {
    if (at == std::string::npos) break;
    w = std::atoi(out.c_str() + at + 1);
    at = out.find(',', at + 1);
  }
  return widths;
}

// Where the client area stands on the screen, as xwininfo reads it from
// the server (xdotool's place of a framed window counts the frame twice).
Geometry client_of(const XServer& x, const std::string& window) {
  testsupport::RunResult r = x.tool("xwininfo", {"-id", window});
  auto value = [&](const std::string& key) {
    size_t at = r.out.find(key + ":");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + key.size() + 1);
  };
  return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

// Polls until the window stands still five reads running; the last read.
Geometry settled(const XServer& x, const std::string& window) {
  Geometry g, last;
  for (int i = 0, same = 0; i < 100 && same < 5; ++i) {
    usleep(100000);
    g = client_of(x, window);
    same = g == last ? same + 1 : 0;
    last = g;
  }
  return g;
}

// The work area the manager tells (x, y, width, height), or the screen.
Geometry work_area_of(const XServer& x) {
  std::string out = x.tool("xprop", {"-root", "_NET_WORKAREA"}).out;
  Geometry g = {0, 0, XServer::screen_width, XServer::screen_height};
  size_t at = out.find('=');
  if (at == std::string::npos) return g;
  int* fields[] = {&g.x, &g.y, &g.width, &g.height};
  for (int* f : fields) {
    if (at == std::string::npos) break;
    *f = std::atoi(out.c_str() + at + 1);
    at = out.find(',', at + 1);
  }
  return g;
}

// The client area grown by the frame (left, right, top, bottom widths)
// lies inside the work area.
void expect_framed_inside(const Geometry& client, const std::vector<int>& frame, const Geometry& work) {
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_GE(client.x - frame[0], work.x) << client;
  EXPECT_GE(client.y - frame[2], work.y) << client << ": its title above the work area";
  EXPECT_LE(client.x + client.width + frame[1], work.x + work.width) << client;
  EXPECT_LE(client.y + client.height + frame[3], work.y + work.height) << client << ": its bottom below the work area";
}

// The size of the demo's ball in a capture: the largest patch of its colour
// (within a few steps a channel: the full-screen form has its own gamma).
Geometry ball_in(const Capture& c) {
  auto near = [](Rgb8 a, Rgb8 b) { return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8; };
  std::vector<uint8_t> seen(c.pixels.size());
  Geometry best = {0, 0, 0, 0};
  size_t best_count = 0;
  for (size_t start = 0; start < c.pixels.size(); ++start) {
    if (seen[start] || !near(c.pixels[start], light_yellow)) continue;
    std::vector<size_t> todo = {start};
    seen[start] = 1;
    int left = c.width, top = c.height, right = -1, bottom = -1;
    size_t count = 0;
    while (!todo.empty()) {
      size_t i = todo.back();
      todo.pop_back();
      ++count;
      int px = int(i % c.width), py = int(i / c.width);
      left = std::min(left, px), right = std::max(right, px), top = std::min(top, py), bottom = std::max(bottom, py);
      const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& d : step) {
        int nx = px + d[0], ny = py + d[1];
        if (nx < 0 || ny < 0 || nx >= c.width || ny >= c.height) continue;
        size_t n = size_t(ny) * c.width + nx;
        if (!seen[n] && near(c.pixels[n], light_yellow)) {
          seen[n] = 1;
          todo.push_back(n);
        }
      }
    }
    if (count > best_count) {
      best_count = count;
      best = {left, top, right - left + 1, bottom - top + 1};
    }
  }
  return best;
}

// The ball of a capture of the window is round: the picture is 4:3.
void expect_round_ball(const XServer& x, const std::string& window, const char* where) {
  SCOPED_TRACE(where);
  Capture c = testsupport::capture_window(x, window);
  ASSERT_EQ(c.error, "");
  Geometry ball = ball_in(c);
  EXPECT_GE(ball.width, 40) << "no ball in the " << c.width << " x " << c.height << " picture";
  EXPECT_LE(std::abs(ball.width - ball.height), 1) << "the ball is " << ball.width << " x " << ball.height;
}

// The maximise of a real window manager (openbox, asked the way a pager
// asks, through the root window) is replaced by the program's own: the
// window fitted to the work area at a whole multiple of the picture, and a
// second maximise gives back the window from before. Started maximised, the
// program's window is already the fitted one, so the first maximise
// restores. The manager is left with no maximised state of its own. It
// places a window it maps or moves up to a frame's width off the place
// asked, depending on the state it had on the way (openbox: a maximised
// window has no border), so places are compared within the frame; two
// rounds show that they do not creep.
TEST_F(WindowE2e, AWindowManagersMaximiseTogglesTheFittedWindow) {
  ASSERT_NO_FATAL_FAILURE(start_manager());
  if (IsSkipped()) return;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int first_w, first_h;  // at start; the second maximise comes back here
    int maximised_w, maximised_h;
  };
  constexpr int fitted_w = screen_w * 3 + 2, fitted_h = screen_h * 3 + 2;
  constexpr int least_w = screen_w + 2, least_h = screen_h + 2;
  const Case cases[] = {
      {"started unmaximised", {"-nomaximize"}, least_w, least_h, fitted_w, fitted_h},
      {"started maximised", {}, fitted_w, fitted_h, least_w, least_h},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.clear();
    ASSERT_NO_FATAL_FAILURE(start(c.options));
    const Geometry first = settled_at(x, window, c.first_w, c.first_h);
    ASSERT_EQ(first.width, c.first_w) << first;
    ASSERT_EQ(first.height, c.first_h) << first;

    auto maximise = [&] {
      testsupport::RunResult r = x.tool("wmctrl", {"-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"});
      ASSERT_EQ(r.status, 0) << r.err;
    };
    ASSERT_NO_FATAL_FAILURE(maximise());
    const Geometry toggled = settled_at(x, window, c.maximised_w, c.maximised_h);
    EXPECT_EQ(toggled.width, c.maximised_w) << toggled;
    EXPECT_EQ(toggled.height, c.maximised_h) << toggled;
    std::string state = x.tool("xprop", {"-id", window, "_NET_WM_STATE"}).out;
    EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;

    const std::vector<int> frame = frame_extents(x, window);
    auto expect_near = [&](const Geometry& g, const Geometry& want, const char* what) {
      SCOPED_TRACE(what);
      EXPECT_EQ(g.width, want.width) << g;
      EXPECT_EQ(g.height, want.height) << g;
      EXPECT_LE(std::abs(g.x - want.x), std::max(frame[0], frame[1])) << g << " instead of " << want;
      EXPECT_LE(std::abs(g.y - want.y), std::max(frame[2], frame[3])) << g << " instead of " << want;
    };
    ASSERT_NO_FATAL_FAILURE(maximise());
    expect_near(settled_at(x, window, c.first_w, c.first_h), first, "the second maximise");
    ASSERT_NO_FATAL_FAILURE(maximise());
    expect_near(settled_at(x, window, c.maximised_w, c.maximised_h), toggled, "the third");
    ASSERT_NO_FATAL_FAILURE(maximise());
    expect_near(settled_at(x, window, c.first_w, c.first_h), first, "the fourth");
    kill(run.pid, SIGINT);
    expect_clean_end();
  }
}

// A 1280 x 1024 desktop under openbox, the picture stretched as by default:
// the window opens maximised with its frame inside the work area and a 4:3
// picture; the manager's maximise toggles it to the window from before,
// with its title on screen, and back to the fitted window.
TEST_F(WindowE2e, OnA1280x1024DesktopTheFramedWindowFitsAndComesBackOnScreen) {
  ASSERT_NO_FATAL_FAILURE(start_manager());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(start({}, true));
  const Geometry work = work_area_of(x);
  const Geometry fitted = settled(x, window);
  const std::vector<int> frame = frame_extents(x, window);
  ASSERT_GT(frame[2], 0) << "openbox put no title on the window";
  expect_framed_inside(fitted, frame, work);
  EXPECT_LE(std::abs(fitted.width * 3 - fitted.height * 4), 4) << fitted << " is not 4:3";
  ASSERT_NO_FATAL_FAILURE(expect_round_ball(x, window, "the fitted window"));

  auto maximise = [&] {
    testsupport::RunResult r = x.tool("wmctrl", {"-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"});
    ASSERT_EQ(r.status, 0) << r.err;
  };
  for (const char* round : {"first", "second"}) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(maximise());
    const Geometry restored = settled(x, window);
    EXPECT_LT(restored.width, fitted.width) << restored;
    expect_framed_inside(restored, frame_extents(x, window), work);
    ASSERT_NO_FATAL_FAILURE(maximise());
    const Geometry again = settled(x, window);
    EXPECT_EQ(again.width, fitted.width) << again;
    EXPECT_EQ(again.height, fitted.height) << again;
    expect_framed_inside(again, frame_extents(x, window), work);
  }
  kill(run.pid, SIGINT);
  expect_clean_end();
}

// Alt+Enter to full screen and back, twice: the picture is 4:3 on the
// 1280 x 1024 display too, and the window comes back at the size it had.
TEST_F(WindowE2e, AltEnterRoundTripsKeepTheWindowsSize) {
  ASSERT_NO_FATAL_FAILURE(start_manager());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(start({}, true));
  const Geometry windowed = settled(x, window);
  // Keys are read once a frame: Alt+Enter is held until the form changes,
  // and let go as a person would, the window then left to settle.
  auto alt_enter = [&](int width, int height) {
    const Geometry before = client_of(x, window);
    EXPECT_EQ(x.tool("xdotool", {"keydown", "alt", "keydown", "Return"}).status, 0);
    for (int i = 0; i < 200 && client_of(x, window) == before; ++i) usleep(20000);
    x.tool("xdotool", {"keyup", "Return", "keyup", "alt"});
    return settled_at(x, window, width, height);
  };
  for (const char* round : {"first", "second"}) {
    SCOPED_TRACE(round);
    const Geometry full = alt_enter(XServer::screen_width, XServer::screen_height);
    ASSERT_EQ(full, (Geometry{0, 0, XServer::screen_width, XServer::screen_height}));
    ASSERT_NO_FATAL_FAILURE(expect_round_ball(x, window, "full screen"));
    const Geometry back = alt_enter(windowed.width, windowed.height);
    EXPECT_EQ(back.width, windowed.width) << back << " instead of " << windowed;
    EXPECT_EQ(back.height, windowed.height) << back << " instead of " << windowed;
  }
  ASSERT_NO_FATAL_FAILURE(expect_round_ball(x, window, "the window"));
  kill(run.pid, SIGINT);
  expect_clean_end();
}

}  // namespace
