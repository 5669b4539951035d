// 8255 programmable peripheral interface, up to four chips, mode 0 only:
// three 8-bit ports A, B and C (C in two 4-bit halves), each half or port
// an input or an output as the control word says, and the port C bit
// set/reset command. Modes 1 and 2 (strobed and bidirectional) are left out:
// a control word asking for one is logged and the ports go on as in mode 0.
//
// Registers (offset 0-3): 0 port A, 1 port B, 2 port C, 3 control (reads
// 0xFF). A control word with bit 7 set: group A mode bits 5-6, port A input
// bit 4, port C upper half input bit 3, group B mode bit 2, port B input
// bit 1, port C lower half input bit 0; all latches go to 0. With bit 7
// clear: bit (data >> 1) & 7 of port C takes data bit 0.
// Outputs: a port's output callback gets the latch on its output bits and 1
// on its input bits (an input pin is pulled high).
// Diagnostics go to the error log.
// State save: module "8255ppi", instance = chip.
#pragma once

#include <cstdint>

constexpr int PPI_MAX_CHIPS = 4;

using PpiPortRead = int (*)(uint32_t offset);    // the shapes of memory and port handlers
using PpiPortWrite = void (*)(uint32_t offset, int data);

// The driver's record: the chip count (at most 4) and each chip's port
// callbacks, indexed A, B, C; any may be null.
struct PpiInterface {
  int chip_count;
  PpiPortRead port_read[PPI_MAX_CHIPS][3];
  PpiPortWrite port_write[PPI_MAX_CHIPS][3];
};

// One chip.
struct PpiChip {
  PpiPortRead port_read[3];
  PpiPortWrite port_write[3];
  uint8_t group_a_mode;  // 0-3
  uint8_t group_b_mode;  // 0-1
  uint8_t in_mask[3];    // a bit set = input
  uint8_t latch[3];
  uint8_t control;
};

// The module's only mutable state.
struct PpiState {
  int chip_count;
  PpiChip chips[PPI_MAX_CHIPS];
};
extern PpiState ppi_state;
void ppi_state_reset();  // no chips, as at program start

// Stores the callbacks; every chip: mode 0, all ports input, latches 0,
// control word 0x1B. Registers each chip's state items.
void ppi_setup(const PpiInterface* intf);

int ppi_read(int chip, int offset);               // offset 0-3; unmapped chip or register: logged, 0
void ppi_write(int chip, int offset, int data);   // unmapped chip or register: logged, nothing done
int ppi_port_peek(int chip, int port);            // the latch of port 0-2; else logged, 0xFF

// Replace one port callback of a chip.
void ppi_port_a_read_set(int chip, PpiPortRead callback);
void ppi_port_b_read_set(int chip, PpiPortRead callback);
void ppi_port_c_read_set(int chip, PpiPortRead callback);
void ppi_port_a_write_set(int chip, PpiPortWrite callback);
void ppi_port_b_write_set(int chip, PpiPortWrite callback);
void ppi_port_c_write_set(int chip, PpiPortWrite callback);

// Port handlers for a memory or port map: map_fn(ppi_r<0>), map_fn(ppi_w<0>).
template <int Chip>
int ppi_r(uint32_t offset) {
  static_assert(Chip >= 0 && Chip < PPI_MAX_CHIPS);
  return ppi_read(Chip, static_cast<int>(offset));
}
template <int Chip>
void ppi_w(uint32_t offset, int data) {
  static_assert(Chip >= 0 && Chip < PPI_MAX_CHIPS);
  ppi_write(Chip, static_cast<int>(offset), data);
}
