// Sound command latches: four latches through which a main CPU passes
// commands to a sound CPU, as ready-made memory and port handlers. A write
// lands through a zero-delay timer, at the next scheduling point between CPU
// slices, so the other CPU sees it only after the writer's slice; a write
// that replaces a value the other side never read is logged. 16-bit writes
// take a lane mask whose set bits are not written.
#pragma once

#include <cstdint>

constexpr int CMD_LATCHES = 4;

struct CmdLatch {
  uint32_t value;
  int read;         // 1 after a read, 0 after a store
  uint16_t shadow;  // for masked 16-bit writes
};

// The module's only mutable state.
struct CmdLatchState {
  CmdLatch latches[CMD_LATCHES];
  uint32_t cleared_value;  // what a clear stores, shared by all four
};
extern CmdLatchState cmd_latch_state;
void cmd_latch_state_reset();  // every latch 0 and unread, cleared value 0, as at program start

void cmd_latch_clear_value_set(uint32_t value);
void cmd_latch_store(int latch, uint32_t value);  // now, with the warning; latch 0-3

// The handlers, latch 1 first; reads set the read flag.
int cmd_latch_read(uint32_t offset);
int cmd_latch2_read(uint32_t offset);
int cmd_latch3_read(uint32_t offset);
int cmd_latch4_read(uint32_t offset);
uint32_t cmd_latch_read16(uint32_t offset, uint32_t mem_mask);
uint32_t cmd_latch2_read16(uint32_t offset, uint32_t mem_mask);
uint32_t cmd_latch3_read16(uint32_t offset, uint32_t mem_mask);
uint32_t cmd_latch4_read16(uint32_t offset, uint32_t mem_mask);
void cmd_latch_write(uint32_t offset, int data);
void cmd_latch2_write(uint32_t offset, int data);
void cmd_latch3_write(uint32_t offset, int data);
void cmd_latch4_write(uint32_t offset, int data);
void cmd_latch_write16(uint32_t offset, uint32_t data, uint32_t mem_mask);
void cmd_latch2_write16(uint32_t offset, uint32_t data, uint32_t mem_mask);
void cmd_latch3_write16(uint32_t offset, uint32_t data, uint32_t mem_mask);
void cmd_latch4_write16(uint32_t offset, uint32_t data, uint32_t mem_mask);
void cmd_latch_clear(uint32_t offset, int data);  // the latch := the cleared value
void cmd_latch2_clear(uint32_t offset, int data);
void cmd_latch3_clear(uint32_t offset, int data);
void cmd_latch4_clear(uint32_t offset, int data);
