// 6522 versatile interface adapter, up to eight chips: two 8-bit ports with
// data direction registers (a bit set = output) and handshake lines (CA1,
// CA2, CB1, CB2), two 16-bit timers, a shift register and the interrupt flag
// and enable registers. Timers run on scheduler timers; their counts follow
// from emulated time through the chip's clock (by default CPU 0's). Left
// out: timer 2's pulse counting on PB6 (its counter only holds what was
// written) and the shift register's bit-by-bit timing (a byte moves at once
// through the callbacks).
//
// Registers (offset & 15): 0 ORB/IRB, 1 ORA/IRA, 2 DDRB, 3 DDRA, 4 T1C-L,
// 5 T1C-H, 6 T1L-L, 7 T1L-H, 8 T2C-L, 9 T2C-H, 10 SR, 11 ACR, 12 PCR,
// 13 IFR, 14 IER, 15 ORA/IRA without handshake.
// Interrupt flags (IFR, IER): VIA_INT_* below; IFR bit 7 is set while a set
// flag is enabled, and the IRQ callback follows it. A write of T1C-H or T2C-H
// starts its timer for latch + 3 cycles; timer 1 free-running (ACR bit 6)
// restarts itself and may drive PB7 (ACR bit 7).
// State save: module "6522via", instance = chip; a running timer is saved as
// the time it has left, so a loaded state fires at the same cycles.
#pragma once

#include <cstdint>

struct SchedTimer;

constexpr int VIA_MAX_CHIPS = 8;

// Interrupt flag and enable bits.
constexpr uint8_t VIA_INT_CA2 = 0x01;
constexpr uint8_t VIA_INT_CA1 = 0x02;
constexpr uint8_t VIA_INT_SR = 0x04;
constexpr uint8_t VIA_INT_CB2 = 0x08;
constexpr uint8_t VIA_INT_CB1 = 0x10;
constexpr uint8_t VIA_INT_T2 = 0x20;
constexpr uint8_t VIA_INT_T1 = 0x40;
constexpr uint8_t VIA_INT_ANY = 0x80;

using ViaInput = int (*)();
using ViaOutput = void (*)(uint32_t offset, int data);  // a port or a line (state 0/1)

// The driver's callbacks, any of them null.
struct ViaInterface {
  ViaInput in_a_func;
  ViaInput in_b_func;
  ViaInput in_ca1_func;
  ViaInput in_cb1_func;
  ViaInput in_ca2_func;
  ViaInput in_cb2_func;
  ViaOutput out_a_func;
  ViaOutput out_b_func;
  ViaOutput out_ca2_func;
  ViaOutput out_cb2_func;
  void (*irq_func)(int state);
  void (*out_shift_func)(int data);        // a byte shifted out under timer 2
  void (*t2_callback)(double seconds);     // timer 2 expired or restarted: its age
  void (*out_shift_func2)(int data);       // a byte shifted out under the external clock
  void (*si_ready_func)();                 // shifting in under the external clock begins
};

// One chip. Start times are in emulated seconds (sched_clock_now).
struct ViaChip {
  const ViaInterface* intf;
  uint8_t in_a, in_ca1, in_ca2, out_a, out_ca2, ddr_a;
  uint8_t in_b, in_cb1, in_cb2, out_b, out_cb2, ddr_b;
  uint16_t t1c, t1l, t2c, t2l;
  uint8_t sr, pcr, acr, ier, ifr;
  SchedTimer* t1;  // null while timer 1 is not running
  double time1;
  SchedTimer* t2;
  double time2;
  double cycles_to_sec;
  double sec_to_cycles;
  // What the state save keeps of the timers, filled in just before a save:
  // the seconds a timer has left (-1: not running) and since it started.
  double t1_left, t1_age, t2_left, t2_age;
};

// The module's only mutable state.
struct ViaState {
  ViaChip chips[VIA_MAX_CHIPS];
};
extern ViaState via_state;
void via_state_clear();  // every chip zeroed, its interface too (as at program start)

// Chips above 7 are ignored. Latches 0xB5F3 and 0xFFFF, both start times
// now, the clock CPU 0's; registers the chip's state items and its save and
// load handlers. Call it once the machine's scheduler is set up.
void via_setup(int chip, const ViaInterface* intf);
void via_clock_set(int chip, double hz);  // hz above 0
// Registers, lines and flags cleared; the interfaces, timer latches, timers,
// start times and clocks kept.
void via_reset_all();

int via_reg_fetch(int chip, uint32_t offset);
void via_reg_store(int chip, uint32_t offset, int data);

// Inputs: the port latches (a byte), the lines (non-zero = 1) and a byte
// shifted in.
void via_port_a_in_set(int chip, int data);
void via_port_b_in_set(int chip, int data);
void via_ca1_set(int chip, int state);
void via_ca2_set(int chip, int state);
void via_cb1_set(int chip, int state);
void via_cb2_set(int chip, int state);
void via_shift_in_set(int chip, int data);
int via_port_a_in(int chip);
int via_port_b_in(int chip);
int via_ca1(int chip);
int via_ca2(int chip);
int via_cb1(int chip);
int via_cb2(int chip);

// The timers' callbacks (parameter: the chip).
void via_timer1_expired(int chip);
void via_timer2_expired(int chip);

// Handlers for a chip's place in a map: map_fn(via_r<0>); the line and
// latch forms take or give a value at any offset.
template <int Chip> int via_r(uint32_t offset) { return via_reg_fetch(Chip, offset); }
template <int Chip> void via_w(uint32_t offset, int data) { via_reg_store(Chip, offset, data); }
template <int Chip> void via_port_a_in_w(uint32_t, int data) { via_port_a_in_set(Chip, data); }
template <int Chip> void via_port_b_in_w(uint32_t, int data) { via_port_b_in_set(Chip, data); }
template <int Chip> void via_ca1_w(uint32_t, int data) { via_ca1_set(Chip, data); }
template <int Chip> void via_ca2_w(uint32_t, int data) { via_ca2_set(Chip, data); }
template <int Chip> void via_cb1_w(uint32_t, int data) { via_cb1_set(Chip, data); }
template <int Chip> void via_cb2_w(uint32_t, int data) { via_cb2_set(Chip, data); }
template <int Chip> void via_shift_in_w(uint32_t, int data) { via_shift_in_set(Chip, data); }
template <int Chip> int via_port_a_in_r(uint32_t) { return via_port_a_in(Chip); }
template <int Chip> int via_port_b_in_r(uint32_t) { return via_port_b_in(Chip); }
template <int Chip> int via_ca1_r(uint32_t) { return via_ca1(Chip); }
template <int Chip> int via_ca2_r(uint32_t) { return via_ca2(Chip); }
template <int Chip> int via_cb1_r(uint32_t) { return via_cb1(Chip); }
template <int Chip> int via_cb2_r(uint32_t) { return via_cb2(Chip); }
