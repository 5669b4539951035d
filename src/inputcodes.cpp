#include "src/inputcodes.h"

#include "src/standin.h"

int code_init() { return standin_call("code_init"); }

void input_codes_free() { standin_call("input_codes_free"); }
