// The start-up screens of a run in a real window (Xvfb), answered as a
// person at the keyboard would: look at the legal notice, type O and K, then
// a key for the system information and one for the image information, each
// once the screen it answers is on show, each held until the picture has
// moved on (quick taps are tested on their own). A key held over from one
// screen never answers the next (the screens wait for a new press), so each
// screen gets its own key.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace testsupport {

// Whether a capture shows anything but black.
inline bool shows_something(const Capture& c) {
  for (const Rgb8& p : c.pixels)
    if (p != Rgb8{}) return true;
  return false;
}

// Polls the window until its picture differs from before (empty: anything
// will do) and, when still is set, holds still over two captures and is not
// all black (a screen between two others is cleared for a frame): that
// picture, or one with an error when none came within the time.
inline Capture next_picture(const XServer& x, const std::string& window, const Capture& before, bool still) {
  Capture last;
  for (int i = 0; i < 400; ++i) {
    usleep(25000);
    Capture c = capture_window(x, window);
    if (!c.error.empty()) continue;
    bool moved = before.pixels.empty() || c.width != before.width || c.height != before.height ||
                 c.pixels != before.pixels;
    if (moved && (!still || (shows_something(c) && c.pixels == last.pixels && c.width == last.width)))
      return c;
    last = std::move(c);
  }
  Capture none;
  none.error = "the window's picture never moved on";
  return none;
}

// The X id of the run's one window once it is on screen and can be read,
// or "" when none came within 20 seconds or the run ended first.
inline std::string wait_for_window(const XServer& x, Spawned& run) {
  for (int i = 0; i < 200 && !has_ended(run); ++i) {
    std::vector<std::string> ids = find_windows(x, "^PLEN: ");
    if (ids.size() == 1 && capture_window(x, ids[0]).error.empty()) return ids[0];
    usleep(100000);
  }
  return "";
}

// Takes the run in the window through its start-up screens, up to the
// machine's first frames: "" when done, else what went wrong.
inline std::string answer_startup_screens(const XServer& x, const std::string& window) {
  Capture shown = next_picture(x, window, Capture{}, true);  // the legal notice
  if (!shown.error.empty()) return "no legal notice: " + shown.error;
  struct Step {
    std::vector<std::string> keys;
    const char* next;  // what the keys lead to
    bool still;        // the machine's frames move
  };
  const Step steps[] = {
      {{"o", "k"}, "the system information", true},
      {{"j"}, "the image information", true},
      {{"l"}, "the machine's frames", false},
  };
  for (const Step& step : steps) {
    std::vector<std::string> down, up;
    for (const std::string& key : step.keys) {
      down.insert(down.end(), {"keydown", key});
      up.insert(up.end(), {"keyup", key});
    }
    RunResult typed = x.tool("xdotool", down);
    if (typed.status != 0) return "xdotool failed: " + typed.err;
    shown = next_picture(x, window, shown, step.still);
    x.tool("xdotool", up);
    if (!shown.error.empty()) return std::string("no ") + step.next + ": " + shown.error;
  }
  return "";
}

}  // namespace testsupport
