// Private to the input module: the record each backend fills in. Same
// contracts as the public calls of input.h.
#pragma once

#include "src/host/platform/input.h"

#include <string>

namespace plat::input {

struct Ops {
  Result (*open)();
  void (*close)();
  Result (*set_acquired)(Device device, bool acquired);
  Result (*keyboard)(uint8_t state[256]);
  bool (*async_key_down)(int virtual_key);
  const std::vector<JoystickInfo>& (*joysticks)();
  Result (*joystick)(int index, JoystickState& out);
  int (*mouse_count)();
  Result (*mouse)(MouseState& out);
  void (*note_mouse_wheel)(int32_t steps);
  Result (*program_script_check)();
};

// The text of a script file that tests hand the real program (a regular
// text file of at most max_script_bytes); what names it in the one line on
// stderr that refuses it.
Result read_script_text(const char* path, const char* what, std::string& text);

extern const Ops headless_ops;
extern const Ops sdl_ops;  // plen_platform_sdl

}  // namespace plat::input
