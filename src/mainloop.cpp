#include "src/mainloop.h"

#include "src/standin.h"

void cpu_main_loop() { standin_call("cpu_main_loop"); }

void machine_state_request(int, int) { standin_call("machine_state_request"); }

void machine_state_request_clear() { standin_call("machine_state_request_clear"); }
