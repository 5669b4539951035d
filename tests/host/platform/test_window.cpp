/*
 * Checks the window interface against the headless backend, where no real window is needed. The
 * fixture selects that backend and resets its state around each of its tests, so window counts and
 * settings start afresh. Tests act through the public calls and then compare the public queries
 * with the recorded state, or queue events and pump them into a sink that notes what arrives. Quit
 * signals enter by the same pump, as a destroyed event. The last test stands outside the fixture
 * because it has to end a process.
 */
#include "src/host/platform/window.h"
#include "src/host/platform/signals.h"

#include "src/host/platform/backend.h"

#include <gtest/gtest.h>

#include "tests/host/platform/print_geometry.h"

#include <climits>
#include <csignal>
#include <vector>

namespace {

namespace pw = plat::window;
namespace hw = plat::window::headless;
using pw::EventKind;
using pw::Form;

class HeadlessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    hw::reset();
  }
  void TearDown() override { hw::reset(); }

  // Makes a hidden window with its corner at (20, 20), which later expected rectangles build on.
  // The check is EXPECT because gtest's ASSERT macros return without a value and so need a void
  // function.
  pw::Window make(int32_t w = 100, int32_t h = 100) {
    pw::Window win = pw::no_window;
    EXPECT_EQ(pw::create("PLEN: test [t]", 20, 20, w, h, Form::windowed, true, &win), plat::ok);
    return win;
  }
};

// Collects what the pump delivers.
struct Seen {
  // Both vectors grow together in the sink, so entry i of each belongs to the same event.
  std::vector<pw::Event> events;
  std::vector<plat::Rect> rect_at_delivery;
};

void collect(const pw::Event& e, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->events.push_back(e);
  // Read during delivery, since later events in the same pump may change or end the window.
  seen->rect_at_delivery.push_back(pw::get_rect(e.window));
}

TEST_F(HeadlessWindow, CreateRecordsTitleClientRectFormAndVisibility) {
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    Form form;
    bool hidden;
  };
  const Case cases[] = {
      {"hidden windowed", 20, 20, 100, 100, Form::windowed, true},
      {"shown full screen", 0, 0, 1920, 1080, Form::fullscreen_borderless_topmost, false},
      {"negative position, empty size", -50, -10, 0, 0, Form::windowed, false},
      {"largest size", 5, 6, pw::max_window_side, pw::max_window_side, Form::windowed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::Window win = pw::no_window;
    ASSERT_EQ(pw::create(c.name, c.x, c.y, c.w, c.h, c.form, c.hidden, &win), plat::ok);
    const hw::WindowState* s = hw::state(win);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->alive);
    EXPECT_EQ(s->title, c.name);
    // Rectangles hold edges, not sizes: the case at (-50, -10) with size 0 x 0 gives {-50, -10,
    // -50, -10}.
    EXPECT_EQ(pw::get_rect(win), (plat::Rect{c.x, c.y, c.x + c.w, c.y + c.h}));
    EXPECT_EQ(s->form, c.form);
    EXPECT_EQ(s->created_hidden, c.hidden);
    EXPECT_EQ(pw::is_visible(win), !c.hidden);
  }
  EXPECT_EQ(hw::created_count(), 4u);
}

