// The run sequence: one system of the system list from its table checks to
// its shutdown. It fills Machine from the driver record and the run options,
// starts the host, prepares the machine (ports, ROMs, devices, CPUs, memory),
// opens the video side, runs the main loop and takes everything down again in
// reverse order. It also owns the per-frame refresh the main loop calls
// (through frame_refresh_hook, filled in by src/run/wiring.h). The run-wide flags it sets
// for the layers below are in run_state (src/machine/machine.h).
// Start-up and run failures print at most one line on standard output: the
// first, most specific text wins.
#pragma once

#include <cstdint>

int emulate_system(int game);  // 0 after a normal run, 1 when a check or start-up step failed

int prepare_machine();   // 0 ok, 1 failure (only the port rows and input codes are freed)
int operate_machine();   // 0 ok (also when a start-up screen was cancelled), 1 failure
void release_machine();
int vh_open();           // 0 ok, 1 failure (everything opened is closed again)
void vh_teardown();

int frame_refresh();           // once per emulated frame; 1 when the user ends the run
void render_screen();          // draws the current frame (also under UI menus)
void present_frame();          // hands the finished frame to the host

int hiscore_saving_allowed();            // no input log and no cheat used in this run
void led_bit_set(int led, int on);       // bit (led & 31) of the LED bits shown with every frame

void run_sequence_state_reset();  // as the program starts: no LEDs lit, no settings file found
