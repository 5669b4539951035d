// The SDL window and painting backends on a real X server (a private Xvfb,
// no window manager): windows, their rectangles and forms, the events the
// pump delivers, and painted pixels read back from the server with xwd.
#include "src/host/platform/backend.h"
#include "src/host/platform/backend_sdl.h"
#include "src/host/platform/console.h"
#include "src/host/platform/display.h"
#include "src/host/platform/input.h"
#include "src/host/platform/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/platform/print_geometry.h"
#include "src/host/platform/video_sdl.h"
#include "tests/support/x_server.h"

// To queue the events the system would send.
#include <SDL_events.h>
#include <SDL_keyboard.h>

// The leak check's list for this binary: SDL's video start connects through
// the system's D-Bus library, whose buffers stay until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace pd = plat::display;
namespace pw = plat::window;
using plat::PixelFormat;
using plat::Rect;
using pw::EventKind;
using pw::Form;
using testsupport::Rgb8;
using testsupport::XServer;

// One server for the whole process: SDL reads DISPLAY once, at video start.
const XServer& server() {
  static XServer* x = [] {
    auto* s = new XServer;
    if (s->running()) {
      setenv("DISPLAY", s->display().c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    return s;
  }();
  return *x;
}

class SdlX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server().running()) GTEST_SKIP() << "no X server, real-window tests skipped: " << server().problem();
    plat::sdl_backends_register();
    plat::set_backend(plat::Backend::sdl);
  }
  void TearDown() override {
    for (pw::Window w : made) pw::destroy(w);
    pump();
  }

  // A window with a title of its own, so the X tools find it alone.
  pw::Window make(const Rect& r, Form form = Form::windowed, bool hidden = true) {
    static int count = 0;
    title = "plen x11 test " + std::to_string(getpid()) + "-" + std::to_string(++count);
    pw::Window w = pw::no_window;
    EXPECT_EQ(pw::create(title.c_str(), r.left, r.top, rect_width(r), rect_height(r), form, hidden, &w), plat::ok);
    made.push_back(w);
    return w;
  }

  // The X id of the last window made, or "" when the server has none.
  std::string x_id() {
    std::vector<std::string> ids = testsupport::find_windows(server(), "^" + title + "$");
    return ids.size() == 1 ? ids[0] : "";
  }

  // The server's own idea of the window's place and size.
  Rect x_geometry(const std::string& id) {
    testsupport::RunResult r = server().tool("xdotool", {"getwindowgeometry", "--shell", id});
    auto value = [&](const std::string& key) {
      size_t at = r.out.find(key + "=");
      return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + key.size() + 1);
    };
    int x = value("X"), y = value("Y");
    return {x, y, x + value("WIDTH"), y + value("HEIGHT")};
  }

  // Pumps until the events seen satisfy done, a bounded number of times.
  std::vector<pw::Event> pump_until(const std::function<bool(const std::vector<pw::Event>&)>& done) {
    for (int i = 0; i < 300 && !done(seen); ++i) {
      pump();
      if (!done(seen)) usleep(10000);
    }
    return seen;
  }

  // Pumps for a while: SDL holds a focus loss back for 200 ms.
  void settle() {
    for (int i = 0; i < 40; ++i) {
      pump();
      usleep(10000);
    }
  }

  void pump() {
    pw::pump(
        [](const pw::Event& e, void* context) {
          auto* self = static_cast<SdlX11*>(context);
          self->seen.push_back(e);
          self->rect_when_seen.push_back(pw::get_rect(e.window));
        },
        this);
  }

  static auto has(EventKind kind, pw::Window w) {
    return [kind, w](const std::vector<pw::Event>& events) {
      for (const pw::Event& e : events)
        if (e.kind == kind && e.window == w) return true;
      return false;
    };
  }

  std::string title;
  std::vector<pw::Window> made;
  std::vector<pw::Event> seen;
  std::vector<Rect> rect_when_seen;
};

constexpr Rect whole_screen = {0, 0, XServer::screen_width, XServer::screen_height};