TEST_F(HeadlessWindow, CreateRefusesBadSizesAndScriptedFailure) {
  struct Case {
    const char* name;
    int32_t w, h;
  };
  const Case cases[] = {
      {"negative width", -1, 100},
      {"negative height", 100, -1},
      {"too wide", pw::max_window_side + 1, 100},
      {"too tall", 100, pw::max_window_side + 1},
      {"absurd", 0x7fffffff, 0x7fffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker value no create call gave: a refused create must leave the output untouched.
    pw::Window win = 77;
    EXPECT_EQ(pw::create("x", 0, 0, c.w, c.h, Form::windowed, true, &win), plat::err_generic);
    EXPECT_EQ(win, 77u);
  }
  // Switched on only after the loop, so the refusals above come from the sizes alone. Neither kind
  // of failure counts as a created window.
  hw::set_create_fails(true);
  pw::Window win = pw::no_window;
  EXPECT_EQ(pw::create("x", 0, 0, 100, 100, Form::windowed, true, &win), plat::err_generic);
  EXPECT_EQ(hw::created_count(), 0u);
}

TEST_F(HeadlessWindow, CallsAreRecordedUntilDestroyThenIgnored) {
  pw::Window win = make();
  pw::set_title(win, "PLEN: other [o]");
  pw::show(win);
  pw::raise(win);
  pw::raise(win);
  pw::set_form(win, Form::fullscreen_borderless_topmost);
  pw::hide(win);
  pw::set_min_size(win, 258, 194);
  // The pointer shows live state: restore_calls below is read through it after later calls,
  // without fetching it again.
  const hw::WindowState* s = hw::state(win);
  EXPECT_EQ(s->title, "PLEN: other [o]");
  EXPECT_EQ(s->title_calls, 1u);
  EXPECT_EQ(s->show_calls, 1u);
  EXPECT_EQ(s->raise_calls, 2u);
  EXPECT_EQ(s->form, Form::fullscreen_borderless_topmost);
  EXPECT_EQ(s->form_calls, 1u);
  EXPECT_EQ(s->hide_calls, 1u);
  EXPECT_FALSE(pw::is_visible(win));
  EXPECT_EQ(s->min_width, 258);
  EXPECT_EQ(s->min_height, 194);

  hw::set_minimized(win, true);
  EXPECT_TRUE(pw::is_minimized(win));
  pw::restore(win);
  EXPECT_FALSE(pw::is_minimized(win));
  EXPECT_EQ(s->restore_calls, 1u);

  // Shown again so that destroy has a visible window to take away. This is the second counted
  // show; the late one after destroy must not make it three.
  pw::show(win);
  pw::destroy(win);
  s = hw::state(win);
  EXPECT_FALSE(s->alive);
  EXPECT_FALSE(pw::is_visible(win));
  EXPECT_EQ(pw::get_rect(win), plat::Rect{});
  pw::set_title(win, "late");
  pw::show(win);
  EXPECT_EQ(s->title_calls, 1u);
  EXPECT_EQ(s->show_calls, 2u);
  // Ids are not reused: a new window is not the destroyed one.
  EXPECT_NE(make(), win);
}

TEST_F(HeadlessWindow, SetRectHoldsTheMinimumAndTheLargestSide) {
  struct Case {
    const char* name;
    int32_t min_w, min_h;
    plat::Rect asked, expected;
  };
  const Case cases[] = {
      {"no minimum", 0, 0, {10, 20, 310, 220}, {10, 20, 310, 220}},
      {"above the minimum", 258, 194, {0, 0, 800, 600}, {0, 0, 800, 600}},
      {"below the minimum grows from the corner", 258, 194, {30, 40, 130, 90}, {30, 40, 288, 234}},
      {"inverted rectangle", 0, 0, {100, 100, 50, 50}, {100, 100, 100, 100}},
      {"beyond the largest side", 0, 0, {0, 0, 100000, 50}, {0, 0, pw::max_window_side, 50}},
  };
  // The third case asks for 100 x 50 at (30, 40) with a minimum of 258 x 194, so the far edges
  // become 30 + 258 = 288 and 40 + 194 = 234. The inverted one has width and height -50, which
  // become 0 at its left and top corner.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case keeps the last minimum from carrying over and lets the count of
    // set_rect calls be exactly 1.
    pw::Window win = make();
    pw::set_min_size(win, c.min_w, c.min_h);
    pw::set_rect(win, c.asked);
    EXPECT_EQ(pw::get_rect(win), c.expected);
    EXPECT_EQ(hw::state(win)->rect_calls, 1u);
  }
}

