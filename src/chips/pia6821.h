// 6821 peripheral interface adapter, up to eight chips: two 8-bit ports A
// and B, each with a data direction register (a bit set = output), four
// control lines (CA1 and CB1 inputs, CA2 and CB2 inputs or outputs) and two
// interrupt outputs. Interrupt outputs given the same callback are wired-OR:
// the callback sees 1 while any of them is high.
//
// Registers: 0 port A data (control A bit 2 set) or DDR A (bit 2 clear);
// 1 control A; 2 port B data or DDR B; 3 control B. An offset selects
// register offset & 3, or with the alternate addressing (bit 0 of the
// addressing) the order 0, 2, 1, 3: offset 1 is port B, offset 2 control A.
// Control bits: 0 CA1/CB1 interrupt enable; 1 CA1/CB1 active edge rising;
// 2 data (1) or DDR (0); 3 CA2/CB2 interrupt enable as an input, level or
// pulse restore as an output; 4 CA2/CB2 active edge rising as an input;
// 5 CA2/CB2 an output. A control read adds bit 7 = the CA1/CB1 flag and
// bit 6 = the CA2/CB2 flag while that line is an input.
// Strobes: with (control & 0x30) == 0x20, reading port A pulses CA2 low and
// writing port B pulses CB2 low; bit 3 set ends the pulse at once, clear
// holds it low until an active CA1/CB1 edge (handshake).
// State save: module "6821pia", instance = chip; after a load the chip's
// outputs and interrupt lines are sent to their callbacks again.
#pragma once

#include <cstdint>

constexpr int PIA_MAX_CHIPS = 8;
constexpr int PIA_ALTERNATE_ORDERING = 1;  // the addressing bit for the order 0, 2, 1, 3

using PiaInput = int (*)();
using PiaOutput = void (*)(uint32_t offset, int data);  // a port or a line (state 0/1)
using PiaIrq = void (*)(int state);

// The driver's callbacks, any of them null.
struct PiaInterface {
  PiaInput in_a_func;
  PiaInput in_b_func;
  PiaInput in_ca1_func;
  PiaInput in_cb1_func;
  PiaInput in_ca2_func;
  PiaInput in_cb2_func;
  PiaOutput out_a_func;
  PiaOutput out_b_func;
  PiaOutput out_ca2_func;
  PiaOutput out_cb2_func;
  PiaIrq irq_a_func;
  PiaIrq irq_b_func;
};

// One chip.
struct PiaChip {
  const PiaInterface* intf;
  uint8_t addressing;
  uint8_t in_a, in_ca1, in_ca2, out_a, out_ca2, ddr_a, ctl_a, irq_a1, irq_a2, irq_a_state;
  uint8_t in_b, in_cb1, in_cb2, out_b, out_cb2, ddr_b, ctl_b, irq_b1, irq_b2, irq_b_state;
};

// The module's only mutable state.
struct PiaState {
  PiaChip chips[PIA_MAX_CHIPS];
};
extern PiaState pia_state;
void pia_clear_all();  // every chip zeroed, its interface too (as at program start)
void pia_reset_all();  // every chip zeroed but its interface and addressing; no callback called

// Chips above 7 are ignored. Registers the chip's state items and its
// after-load handler.
void pia_setup(int chip, int addressing, const PiaInterface* intf);

int pia_reg_fetch(int chip, uint32_t offset);
void pia_reg_store(int chip, uint32_t offset, int data);

// Inputs: the port latches (a byte) and the lines (non-zero = 1).
void pia_port_a_in_set(int chip, int data);
void pia_port_b_in_set(int chip, int data);
void pia_ca1_set(int chip, int state);
void pia_ca2_set(int chip, int state);  // flags only while CA2 is an input
void pia_cb1_set(int chip, int state);
void pia_cb2_set(int chip, int state);
int pia_port_a_in(int chip);
int pia_port_b_in(int chip);
int pia_ca1(int chip);
int pia_ca2(int chip);  // the input line's stored state
int pia_cb1(int chip);
int pia_cb2(int chip);

void pia_after_state_load(int chip);  // interrupt lines, ports and CA2/CB2 sent again

// Handlers for a chip's place in a map: map_fn(pia_r<0>). The 16-bit bus
// forms take the chip on the low or the high data byte; the line and latch
// forms take or give a value at any offset.
template <int Chip> int pia_r(uint32_t offset) { return pia_reg_fetch(Chip, offset); }
template <int Chip> void pia_w(uint32_t offset, int data) { pia_reg_store(Chip, offset, data); }
template <int Chip> uint32_t pia_lsb_r(uint32_t offset, uint32_t) { return pia_reg_fetch(Chip, offset) & 0xFFu; }
template <int Chip> uint32_t pia_msb_r(uint32_t offset, uint32_t) { return (pia_reg_fetch(Chip, offset) & 0xFFu) << 8; }
// A write whose mask keeps a byte lane leaves that lane's chip alone.
template <int Chip> void pia_lsb_w(uint32_t offset, uint32_t data, uint32_t mem_mask) {
  if (!(mem_mask & 0x00FF))
    pia_reg_store(Chip, offset, static_cast<int>(data & 0xFF));
}
template <int Chip> void pia_msb_w(uint32_t offset, uint32_t data, uint32_t mem_mask) {
  if (!(mem_mask & 0xFF00))
    pia_reg_store(Chip, offset, static_cast<int>((data >> 8) & 0xFF));
}
template <int Chip> void pia_port_a_in_w(uint32_t, int data) { pia_port_a_in_set(Chip, data); }
template <int Chip> void pia_port_b_in_w(uint32_t, int data) { pia_port_b_in_set(Chip, data); }
template <int Chip> void pia_ca1_w(uint32_t, int data) { pia_ca1_set(Chip, data); }
template <int Chip> void pia_ca2_w(uint32_t, int data) { pia_ca2_set(Chip, data); }
template <int Chip> void pia_cb1_w(uint32_t, int data) { pia_cb1_set(Chip, data); }
template <int Chip> void pia_cb2_w(uint32_t, int data) { pia_cb2_set(Chip, data); }
template <int Chip> int pia_port_a_in_r(uint32_t) { return pia_port_a_in(Chip); }
template <int Chip> int pia_port_b_in_r(uint32_t) { return pia_port_b_in(Chip); }
template <int Chip> int pia_ca1_r(uint32_t) { return pia_ca1(Chip); }
template <int Chip> int pia_ca2_r(uint32_t) { return pia_ca2(Chip); }
template <int Chip> int pia_cb1_r(uint32_t) { return pia_cb1(Chip); }
template <int Chip> int pia_cb2_r(uint32_t) { return pia_cb2(Chip); }
template <int Chip> void pia_after_state_load_of() { pia_after_state_load(Chip); }
