// Z80 PIO: up to two chips of two 8-bit ports (A = 0, B = 1) with
// handshake. Each port runs in output (0), input (1), bidirectional (2, port
// A only, with port B's handshake lines) or bit mode (3, each bit an input
// or an output by the I/O select word). Left out: the timing of the
// handshake lines (the ready line changes at once).
//
// Ports of chip 0: offset bit 0 control (1) or data (0), bit 1 port B.
// Control words: a mode word (low nibble F, mode in bits 6-7, bit mode then
// takes the I/O select word), an interrupt control word (low nibble 7:
// enable, AND/OR, active high, mask follows), an enable word (low nibble 3)
// or a vector (bit 0 clear).
// The peripheral side: writes into the input latch, reads of the output
// latch, the strobe input; the ready lines go to the interface's callbacks.
// Interrupts: a daisy-chain device; port A has the higher priority. Bit 0
// request, bit 1 in service go to the interface's callback after changes.
// State save: module "z80pio", instance = chip.
#pragma once

#include <cstdint>

constexpr int PIO_MAX = 2;  // chips
constexpr int PIO_PORT_A = 0;
constexpr int PIO_PORT_B = 1;

// Modes; a port in bit mode waits for its I/O select word in PIO_BIT_WAIT.
constexpr int PIO_OUTPUT = 0;
constexpr int PIO_INPUT = 1;
constexpr int PIO_BIDIRECTIONAL = 2;
constexpr int PIO_BIT = 3;
constexpr int PIO_BIT_WAIT = 0x13;

// Interrupt control bits.
constexpr int PIO_INT_ENABLE = 0x80;
constexpr int PIO_INT_AND = 0x40;          // else OR
constexpr int PIO_INT_ACTIVE_HIGH = 0x20;  // else low
constexpr int PIO_INT_MASK_FOLLOWS = 0x10;

// What a driver fills: per chip the interrupt callback and the ready lines.
struct Z80PioInterface {
  int num;                              // chips, 1-2
  void (*intr[PIO_MAX])(int state);    // bit 0 request, bit 1 in service
  void (*rdyA[PIO_MAX])(int state);
  void (*rdyB[PIO_MAX])(int state);
};

struct PioPort {
  uint8_t vector;
  int mode;        // PIO_OUTPUT .. PIO_BIT, or PIO_BIT_WAIT
  uint8_t enable;  // interrupt control: PIO_INT_* bits
  uint8_t mask;    // bit 1: the bit is not watched in bit mode
  uint8_t dir;     // I/O select: bit 1 an input
  uint8_t rdy;     // the ready line
  uint8_t in;      // input latch (from the peripheral)
  uint8_t out;     // output latch (from the CPU)
  uint8_t strobe;  // the strobe line
  int int_state;   // bit 0 request, bit 1 in service
};

struct PioChip {
  void (*intr)(int state);
  void (*rdy[2])(int state);
  PioPort port[2];
};

struct Z80PioState {
  PioChip chips[PIO_MAX];
  int count;  // chips set up by the last init
};
extern Z80PioState z80pio;  // the chips' only mutable state
void z80pio_state_reset();   // no chips, as at program start

void z80pio_init(const Z80PioInterface* intf);  // once a run, at machine start: chips cleared, set up, reset, registered
void z80pio_reset(int which);                   // also the chip's daisy-chain reset

void pio_control_write(int which, int port, int data);  // a control word
int z80pio_c_r(int which, int port);                     // logs; answers 0
void z80pio_d_w(int which, int port, int data);         // CPU data write
int z80pio_d_r(int which, int port);                    // CPU data read
void z80pio_p_w(int which, int port, int data);         // peripheral write into the input latch
int z80pio_p_r(int which, int port);                    // peripheral read of the output
void z80pio_strobe(int which, int port, int state);     // the strobe input; counts in output mode

// Port handlers of chip 0.
void z80pio_0_w(uint32_t offset, int data);  // offset bit 0 control, bit 1 port B
int z80pio_0_r(uint32_t offset);
void z80pioA_0_p_w(uint32_t offset, int data);  // the peripheral side of A and B
void z80pioB_0_p_w(uint32_t offset, int data);
int z80pioA_0_p_r(uint32_t offset);
int z80pioB_0_p_r(uint32_t offset);

int z80pio_interrupt(int which);  // daisy-chain entry: -> the taken port's vector
void z80pio_reti(int which);      // daisy-chain return from interrupt
