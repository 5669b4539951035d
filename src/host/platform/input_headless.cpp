// The headless backend of the input devices: states set by tests, and the
// input script that lets a headless run of the real program press keys.
#include "src/host/platform/ascii.h"
#include "src/host/platform/backend.h"
#include "src/host/platform/input_backend.h"
#include "src/host/platform/window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace plat::input {
namespace {

struct ScriptEvent {
  uint32_t frame;
  uint8_t scan;
  bool down;
};

struct Script {
  bool settled = false;     // loaded, or known to be absent
  std::vector<ScriptEvent> events;  // in frame order
  size_t applied = 0;       // events already applied to the keyboard
  uint32_t applied_at = 0;  // the frame count at which the last of them was applied
  size_t console = 0;       // events already looked at for console answers
};

struct FakeDevice {
  bool acquired = false;
  bool lost = false;
  Result acquire_result = ok;
};

struct FakeInput {
  uint8_t keys[256] = {};
  std::vector<JoystickInfo> joysticks;
  JoystickState joystick[max_joysticks] = {};
  int mice = 0;
  MouseState mouse = {};
  FakeDevice device[device_count];
  Script script;
};

FakeInput fake;

constexpr int32_t wheel_units = 120;

bool present(Device device) {
  switch (device) {
    case Device::keyboard: return true;
    case Device::mouse: return fake.mice > 0;
    default: {
      int j = static_cast<int>(device) - static_cast<int>(Device::joystick0);
      return j >= 0 && j < static_cast<int>(fake.joysticks.size());
    }
  }
}

Result read_check(Device device) {
  const FakeDevice& d = fake.device[static_cast<int>(device)];
  if (d.lost) return err_input_lost;
  if (!d.acquired) return err_not_acquired;
  return ok;
}

// ---- the input script ----

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool parse_frame(std::string_view text, uint32_t& frame) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return false;
  }
  frame = static_cast<uint32_t>(value);
  return true;
}

enum class LineKind { blank, event, bad };

// "<frame> <key name> down|up"; the key name may hold blanks ("Left Shift").
// On a bad line, problem holds the reason.
LineKind parse_line(std::string_view line, ScriptEvent& event, std::string& problem) {
  size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  if (words.empty()) return LineKind::blank;
  if (words.size() < 3) {
    problem = "expected \"<frame> <key name> down|up\"";
    return LineKind::bad;
  }
  if (!parse_frame(words.front(), event.frame)) {
    problem = "bad frame number \"" + std::string(words.front()) + "\"";
    return LineKind::bad;
  }
  std::string_view action = words.back();
  if (equal_ignoring_case(action, "down")) event.down = true;
  else if (equal_ignoring_case(action, "up")) event.down = false;
  else {
    problem = "expected down or up, found \"" + std::string(action) + "\"";
    return LineKind::bad;
  }
  std::string name(words[1]);
  for (size_t w = 2; w + 1 < words.size(); ++w) {
    name += ' ';
    name += words[w];
  }
  int scan = find_scan_code(name);
  if (scan < 0) {
    problem = "unknown key name \"" + name + "\"";
    return LineKind::bad;
  }
  event.scan = static_cast<uint8_t>(scan);
  return LineKind::event;
}

// A script is text: a byte below 32 other than a blank or a line end, or DEL,
// means the file is something else.
bool is_text_byte(unsigned char c) { return c >= 32 ? c != 127 : c == '\t' || c == '\n' || is_blank(static_cast<char>(c)); }

// The whole file, expected to hold size bytes (at most limit); one more
// byte tells it has grown since. False with errno set when it cannot be read.
bool read_whole(FILE* file, std::string& text, size_t size, size_t limit) {
  text.resize(std::min(size, limit) + 1);
  size_t got = std::fread(text.data(), 1, text.size(), file);
  text.resize(got);
  return std::ferror(file) == 0;
}

void report(const char* path, unsigned line, const std::string& problem) {
  std::fprintf(stderr, "%s:%u: %s\n", path, line, problem.c_str());
}

void ensure_script() {
  if (fake.script.settled) return;
  fake.script.settled = true;
  const char* path = std::getenv("PLEN_INPUT_SCRIPT");
  if (path && *path) load_script(path);
}

