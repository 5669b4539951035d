// Private to the input module: the two backends behind plat::input's
// dispatch (input.cpp). Same contracts as the public calls of input.h.
#pragma once

#include "host/platform/input.h"

namespace plat::input {

namespace sdl_backend {
Result open();
void close();
Result set_acquired(Device device, bool acquired);
Result keyboard(uint8_t state[256]);
bool async_key_down(int virtual_key);
const std::vector<JoystickInfo>& joysticks();
Result joystick(int index, JoystickState& out);
int mouse_count();
Result mouse(MouseState& out);
void note_mouse_wheel(int32_t steps);
}  // namespace sdl_backend

namespace fake_backend {
Result open();
void close();
Result set_acquired(Device device, bool acquired);
Result keyboard(uint8_t state[256]);
bool async_key_down(int virtual_key);
const std::vector<JoystickInfo>& joysticks();
Result joystick(int index, JoystickState& out);
int mouse_count();
Result mouse(MouseState& out);
void note_mouse_wheel(int32_t steps);
Result load_script(const char* path);
Result program_script_check();
}  // namespace fake_backend

}  // namespace plat::input
