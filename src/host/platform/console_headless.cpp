// The headless backend of the console: a scripted byte queue, the input
// script's start-up presses, and recorded lights.
#include "src/host/platform/console.h"

#include "src/host/platform/backend.h"
#include "src/host/platform/console_backend.h"
#include "src/host/platform/input.h"

#include <cstdlib>
#include <deque>

namespace plat::console {
namespace {

struct FakeConsole {
  std::deque<uint8_t> bytes;
  bool eof = false;
  bool eof_answered = false;
  uint32_t leds_read = 0;
  std::vector<uint32_t> leds_history;
};

FakeConsole fake;

// A headless run of the program with no input script has nobody at its
// console: like a real console at its end, it answers one key, so that a
// start-up prompt does not wait for ever.
bool unscripted_program_run() {
  const char* script = std::getenv("PLEN_INPUT_SCRIPT");
  return plat::program_run() && !(script && *script);
}

bool fake_key_waiting_consume() {
  if (!fake.bytes.empty()) {
    fake.bytes.pop_front();
    return true;
  }
  if (plat::input::headless::script_console_key()) return true;
  if ((fake.eof || unscripted_program_run()) && !fake.eof_answered) {
    fake.eof_answered = true;
    return true;
  }
  return false;
}

uint32_t fake_leds_read() { return fake.leds_read; }
void fake_leds_set(uint32_t bits) { fake.leds_history.push_back(bits); }

}  // namespace

const Ops headless_ops = {
    .key_waiting_consume = fake_key_waiting_consume,
    .leds_read = fake_leds_read,
    .leds_set = fake_leds_set,
};

namespace headless {

void push_bytes(std::string_view bytes) { fake.bytes.insert(fake.bytes.end(), bytes.begin(), bytes.end()); }
void set_eof(bool at_eof) { fake.eof = at_eof; }
void set_leds_read(uint32_t bits) { fake.leds_read = bits; }
const std::vector<uint32_t>& leds_history() { return fake.leds_history; }
uint32_t leds_last() { return fake.leds_history.empty() ? 0 : fake.leds_history.back(); }

void reset() { fake = FakeConsole{}; }

}  // namespace headless

}  // namespace plat::console