// Every event due by now reaches the keyboard, in file order within a frame.
void apply_script() {
  ensure_script();
  Script& s = fake.script;
  uint32_t now = plat::frames_presented();
  while (s.applied < s.events.size() && s.events[s.applied].frame <= now) {
    const ScriptEvent& e = s.events[s.applied++];
    fake.keys[e.scan] = e.down ? 0x80 : 0;
    s.applied_at = now;
  }
}

// Polls after the last change before the program is sure to have seen it: a
// change reaches the program's keys a poll after the poll that read it.
constexpr uint32_t script_settle_frames = 2;

// A script that cannot be one is refused whole, in one line: running on
// with part of it, or none, would wait at a prompt for ever.
Result refuse(const char* what, const char* path, const std::string& why) {
  std::fprintf(stderr, "%s %s: %s\n", what, path, why.c_str());
  return err_generic;
}

}  // namespace

Result read_script_text(const char* path, const char* what, std::string& text) {
  text.clear();
  if (!path) return err_generic;
  // Looked at before opening: opening a pipe with no writer would wait.
  struct stat st{};
  if (stat(path, &st) != 0) return refuse(what, path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return refuse(what, path, "a folder, not a file");
  if (!S_ISREG(st.st_mode)) return refuse(what, path, "not a regular file");
  const std::string not_one = std::string(std::strchr("aeiou", what[0]) ? "not an " : "not a ") + what;
  const std::string too_long = "more than " + std::to_string(headless::max_script_bytes) + " bytes: " + not_one;
  if (st.st_size > static_cast<off_t>(headless::max_script_bytes)) return refuse(what, path, too_long);
  FILE* file = std::fopen(path, "rb");
  if (!file) return refuse(what, path, std::strerror(errno));
  bool read = read_whole(file, text, static_cast<size_t>(st.st_size), headless::max_script_bytes);
  int read_errno = errno;
  std::fclose(file);
  if (!read) return refuse(what, path, std::strerror(read_errno));
  if (text.size() > static_cast<size_t>(st.st_size)) return refuse(what, path, "changed while it was read");
  // The whole file is looked at before any line is: a file that is not a
  // script gets its one line, not a report of each line first.
  auto binary = std::find_if(text.begin(), text.end(), [](char c) { return !is_text_byte(static_cast<unsigned char>(c)); });
  if (binary != text.end()) {
    size_t line = static_cast<size_t>(std::count(text.begin(), binary, '\n')) + 1;
    return refuse(what, path, "line " + std::to_string(line) + " is not text: " + not_one);
  }
  return ok;
}

Result load_script(const char* path) {
  fake.script = Script{};
  fake.script.settled = true;
  std::string text;
  if (read_script_text(path, "input script", text) != ok) return err_generic;

  std::vector<ScriptEvent>& events = fake.script.events;
  std::string problem;
  unsigned number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    if (static_cast<int>(line.size()) > headless::max_script_line) {
      report(path, number, "line longer than " + std::to_string(headless::max_script_line) + " characters");
      continue;
    }
    ScriptEvent event{};
    LineKind kind = parse_line(line, event, problem);
    if (kind == LineKind::bad) report(path, number, problem);
    if (kind != LineKind::event) continue;
    if (static_cast<int>(events.size()) == headless::max_script_events) {
      report(path, number, "more than " + std::to_string(headless::max_script_events) + " events; the rest is ignored");
      break;
    }
    events.push_back(event);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return ok;
}

namespace {

Result fake_program_script_check() {
  if (!plat::program_run()) return ok;
  const char* path = std::getenv("PLEN_INPUT_SCRIPT");
  if (!path || !*path) return ok;
  return load_script(path);
}

Result fake_open() { return ok; }

void fake_close() {
  for (FakeDevice& d : fake.device) d.acquired = false;
}

Result fake_set_acquired(Device device, bool acquired) {
  int d = static_cast<int>(device);
  if (d < 0 || d >= device_count || !present(device)) return err_generic;
  FakeDevice& dev = fake.device[d];
  if (!acquired) {
    dev.acquired = false;
    return ok;
  }
  if (dev.acquire_result != ok) return dev.acquire_result;
  dev.acquired = true;
  dev.lost = false;
  return ok;
}

Result fake_keyboard(uint8_t state[256]) {
  apply_script();
  if (Result r = read_check(Device::keyboard); r != ok) return r;
  bool focus = plat::window::headless::focused();
  for (int i = 0; i < 256; ++i) state[i] = (focus && (fake.keys[i] & 0x80)) ? 0x80 : 0;
  return ok;
}

bool fake_async_key_down(int virtual_key) {
  if (virtual_key <= 0) return false;
  apply_script();
  if (!plat::window::headless::focused()) return false;
  for (const KeyInfo& k : key_table())
    if (k.virtual_key == virtual_key && (fake.keys[k.scan_code] & 0x80)) return true;
  return false;
}

const std::vector<JoystickInfo>& fake_joysticks() { return fake.joysticks; }

Result fake_joystick(int index, JoystickState& out) {
  if (index < 0 || index >= static_cast<int>(fake.joysticks.size())) return err_generic;
  if (Result r = read_check(joystick_device(index)); r != ok) return r;
  out = fake.joystick[index];
  return ok;
}

int fake_mouse_count() { return fake.mice; }

// Movement is reported once, as "since the previous read"; buttons stay held.
Result fake_mouse(MouseState& out) {
  if (fake.mice == 0) return err_generic;
  if (Result r = read_check(Device::mouse); r != ok) return r;
  out = fake.mouse;
  fake.mouse.dx = fake.mouse.dy = fake.mouse.wheel = 0;
  return ok;
}

void fake_note_mouse_wheel(int32_t steps) {
  int64_t sum = static_cast<int64_t>(fake.mouse.wheel) + static_cast<int64_t>(steps) * wheel_units;
  fake.mouse.wheel = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

const Ops headless_ops = {
    .open = fake_open,
    .close = fake_close,
    .set_acquired = fake_set_acquired,
    .keyboard = fake_keyboard,
    .async_key_down = fake_async_key_down,
    .joysticks = fake_joysticks,
    .joystick = fake_joystick,
    .mouse_count = fake_mouse_count,
    .mouse = fake_mouse,
    .note_mouse_wheel = fake_note_mouse_wheel,
    .program_script_check = fake_program_script_check,
};

namespace headless {

void reset() { fake = FakeInput{}; }

void set_key(uint8_t scan, bool down) { fake.keys[scan] = down ? 0x80 : 0; }

void set_keys(const uint8_t state[256]) {
  for (int i = 0; i < 256; ++i) fake.keys[i] = (state[i] & 0x80) ? 0x80 : 0;
}

int add_joystick(std::string_view name, int axes, int buttons) {
  if (static_cast<int>(fake.joysticks.size()) >= max_joysticks) return -1;
  fake.joysticks.push_back(JoystickInfo{std::string(name), std::max(axes, 0), std::clamp(buttons, 0, joystick_buttons)});
  int index = static_cast<int>(fake.joysticks.size()) - 1;
  fake.joystick[index] = JoystickState{};
  return index;
}

void set_joystick(int index, const JoystickState& state) {
  if (index >= 0 && index < static_cast<int>(fake.joysticks.size())) fake.joystick[index] = state;
}

void set_mouse_count(int count) { fake.mice = std::clamp(count, 0, 1); }
void set_mouse(const MouseState& state) { fake.mouse = state; }

void set_acquire_result(Device device, Result result) {
  int d = static_cast<int>(device);
  if (d >= 0 && d < device_count) fake.device[d].acquire_result = result;
}

void lose(Device device) {
  int d = static_cast<int>(device);
  if (d < 0 || d >= device_count) return;
  fake.device[d].lost = true;
  fake.device[d].acquired = false;
}

bool acquired(Device device) {
  int d = static_cast<int>(device);
  return d >= 0 && d < device_count && fake.device[d].acquired;
}

bool script_keys_to_come() {
  ensure_script();
  const Script& s = fake.script;
  if (s.applied < s.events.size()) return true;
  return s.applied > 0 && plat::frames_presented() <= s.applied_at + script_settle_frames;
}

// Start-up prompts run before the first frame; each frame-0 press answers one.
bool script_console_key() {
  ensure_script();
  if (plat::frames_presented() != 0) return false;
  Script& s = fake.script;
  while (s.console < s.events.size() && s.events[s.console].frame == 0) {
    if (s.events[s.console++].down) return true;
  }
  return false;
}

}  // namespace headless

}  // namespace plat::input
