// Z80 CTC: up to two chips of four counter/timer channels each. A channel
// runs as a timer (the clock divided by 16 or 256, times the time constant)
// or as a counter of edges on its trigger input; at zero it requests an
// interrupt (when enabled), pulses its zero-count output (channels 0-2; the
// chip has none for channel 3) and reloads. Left out: the prescaler's phase
// within one step (a timer starts at the write of its constant).
//
// Ports: offset bits 0-1 name the channel. A write is a time constant when
// the channel's last control word asked for one, else a control word (bit 0
// set) or, on channel 0, the vector (bits 3-7). A read gives the down
// counter (counter mode) or the steps left of the running timer.
// Interrupts: a daisy-chain device. Channel 0 has the highest priority; the
// chip's request and in-service bits (bit 0, bit 1) go to the interface's
// callback after every change.
// Timers: one periodic scheduler timer per running channel.
// State save: module "z80ctc", instance = chip; a timer's time left and
// period are saved and the timer is made again after a load.
#pragma once

#include <cstdint>

struct SchedTimer;

constexpr int CTC_MAX = 2;       // chips
constexpr int CTC_CHANNELS = 4;

// Control word bits, as kept in a channel's mode.
constexpr int CTC_INT_ENABLE = 0x80;
constexpr int CTC_COUNTER = 0x40;      // else timer
constexpr int CTC_PRESCALE_256 = 0x20;  // else 16
constexpr int CTC_RISING_EDGE = 0x10;  // else falling
constexpr int CTC_TRIGGERED = 0x08;    // a timer starts at the trigger's active edge
constexpr int CTC_CONSTANT = 0x04;     // the time constant follows
constexpr int CTC_RESET = 0x02;
constexpr int CTC_CONTROL = 0x01;
constexpr int CTC_WAITING = 0x100;     // a timer waits for its trigger

// What a driver fills: per chip the input clock, the channels that never run
// a timer, the interrupt callback and the zero-count outputs of channels 0-2.
struct Z80CtcInterface {
  int num;                                  // chips, 1-2
  int baseclock[CTC_MAX];                   // Hz
  int notimer[CTC_MAX];                     // bit c: channel c runs no timer
  void (*intr[CTC_MAX])(int state);        // bit 0 request, bit 1 in service
  void (*zc0[CTC_MAX])(int offset, int data);
  void (*zc1[CTC_MAX])(int offset, int data);
  void (*zc2[CTC_MAX])(int offset, int data);
};

struct CtcChannel {
  int mode;            // control word bits and CTC_WAITING
  int tconst;          // 1-256
  int down;            // the down counter
  int extclk;          // the trigger line, 0 or 1
  int int_state;       // bit 0 request, bit 1 in service
  SchedTimer* timer;   // the running timer, or null
  double timer_left;   // saved: seconds to the next expiry (0: no timer)
  double timer_period; // saved: the timer's period
};

struct CtcChip {
  int vector;               // bits 3-7
  int clock;                // Hz
  double invclock16;        // one prescaler step of 16, in seconds
  double invclock256;       // one of 256
  int notimer;
  void (*intr)(int state);
  void (*zc[CTC_CHANNELS])(int offset, int data);  // channel 3: none
  CtcChannel channel[CTC_CHANNELS];
};

struct Z80CtcState {
  CtcChip chips[CTC_MAX];
  int count;  // chips set up by the last init
};
extern Z80CtcState z80ctc;  // the chips' only mutable state
void z80ctc_state_reset();   // no chips, as at program start

void z80ctc_init(const Z80CtcInterface* intf);  // once a run, at machine start: chips cleared, set up, reset, registered
void z80ctc_reset(int which);                   // also the chip's daisy-chain reset

void z80ctc_w(int which, int offset, int data);  // channel offset & 3
int z80ctc_r(int which, int offset);
void z80ctc_0_w(uint32_t offset, int data);       // port handlers of chips 0 and 1
int z80ctc_0_r(uint32_t offset);
void z80ctc_1_w(uint32_t offset, int data);
int z80ctc_1_r(uint32_t offset);

void z80ctc_trigger(int which, int ch, int state);  // the trigger input of a channel
void z80ctc_0_trg0_w(uint32_t offset, int data);    // per chip and channel; data is the line
void z80ctc_0_trg1_w(uint32_t offset, int data);
void z80ctc_0_trg2_w(uint32_t offset, int data);
void z80ctc_0_trg3_w(uint32_t offset, int data);
void z80ctc_1_trg0_w(uint32_t offset, int data);
void z80ctc_1_trg1_w(uint32_t offset, int data);
void z80ctc_1_trg2_w(uint32_t offset, int data);
void z80ctc_1_trg3_w(uint32_t offset, int data);

double z80ctc_period(int which, int ch);  // seconds; 0 in reset or counter mode

int z80ctc_interrupt(int which);  // daisy-chain entry: -> vector + 2 x channel
void z80ctc_reti(int which);      // daisy-chain return from interrupt
void ctc_timer_expired(int param);  // timer callback; param chip x 4 + channel
