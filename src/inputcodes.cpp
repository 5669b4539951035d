#include "src/inputcodes.h"

#include <cstdio>

#include "src/standin.h"

int code_init() { return standin_call("code_init"); }

void input_codes_free() { standin_call("input_codes_free"); }

uint32_t input_code_poll_new_press() {
  return static_cast<uint32_t>(standin_call("input_code_poll_new_press", static_cast<int>(IC_KEY_A)));
}

int input_code_down(uint32_t code) {
  // The prefix takes 16 characters and a 32-bit code at most 10 digits.
  char name[32];
  std::snprintf(name, sizeof name, "input_code_down %u", code);
  return standin_call(name);
}
