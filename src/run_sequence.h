// The run sequence: one system from its checks to its shutdown.
#pragma once

int emulate_system(int game);  // 0 after a normal run, 1 when a check or start-up step failed
