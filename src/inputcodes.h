// Input codes: the table of host keys and joystick items as input codes. Not
// built yet: stand-ins that build no table.
#pragma once

int code_init();          // 0 ok
void input_codes_free();