// Far-off positions (a settings file can hold any) keep the size; the far
// edge stays representable.
TEST_F(HeadlessWindow, FarPositionsKeepTheSizeAndMoveIn) {
  constexpr int32_t big = INT32_MAX;
  constexpr int32_t small = INT32_MIN;
  pw::Window win = pw::no_window;
  // A left edge of big - 10 with width 100 would put the right edge 90 past INT32_MAX, so the
  // window moves left to big - 100 and keeps its size.
  ASSERT_EQ(pw::create("t", big - 10, big, 100, 50, Form::windowed, true, &win), plat::ok);
  EXPECT_EQ(pw::get_rect(win), (plat::Rect{big - 100, big - 50, big, big}));

  pw::set_rect(win, {small, 0, big, 10});  // a width beyond 32 bits
  EXPECT_EQ(pw::get_rect(win), (plat::Rect{small, 0, small + pw::max_window_side, 10}));

  pw::set_rect(win, {big - 5, big - 5, big, big});
  // The window is 5 x 5 in the far corner, so growing it to 300 x 200 has to move its left and top
  // edges back.
  hw::queue_event({EventKind::resized, win, 300, 200});
  // With no sink the pump still applies the event's effect.
  pw::pump(nullptr, nullptr);
  EXPECT_EQ(pw::get_rect(win), (plat::Rect{big - 300, big - 200, big, big}));

  hw::set_client_size(win, 400, 400);
  EXPECT_EQ(pw::get_rect(win), (plat::Rect{big - 400, big - 400, big, big}));
}

