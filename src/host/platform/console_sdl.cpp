// The SDL backend of the console: the POSIX console for key queries, SDL's
// modifier state for the lights.
#include "src/host/platform/console.h"

#include "src/host/platform/console_backend.h"

#include <SDL.h>

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace plat::console {
namespace {

// The real console's state: what stdin is, and the one answer given at end
// of file.
struct TerminalState {
  bool checked = false;      // stdin examined (first query)
  bool is_terminal = false;  // stdin is a terminal
  bool eof_answered = false;
};

TerminalState term;

// 1: readable now, 0: nothing yet, -1: stdin unusable (closed).
int stdin_ready() {
  fd_set fds;
  FD_ZERO(&fds);
  FD_SET(STDIN_FILENO, &fds);
  timeval none{0, 0};
  int n = select(STDIN_FILENO + 1, &fds, nullptr, nullptr, &none);
  if (n < 0) return errno == EINTR ? 0 : -1;
  return n > 0 ? 1 : 0;
}

// Not a terminal: each byte read answers one key; the end of the stream (or
// a stdin that cannot be read) answers one key once, then none.
bool stream_key_consume() {
  if (term.eof_answered) return false;
  int ready = stdin_ready();
  if (ready == 0) return false;  // an open pipe with nothing in it yet
  if (ready > 0) {
    uint8_t byte;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  }
  term.eof_answered = true;
  return true;
}

// The terminal is switched to non-canonical, no-echo input for the query
// alone and put back at once, so a run ended by a signal or a crash never
// leaves it so. Bytes typed since are still there: leaving canonical mode
// hands over a partly typed line. A terminal held by another process group
// (we run in the background) is left alone: touching it would stop us.
bool terminal_key_consume() {
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
  termios saved{};
  bool switched = false;
  if (tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    switched = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  // Everything waiting is one press: a key such as an arrow sends several
  // bytes at once.
  uint8_t bytes[64];
  bool key = stdin_ready() > 0 && read(STDIN_FILENO, bytes, sizeof bytes) >= 1;
  if (switched) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

bool posix_key_waiting_consume() {
  if (!term.checked) {
    term.checked = true;
    term.is_terminal = isatty(STDIN_FILENO) != 0;
  }
  if (term.is_terminal) return terminal_key_consume();
  return stream_key_consume();
}

uint32_t sdl_leds_read() {
  // Before video start the modifier state is not tracked: answer "all off".
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  SDL_Keymod mod = SDL_GetModState();
  uint32_t bits = 0;
  if (mod & KMOD_NUM) bits |= led_num;
  if (mod & KMOD_CAPS) bits |= led_caps;
  if (mod & KMOD_SCROLL) bits |= led_scroll;
  return bits;
}

// SDL offers no way to set the lights.
void sdl_leds_set(uint32_t) {}

}  // namespace

const Ops sdl_ops = {
    .key_waiting_consume = posix_key_waiting_consume,
    .leds_read = sdl_leds_read,
    .leds_set = sdl_leds_set,
};

}  // namespace plat::console
