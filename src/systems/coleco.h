// The ColecoVision: a Z80 at 3579545 Hz, a TMS9928A with 16 KB of video memory,
// an SN76496, an 8 KB BIOS at 0x0000, 8 KB of RAM at 0x6000 and a cartridge
// slot at 0x8000. Two records share one machine configuration: coleco (in the
// system list) and colecoa, the thick-character BIOS (defined, not listed).
//
// The controllers: each has a joystick with one fire button and a 12-key
// keypad with the second button. A write to port 0x80/0x9F selects keypad
// mode, one to 0xC0/0xDF joystick mode, for both controllers at once; ports
// 0xE0-0xFF read controller 1 or 2 (offset bit 1) in that mode, active low.
// The mode survives machine resets. The VDP's interrupt line reaches the Z80
// as one NMI per rising edge.
#pragma once

#include <cstdint>

#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"

extern const SystemDriver coleco;
extern const SystemDriver colecoa;

// The machine's tables, for tests and benchmarks that build the machine in part.
extern const ReadMapRow coleco_readmem[];
extern const WriteMapRow coleco_writemem[];
extern const ReadMapRow coleco_readport[];
extern const ReadMapRow coleco_writeport[];
extern const InputPortDef coleco_input_ports[];

int coleco_cart_load(int id);                          // cartridge init: 0 ok, 1 failure
int coleco_controller_r(uint32_t offset);              // ports 0xE0-0xFF; offset bit 1: controller 2
void coleco_keypad_mode_w(uint32_t offset, int data);    // ports 0x80, 0x9F; data ignored
void coleco_joystick_mode_w(uint32_t offset, int data);  // ports 0xC0, 0xDF; data ignored
int coleco_frame_interrupt();                          // CPU 0's vblank source; never interrupts itself
int coleco_display_open();                             // video start: 0 ok, 1 failure
void coleco_vdp_line_change(int state);                // the VDP's interrupt line: NMI on a rising edge

// The driver's two variables, as a test sees and sets them (no state save).
struct ColecoState {
  int coleco_joy_mode = 0;       // 0 keypad, 1 joystick
  int coleco_last_vdp_line = 0;  // the line as last reported
};
extern ColecoState coleco_state;
void coleco_state_reset();  // as the program starts: keypad mode, the line low