TEST_F(HeadlessWindow, DesktopWorkAreaAndFocusAreConfigurable) {
  plat::Rect area;
  plat::DisplayMode mode;
  ASSERT_EQ(pw::work_area(&area), plat::ok);
  ASSERT_EQ(pw::desktop_mode(&mode), plat::ok);
  EXPECT_EQ(area, (plat::Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(mode.width, 1920);
  EXPECT_EQ(mode.format, plat::format_xrgb8888);
  EXPECT_EQ(mode.format.bits, 32u);

  hw::set_work_area({0, 24, 1280, 1024});
  hw::set_desktop_mode({1280, 1024, 75, plat::format_rgb565});
  ASSERT_EQ(pw::work_area(&area), plat::ok);
  ASSERT_EQ(pw::desktop_mode(&mode), plat::ok);
  EXPECT_EQ(area, (plat::Rect{0, 24, 1280, 1024}));
  EXPECT_EQ(mode.refresh, 75u);
  EXPECT_EQ(mode.format.bits, 16u);

  EXPECT_FALSE(pw::has_focus());  // no window, nothing to focus
  pw::Window win = make();
  EXPECT_TRUE(pw::has_focus());
  hw::set_focus(false);
  EXPECT_FALSE(pw::has_focus());
  // Focus is given back first, so the loss after destroy comes from having no window left.
  hw::set_focus(true);
  pw::destroy(win);
  EXPECT_FALSE(pw::has_focus());

  pw::cursor_visible(false);
  EXPECT_FALSE(hw::cursor_shown());
  pw::cursor_visible(true);
  EXPECT_TRUE(hw::cursor_shown());
  EXPECT_EQ(hw::cursor_calls(), 2u);
}

TEST_F(HeadlessWindow, PumpDeliversQueuedEventsInOrderWithTheirEffects) {
  pw::Window main = make();
  pw::Window debug = make();
  hw::queue_event({EventKind::expose, main, 0, 0});
  hw::queue_event({EventKind::resized, main, 640, 480});
  hw::queue_event({EventKind::maximised, main, 0, 0});
  hw::queue_event({EventKind::focus_lost, main, 0, 0});
  hw::queue_event({EventKind::destroyed, debug, 0, 0});
  hw::queue_event({EventKind::expose, debug, 0, 0});  // the window is gone by then: dropped
  hw::queue_event({EventKind::expose, 999, 0, 0});    // never existed: dropped
  Seen seen;
  pw::pump(collect, &seen);

  const EventKind expected[] = {EventKind::expose, EventKind::resized, EventKind::maximised,
                                EventKind::focus_lost, EventKind::destroyed};
  // Seven events were queued and five arrive. ASSERT stops the test here on a wrong count, as the
  // code below indexes these entries.
  ASSERT_EQ(seen.events.size(), std::size(expected));
  for (size_t i = 0; i < seen.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen.events[i].kind, expected[i]);
  }
  // The sink already sees the new size.
  EXPECT_EQ(seen.rect_at_delivery[1], (plat::Rect{20, 20, 660, 500}));
  EXPECT_EQ(seen.events[1].width, 640);
  EXPECT_FALSE(pw::has_focus());
  EXPECT_FALSE(hw::state(debug)->alive);
  EXPECT_TRUE(hw::state(main)->alive);

  seen = {};
  pw::pump(collect, &seen);
  EXPECT_TRUE(seen.events.empty());
}

void queue_expose_again(const pw::Event& e, void* context) {
  ++*static_cast<int*>(context);
  // Queues from inside the pump, so a pump that ran until its queue was empty would never return.
  hw::queue_event({EventKind::expose, e.window, 0, 0});
}

TEST_F(HeadlessWindow, EventsQueuedBySinkWaitForTheNextPump) {
  pw::Window win = make();
  hw::queue_event({EventKind::expose, win, 0, 0});
  int calls = 0;
  pw::pump(queue_expose_again, &calls);
  EXPECT_EQ(calls, 1);
  pw::pump(queue_expose_again, &calls);
  EXPECT_EQ(calls, 2);
}

TEST_F(HeadlessWindow, QuitSignalsArriveOnceAsDestroyedForTheOldestWindowOrNone) {
  struct Case {
    const char* name;
    int sig;
    int windows;
  };
  const Case cases[] = {
      {"SIGINT, two windows", SIGINT, 2},
      {"SIGTERM, two windows", SIGTERM, 2},
      {"SIGINT, no window", SIGINT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not per case, so the loop clears the windows itself; otherwise one
    // left from an earlier case could be the oldest.
    hw::reset();
    // Clears the earlier case's quit request before the next signal, since a second signal can end
    // the process.
    plat::signals::headless::reset();
    plat::signals::install();
    pw::Window first = c.windows ? make() : pw::no_window;
    pw::Window second = c.windows > 1 ? make() : pw::no_window;
    // raise returns only after the handler has run, so the request can be checked at once.
    std::raise(c.sig);  // handled: the process goes on
    EXPECT_TRUE(plat::signals::quit_requested());
    Seen seen;
    pw::pump(collect, &seen);
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_EQ(seen.events[0].kind, EventKind::destroyed);
    // With no window open, first is no_window, and the event must name just that.
    EXPECT_EQ(seen.events[0].window, first);
    if (first != pw::no_window) {
      EXPECT_FALSE(hw::state(first)->alive);
    }
    if (second != pw::no_window) {
      EXPECT_TRUE(hw::state(second)->alive);
    }
    seen = {};
    pw::pump(collect, &seen);  // reported once
    EXPECT_TRUE(seen.events.empty());
  }
  plat::signals::headless::reset();
}

// The run is ending and the user asks again: the process stops at once.
TEST(QuitSignals, ASecondSignalEndsTheProcess) {
  // The statement runs in a child process, so the signal does not end the test run. Two different
  // signals are raised, so the second need not repeat the first. _Exit(0) is reached only if
  // SIGTERM did not kill the child, and a normal exit fails KilledBySignal.
  EXPECT_EXIT(
      {
        plat::signals::install();
        std::raise(SIGINT);
        std::raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
