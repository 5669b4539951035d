// The host's input devices: opened at host start-up, released at shutdown.
#pragma once

int dinput_open_all();   // 0 ok, 1 failure
void dinput_close_all();
