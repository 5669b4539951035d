// Keys for the debugger's key reader on the headless platform: each frame
// the reader presents counts, runs the test's per-frame look, and then holds
// the keys the script gives for that frame (none when it names the frame
// with no keys; the keys stay as they are for frames it does not name).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "src/host/window.h"
#include "tests/support/input_fixture.h"

namespace debuggertest {

inline std::map<int, std::vector<uint8_t>> script;
inline int frames = 0;
inline std::function<void()> on_frame;

inline void present_scripted_frame() {
  ++frames;
  if (on_frame) on_frame();
  auto it = script.find(frames);
  if (it == script.end()) return;
  uint8_t state[256] = {};
  for (uint8_t k : it->second) state[k] = 0x80;
  plat::input::headless::set_keys(state);
  poll_input_devices();
  poll_input_devices();
}

}  // namespace debuggertest
