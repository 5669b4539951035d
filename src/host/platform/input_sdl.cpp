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
#include <string>
#include <string_view>

namespace plat::input {
namespace {

// A state change of the tests' virtual joystick.
struct PadEvent {
  uint32_t frame;
  bool axis;  // else a button
  int item;
  int16_t value;  // an axis position, or 1 and 0 for a button down and up
};

struct SdlInput {
  bool joystick_subsystem = false;  // ours to quit at close
  bool enumerated = false;
  std::vector<JoystickInfo> infos;
  SDL_Joystick* handles[max_joysticks] = {};
  bool acquired[device_count] = {};
  int32_t wheel_steps = 0;
  // Keys that went down since the last keyboard read, and those the last
  // read took: a tap that is over by the next read still counts at it, once,
  // in the keyboard's state or (while it is not acquired) the system's.
  bool pressed[SDL_NUM_SCANCODES] = {};
  bool tapped[SDL_NUM_SCANCODES] = {};
  bool watching = false;
  // The tests' virtual joystick: its state changes in frame order, how many
  // are applied, and its row in infos (-1: none).
  std::vector<PadEvent> pad_events;
  size_t pad_applied = 0;
  int pad_index = -1;
};

SdlInput sdl;

int index_of(Device device) { return static_cast<int>(device); }

bool video_running() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

int sdl_mouse_count() { return video_running() ? 1 : 0; }

// DirectInput reports wheel movement in these units per step.
constexpr int32_t wheel_units = 120;

// Called as each event is queued, whoever takes it from the queue later.
int note_key_press(void*, SDL_Event* e) {
  if (e->type == SDL_KEYDOWN && e->key.keysym.scancode >= 0 && e->key.keysym.scancode < SDL_NUM_SCANCODES)
    sdl.pressed[e->key.keysym.scancode] = true;
  return 0;
}

// ---- the tests' virtual joystick ----

// Tests of the real program drive a joystick through SDL's virtual ones:
// PLEN_VIRTUAL_JOYSTICK names a file of state changes, one a line,
// "<frame> axis <0-1> <-32768..32767>" or "<frame> button <0-3> down|up",
// frame counted as in the input script; "#" starts a comment.
constexpr int pad_axes = 2, pad_buttons = 4;
constexpr const char* pad_what = "virtual joystick script";

const char* pad_script_path() {
  const char* path = std::getenv("PLEN_VIRTUAL_JOYSTICK");
  return path && *path ? path : nullptr;
}

bool parse_number(std::string_view text, long min, long max, long& value) {
  if (text.empty() || text.size() > 11) return false;
  std::string s(text);
  char* end = nullptr;
  value = std::strtol(s.c_str(), &end, 10);
  return *end == 0 && value >= min && value <= max;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// False when a line is not a state change.
bool parse_pad_line(std::string_view line, PadEvent& event, bool& blank) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> words;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  blank = words.empty();
  if (blank) return true;
  long frame = 0, item = 0, value = 0;
  if (words.size() != 4 || !parse_number(words[0], 0, UINT32_MAX, frame)) return false;
  event.frame = static_cast<uint32_t>(frame);
  event.axis = words[1] == "axis";
  if (event.axis) {
    if (!parse_number(words[2], 0, pad_axes - 1, item) || !parse_number(words[3], -32768, 32767, value)) return false;
  } else {
    if (words[1] != "button" || !parse_number(words[2], 0, pad_buttons - 1, item)) return false;
    if (words[3] != "down" && words[3] != "up") return false;
    value = words[3] == "down";
  }
  event.item = static_cast<int>(item);
  event.value = static_cast<int16_t>(value);
  return true;
}

bool load_pad_script(const char* path, std::vector<PadEvent>& events) {
  events.clear();
  std::string text;
  if (read_script_text(path, pad_what, text) != ok) return false;
  unsigned number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    PadEvent event{};
    bool blank = false;
    if (!parse_pad_line(line, event, blank)) {
      std::fprintf(stderr, "%s %s: line %u: expected \"<frame> axis <0-%d> <value>\" or \"<frame> button <0-%d> down|up\"\n",
                   pad_what, path, number, pad_axes - 1, pad_buttons - 1);
      events.clear();
      return false;
    }
    if (!blank) events.push_back(event);
  }
  std::stable_sort(events.begin(), events.end(), [](const PadEvent& a, const PadEvent& b) { return a.frame < b.frame; });
  return true;
}

void attach_pad() {
  const char* path = pad_script_path();
  if (!path || !load_pad_script(path, sdl.pad_events)) return;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = pad_axes;
  desc.nbuttons = pad_buttons;
  desc.name = "PLEN virtual joystick";
  if (SDL_JoystickAttachVirtualEx(&desc) < 0) std::fprintf(stderr, "%s: %s\n", pad_what, SDL_GetError());
}

// Every change due by now, in file order within a frame.
void apply_pad_script(SDL_Joystick* j) {
  uint32_t now = plat::frames_presented();
  while (sdl.pad_applied < sdl.pad_events.size() && sdl.pad_events[sdl.pad_applied].frame <= now) {
    const PadEvent& e = sdl.pad_events[sdl.pad_applied++];
    if (e.axis) SDL_JoystickSetVirtualAxis(j, e.item, e.value);
    else SDL_JoystickSetVirtualButton(j, e.item, static_cast<Uint8>(e.value));
  }
}

// Without a joystick subsystem the keyboard alone still serves the run.
Result sdl_open() {
  if (!sdl.joystick_subsystem) {
    plat::sdl_prepare();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
      sdl.joystick_subsystem = true;
      attach_pad();
    }
  }
  return ok;
}

