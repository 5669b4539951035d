// The SDL backend of the input devices.
#include "src/host/platform/backend.h"
#include "src/host/platform/backend_sdl.h"
#include "src/host/platform/input_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::input {
namespace {

struct SdlInput {
  bool joystick_subsystem = false;  // ours to quit at close
  bool enumerated = false;
  std::vector<JoystickInfo> infos;
  SDL_Joystick* handles[max_joysticks] = {};
  bool acquired[device_count] = {};
  int32_t wheel_steps = 0;
};

SdlInput sdl;

int index_of(Device device) { return static_cast<int>(device); }

bool video_running() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

int sdl_mouse_count() { return video_running() ? 1 : 0; }

// DirectInput reports wheel movement in these units per step.
constexpr int32_t wheel_units = 120;

// Without a joystick subsystem the keyboard alone still serves the run.
Result sdl_open() {
  if (!sdl.joystick_subsystem) {
    plat::sdl_prepare();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) sdl.joystick_subsystem = true;
  }
  return ok;
}

void sdl_close() {
  if (sdl.acquired[index_of(Device::mouse)] && video_running()) SDL_SetRelativeMouseMode(SDL_FALSE);
  for (SDL_Joystick*& j : sdl.handles) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
  if (sdl.joystick_subsystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  sdl = SdlInput{};
}

// A device that fails any step is left out.
const std::vector<JoystickInfo>& sdl_joysticks() {
  if (sdl.enumerated || !sdl.joystick_subsystem) return sdl.infos;
  sdl.enumerated = true;
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count && static_cast<int>(sdl.infos.size()) < max_joysticks; ++i) {
    SDL_Joystick* j = SDL_JoystickOpen(i);
    if (!j) continue;
    int axes = SDL_JoystickNumAxes(j);
    int buttons = SDL_JoystickNumButtons(j);
    if (axes < 0 || buttons < 0) {
      SDL_JoystickClose(j);
      continue;
    }
    const char* name = SDL_JoystickName(j);
    sdl.handles[sdl.infos.size()] = j;
    sdl.infos.push_back(JoystickInfo{name ? name : "Joystick", axes, std::min(buttons, joystick_buttons)});
  }
  return sdl.infos;
}

Result sdl_set_acquired(Device device, bool acquired) {
  int d = index_of(device);
  if (d < 0 || d >= device_count) return err_generic;
  if (device == Device::mouse) {
    if (sdl_mouse_count() == 0) return err_generic;
    // The mouse's exclusive use is relative mode: hidden cursor, raw motion.
    if (SDL_SetRelativeMouseMode(acquired ? SDL_TRUE : SDL_FALSE) != 0 && acquired) return err_generic;
  } else if (device != Device::keyboard) {
    int j = d - index_of(Device::joystick0);
    if (j >= static_cast<int>(sdl.infos.size())) return err_generic;
    if (acquired && !SDL_JoystickGetAttached(sdl.handles[j])) return err_input_lost;
  }
  sdl.acquired[d] = acquired;
  return ok;
}

Result sdl_keyboard(uint8_t state[256]) {
  if (!sdl.acquired[index_of(Device::keyboard)]) return err_not_acquired;
  std::memset(state, 0, 256);
  if (!video_running()) return ok;
  SDL_PumpEvents();
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (const KeyInfo& k : key_table())
    if (k.sdl_scancode < count && keys[k.sdl_scancode]) state[k.scan_code] = 0x80;
  return ok;
}

// The key state as of the last event pump: the fallback asks once per key, so
// pumping here would pump a hundred times per poll.
bool sdl_async_key_down(int virtual_key) {
  if (virtual_key <= 0 || !video_running()) return false;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (const KeyInfo& k : key_table())
    if (k.virtual_key == virtual_key && k.sdl_scancode < count && keys[k.sdl_scancode]) return true;
  return false;
}

Result sdl_joystick(int index, JoystickState& out) {
  if (index < 0 || index >= static_cast<int>(sdl.infos.size())) return err_generic;
  int d = index_of(joystick_device(index));
  if (!sdl.acquired[d]) return err_not_acquired;
  SDL_Joystick* j = sdl.handles[index];
  if (!SDL_JoystickGetAttached(j)) {
    sdl.acquired[d] = false;
    return err_input_lost;
  }
  SDL_JoystickUpdate();
  const JoystickInfo& info = sdl.infos[index];
  for (int a = 0; a < joystick_axes; ++a) out.axes[a] = a < info.axes ? SDL_JoystickGetAxis(j, a) : 0;
  for (int b = 0; b < joystick_buttons; ++b)
    out.buttons[b] = (b < info.buttons && SDL_JoystickGetButton(j, b)) ? 0x80 : 0;
  return ok;
}

Result sdl_mouse(MouseState& out) {
  if (sdl_mouse_count() == 0) return err_generic;
  if (!sdl.acquired[index_of(Device::mouse)]) return err_not_acquired;
  int x = 0, y = 0;
  Uint32 mask = SDL_GetRelativeMouseState(&x, &y);
  out.dx = x;
  out.dy = y;
  out.wheel = sdl.wheel_steps * wheel_units;
  sdl.wheel_steps = 0;
  const Uint32 masks[mouse_buttons] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
  for (int b = 0; b < mouse_buttons; ++b) out.buttons[b] = (mask & masks[b]) ? 0x80 : 0;
  return ok;
}

// Bounded so that a flood of wheel events between reads cannot overflow.
void sdl_note_mouse_wheel(int32_t steps) {
  constexpr int32_t limit = INT32_MAX / wheel_units;
  int64_t sum = static_cast<int64_t>(sdl.wheel_steps) + steps;
  sdl.wheel_steps = static_cast<int32_t>(std::clamp<int64_t>(sum, -limit, limit));
}

// Scripts drive the headless keyboard only: a script given to a run on SDL
// would be ignored without a word.
Result sdl_program_script_check() {
  const char* path = std::getenv("PLEN_INPUT_SCRIPT");
  if (plat::program_run() && path && *path)
    std::fprintf(stderr, "PLEN_INPUT_SCRIPT is read only with PLEN_PLATFORM=headless: %s is not used\n", path);
  return ok;
}

}  // namespace

const Ops sdl_ops = {
    .open = sdl_open,
    .close = sdl_close,
    .set_acquired = sdl_set_acquired,
    .keyboard = sdl_keyboard,
    .async_key_down = sdl_async_key_down,
    .joysticks = sdl_joysticks,
    .joystick = sdl_joystick,
    .mouse_count = sdl_mouse_count,
    .mouse = sdl_mouse,
    .note_mouse_wheel = sdl_note_mouse_wheel,
    .program_script_check = sdl_program_script_check,
};

}  // namespace plat::input
