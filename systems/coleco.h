// The ColecoVision: a Z80 at 3579545 Hz, a TMS9928A with 16 KB of video memory,
// an SN76496, an 8 KB BIOS at 0x0000 and a cartridge slot at 0x8000. Two
// records share one machine configuration: coleco (in the system list) and
// colecoa, the thick-character BIOS (defined, not listed). The memory and port
// maps and the input port definitions come with the driver's own functions,
// which are stand-ins for now.
#pragma once

#include <cstdint>

#include "src/machine.h"

extern const SystemDriver coleco;
extern const SystemDriver colecoa;

int coleco_cart_load(int id);                      // cartridge init: 0 ok, 1 failure
uint8_t coleco_controller_r(int offset);           // ports 0xE0-0xFF; offset bit 1: controller 2
void coleco_keypad_mode_w(int offset, uint8_t data);    // ports 0x80, 0x9F; data ignored
void coleco_joystick_mode_w(int offset, uint8_t data);  // ports 0xC0, 0xDF; data ignored
int coleco_frame_interrupt();                      // CPU 0's vblank source; never interrupts itself
int coleco_display_open();                         // video start: 0 ok, 1 failure
void coleco_vdp_line_change(int state);            // the VDP's interrupt line: NMI on a rising edge