void sdl_close() {
  if (sdl.acquired[index_of(Device::mouse)] && video_running()) SDL_SetRelativeMouseMode(SDL_FALSE);
  for (SDL_Joystick*& j : sdl.handles) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
  for (int i = SDL_NumJoysticks() - 1; sdl.joystick_subsystem && i >= 0; --i)
    if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
  if (sdl.watching) SDL_DelEventWatch(note_key_press, nullptr);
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
    if (SDL_JoystickIsVirtual(i)) sdl.pad_index = static_cast<int>(sdl.infos.size());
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

// A read takes the presses latched since the one before.
void take_taps() {
  std::copy(std::begin(sdl.pressed), std::end(sdl.pressed), std::begin(sdl.tapped));
  std::fill(std::begin(sdl.pressed), std::end(sdl.pressed), false);
}

Result sdl_keyboard(uint8_t state[256]) {
  bool acquired = sdl.acquired[index_of(Device::keyboard)];
  if (video_running()) {
    // Video, once started, runs until the end, so the watch stays.
    if (!sdl.watching) {
      SDL_AddEventWatch(note_key_press, nullptr);
      sdl.watching = true;
    }
    if (acquired) SDL_PumpEvents();
    take_taps();
  }
  if (!acquired) return err_not_acquired;
  std::memset(state, 0, 256);
  if (!video_running()) return ok;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (const KeyInfo& k : key_table())
    if (k.sdl_scancode < count && (keys[k.sdl_scancode] || sdl.tapped[k.sdl_scancode])) state[k.scan_code] = 0x80;
  return ok;
}

// The key state as of the last event pump, with the taps the last keyboard
// read took: the fallback asks once per key, so pumping here would pump a
// hundred times per poll.
bool sdl_async_key_down(int virtual_key) {
  if (virtual_key <= 0 || !video_running()) return false;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (const KeyInfo& k : key_table())
    if (k.virtual_key == virtual_key && k.sdl_scancode < count && (keys[k.sdl_scancode] || sdl.tapped[k.sdl_scancode]))
      return true;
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
  if (index == sdl.pad_index) apply_pad_script(j);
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
// would be ignored without a word. A virtual joystick script that cannot be
// one ends the run before it starts.
Result sdl_program_script_check() {
  const char* path = std::getenv("PLEN_INPUT_SCRIPT");
  if (plat::program_run() && path && *path)
    std::fprintf(stderr, "PLEN_INPUT_SCRIPT is read only with PLEN_PLATFORM=headless: %s is not used\n", path);
  const char* pad_path = pad_script_path();
  std::vector<PadEvent> events;
  return !pad_path || load_pad_script(pad_path, events) ? ok : err_generic;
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