TEST_F(SdlX11, CreateHiddenOrShownInEitherForm) {
  struct Case {
    const char* name;
    Rect asked;
    Form form;
    bool hidden;
    Rect expected;
  };
  const Case cases[] = {
      {"hidden windowed", {20, 20, 120, 120}, Form::windowed, true, {20, 20, 120, 120}},
      {"shown windowed", {300, 200, 364, 248}, Form::windowed, false, {300, 200, 364, 248}},
      {"hidden full screen: the display", {20, 20, 120, 120}, Form::fullscreen_borderless_topmost, true, whole_screen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::Window w = make(c.asked, c.form, c.hidden);
    ASSERT_NE(w, pw::no_window);
    EXPECT_EQ(pw::get_rect(w), c.expected);
    EXPECT_EQ(pw::is_visible(w), !c.hidden);
    EXPECT_FALSE(pw::is_minimized(w));
    std::string id = x_id();
    ASSERT_NE(id, "") << "the server has no such window";
    EXPECT_EQ(x_geometry(id), c.expected);
    // xwd dumps only windows on screen.
    EXPECT_EQ(testsupport::capture_window(server(), id).error.empty(), !c.hidden);
    pw::show(w);
    EXPECT_TRUE(pw::is_visible(w));
    EXPECT_EQ(testsupport::capture_window(server(), id).error, "");
    pump_until(has(EventKind::expose, w));
    EXPECT_TRUE(has(EventKind::expose, w)(seen)) << "showing asks for a paint";
    pw::hide(w);
    EXPECT_FALSE(pw::is_visible(w));
  }
}

TEST_F(SdlX11, RectsRoundTripAndHoldTheMinimumSize) {
  struct Case {
    const char* name;
    int32_t min_w, min_h;
    Rect asked;
    Rect expected;
  };
  const Case cases[] = {
      {"move and size", 0, 0, {40, 30, 240, 180}, {40, 30, 240, 180}},
      {"off the top left", 0, 0, {-20, -10, 80, 90}, {-20, -10, 80, 90}},
      {"below the minimum", 120, 90, {10, 10, 60, 40}, {10, 10, 130, 100}},
      {"above the minimum", 120, 90, {10, 10, 310, 210}, {10, 10, 310, 210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::Window w = make({20, 20, 120, 120}, Form::windowed, false);
    if (c.min_w) pw::set_min_size(w, c.min_w, c.min_h);
    pw::set_rect(w, c.asked);
    EXPECT_EQ(pw::get_rect(w), c.expected);
    EXPECT_EQ(x_geometry(x_id()), c.expected);
    pw::destroy(w);
  }
}

// Resized reports what the window system did to the size (a user's drag),
// never what our own calls asked for.
TEST_F(SdlX11, ResizedReportsTheWindowSystemsSizesOnly) {
  pw::Window w = make({20, 20, 120, 120}, Form::windowed, false);
  std::string id = x_id();
  pw::set_min_size(w, 150, 110);
  pw::set_rect(w, {30, 30, 230, 180});
  pw::set_form(w, Form::fullscreen_borderless_topmost);
  pw::set_form(w, Form::windowed);
  pw::set_rect(w, {30, 30, 230, 180});
  settle();
  for (const pw::Event& e : seen) EXPECT_NE(e.kind, EventKind::resized) << e.width << " x " << e.height;
  seen.clear();
  ASSERT_EQ(server().tool("xdotool", {"windowsize", id, "333", "222"}).status, 0);
  pump_until(has(EventKind::resized, w));
  ASSERT_TRUE(has(EventKind::resized, w)(seen));
  const pw::Event& e = *std::find_if(seen.begin(), seen.end(), [](const pw::Event& e) { return e.kind == EventKind::resized; });
  EXPECT_EQ(e.width, 333);
  EXPECT_EQ(e.height, 222);
  EXPECT_EQ(pw::get_rect(w), (Rect{30, 30, 363, 252}));
}

// A window manager's maximise, in the orders a manager may send it (its
// new state and its sizes in one pump either way round, the sizes a pump
// before, or a pump after): the sink sees the rectangle from before and no
// resized of the maximise, and replaces it (as the host does) by a
// set_rect; sizes after the answer to that are the user's again. A
// maximise nobody replaces in its pump stands: later sizes are reported.
TEST_F(SdlX11, AWindowManagersMaximiseIsReplacedFromTheRectangleBefore) {
  constexpr Rect before = {100, 100, 400, 325}, replaced = {50, 50, 650, 500};
  constexpr int full_w = 1280, full_h = 1000;
  enum class Order { state_first, sizes_first, sizes_a_pump_before, sizes_a_pump_after, not_replaced };
  struct Case {
    const char* name;
    Order order;
  };
  const Case cases[] = {
      {"state, then sizes", Order::state_first},
      {"sizes, then state", Order::sizes_first},
      {"sizes a pump before the state", Order::sizes_a_pump_before},
      {"sizes a pump after the state", Order::sizes_a_pump_after},
      {"nobody replaces it", Order::not_replaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::Window w = make(before, Form::windowed, false);
    settle();
    Uint32 sdl_id = SDL_GetWindowID(pw::sdl_handle(w));
    auto push = [&](Uint8 kind, int a = 0, int b = 0) {
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = sdl_id;
      e.window.event = kind;
      e.window.data1 = a;
      e.window.data2 = b;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    auto push_sizes = [&] {
      push(SDL_WINDOWEVENT_MOVED, 0, 20);
      push(SDL_WINDOWEVENT_SIZE_CHANGED, full_w, full_h);
    };
    struct Seen {
      std::vector<pw::Event> events;
      std::vector<Rect> rect_at_maximised;
      std::function<void()> on_maximised;
    } got;
    got.on_maximised = [&] {
      got.rect_at_maximised.push_back(pw::get_rect(w));
      if (c.order == Order::sizes_a_pump_after) push_sizes();  // already sent when we hear the state
      if (c.order != Order::not_replaced) pw::set_rect(w, replaced);
    };
    auto pump_once = [&] {
      pw::pump(
          [](const pw::Event& e, void* context) {
            auto* g = static_cast<Seen*>(context);
            g->events.push_back(e);
            if (e.kind == EventKind::maximised) g->on_maximised();
          },
          &got);
    };
    auto resized = [&] {
      std::vector<std::pair<int, int>> sizes;
      for (const pw::Event& e : got.events)
        if (e.kind == EventKind::resized) sizes.emplace_back(e.width, e.height);
      return sizes;
    };

    if (c.order == Order::sizes_first || c.order == Order::sizes_a_pump_before) push_sizes();
    if (c.order == Order::sizes_a_pump_before) pump_once();
    push(SDL_WINDOWEVENT_MAXIMIZED);
    if (c.order == Order::state_first || c.order == Order::not_replaced) push_sizes();
    pump_once();
    ASSERT_EQ(got.rect_at_maximised.size(), 1u);
    EXPECT_EQ(got.rect_at_maximised[0], before);
    // a pump before, the sizes were already out; nothing came with the state
    std::vector<std::pair<int, int>> expected;
    if (c.order == Order::sizes_a_pump_before) expected.emplace_back(full_w, full_h);
    EXPECT_EQ(resized(), expected);

    for (int i = 0; i < 30; ++i) {  // the answer to the set_rect, if any
      pump_once();
      usleep(10000);
    }
    // the pushed sizes never reached the server
    EXPECT_EQ(pw::get_rect(w), c.order == Order::not_replaced ? before : replaced);
    push(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 400);  // the user's drag
    pump_once();
    expected.emplace_back(500, 400);
    EXPECT_EQ(resized(), expected);
    pw::destroy(w);
    made.clear();
    pump();
  }
}

// The form is told to the server as the window's state (above the others or
// not) while it is off screen; on screen only a window manager would change
// it. Full screen covers the display.
TEST_F(SdlX11, FormSwitchCoversTheDisplayAndComesBack) {
  pw::Window w = make({100, 100, 300, 250}, Form::windowed, true);
  std::string id = x_id();
  auto above = [&] {
    return server().tool("xprop", {"-id", id, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_ABOVE") != std::string::npos;
  };
  EXPECT_FALSE(above());
  pw::set_form(w, Form::fullscreen_borderless_topmost);
  EXPECT_EQ(pw::get_rect(w), whole_screen);
  EXPECT_EQ(x_geometry(id), whole_screen);
  EXPECT_TRUE(above());
  pw::set_form(w, Form::windowed);
  EXPECT_FALSE(above());
  pw::set_rect(w, {100, 100, 300, 250});
  EXPECT_EQ(pw::get_rect(w), (Rect{100, 100, 300, 250}));
  EXPECT_EQ(x_geometry(id), (Rect{100, 100, 300, 250}));
  pw::show(w);
  pw::set_form(w, Form::fullscreen_borderless_topmost);
  EXPECT_EQ(x_geometry(id), whole_screen) << "on screen too";
}

TEST_F(SdlX11, DestroyEndsTheWindowAndItsCalls) {
  pw::Window w = make({20, 20, 120, 120}, Form::windowed, false);
  ASSERT_NE(x_id(), "");
  pw::destroy(w);
  EXPECT_EQ(x_id(), "") << "the server still has the window";
  EXPECT_EQ(pw::get_rect(w), Rect{});
  EXPECT_FALSE(pw::is_visible(w));
  pw::show(w);
  pw::set_rect(w, {0, 0, 50, 50});
  EXPECT_EQ(pw::get_rect(w), Rect{});
  pump();
  for (const pw::Event& e : seen) EXPECT_NE(e.window, w) << "an event for a window gone";
  // A new window never takes the old one's id.
  EXPECT_NE(make({20, 20, 60, 60}), w);
}

// A close request (what a window manager's close button sends) arrives once,
// as destroyed, with the window already gone.
TEST_F(SdlX11, CloseRequestArrivesAsDestroyedWithTheWindowGone) {
  if (std::string(PLEN_X11_CLOSE).empty()) GTEST_SKIP() << "no X11 client library, close requests not tested";
  pw::Window first = make({20, 20, 120, 120}, Form::windowed, false);
  pw::Window w = make({200, 20, 300, 120}, Form::windowed, false);
  testsupport::RunResult r = testsupport::run_program(PLEN_X11_CLOSE, {x_id()}, std::filesystem::current_path(),
                                                      {"DISPLAY=" + server().display()});
  ASSERT_EQ(r.status, 0) << r.err;
  pump_until(has(EventKind::destroyed, w));
  ASSERT_TRUE(has(EventKind::destroyed, w)(seen));
  for (size_t i = 0; i < seen.size(); ++i)
    if (seen[i].kind == EventKind::destroyed) {
      EXPECT_EQ(seen[i].window, w) << "only the window closed is destroyed";
      EXPECT_EQ(rect_when_seen[i], Rect{});
    }
  EXPECT_EQ(x_id(), "");
  EXPECT_FALSE(pw::is_visible(w));
  EXPECT_TRUE(pw::is_visible(first));
}

// SDL's own quit event (the system asking the program to end) closes the
// oldest window, as a quit signal does, or names none when none is open;
// key and text events are dropped, and text input is off once video runs.
TEST_F(SdlX11, QuitEventClosesTheOldestWindowAndKeyEventsAreDropped) {
  pw::Window first = make({20, 20, 120, 120}, Form::windowed, false);
  pw::Window second = make({200, 20, 300, 120}, Form::windowed, false);
  EXPECT_FALSE(SDL_IsTextInputActive());
  settle();
  auto destroyed = [&] {
    std::vector<pw::Window> gone;
    for (const pw::Event& e : seen)
      if (e.kind == EventKind::destroyed) gone.push_back(e.window);
    return gone;
  };
  struct Case {
    const char* name;
    std::vector<pw::Window> gone;
  };
  const Case cases[] = {
      {"two windows: the oldest", {first}},
      {"one left", {second}},
      {"none left", {pw::no_window}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    for (Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_TEXTINPUT}, Uint32{SDL_QUIT}, Uint32{SDL_KEYUP}}) {
      SDL_Event e{};
      e.type = type;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    pump();
    EXPECT_EQ(destroyed(), c.gone);
    for (const pw::Event& e : seen)
      EXPECT_TRUE(e.kind == EventKind::destroyed || e.kind == EventKind::focus_lost) << "an event from a key";
  }
  EXPECT_FALSE(pw::is_visible(first));
  EXPECT_FALSE(pw::is_visible(second));
}

// The lights are read through the lock keys' state; a tap of Caps Lock on
// our focused window turns its bit over.
TEST_F(SdlX11, KeyboardLightsFollowTheLockKeys) {
  namespace pc = plat::console;
  pw::Window w = make({20, 20, 120, 120}, Form::windowed, false);
  pw::raise(w);
  pump_until(has(EventKind::focus_gained, w));
  ASSERT_TRUE(pw::has_focus());
  uint32_t before = pc::leds_read();
  ASSERT_EQ(server().tool("xdotool", {"key", "Caps_Lock"}).status, 0);
  settle();
  EXPECT_EQ(pc::leds_read(), before ^ pc::led_caps);
  ASSERT_EQ(server().tool("xdotool", {"key", "Caps_Lock"}).status, 0);
  settle();
  EXPECT_EQ(pc::leds_read(), before);
}

TEST_F(SdlX11, RaiseTakesTheFocusAndAnotherWindowTakesItAway) {
  pw::Window a = make({20, 20, 120, 120}, Form::windowed, false);
  pw::Window b = make({200, 20, 300, 120}, Form::windowed, false);
  std::string b_id = x_id();
  // Each step: what it does, then the event it must bring and the focus after.
  struct Step {
    const char* name;
    std::function<void()> act;
    EventKind kind;
    pw::Window window;
    bool focus;
  };
  const Step steps[] = {
      {"raise a", [&] { pw::raise(a); }, EventKind::focus_gained, a, true},
      {"focus to b", [&] { server().tool("xdotool", {"windowfocus", "--sync", b_id}); }, EventKind::focus_lost, a,
       true},
      {"focus to nothing", [&] { server().tool("xdotool", {"windowfocus", "--sync", "0"}); }, EventKind::focus_lost,
       b, false},
      {"raise b", [&] { pw::raise(b); }, EventKind::focus_gained, b, true},
  };
  settle();  // what showing them brought
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    seen.clear();
    step.act();
    pump_until(has(step.kind, step.window));
    EXPECT_TRUE(has(step.kind, step.window)(seen));
    EXPECT_EQ(pw::has_focus(), step.focus);
  }
}

TEST_F(SdlX11, WheelStepsReachTheMouse) {
  namespace in = plat::input;
  pw::Window w = make({100, 100, 300, 300}, Form::windowed, false);
  ASSERT_EQ(in::open(), plat::ok);
  ASSERT_EQ(in::mouse_count(), 1);
  // The server takes each tool's input in order: the pointer is there before the clicks.
  ASSERT_EQ(server().tool("xdotool", {"mousemove", "200", "200"}).status, 0);
  pw::raise(w);
  pump_until(has(EventKind::focus_gained, w));
  // Button 4 is a step away from the user, 5 one towards.
  ASSERT_EQ(server().tool("xdotool", {"click", "--repeat", "3", "4", "click", "5"}).status, 0);
  ASSERT_EQ(in::set_acquired(in::Device::mouse, true), plat::ok);
  in::MouseState m{};
  int32_t wheel = 0;
  for (int i = 0; i < 100 && wheel != 240; ++i) {
    pump();
    ASSERT_EQ(in::mouse(m), plat::ok);
    wheel += m.wheel;
    usleep(10000);
  }
  EXPECT_EQ(wheel, 2 * 120);
  in::close();
}

// ---- painting ----

// A channel of `bits` bits widened to 8 by repeating its bits.
uint8_t widen(uint32_t v, int bits) {
  uint32_t out = v << (8 - bits);
  for (int shift = 8 - 2 * bits; shift > -bits; shift -= bits) out |= shift >= 0 ? v << shift : v >> -shift;
  return static_cast<uint8_t>(out);
}

// Colours with every bit of the narrow channels in play.
constexpr std::array<Rgb8, 6> colours = {{{255, 255, 255}, {8, 132, 66}, {200, 16, 250}, {0, 0, 0},
                                          {128, 64, 32}, {33, 222, 99}}};

struct Encoded {
  std::vector<uint8_t> bytes;  // rows of pitch
  int32_t pitch = 0;
  std::vector<Rgb8> shown;     // what the window must show, per pixel
};

// A w x h image whose pixel (x, y) has colour (x + 2y) % 6, in a format, with
// a pitch longer than its rows (the bytes past the row must not show).
Encoded encode(const PixelFormat& f, int32_t w, int32_t h, const std::array<pd::PaletteEntry, 256>& palette) {
  Encoded e;
  e.pitch = w * int32_t(f.bytes) + 6;
  e.bytes.assign(size_t(e.pitch) * h, 0xA5);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int index = (x + 2 * y) % 6;
      Rgb8 c = colours[index];
      uint8_t* p = e.bytes.data() + size_t(y) * e.pitch + size_t(x) * f.bytes;
      if (f.bytes == 1) {
        *p = uint8_t(40 + index);
        const pd::PaletteEntry& pe = palette[40 + index];
        e.shown.push_back({pe.red, pe.green, pe.blue});
        continue;
      }
      auto put = [&](uint32_t mask, uint8_t v, uint32_t& raw) {
        int low = std::countr_zero(mask), width = std::popcount(mask);
        raw |= (uint32_t(v) >> (8 - width)) << low;
        return widen(uint32_t(v) >> (8 - width), width);
      };
      uint32_t raw = 0;
      Rgb8 shown = {put(f.red_mask, c.r, raw), put(f.green_mask, c.g, raw), put(f.blue_mask, c.b, raw)};
      for (uint32_t i = 0; i < f.bytes; ++i) p[i] = uint8_t(raw >> (8 * i));
      e.shown.push_back(shown);
    }
  return e;
}

TEST_F(SdlX11, PaintImageShowsEveryFormatOneToOneOnBlack) {
  std::array<pd::PaletteEntry, 256> palette{};
  for (int i = 0; i < 6; ++i) palette[40 + i] = {colours[i].r, colours[i].g, colours[i].b, 0};
  std::array<pd::PaletteEntry, 256> other{};  // set_palette's, for images without their own
  for (int i = 0; i < 6; ++i) other[40 + i] = {colours[5 - i].b, colours[5 - i].r, colours[5 - i].g, 0};
  ASSERT_EQ(pd::set_palette(other), plat::ok);

  struct Case {
    const char* name;
    PixelFormat format;
    bool own_palette;
    int32_t w, h, x, y;
  };
  const Case cases[] = {
      {"8-bit, its own palette", plat::format_indexed8, true, 13, 7, 3, 2},
      {"8-bit, set_palette's", plat::format_indexed8, false, 13, 7, 3, 2},
      {"RGB555", plat::format_rgb555, false, 13, 7, 3, 2},
      {"RGB565", plat::format_rgb565, false, 13, 7, 40, 30},
      {"RGB888", plat::format_rgb888, false, 13, 7, 0, 0},
      {"XRGB8888", plat::format_xrgb8888, false, 13, 7, 5, 9},
      {"XRGB8888, off the bottom right", plat::format_xrgb8888, false, 13, 7, 58, 44},
      {"XRGB8888, off the top left", plat::format_xrgb8888, false, 13, 7, -4, -3},
      {"nothing: all black", plat::format_xrgb8888, false, 0, 0, 0, 0},
  };
  constexpr int cw = 64, ch = 48;
  pw::Window w = make({100, 100, 100 + cw, 100 + ch}, Form::windowed, false);
  std::string id = x_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Encoded e = encode(c.format, c.w, c.h, c.own_palette ? palette : other);
    pd::Image image{e.bytes.data(), e.pitch, c.w, c.h, c.format, c.own_palette ? palette.data() : nullptr};
    ASSERT_EQ(pd::paint_image(w, image, c.x, c.y), plat::ok);
    std::vector<Rgb8> expected(size_t(cw) * ch);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        if (c.x + x >= 0 && c.x + x < cw && c.y + y >= 0 && c.y + y < ch)
          expected[size_t(c.y + y) * cw + c.x + x] = e.shown[size_t(y) * c.w + x];
    // The server may take a moment to show what was sent.
    testsupport::Capture shot;
    for (int i = 0; i < 50; ++i) {
      shot = testsupport::capture_window(server(), id);
      if (shot.error.empty() && shot.pixels == expected) break;
      usleep(20000);
    }
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, cw);
    ASSERT_EQ(shot.height, ch);
    int wrong = 0;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x)
        if (shot.at(x, y) != expected[size_t(y) * cw + x] && ++wrong <= 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << shot.at(x, y) << " instead of "
                        << expected[size_t(y) * cw + x];
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(SdlX11, WorkAreaAndDesktopModeAreTheScreens) {
  Rect area;
  ASSERT_EQ(pw::work_area(&area), plat::ok);
  EXPECT_EQ(area, whole_screen) << "no panels without a window manager";
  plat::DisplayMode mode;
  ASSERT_EQ(pw::desktop_mode(&mode), plat::ok);
  EXPECT_EQ(mode.width, XServer::screen_width);
  EXPECT_EQ(mode.height, XServer::screen_height);
  EXPECT_EQ(mode.format, plat::format_xrgb8888);
}

}  // namespace
